// The geometry, appearance and media node classes: creation by type name in
// each file version, their field tables, the defaults their constructors store,
// reading with routes between their real events, and the sample worlds.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "media/ReadVrmlFile.h"
#include "support/Corpus.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"

namespace fs = std::filesystem;

namespace {

// Creates a built-in node by its VRML type name from the 2.0 table when vrml2 is true and from the
// 1.0 table otherwise, so "Material" yields Yv2Material or YvMaterial, and "Text3" in 1.0 yields
// YvAsciiText.
YvRef<YvNode> make(const char* typeName, bool vrml2) { return YvNode::createBuiltinNode(typeName, vrml2); }

// A field's value in written form, as the tests compare it: a single value plain, several values
// in brackets, and an empty list as "[]".
std::string textOf(YvField* field) {
    YvString text;
    field->get(text);
    return text.getString();
}

// Parses text as VRML 2.0 or 1.0 into a new scene; in holds the reader and its message sink, the
// input name gives the messages a file name, and ok keeps what read returned.
struct ReadScene {
    ReadScene(const char* text, bool vrml2) : in(text, vrml2), scene(new YvScene()) {
        in.reader.setInputName("test.wrl");
        ok = scene->read(in.reader);
    }
    YvNode* node(const char* name) { return scene->findNode(YvAtom(name)); }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

}  // namespace

// Each case names a type and file version and gives the class name, the field count, the first and
// last field in table order, and whether the node carries kStandardNode; the table spans both
// versions' shapes, properties, NURBS nodes, textures and sounds.
TEST(YvGeometryNodes, TypesComeWithTheirClassesAndFieldTables) {
    struct Case {
        const char* typeName;
        bool vrml2;
        const char* className;
        int fields;
        const char* first;
        const char* last;
        bool standard;
    };
    const Case cases[] = {
        {"Shape", true, "YvShape", 2, "appearance", "geometry", true},
        {"Appearance", true, "YvAppearance", 3, "material", "textureTransform", true},
        {"Coordinate", true, "YvCoordinate", 1, "point", "point", true},
        {"Color", true, "YvColor", 1, "color", "color", true},
        {"TextureCoordinate", true, "YvTextureCoordinate", 1, "point", "point", true},
        {"Normal", true, "Yv2Normal", 1, "vector", "vector", true},
        {"Box", true, "YvBox", 1, "size", "size", true},
        {"Cone", true, "Yv2Cone", 4, "bottomRadius", "bottom", true},
        {"Cylinder", true, "Yv2Cylinder", 5, "bottom", "top", true},
        {"Sphere", true, "Yv2Sphere", 1, "radius", "radius", true},
        {"IndexedFaceSet", true, "Yv2IndexedFaceSet", 14, "color", "texCoordIndex", true},
        {"IndexedLineSet", true, "Yv2IndexedLineSet", 5, "color", "coordIndex", true},
        {"PointSet", true, "Yv2PointSet", 2, "color", "coord", true},
        {"Material", true, "Yv2Material", 6, "ambientIntensity", "transparency", true},
        {"Material", false, "YvMaterial", 6, "ambientColor", "transparency", true},
        {"MaterialBinding", false, "YvMaterialBinding", 1, "value", "value", true},
        {"BaseColor", false, "YvBaseColor", 1, "rgb", "rgb", true},
        {"Coordinate3", false, "YvCoordinate3", 1, "point", "point", true},
        {"Normal", false, "YvNormal", 1, "vector", "vector", true},
        {"NormalBinding", false, "YvNormalBinding", 1, "value", "value", true},
        {"Complexity", false, "YvComplexity", 3, "type", "textureQuality", true},
        {"LightModel", false, "YvLightModel", 1, "model", "model", true},
        {"Callback", false, "YvCallback", 0, nullptr, nullptr, true},
        {"Extrusion", true, "YvExtrusion", 10, "beginCap", "solid", true},
        {"ElevationGrid", true, "YvElevationGrid", 13, "xDimension", "creaseAngle", true},
        {"ImageElevationGrid", true, "YvImageElevationGrid", 17, "xDimension", "colorPerHeight", false},
        {"Polygon", true, "YvPolygon", 7, "color", "solid", false},
        {"Cone", false, "YvCone", 3, "parts", "height", true},
        {"Cube", false, "YvCube", 3, "width", "depth", true},
        {"Cylinder", false, "YvCylinder", 3, "parts", "height", true},
        {"Sphere", false, "YvSphere", 1, "radius", "radius", true},
        {"IndexedFaceSet", false, "YvIndexedFaceSet", 4, "coordIndex", "textureCoordIndex", true},
        {"IndexedLineSet", false, "YvIndexedLineSet", 4, "coordIndex", "textureCoordIndex", true},
        {"IndexedTriangleStripSet", false, "YvIndexedTriangleStripSet", 4, "coordIndex", "textureCoordIndex", true},
        {"PointSet", false, "YvPointSet", 2, "startIndex", "numPoints", true},
        {"FaceSet", false, "YvFaceSet", 2, "startIndex", "numVertices", true},
        {"TriangleStripSet", false, "YvTriangleStripSet", 2, "startIndex", "numVertices", true},
        {"QuadMesh", false, "YvQuadMesh", 3, "startIndex", "verticesPerRow", true},
        {"AsciiText", false, "YvAsciiText", 8, "string", "invertScale", true},
        {"Text3", false, "YvAsciiText", 8, "string", "invertScale", true},
        {"Text", true, "Yv2Text", 4, "string", "maxExtent", true},
        {"FontStyle", true, "Yv2FontStyle", 9, "family", "topToBottom", true},
        {"FontStyle", false, "YvFontStyle", 3, "size", "style", true},
        {"NurbsSurface", true, "YvNurbsSurface", 13, "uDimension", "ccw", false},
        {"NurbsCurve", true, "YvNurbsCurve", 6, "dimension", "weight", false},
        {"NurbsSurface", false, "YvNurbsSurfaceInventor", 5, "numUControlPoints", "child", false},
        {"NurbsCurve", false, "YvNurbsCurveInventor", 3, "numControlPoints", "child", false},
        {"Coordinate4", false, "YvCoordinate4", 1, "point", "point", false},
        {"ProfileCoordinate2", false, "YvProfileCoordinate2", 1, "point", "point", false},
        {"ProfileCoordinate3", false, "YvProfileCoordinate3", 1, "point", "point", false},
        {"NurbsProfile", false, "YvNurbsProfile", 3, "index", "knotVector", false},
        {"LinearProfile", false, "YvLinearProfile", 2, "index", "linkage", false},
        {"NurbsCurve2D", true, "YvNurbsCurve2D", 5, "tessellation", "weight", false},
        {"Polyline2D", true, "YvPolyline2D", 1, "point", "point", false},
        {"TrimmedSurface", true, "YvTrimmedSurface", 4, "trimmingContour", "removeTrimmingContour", false},
        {"NurbsGroup", true, "YvNurbsGroup", 6, "bboxSize", "removeChildren", false},
        {"Contour2D", true, "YvContour2D", 6, "bboxSize", "removeChildren", true},
        {"CoordinateDeformer", true, "YvCoordinateDeformer", 19, "bboxSize", "removeChildren", true},
        {"ImageTexture", true, "YvImageTexture", 5, "url", "isLoaded", true},
        {"MovieTexture", true, "YvMovieTexture", 13, "loop", "mediaTime", true},
        {"PixelTexture", true, "YvPixelTexture", 3, "image", "repeatT", true},
        {"Texture2", false, "YvTexture2", 4, "filename", "wrapT", true},
        {"Image", true, "YvImage", 6, "url", "alphaColor", false},
        {"ScaledImage", true, "YvScaledImage", 10, "url", "filter", false},
        {"MultiTexture", true, "YvMultiTexture", 4, "mode", "textureOp", false},
        {"AudioClip", true, "YvAudioClip", 10, "set_startTime", "isActive", true},
        {"Sound", true, "YvSound", 10, "direction", "spatialize", true},
        {"DirectedSound", false, "YvDirectedSound", 12, "name", "pause", false},
        {"PointSound", false, "YvPointSound", 9, "name", "pause", false},
    };
    for (const Case& c : cases) {
        // The version tags each message, because several type names appear in both tables.
        std::string id = std::string(c.typeName) + (c.vrml2 ? " (2.0)" : " (1.0)");
        YvRef<YvNode> node = make(c.typeName, c.vrml2);
        ASSERT_TRUE(node) << id;
        // GetTypeName gives the class name, so AsciiText and Text3 both show YvAsciiText;
        // getTypeName, used further down, gives the VRML type name instead.
        EXPECT_STREQ(node->GetTypeName(), c.className) << id;
        YvFieldData* data = node->getFieldData();
        ASSERT_TRUE(data) << id;
        // Asserted first so that entries 0 and fields - 1 are in range; Callback, which has no
        // fields, skips the name checks.
        ASSERT_EQ(data->getNumFields(), c.fields) << id;
        if (c.fields > 0) {
            EXPECT_STREQ(data->getEntry(0)->name.getString(), c.first) << id;
            EXPECT_STREQ(data->getEntry(c.fields - 1)->name.getString(), c.last) << id;
        }
        // The cases mark extension types such as ImageElevationGrid, Polygon, the NURBS nodes,
        // Image and the 1.0 sounds as non-standard.
        EXPECT_EQ(node->hasFlag(YvNode::kStandardNode), c.standard) << id;
        // Every registered field object belongs to the node.
        for (int i = 0; i < c.fields; ++i) {
            // Entries for which getField gives no object are skipped; every other field must name
            // the node as its container.
            if (YvField* f = data->getField(node.get(), i)) {
                EXPECT_EQ(f->getContainer(), node.get()) << id << " " << i;
            }
        }
    }
    // Text3 is the second name of AsciiText; its type name is the class's.
    EXPECT_STREQ(make("Text3", false)->getTypeName(), "AsciiText");

    // The shell holder is a class of its own, outside the type table.
    YvRef<YvNode> shell(static_cast<YvNode*>(RtType::CreateByName("YvNodeShell")));
    // Made through the runtime type registry by class name; it reports NodeShell as its type name
    // and has no fields.
    ASSERT_TRUE(shell);
    EXPECT_STREQ(shell->getTypeName(), "NodeShell");
    EXPECT_EQ(shell->getFieldData()->getNumFields(), 0);
    EXPECT_EQ(RtType::CreateByName("YvTexture"), nullptr);  // the abstract texture base
}

// Each case reads one field of a freshly made node as text and expects the declared default with
// its default bit set; the 1.0 lists often start with one value, such as coordIndex 0 and
// materialIndex -1, where the 2.0 coordIndex starts empty.
TEST(YvGeometryNodes, ConstructorsStoreTheDeclaredDefaults) {
    struct Case {
        const char* typeName;
        bool vrml2;
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"Extrusion", true, "crossSection", "[1 1, 1 -1, -1 -1, -1 1, 1 1]"},
        {"Extrusion", true, "spine", "[0 0 0, 0 1 0]"},
        {"Extrusion", true, "scale", "1 1"},
        {"Extrusion", true, "orientation", "[]"},
        {"IndexedFaceSet", true, "coordIndex", "[]"},
        {"Shape", true, "geometry", "NULL"},
        {"Material", true, "diffuseColor", "0.8 0.8 0.8"},
        {"Material", false, "ambientColor", "0.2 0.2 0.2"},
        {"Material", false, "transparency", "0"},
        {"MaterialBinding", false, "value", "DEFAULT"},
        {"NormalBinding", false, "value", "DEFAULT"},
        {"Complexity", false, "type", "OBJECT_SPACE"},
        {"LightModel", false, "model", "PHONG"},
        {"Coordinate3", false, "point", "0 0 0"},
        {"Normal", false, "vector", "0 0 1"},
        {"IndexedFaceSet", false, "coordIndex", "0"},
        {"IndexedFaceSet", false, "materialIndex", "-1"},
        {"FaceSet", false, "numVertices", "-1"},
        {"PointSet", false, "numPoints", "-1"},
        {"Cone", false, "parts", "ALL"},
        {"Cylinder", false, "parts", "ALL"},
        {"AsciiText", false, "parts", "ALL"},
        {"AsciiText", false, "justification", "LEFT"},
        {"FontStyle", false, "style", "NONE"},
        {"FontStyle", true, "family", "SERIF"},
        {"FontStyle", true, "justify", "BEGIN"},
        {"FontStyle", true, "style", "PLAIN"},
        {"ElevationGrid", true, "xSpacing", "1"},
        {"ImageElevationGrid", true, "xSpacing", "0"},
        {"ImageElevationGrid", true, "zSpacing", "0"},
        {"NurbsProfile", false, "linkage", "START_FIRST"},
        {"NurbsSurface", true, "uOrder", "3"},
        {"MovieTexture", true, "speed", "1"},
        {"AudioClip", true, "url", "[]"},
        {"Texture2", false, "wrapS", "REPEAT"},
        {"ScaledImage", true, "scale", "NONE"},
        {"ScaledImage", true, "scaleFactor", "1 1"},
        {"Image", true, "alpha", "1"},
        {"Sound", true, "direction", "0 0 1"},
        {"DirectedSound", false, "name", ""},
        {"PointSound", false, "loop", "TRUE"},
    };
    for (const Case& c : cases) {
        std::string id = std::string(c.typeName) + "." + c.field;
        YvRef<YvNode> node = make(c.typeName, c.vrml2);
        ASSERT_TRUE(node) << id;
        // Looked up by name and asserted, so a case whose field name does not exist stops there
        // instead of dereferencing null.
        YvField* field = node->getField(c.field);
        ASSERT_TRUE(field) << id;
        EXPECT_EQ(textOf(field), c.text) << id;
        // Set by the constructor, the default bit must already be on without any read.
        EXPECT_TRUE(field->isDefault()) << id;
    }
    // Coordinate4's single default point has weight 1.
    YvRef<YvNode> c4 = make("Coordinate4", false);
    // point is an MFVec4f, and component 3 holds the weight.
    auto* points = static_cast<YvMFVec4f*>(c4->getField("point"));
    ASSERT_EQ(points->getNum(), 1);
    EXPECT_EQ(points->getValues()[0].v[3], 1.0f);

    // Cone's and Cylinder's parts name their own bits.
    ReadScene r("DEF C Cone { parts BOTTOM } DEF Y Cylinder { parts (TOP | BOTTOM) }", false);
    // On failure the last message the sink took is printed.
    ASSERT_TRUE(r.ok) << r.in.sink.last();
    EXPECT_EQ(static_cast<YvSFEnum*>(r.node("C")->getField("parts"))->getValue(), 2);
    EXPECT_EQ(static_cast<YvSFEnum*>(r.node("Y")->getField("parts"))->getValue(), 6);
}

// A field that holds its default value (a null node, a stored default number)
// gets its default bit back; one that differs keeps it cleared.
TEST(YvGeometryNodes, ShapeAppearanceAndMaterialMarkDefaultFields) {
    // Bits are cleared by hand first, so only markDefaultFields can set them back; called with 0
    // on each node, it sets the bit for a field whose value equals the default and leaves it clear
    // otherwise.
    YvRef<YvShape> shape(new YvShape());
    YvRef<YvAppearance> appearance(new YvAppearance());
    YvRef<Yv2Material> material(new Yv2Material());
    shape->appearance.setValue(appearance.get());
    shape->geometry.setValue(nullptr);
    shape->appearance.setDefault(false);
    shape->geometry.setDefault(false);
    // Shape's call returns 0 here; the appearance, a non-null node, stays non-default while the
    // null geometry is default again.
    EXPECT_EQ(shape->markDefaultFields(0), 0);
    EXPECT_FALSE(shape->appearance.isDefault());
    EXPECT_TRUE(shape->geometry.isDefault());
    appearance->material.setValue(material.get());
    for (YvSFNode* f : {&appearance->material, &appearance->texture, &appearance->textureTransform}) f->setDefault(false);
    // Only material holds a node, so texture and textureTransform come back default.
    appearance->markDefaultFields(0);
    EXPECT_FALSE(appearance->material.isDefault());
    EXPECT_TRUE(appearance->texture.isDefault());
    EXPECT_TRUE(appearance->textureTransform.isDefault());
    // diffuseColor 0.8 and shininess 0.2 equal the defaults and regain the bit though set
    // explicitly; transparency 0.5 and the emissive 0 0 0.1 differ and stay clear.
    material->diffuseColor.setValue(0.8f, 0.8f, 0.8f);
    material->shininess.setValue(0.2f);
    material->transparency.setValue(0.5f);
    material->emissiveColor.setValue(0, 0, 0.1f);
    material->markDefaultFields(0);
    EXPECT_TRUE(material->diffuseColor.isDefault());
    EXPECT_TRUE(material->shininess.isDefault());
    EXPECT_FALSE(material->transparency.isDefault());
    EXPECT_FALSE(material->emissiveColor.isDefault());
}

// One 2.0 world that uses these node types and four routes whose ends are real eventOuts and
// eventIns of them; it must read with no message at all.
TEST(YvGeometryNodes, ScenesReadWithRoutesBetweenTheRealEvents) {
    ReadScene r(
        "DEF M Material { diffuseColor 1 0 0 }\n"
        "DEF M2 Material { }\n"
        "DEF MT MovieTexture { url \"a.mpg\" }\n"
        "DEF AC AudioClip { }\n"
        "DEF S Sound { source USE AC }\n"
        "DEF P Polygon { }\n"
        "DEF T TrimmedSurface { surface NurbsSurface { uDimension 2 vDimension 2 } }\n"
        "Shape { appearance Appearance { material USE M texture USE MT }\n"
        "        geometry IndexedFaceSet { coord DEF C Coordinate { point [0 0 0, 1 0 0, 0 1 0] }\n"
        "                                  coordIndex [0 1 2 -1] } }\n"
        "ROUTE M.diffuseColor_changed TO M2.set_emissiveColor\n"
        "ROUTE MT.startTime_changed TO AC.set_startTime\n"
        "ROUTE P.texCoord_changed TO T.addTrimmingContour\n"
        "ROUTE AC.isActive TO MT.set_repeatS\n",
        true);
    ASSERT_TRUE(r.ok) << r.in.sink.last();
    EXPECT_TRUE(r.in.sink.messages.empty()) << r.in.sink.last();

    YvNode* m = r.node("M");
    YvNode* m2 = r.node("M2");
    // Setting from text fires diffuseColor_changed, which the route delivers to M2's
    // set_emissiveColor.
    m->getField("diffuseColor")->set("0 0.5 1");
    EXPECT_EQ(textOf(m2->getField("emissiveColor")), "0 0.5 1");

    // A route into a method eventIn runs the node's handler.
    r.node("MT")->getField("startTime")->set("5");
    // startTime_changed reaches AudioClip's set_startTime handler, and the time shows up in its
    // startTime field.
    EXPECT_EQ(textOf(r.node("AC")->getField("startTime")), "5");

    // The Polygon's texCoord is an MFNode; after setValues the change is sent with sendChanged,
    // and the route hands the list to addTrimmingContour.
    auto* contours = static_cast<YvMFNode*>(r.node("P")->getField("texCoord"));
    YvNode* piece = YvNode::createBuiltinNode("Polyline2D", true);
    contours->setValues(1, &piece);
    contours->sendChanged();
    auto* trimming = static_cast<YvMFNode*>(r.node("T")->getField("trimmingContour"));
    // The handler appends the very node sent, the same pointer, and clears the default bit of
    // trimmingContour.
    ASSERT_EQ(trimming->getNum(), 1);
    EXPECT_EQ(trimming->get1Value(0), piece);
    EXPECT_FALSE(trimming->isDefault());

    // Routes between fields of different types are refused by name.
    ReadScene bad("DEF M Material { } DEF Y Cylinder { } ROUTE M.diffuseColor_changed TO Y.set_radius", true);
    EXPECT_NE(bad.in.sink.last().find("no eventIn of type SFColor"), std::string::npos) << bad.in.sink.last();
}

// A 1.0 Separator with bindings, coordinates, several shapes and a sound reads with no message.
TEST(YvGeometryNodes, Vrml1ShapesReadTheirFields) {
    ReadScene r(
        "Separator {\n"
        "  MaterialBinding { value PER_FACE_INDEXED }\n"
        "  Coordinate3 { point [0 0 0, 1 0 0, 1 1 0, 0 1 0] }\n"
        "  DEF F IndexedFaceSet { coordIndex [0, 1, 2, 3, -1] materialIndex [1] }\n"
        "  DEF Q QuadMesh { verticesPerRow 2 verticesPerColumn 2 }\n"
        "  DEF A AsciiText { string [\"one\", \"two\"] justification CENTER parts (SIDES | INVERT) }\n"
        "  DirectedSound { name \"bell.wav\" loop FALSE }\n"
        "}\n",
        false);
    ASSERT_TRUE(r.ok) << r.in.sink.last();
    EXPECT_TRUE(r.in.sink.messages.empty()) << r.in.sink.last();
    // coordIndex keeps its commas and brackets in text form, while normalIndex, never read, keeps
    // its one-value default -1.
    EXPECT_EQ(textOf(r.node("F")->getField("coordIndex")), "[0, 1, 2, 3, -1]");
    EXPECT_EQ(textOf(r.node("F")->getField("normalIndex")), "-1");
    EXPECT_EQ(textOf(r.node("Q")->getField("verticesPerRow")), "2");
    EXPECT_EQ(textOf(r.node("A")->getField("justification")), "CENTER");
    // SIDES | INVERT ORs to 9.
    EXPECT_EQ(static_cast<YvSFEnum*>(r.node("A")->getField("parts"))->getValue(), 9);
}

// Reads every .wrl and .wrl.gz under the sample corpus, keeps only the messages about a node's
// fields or events, and fails on any that known does not list for that file.
TEST(YvGeometryNodes, SampleWorldsReportNothingAgainstTheseNodes) {
    // Messages that name one of these node types and are the files' own faults.
    const char* const known[] = {
        "vrml_2/collisions.wrl|Unknown field \"blendMode\" for a Appearance node",
        "vrml_2/kings_head.wrl|Unknown field \"alphaChannel\" for a ImageTexture node",
        "vrml_2/kings_head_gif.wrl|Unknown field \"alphaChannel\" for a ImageTexture node",
        "vrml_1/kings_head.wrl|Unknown field \"alphaChannel\" for a Texture2 node",
        "error_handling/bad_field_name.wrl|Unknown field \"apperance\" for a Shape node",
        "error_handling/bad_field_value.wrl|Unknown field \"apperance\" for a Shape node",
        "error_handling/bad_field_name2.wrl|Unknown field \"diffColor\" for a Material node",
        "error_handling/non_child_root.wrl|Unknown field \"diffColor\" for a Material node",
        "error_handling/eventIn_set.wrl|IndexedFaceSet::Can not read event field set_coordIndex outside PROTO ",
        "errors/proto_invalid_field.wrl|Unknown field \"whatever\" for a MySphere node",
        // Fields that other browsers added to standard nodes.
        "proto/ep-viewp.wrl|Unknown field \"text\" for a Label node",
        "exporter/node_allfieldtypes.wrl|Unknown field \"children\" for a Switch node",
        "exporter/script_use.wrl|Unknown field \"children\" for a Switch node",
        "vrml_1/fog_linear_locally_disabled.wrl|Unknown field \"separate\" for a WWWInline node",
        "castle_extensions/inline_not_separate.wrl|Unknown field \"separate\" for a WWWInline node",
        "fog_volumetric/linear_x.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/linear_z_down.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/linear_z.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/exp_z_down.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/linear_z_down_locally_disabled.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/exp_z.wrl|Unknown field \"volumetric\" for a Fog node",
        "fog_volumetric/exp_x.wrl|Unknown field \"volumetric\" for a Fog node",
        // Read on past the first such field, the same files report the next.
        "fog_volumetric/|Unknown field \"volumetricDirection\" for a Fog node",
        "fog_volumetric/|Unknown field \"volumetricVisibilityStart\" for a Fog node",
    };
    // Without the corpus the test is skipped with the kNoWorldsCorpus text.
    const auto corpus = testsupport::WorldsCorpus();
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    int files = 0;
    std::string unexpected;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus)) {
        std::string p = entry.path().generic_string();
        // Only regular files with one of the two suffixes count; anything else is passed over.
        if (!entry.is_regular_file() || !(p.ends_with(".wrl") || p.ends_with(".wrl.gz"))) continue;
        ++files;
        // Each file gets its own sink and scene, so the messages belong to one path.
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        ReadVrmlFile(p.c_str(), &sink, scene.get(), 0);
        for (const std::string& m : sink.messages) {
            // The first line of a message is dropped; with no newline, find gives npos and npos +
            // 1 wraps to 0, so the whole message is kept.
            std::string text = m.substr(m.find('\n') + 1);
            // Only messages that name a node (" for a ") or an event field read failure ("::Can
            // not read") are checked.
            if (text.find(" for a ") == std::string::npos && text.find("::Can not read") == std::string::npos)
                continue;
            bool listed = false;
            for (const char* k : known) {
                // Each known entry splits at '|': the text before it must occur in the path, so
                // "fog_volumetric/" covers every file in that directory, and the text after it
                // must equal the message exactly.
                const char* bar = std::strchr(k, '|');
                if (p.find(std::string(k, bar)) != std::string::npos && text == bar + 1) listed = true;
            }
            // Collected rather than failed at once, so the single check below shows all of them
            // together.
            if (!listed) unexpected += p + ": " + text + "\n";
        }
    }
    // Guards against a corpus path that holds no worlds at all.
    EXPECT_GT(files, 0);
    EXPECT_EQ(unexpected, "");
}

// Texture2's unknown field ends the read with r.ok false, and the DEF name T must not remain in
// the scene, so the node and its name go together.
TEST(YvGeometryNodes, AChildThatFailsToReadIsReleasedWithItsName) {
    // Run under the leak checker: the failed Texture2 must not outlive the read.
    // Its unknown field has no value whose end the reader could find.
    ReadScene r("Separator { DEF T Texture2 { alphaChannel } Cube { } }", false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.in.sink.last(), "Unknown field \"alphaChannel\" for a Texture2 node");
    // findNode gives null for T once the read has ended.
    EXPECT_EQ(r.node("T"), nullptr);
}
