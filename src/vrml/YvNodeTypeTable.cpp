/*
 * Turns VRML type names into nodes. A type name is looked up first in the override list for its
 * VRML version, then in a lazily built dictionary from type names to class names. The class is
 * then made through the runtime type registry. Names or classes that are not found fall back to a
 * placeholder from a registered factory. createInstance puts the reader's PROTO scope ahead of all
 * this and reports unknown types, and the init and term functions build and clear the tables.
 */
#include "vrml/YvNodeTypeTable.h"

#include <cstring>
#include <mutex>
#include <string>

#include "base/RtRoot.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvNameScope.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvReaderMessages.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"
#include "vrml/YvString.h"
#include "vrml/YvTokenReader.h"

namespace {

// The type-name suffix of the keyframe extension nodes.
#define YV_KEYFRAME_SUFFIX "_KfX"

// One registered type name and its class. A null className means "Yv" plus the type name, so
// "Shape" becomes "YvShape", while "Collision" names "Yv2Collision".
struct TypeEntry {
    const char* typeName;
    const char* className;  // null: "Yv" + typeName
};

// The built-in types, in registration order.
const TypeEntry kTypes[] = {
    {"Collision", "Yv2Collision"}, {"Selection", "Yv2Selection"}, {"Billboard", "Yv2Billboard"},
    {"Anchor", "Yv2Anchor"}, {"Shape", nullptr}, {"Appearance", nullptr}, {"Coordinate", nullptr},
    {"Color", nullptr}, {"TextureCoordinate", nullptr}, {"TextureTransform", "Yv2TextureTransform"},
    {"ImageTexture", nullptr}, {"PixelTexture", nullptr}, {"MovieTexture", nullptr}, {"Viewpoint", nullptr},
    {"WorldInfo", nullptr}, {"NavigationInfo", nullptr}, {"Background", nullptr}, {"Fog", nullptr},
    {"AudioClip", nullptr}, {"Sound", nullptr}, {"ElevationGrid", nullptr}, {"DirectionalLight", nullptr},
    {"PointLight", nullptr}, {"SpotLight", nullptr}, {"Cone", nullptr}, {"Coordinate3", nullptr},
    {"Cube", nullptr}, {"Cylinder", nullptr}, {"Group", nullptr}, {"IndexedFaceSet", nullptr},
    {"IndexedLineSet", nullptr}, {"Info", nullptr}, {"LevelOfDetail", nullptr}, {"Material", nullptr},
    {"MaterialBinding", nullptr}, {"MatrixTransform", nullptr}, {"Normal", nullptr}, {"NormalBinding", nullptr},
    {"OrthographicCamera", nullptr}, {"Pendulum", nullptr}, {"PerspectiveCamera", nullptr}, {"PointSet", nullptr},
    {"Rotation", nullptr}, {"Rotor", nullptr}, {"Scale", nullptr}, {"Separator", nullptr},
    {"ShapeHints", nullptr}, {"Sphere", nullptr}, {"Switch", nullptr}, {"Texture2", nullptr},
    {"Texture2Transform", nullptr}, {"TextureCoordinate2", nullptr}, {"TextureRotor", nullptr},
    {"Transform", nullptr}, {"TransformSeparator", nullptr}, {"Translation", nullptr}, {"WWWAnchor", nullptr},
    {"WWWInline", nullptr}, {"AsciiText", nullptr}, {"Text3", "YvAsciiText"}, {"BaseColor", nullptr},
    {"Complexity", nullptr}, {"Callback", nullptr}, {"Shuttle", nullptr}, {"Morph", nullptr}, {"LOD", nullptr},
    {"Label", nullptr}, {"IndexedTriangleStripSet", nullptr}, {"FontStyle", nullptr},
    {"TextureCoordinateBinding", nullptr}, {"WWWRegionAnchor", nullptr}, {"FaceSet", nullptr},
    {"TriangleStripSet", nullptr}, {"QuadMesh", nullptr}, {"Blinker", nullptr}, {"Sweep", nullptr},
    {"RotationXYZ", nullptr}, {"TextureShuttle", nullptr}, {"TimeTransform", nullptr}, {"LightModel", nullptr},
    {"ImageElevationGrid", nullptr}, {"Image", nullptr}, {"ScaledImage", nullptr}, {"AxisAlignment", nullptr},
    {"BrowserHints", nullptr}, {"Animator", nullptr}, {"CollideStyle", nullptr}, {"CollisionDetection", nullptr},
    {"Sprite", nullptr}, {"SpinGroup", nullptr}, {"Spin", nullptr}, {"DirectedSound", nullptr},
    {"PointSound", nullptr}, {"Layer", nullptr}, {"ColorGradient", nullptr}, {"Extrusion", nullptr},
    {"TimeSensor", nullptr}, {"CylinderSensor", nullptr}, {"PlaneSensor", nullptr}, {"ProximitySensor", nullptr},
    {"SphereSensor", nullptr}, {"TouchSensor", nullptr}, {"VisibilitySensor", nullptr},
    {"CoordinateInterpolator", nullptr}, {"PositionInterpolator", nullptr}, {"NormalInterpolator", nullptr},
    {"Coordinate2Interpolator", nullptr}, {"ColorInterpolator", nullptr}, {"OrientationInterpolator", nullptr},
    {"ScalarInterpolator", nullptr},
    // The keyframe extension types of an outside animation exporter: the bare
    // AimTarget name, then the nine names with the exporter's suffix.
    {"AimTarget", "YvAimTarget"}, {"AnimationFrames" YV_KEYFRAME_SUFFIX, "YvAnimationFrames"},
    {"AnimationStyle" YV_KEYFRAME_SUFFIX, "YvAnimationStyle"}, {"PositionKey" YV_KEYFRAME_SUFFIX, "YvPositionKey"},
    {"RotationKey" YV_KEYFRAME_SUFFIX, "YvRotationKey"}, {"HideKey" YV_KEYFRAME_SUFFIX, "YvHideKey"},
    {"ScaleKey" YV_KEYFRAME_SUFFIX, "YvScaleKey"}, {"ColorKey" YV_KEYFRAME_SUFFIX, "YvColorKey"},
    {"AimTarget" YV_KEYFRAME_SUFFIX, "YvAimTarget"}, {"ReferenceMark" YV_KEYFRAME_SUFFIX, "YvReferenceMark"},
    {"CullGroup", "Yv2CullGroup"}, {"Avatar", nullptr}, {"MenuSensor", nullptr}, {"RayHitSensor", nullptr},
    {"BspTree", nullptr}, {"BspGroup", nullptr}, {"Fog2", nullptr}, {"Occlusion", nullptr}, {"Inclusion", nullptr},
    {"Metaverse", nullptr}, {"HUD", nullptr}, {"NurbsSurface", nullptr}, {"NurbsGroup", nullptr},
    {"NurbsPositionInterpolator", nullptr}, {"CoordinateDeformer", nullptr}, {"NurbsCurve", nullptr},
    {"MouseSensor", nullptr}, {"NurbsSurfaceInventor", nullptr}, {"NurbsCurveInventor", nullptr},
    {"NurbsProfile", nullptr}, {"LinearProfile", nullptr}, {"Coordinate4", nullptr},
    {"ProfileCoordinate2", nullptr}, {"ProfileCoordinate3", nullptr}, {"NurbsCurve2D", nullptr},
    {"TrimmedSurface", nullptr}, {"Polyline2D", nullptr}, {"Contour2D", nullptr}, {"Polygon", nullptr},
    {"Layer3D", nullptr}, {"MultiTexture", nullptr}, {"Circle", "YCircle"}, {"SphereSurface", "YSphereSurface"},
    {"CylinderSurface", "YCylinderSurface"}, {"XYPlaneSurface", "YXYPlaneSurface"},
    {"CurveDisplay", "YCurveDisplay"}, {"SurfaceDisplay", "YSurfaceDisplay"},
    // Written with an EXTERNPROTO naming the built-in type: read back through it.
    {"Handle", nullptr}, {"BoxHandle", nullptr},
};

// Names that VRML 2.0 files map to other classes, looked at before the table.
const TypeEntry kVrml2Types[] = {
    {"Group", "Yv2Group"}, {"Transform", "Yv2Transform"}, {"Box", "YvBox"}, {"Cone", "Yv2Cone"},
    {"Cylinder", "Yv2Cylinder"}, {"IndexedFaceSet", "Yv2IndexedFaceSet"},
    {"IndexedLineSet", "Yv2IndexedLineSet"}, {"PointSet", "Yv2PointSet"}, {"Sphere", "Yv2Sphere"},
    {"Text", "Yv2Text"}, {"FontStyle", "Yv2FontStyle"}, {"Normal", "Yv2Normal"}, {"Material", "Yv2Material"},
    {"Script", "YvScript"}, {"Switch", "Yv2Switch"}, {"LOD", "Yv2LOD"}, {"Inline", "Yv2Inline"},
    {"MatrixTransform", "Yv2MatrixTransform"}, {"mWRoamableNodeList", "mWRoamableNodeList"},
    {"mWIrcConnection", "mWIrcConnection"}, {"mWUserWorldInterface", "mWUserWorldInterface"},
    {"mWPropReadNode", "mWPropReadNode"}, {"mWLayer", "mWLayer"}, {"mWWebTexture", "mWWebTexture"},
    {"mWDllNode", "mWDllNode"},
};

// Checked only for VRML 1 files. There NurbsSurface and NurbsCurve make the Inventor-style classes
// instead of the "YvNurbsSurface" and "YvNurbsCurve" that the main table derives.
const TypeEntry kVrml1Types[] = {
    {"NurbsSurface", "YvNurbsSurfaceInventor"},
    {"NurbsCurve", "YvNurbsCurveInventor"},
};

// One table entry: the class name, and its type record once looked up.
struct Slot {
    // Filled by build. className returns a pointer into this string, which lives in the static
    // table.
    std::string className;
};

// One process-wide table: slots[i] belongs to kTypes[i], and dict points each interned type name
// at its slot.
struct Table {
    YvPtrDict dict{YvPtrDict::kDefaultBuckets};  // interned type name -> Slot
    Slot slots[sizeof kTypes / sizeof kTypes[0]];
    // Set only after every entry has been entered in the dictionary.
    bool built = false;
    std::once_flag once;
};

// A function-local static, constructed on the first call whatever the order of static
// initialisation elsewhere.
Table& table() {
    static Table t;
    return t;
}

// A linear scan by string content that returns the first match, or null.
const TypeEntry* findIn(const TypeEntry* list, size_t count, const char* typeName) {
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(list[i].typeName, typeName) == 0) return &list[i];
    return nullptr;
}

// A new node of the class, or a placeholder with the type name while the class
// does not exist.
YvNode* makeNode(const char* className, const char* typeName) {
    // Only a registered class derived from YvNode is instantiated. A missing or foreign class, or
    // a failed creation, gives the placeholder instead, which is null while no factory is set.
    const RtType* type = RtType::FindByName(className);
    if (type && type->IsDerivedFrom(&YvNode::classType)) {
        RtRoot* object = type->CreateInstance();
        if (object) return static_cast<YvNode*>(object);
    }
    return YvNodeTypeTable::newUnknownNode(YvAtom(typeName));
}

// Null until the placeholder's class registers itself (zero-initialised, so
// it is set before any use whatever the order of static initialisation).
YvNodeTypeTable::UnknownNodeFactory unknownNodeFactory = nullptr;

}  // namespace

namespace YvNodeTypeTable {

// Replaces the factory. A null factory turns placeholders off, and newUnknownNode then returns
// null.
void SetUnknownNodeFactory(UnknownNodeFactory factory) { unknownNodeFactory = factory; }

YvNode* newUnknownNode(const YvAtom& typeName) {
    return unknownNodeFactory ? unknownNodeFactory(typeName) : nullptr;
}

void build() {
    Table& t = table();
    // The unlocked check keeps later lookups from taking the lock. The second check under the lock
    // stops a thread that waited from filling the table again.
    if (t.built) return;
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (t.built) return;
    for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i) {
        const TypeEntry& e = kTypes[i];
        // For example, {"Shape", nullptr} gives "YvShape", while {"Text3", "YvAsciiText"} keeps
        // its given name.
        t.slots[i].className = e.className ? e.className : std::string("Yv") + e.typeName;
        // Keyed by the YvAtom string, the same form that className looks up with.
        t.dict.enter(YvAtom(e.typeName).getString(), &t.slots[i]);
    }
    t.built = true;
}

bool isBuilt() { return table().built; }

// Drops the per-class field data before the type table. The next className call builds the table
// again and writes each slot's class name anew.
void clear() {
    YvClassFields::releaseAll();
    Table& t = table();
    t.dict.clear();
    t.built = false;
}

// "Transform" in VRML 2 gives "Yv2Transform" from the override list. In VRML 1 it misses
// kVrml1Types, and the table gives "YvTransform". "Box" is only in the VRML 2 list, so a VRML 1
// file gets null.
const char* className(const char* typeName, bool vrml2) {
    if (!typeName) return nullptr;
    if (vrml2) {
        if (const TypeEntry* e = findIn(kVrml2Types, sizeof kVrml2Types / sizeof kVrml2Types[0], typeName))
            return e->className;
    } else if (const TypeEntry* e = findIn(kVrml1Types, sizeof kVrml1Types / sizeof kVrml1Types[0], typeName)) {
        return e->className;
    }
    // Lookups build the table on first use, so callers need not have run initVrmlNodeTables.
    build();
    void* slot = nullptr;
    // A name found in neither list nor the table is unknown, and the result is null.
    if (!table().dict.find(YvAtom(typeName).getString(), slot)) return nullptr;
    return static_cast<Slot*>(slot)->className.c_str();
}

}  // namespace YvNodeTypeTable

YvNode* YvNode::createBuiltinNode(const char* typeName, bool vrml2) {
    const char* name = YvNodeTypeTable::className(typeName, vrml2);
    // A known name may still give a placeholder when its class is not registered. An unknown name
    // gives null.
    return name ? makeNode(name, typeName) : nullptr;
}

YvNode* YvNode::createInstance(YvTokenReader& reader, const YvAtom& typeName) {
    YvNode* node = nullptr;
    bool viaProto = false;
    // A PROTO in the reader's scope shadows a built-in type of the same name.
    if (YvNode* proto = reader.findProto(typeName)) {
        viaProto = true;
        if (YvNodeReader::newProtoInstance) node = YvNodeReader::newProtoInstance(proto, reader);
    }
    // Once a PROTO has matched, a failed instance is not replaced by the built-in class; it goes
    // on to the placeholder path below.
    if (!node && !viaProto) node = createBuiltinNode(typeName.getString(), reader.isVrml2());
    if (!node) {
        // An unknown type is reported unless its body starts with a field
        // declaration. The word looked at goes back in every case, so that the
        // node's body reader still sees the first field. An empty body has no
        // word: the word read reports that, and the report of the unknown type
        // on the same line is then held back.
        bool declared = false;
        YvAtom word;
        if (reader.readName(word, false)) {
            declared = word == YvKeyFields;
            reader.putBack(word.getString());
        }
        if (!declared)
            reader.reportError(YvNodeMsg::kUnknownReference, YvReaderMsg::kUnknownClass, typeName.getString());
        node = YvNodeTypeTable::newUnknownNode(typeName);
        // Null when no placeholder can be made.
        if (!node) return nullptr;
    }
    // A node read into a scene is tied to that scene's browser. Without a scene, no browser is
    // set.
    if (YvScene* scene = reader.getScene()) node->setBrowser(scene->getBrowser());
    return node;
}

void initVrmlNodeTables() {
    // Creates the name dictionary, then fills the type table at once instead of on the first
    // lookup.
    YvNameDictionary::create();
    YvNodeTypeTable::build();
}

void initVrmlLibrary() {
    // Locks the element pool, installs the node readers in the field layer's hooks, then builds
    // the tables. The install is also done at static initialisation and only sets two pointers.
    ElementPoolLock();
    YvNodeReader::install();
    initVrmlNodeTables();
}

// Releases the class field data and empties the type table. A later lookup builds it again.
void termVrmlNodeTables() { YvNodeTypeTable::clear(); }

void termVrmlLibrary() { termVrmlNodeTables(); }
