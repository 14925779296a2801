// The node classes of the sensors, interpolators, keyframe nodes, the Script
// node and the product's extension nodes: created by type name (or by class
// name for the classes without a type name), with their type names and field
// tables as the files use them.
#include <gtest/gtest.h>

#include <string>

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvString.h"

namespace {

// Gets the field's value in its text form by reading it into a YvString; a node without the field
// yields "(no field)", so a wrong field name fails as an ordinary string mismatch instead of a
// null dereference.
std::string fieldText(YvNode* node, const char* name) {
    YvField* field = node->getField(name);
    if (!field) return "(no field)";
    YvString text;
    field->get(text);
    return text.getString();
}

}  // namespace

// Creates each node by its file type name and checks both names it answers to: GetTypeName gives
// the C++ class name, getTypeName the type name written in files. It then checks the field table's
// size and its first and last entries.
TEST(NodeClasses, CreatedByTypeNameWithTheirFieldTables) {
    struct Case {
        const char* typeName;
        // Passed as the second argument to createBuiltinNode; false creates the node the way a
        // VRML 1.0 file would.
        bool vrml2;
        const char* className;
        int fieldCount;
        // Names of entries 0 and fieldCount - 1; a one-field table repeats the same name, as
        // HideKey_KfX does.
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"TimeSensor", true, "YvTimeSensor", 11, "cycleInterval", "time"},
        {"TouchSensor", true, "YvTouchSensor", 7, "enabled", "touchTime"},
        {"MouseSensor", true, "YvMouseSensor", 8, "enabled", "event"},
        {"PlaneSensor", true, "YvPlaneSensor", 8, "enabled", "trackPoint"},
        {"CylinderSensor", true, "YvCylinderSensor", 9, "diskAngle", "trackPoint"},
        {"SphereSensor", true, "YvSphereSensor", 6, "enabled", "trackPoint"},
        {"ProximitySensor", true, "YvProximitySensor", 8, "center", "exitTime"},
        {"VisibilitySensor", true, "YvVisibilitySensor", 6, "enabled", "exitTime"},
        {"MenuSensor", true, "YvMenuSensor", 7, "enabled", "choice"},
        {"RayHitSensor", false, "YvRayHitSensor", 8, "enabled", "touchTime"},
        {"ScalarInterpolator", true, "YvScalarInterpolator", 4, "key", "value"},
        {"PositionInterpolator", true, "YvPositionInterpolator", 4, "key", "value"},
        {"ColorInterpolator", true, "YvColorInterpolator", 4, "key", "value"},
        {"OrientationInterpolator", true, "YvOrientationInterpolator", 4, "key", "value"},
        {"CoordinateInterpolator", true, "YvCoordinateInterpolator", 4, "key", "value"},
        {"Coordinate2Interpolator", false, "YvCoordinate2Interpolator", 4, "key", "value"},
        {"NormalInterpolator", true, "YvNormalInterpolator", 4, "key", "value"},
        {"NurbsPositionInterpolator", true, "YvNurbsPositionInterpolator", 8, "dimension", "value"},
        {"AnimationFrames_KfX", true, "YvAnimationFrames", 5, "length", "rate"},
        {"AnimationStyle_KfX", true, "YvAnimationStyle", 8, "loop", "pivotOffset"},
        {"PositionKey_KfX", true, "YvPositionKey", 2, "frame", "translation"},
        {"RotationKey_KfX", true, "YvRotationKey", 2, "frame", "rotation"},
        {"HideKey_KfX", false, "YvHideKey", 1, "frame", "frame"},
        {"ScaleKey_KfX", true, "YvScaleKey", 2, "frame", "scale"},
        {"ColorKey_KfX", true, "YvColorKey", 2, "frame", "color"},
        {"AimTarget_KfX", true, "YvAimTarget", 1, "aimer", "aimer"},
        {"AimTarget", false, "YvAimTarget", 1, "aimer", "aimer"},
        {"ReferenceMark_KfX", false, "YvReferenceMark", 1, "description", "description"},
        {"Script", true, "YvScript", 3, "url", "mustEvaluate"},
        {"mWDllNode", true, "mWDllNode", 3, "InterfaceDescription", "toDll"},
        {"mWIrcConnection", true, "mWIrcConnection", 13, "irc_serverUrl", "Message_from"},
        {"mWPropReadNode", true, "mWPropReadNode", 2, "set_PropRequest", "propVal"},
        {"mWRoamableNodeList", true, "mWRoamableNodeList", 8, "RoamList", "currentnode"},
        {"mWUserWorldInterface", true, "mWUserWorldInterface", 20, "setIRCBarVisible", "returnValue"},
        {"mWLayer", true, "mWLayer", 15, "bboxSize", "removeChildren"},
        {"mWWebTexture", true, "mWWebTexture", 22, "URL", "pageComplete"},
    };
    for (const Case& c : cases) {
        // The YvNodeRef holds the new node for one iteration only; a failing ASSERT returns from
        // the whole test, so the cases after it go unchecked.
        YvNodeRef node(YvNode::createBuiltinNode(c.typeName, c.vrml2));
        ASSERT_TRUE(node) << c.typeName;
        EXPECT_STREQ(node->GetTypeName(), c.className) << c.typeName;
        // "AimTarget" is created as the same YvAimTarget class but reports "AimTarget_KfX" as its
        // type name, so only that row expects a type name other than the one it was created by.
        const char* expectedType = std::string(c.typeName) == "AimTarget" ? "AimTarget_KfX" : c.typeName;
        EXPECT_STREQ(node->getTypeName(), expectedType) << c.typeName;
        // ASSERT rather than EXPECT, because the next lines index entry fieldCount - 1; with a
        // wrong count that index could fall outside the table.
        ASSERT_EQ(node->getNumFields(), c.fieldCount) << c.typeName;
        // Field names are compared as YvAtom values.
        EXPECT_EQ(node->getFieldEntry(0)->name, YvAtom(c.first)) << c.typeName;
        EXPECT_EQ(node->getFieldEntry(c.fieldCount - 1)->name, YvAtom(c.last)) << c.typeName;
    }
}

// Classes that have no file type name are reached through RtType by their C++ class name.
TEST(NodeClasses, ClassesWithoutATypeName) {
    struct Case {
        const char* className;
        // For the abstract rows, first and last are never read, because the loop moves to the next
        // case before using them.
        int fieldCount;  // -1: abstract, not created
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"YvEvent", 12, "type", "returnValue"},
        {"YvRayHitInfo", 8, "hitPath", "hitInfo"},
        {"YvCollisionInfo", 8, "hitPath", "hitInfo"},
        {"YvSensor", -1, "", ""},
        {"YvGeometrySensor", -1, "", ""},
        {"YvInterpolator", -1, "", ""},
    };
    for (const Case& c : cases) {
        // Every class must be registered, abstract ones too; only creating it tells the two kinds
        // apart.
        ASSERT_TRUE(RtType::FindByName(c.className)) << c.className;
        YvNodeRef node(static_cast<YvNode*>(RtType::CreateByName(c.className)));
        // An abstract class gives a null node from CreateByName, and it has no field table to
        // check.
        if (c.fieldCount < 0) {
            EXPECT_FALSE(node) << c.className;
            continue;
        }
        ASSERT_TRUE(node) << c.className;
        ASSERT_EQ(node->getNumFields(), c.fieldCount) << c.className;
        EXPECT_EQ(node->getFieldEntry(0)->name, YvAtom(c.first)) << c.className;
        EXPECT_EQ(node->getFieldEntry(c.fieldCount - 1)->name, YvAtom(c.last)) << c.className;
    }
    // Script, Inline and the product's nodes exist only in VRML 2.0 files.
    EXPECT_EQ(YvNode::createBuiltinNode("Script", false), nullptr);
    // In VRML 1.0 mode an extension node's type name yields no node, just as Script's does.
    EXPECT_EQ(YvNode::createBuiltinNode("mWDllNode", false), nullptr);
}

// Defaults that differ from the value types' own.
TEST(NodeClasses, Defaults) {
    // text is the field's default in the form that fieldText returns, for example "0 0 1 0" for a
    // rotation.
    struct Case {
        const char* typeName;
        const char* field;
        const char* text;
    };
    const Case cases[] = {
        {"TimeSensor", "cycleInterval", "1"},
        {"TimeSensor", "cycleTime", "-1"},
        {"TimeSensor", "time", "-1"},
        {"TimeSensor", "enabled", "TRUE"},
        {"CylinderSensor", "diskAngle", "0.262"},
        {"CylinderSensor", "maxAngle", "-1"},
        {"CylinderSensor", "rotation", "0 0 1 0"},
        {"PlaneSensor", "maxPosition", "-1 -1"},
        {"PlaneSensor", "autoOffset", "TRUE"},
        {"SphereSensor", "offset", "0 1 0 0"},
        {"ProximitySensor", "orientation", "0 0 1 0"},
        {"MenuSensor", "position", "BOTTOM"},
        {"OrientationInterpolator", "value", "0 0 1 0"},
        {"AnimationFrames_KfX", "rate", "30"},
        {"RotationKey_KfX", "rotation", "0 1 0 0"},
        {"ScaleKey_KfX", "scale", "1 1 1"},
        {"ColorKey_KfX", "color", "1 1 1"},
        {"AnimationStyle_KfX", "splineUse", "NONE"},
        {"mWIrcConnection", "State_changed", "0"},
        {"mWUserWorldInterface", "overrideKeyCode", "FALSE"},
    };
    // Every node is created in VRML 2.0 mode; the row for each type must name one of that type's
    // fields, or the getField call below returns null.
    for (const Case& c : cases) {
        YvNodeRef node(YvNode::createBuiltinNode(c.typeName, true));
        ASSERT_TRUE(node) << c.typeName;
        EXPECT_EQ(fieldText(node.get(), c.field), c.text) << c.typeName << "." << c.field;
        // isDefault confirms that the value is the field's own default and was not set on the new
        // node.
        EXPECT_TRUE(node->getField(c.field)->isDefault()) << c.typeName << "." << c.field;
    }
    struct ListCase {
        const char* typeName;
        const char* field;
        // The number of values in the multi-valued field's default; some defaults hold one value,
        // for example mWDllNode's InterfaceDescription.
        int32_t count;
    };
    const ListCase lists[] = {
        {"ScalarInterpolator", "key", 0},   {"ScalarInterpolator", "keyValue", 0},
        {"CoordinateInterpolator", "value", 1}, {"MenuSensor", "choices", 0},
        {"MenuSensor", "descriptions", 0},  {"RayHitSensor", "ray", 0},
        {"RayHitSensor", "children", 0},    {"Script", "url", 0},
        {"mWDllNode", "InterfaceDescription", 1}, {"mWDllNode", "fromDll", 1},
        {"mWRoamableNodeList", "RoamList", 1},    {"mWUserWorldInterface", "guiMFStringOut", 1},
        {"mWPropReadNode", "propVal", 1},
        {"mWWebTexture", "containedLinks", 1},    {"mWWebTexture", "markedLinks", 1},
    };
    for (const ListCase& c : lists) {
        YvNodeRef node(YvNode::createBuiltinNode(c.typeName, true));
        // static_cast assumes every listed field is multi-valued; a missing field stays null and
        // is caught by the next ASSERT.
        auto* field = static_cast<YvMField*>(node->getField(c.field));
        ASSERT_TRUE(field) << c.typeName << "." << c.field;
        EXPECT_EQ(field->getNum(), c.count) << c.typeName << "." << c.field;
    }
}

// Output names without "_changed" are found with it; method eventIns listed
// before an exposed field of the same name catch events to either name.
TEST(NodeClasses, EventNames) {
    struct Case {
        const char* typeName;
        const char* name;
        bool eventIn;
        // The name of the table entry that the lookup should land on. For example, "startTime"
        // asked for as an eventIn lands on "set_startTime", and "set_cycleInterval" lands on the
        // exposed field "cycleInterval".
        const char* entry;  // nullptr: not found
    };
    const Case cases[] = {
        {"TimeSensor", "startTime", true, "set_startTime"},
        {"TimeSensor", "set_stopTime", true, "set_stopTime"},
        {"TimeSensor", "set_cycleInterval", true, "cycleInterval"},
        {"TimeSensor", "fraction_changed", false, "fraction"},
        {"TimeSensor", "fraction", true, nullptr},
        {"PositionInterpolator", "set_fraction", true, "fraction"},
        {"PositionInterpolator", "value_changed", false, "value"},
        {"PlaneSensor", "translation_changed", false, "translation"},
        {"mWRoamableNodeList", "set_addChild", true, "addChild"},
        {"mWIrcConnection", "enterRoom", true, "set_enterRoom"},
        {"mWUserWorldInterface", "type_changed", false, "type"},
        {"Script", "url_changed", false, "url"},
    };
    for (const Case& c : cases) {
        YvNodeRef node(YvNode::createBuiltinNode(c.typeName, true));
        YvFieldData* data = node->getFieldData();
        // Both lookups return an index into the node's field table, or -1 when the name is not
        // found; "fraction" asked for as a TimeSensor eventIn gives -1.
        int32_t index = c.eventIn ? data->findEventIn(c.name) : data->findEventOut(c.name);
        if (!c.entry) {
            EXPECT_EQ(index, -1) << c.typeName << "." << c.name;
            continue;
        }
        ASSERT_GE(index, 0) << c.typeName << "." << c.name;
        // The entry is fetched from the same YvFieldData that produced the index, so the index and
        // the entry refer to one table.
        EXPECT_EQ(data->getEntry(index)->name, YvAtom(c.entry)) << c.typeName << "." << c.name;
    }
}

// mWLayer is a Layer3D under its own type record and table.
TEST(NodeClasses, LayerOfTheExtensionSetMatchesLayer3D) {
    // Both nodes are created in VRML 2.0 mode; Layer3D is a built-in type in that mode.
    YvNodeRef mine(YvNode::createBuiltinNode("mWLayer", true));
    YvNodeRef layer(YvNode::createBuiltinNode("Layer3D", true));
    ASSERT_TRUE(mine && layer);
    // IsA against Layer3D's type record, so mWLayer counts as a Layer3D wherever type checks are
    // made.
    EXPECT_TRUE(mine->IsA(layer->GetType()));
    // The two tables are separate objects, so the loop below compares them entry by entry: name,
    // kind and value type at each index.
    EXPECT_NE(mine->getFieldData(), layer->getFieldData());
    // ASSERT so that the loop, which runs to mine's count, never reads past the end of the layer's
    // table.
    ASSERT_EQ(mine->getNumFields(), layer->getNumFields());
    for (int i = 0; i < mine->getNumFields(); ++i) {
        EXPECT_EQ(mine->getFieldEntry(i)->name, layer->getFieldEntry(i)->name) << i;
        EXPECT_EQ(mine->getFieldEntry(i)->kind, layer->getFieldEntry(i)->kind) << i;
        EXPECT_EQ(mine->getFieldEntry(i)->type, layer->getFieldEntry(i)->type) << i;
    }
}
