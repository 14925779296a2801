// The grouping, binding and structure node types: each built-in type name
// creates its own class with its field table, files read into them, and routes
// connect their events by their VRML names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/ReadVrmlFile.h"
#include "support/Corpus.h"
#include "vrml/YTraversal.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Billboard.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvMorph.h"
#include "nodes/grouping/YvRotor.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvViewpoint.h"

namespace fs = std::filesystem;

namespace {

// One row per built-in type: the name and VRML version passed to creation, then the class that
// must come back, its field count, and the names of its first and last field entries.
struct TypeCase {
    const char* typeName;
    // This flag separates same-named types of the two VRML versions. For example, "Switch" with
    // false must give YvSwitch with one field, and with true Yv2Switch with two.
    bool vrml2;
    const char* className;
    // A count of 0 goes with null first and last names; the test then skips the name and container
    // checks, as for TransformSeparator.
    int fieldCount;
    const char* firstField;
    const char* lastField;
    bool standard;  // carries the standard-node mark
};

// SampleWorldsKnowTheirFields also builds its forbidden message fragments from each row's
// typeName, so a new row adds checks there too.
const TypeCase kTypes[] = {
    {"Group", true, "Yv2Group", 5, "bboxSize", "removeChildren", true},
    {"Transform", true, "Yv2Transform", 10, "bboxSize", "removeChildren", true},
    {"MatrixTransform", true, "Yv2MatrixTransform", 6, "bboxSize", "removeChildren", true},
    {"Billboard", true, "Yv2Billboard", 6, "bboxSize", "removeChildren", true},
    {"HUD", true, "YvHUD", 6, "bboxSize", "removeChildren", false},
    {"CullGroup", true, "Yv2CullGroup", 8, "bboxSize", "removeChildren", false},
    {"Collision", true, "Yv2Collision", 8, "bboxSize", "collideTime", true},
    {"Selection", true, "Yv2Selection", 8, "bboxSize", "removeChildren", false},
    {"Switch", false, "YvSwitch", 1, "whichChild", "whichChild", true},
    {"Blinker", false, "YvBlinker", 6, "whichChild", "times", false},
    {"Switch", true, "Yv2Switch", 2, "whichChoice", "choice", true},
    {"LOD", true, "Yv2LOD", 3, "level", "range", true},
    {"LOD", false, "YvLOD", 2, "range", "center", true},
    {"LevelOfDetail", false, "YvLevelOfDetail", 1, "screenArea", "screenArea", true},
    {"Info", false, "YvInfo", 1, "string", "string", true},
    {"WorldInfo", true, "YvWorldInfo", 2, "info", "title", true},
    {"NavigationInfo", true, "YvNavigationInfo", 7, "avatarSize", "isBound", true},
    {"Background", true, "YvBackground", 12, "groundAngle", "isBound", true},
    {"Fog", true, "YvFog", 5, "color", "isBound", true},
    {"Fog2", true, "YvFog2", 7, "color", "isBound", true},
    {"Viewpoint", true, "YvViewpoint", 8, "set_bind", "isBound", true},
    {"PerspectiveCamera", false, "YvPerspectiveCamera", 7, "position", "farDistance", true},
    {"OrthographicCamera", false, "YvOrthographicCamera", 7, "position", "farDistance", true},
    {"BspTree", true, "YvBspTree", 4, "plane", "back", false},
    {"BspGroup", true, "YvBspGroup", 6, "bboxSize", "bspTree", true},
    {"Occlusion", true, "YvOcclusion", 10, "bboxSize", "exitTime", true},
    {"Inclusion", true, "YvInclusion", 12, "bboxSize", "exitTime", true},
    {"Metaverse", true, "YvMetaverse", 10, "bboxSize", "removeChildren", true},
    {"Layer", true, "YvLayer", 31, "bboxSize", "size", true},
    {"Layer3D", true, "YvLayer3D", 15, "bboxSize", "removeChildren", true},
    {"Label", false, "YvLabel", 1, "label", "label", false},
    {"Transform", false, "YvTransform", 5, "translation", "center", true},
    {"MatrixTransform", false, "YvMatrixTransform", 1, "matrix", "matrix", true},
    {"Rotation", false, "YvRotation", 1, "rotation", "rotation", true},
    {"RotationXYZ", false, "YvRotationXYZ", 2, "axis", "angle", true},
    {"Scale", false, "YvScale", 1, "scaleFactor", "scaleFactor", true},
    {"Translation", false, "YvTranslation", 1, "translation", "translation", true},
    {"TextureCoordinate2", false, "YvTextureCoordinate2", 1, "point", "point", true},
    {"TextureCoordinateBinding", false, "YvTextureCoordinateBinding", 1, "value", "value", true},
    {"TransformSeparator", false, "YvTransformSeparator", 0, nullptr, nullptr, true},
    {"Rotor", false, "YvRotor", 4, "rotation", "offset", true},
    {"Pendulum", false, "YvPendulum", 6, "rotation", "offset", true},
    {"Shuttle", false, "YvShuttle", 5, "translation", "on", true},
    {"TimeTransform", false, "YvTimeTransform", 3, "function", "scaleFactor", false},
    {"Morph", false, "YvMorph", 24, "type", "phaseScale2", true},
    {"AxisAlignment", false, "YvAxisAlignment", 1, "alignment", "alignment", false},
    {"BrowserHints", false, "YvBrowserHints", 1, "headlight", "headlight", false},
    {"Animator", false, "YvAnimator", 5, "filename", "endframe", false},
    {"CollideStyle", false, "YvCollideStyle", 1, "collide", "collide", false},
    {"CollisionDetection", false, "YvCollisionDetection", 1, "collision", "collision", false},
    {"Sprite", false, "YvSprite", 1, "texture", "texture", false},
    {"Spin", false, "YvSpin", 5, "objectname", "axes", false},
    {"SpinGroup", false, "YvSpinGroup", 2, "rotation", "local", true},
    {"ColorGradient", false, "YvColorGradient", 6, "colors", "scaleFactor", false},
    {"DirectionalLight", true, "YvDirectionalLight", 6, "on", "attenuation", true},
    {"PointLight", true, "YvPointLight", 7, "ambientIntensity", "radius", true},
    {"SpotLight", false, "YvSpotLight", 11, "ambientIntensity", "radius", true},
    {"Texture2Transform", false, "YvTexture2Transform", 4, "translation", "center", true},
    {"TextureTransform", true, "Yv2TextureTransform", 4, "center", "translation", true},
    {"TextureRotor", false, "YvTextureRotor", 4, "rotation", "offset", true},
    {"TextureShuttle", false, "YvTextureShuttle", 5, "translation", "on", true},
    {"Sweep", false, "YvSweep", 5, "geometry", "invertScale", true},
};

// A null result means the name is not a built-in type for that VRML version; callers catch it with
// ASSERT_NE.
YvNode* create(const char* typeName, bool vrml2) {
    YvNode* node = YvNode::createBuiltinNode(typeName, vrml2);
    return node;
}

}  // namespace

TEST(GroupingNodeTypes, EachTypeNameMakesItsClassWithItsFieldTable) {
    for (const TypeCase& c : kTypes) {
        YvRef<YvNode> node(create(c.typeName, c.vrml2));
        ASSERT_NE(node.get(), nullptr) << c.typeName;
        EXPECT_STREQ(node->GetType()->name, c.className) << c.typeName;
        // getTypeName gives the name used in files, not the class name: a Yv2Group answers
        // "Group".
        EXPECT_STREQ(node->getTypeName(), c.typeName) << c.className;
        // This is an ASSERT because the checks below index entries up to fieldCount - 1, which
        // must exist in the node's table.
        ASSERT_EQ(node->getNumFields(), c.fieldCount) << c.className;
        EXPECT_EQ(node->hasFlag(YvNode::kStandardNode), c.standard) << c.className;
        if (c.fieldCount == 0) continue;
        EXPECT_STREQ(node->getFieldEntry(0)->name.getString(), c.firstField) << c.className;
        EXPECT_STREQ(node->getFieldEntry(c.fieldCount - 1)->name.getString(), c.lastField) << c.className;
        // Every field with a field object is contained by the node.
        for (int i = 0; i < c.fieldCount; ++i) {
            // Entries whose getField answers null are skipped; only present field objects must
            // name this node as their container.
            if (YvField* f = node->getField(i)) {
                EXPECT_EQ(f->getContainer(), node.get()) << c.className << " " << i;
            }
        }
    }
    // Handle groups exist only as classes, outside the type table.
    for (const char* name : {"YvHandle", "YvBoxHandle"}) {
        // CreateByName takes the class name, since these classes have no type name to create them
        // by.
        YvRef<YvNode> node(static_cast<YvNode*>(RtType::CreateByName(name)));
        ASSERT_NE(node.get(), nullptr) << name;
        // Both handle classes must report five fields and no standard-node mark.
        EXPECT_EQ(node->getNumFields(), 5) << name;
        EXPECT_FALSE(node->hasFlag(YvNode::kStandardNode)) << name;
    }
}

namespace {

// A scene read from text in memory, with the messages it reported.
struct ReadScene {
    // The members are initialized in declaration order, in and then scene, so the reader exists
    // and gets its input name before scene->read runs; ok keeps the read's result.
    ReadScene(const char* text, bool vrml2) : in(text, vrml2), scene(new YvScene()) {
        in.reader.setInputName("test.wrl");
        ok = scene->read(in.reader);
    }
    template <class T>
    T* find(const char* name) {
        // find both reports a missing or wrongly typed node through EXPECT and answers null, so
        // callers must check the pointers, as the ASSERT after the lookups does.
        YvNode* node = scene->findNode(YvAtom(name));
        EXPECT_TRUE(node && node->IsA(&T::classType)) << name;
        return node && node->IsA(&T::classType) ? static_cast<T*>(node) : nullptr;
    }
    YvTextReader in;
    YvRef<YvScene> scene;
    bool ok = false;
};

}  // namespace

// Routes find the set_ and _changed forms of the exposed fields and the method
// eventIns of the group family.
TEST(GroupingNodeTypes, RoutesConnectTheirEventsByName) {
    // Three routes join fields of one type: the _changed form to the set_ form, a bare
    // exposed-field name to set_position, and a group's children to a Billboard. The fourth sends
    // the SFInt32 whichChoice to the SFVec3f scale.
    ReadScene r(
        "DEF A Transform { translation 1 0 0 children [ DEF K Group { } ] }\n"
        "DEF B Transform { }\n"
        "DEF V Viewpoint { description \"start\" }\n"
        "DEF G Group { }\n"
        "DEF H Billboard { }\n"
        "DEF S Switch { choice [ DEF C1 Group { } DEF C2 Group { } ] }\n"
        "ROUTE A.translation_changed TO B.set_translation\n"
        "ROUTE B.translation TO V.set_position\n"
        "ROUTE G.children_changed TO H.set_children\n"
        "ROUTE S.whichChoice_changed TO A.set_scale\n",
        true);
    ASSERT_TRUE(r.ok);
    // The one route between fields of different types is refused.
    ASSERT_EQ(r.in.sink.messages.size(), 1u);
    // The expected text must match character for character, including the trailing space.
    EXPECT_EQ(r.in.sink.last(), "A . set_scale, no eventIn of type SFInt32 ");
    auto* a = r.find<Yv2Transform>("A");
    auto* b = r.find<Yv2Transform>("B");
    auto* v = r.find<YvViewpoint>("V");
    auto* g = r.find<Yv2Group>("G");
    auto* h = r.find<Yv2Billboard>("H");
    auto* s = r.find<Yv2Switch>("S");
    ASSERT_TRUE(a && b && v && g && h && s);
    ASSERT_EQ(a->children.getNum(), 1);
    EXPECT_EQ(a->children.get1Value(0), r.scene->findNode(YvAtom("K")));
    EXPECT_EQ(s->choice.getNum(), 2);

    // One set of A reaches two nodes: A's route sets B, and B's translation then travels on to V's
    // position. So (4, 5, 6) must give B a y of 5 and V a z of 6.
    a->translation.setValue(4, 5, 6);
    EXPECT_FLOAT_EQ(b->translation.y, 5);
    EXPECT_FLOAT_EQ(v->position.z, 6);

    // addChildren and removeChildren run as method eventIns; the children
    // change travels on.
    YvMFNode list;
    // allocValues(0) leaves the list empty, so it holds only C1 after the append.
    list.allocValues(0);
    list.append(r.scene->findNode(YvAtom("C1")));
    // addChildren changes G's children, and G.children_changed carries that over the route to
    // H.set_children. H must then hold the same single node.
    ASSERT_TRUE(YvNode::sendEventInByName(&list, g, "addChildren"));
    ASSERT_EQ(h->children.getNum(), 1);
    EXPECT_EQ(h->children.get1Value(0), list.get1Value(0));
    // The same list removes C1 from G, and the route empties H as well.
    ASSERT_TRUE(YvNode::sendEventInByName(&list, g, "removeChildren"));
    EXPECT_EQ(g->children.getNum(), 0);
    EXPECT_EQ(h->children.getNum(), 0);

    // The refused route means a whichChoice of 1 leaves A's scale at its default of 1.
    s->whichChoice.setValue(1);
    EXPECT_FLOAT_EQ(a->scale.x, 1);
}

// Defaults that differ from the field types' own and enumerations read by name.
TEST(GroupingNodeTypes, DefaultsAndEnumerationNames) {
    YvRef<YvNavigationInfo> nav(new YvNavigationInfo());
    // These defaults are the node's own: three avatarSize values with 1.6 second, and a two-entry
    // type list whose second entry is "ANY", still marked as default.
    ASSERT_EQ(nav->avatarSize.getNum(), 3);
    EXPECT_FLOAT_EQ(nav->avatarSize.values[1], 1.6f);
    ASSERT_EQ(nav->type.getNum(), 2);
    EXPECT_STREQ(nav->type.getString(1), "ANY");
    EXPECT_TRUE(nav->type.isDefault());

    YvRef<YvWorldInfo> info(new YvWorldInfo());
    EXPECT_EQ(info->info.getNum(), 1);
    YvRef<YvBackground> back(new YvBackground());
    EXPECT_EQ(back->skyColor.getNum(), 1);
    // Background starts with one sky color but with empty texture URL and ground angle lists.
    EXPECT_EQ(back->topUrl.getNum(), 0);
    EXPECT_EQ(back->groundAngle.getNum(), 0);
    YvRef<YvBlinker> blinker(new YvBlinker());
    ASSERT_EQ(blinker->times.getNum(), 1);
    // Blinker's times default to a single -1.
    EXPECT_FLOAT_EQ(blinker->times.values[0], -1);
    YvRef<Yv2Group> group(new Yv2Group());
    EXPECT_EQ(group->children.getNum(), 0);
    EXPECT_FALSE(group->hasGivenBox());

    YvRef<YvPendulum> pendulum(new YvPendulum());
    // Pendulum's rotation0 is not default straight after construction. Its rotation field is
    // marked default even though its angle is kYvFullTurn.
    EXPECT_FALSE(pendulum->rotation0.isDefault());
    EXPECT_TRUE(pendulum->rotation.isDefault());
    EXPECT_FLOAT_EQ(pendulum->rotation.angle, kYvFullTurn);
    YvRef<YvLabel> label(new YvLabel());
    // A fresh Label holds this placeholder text and still counts as default.
    EXPECT_STREQ(label->label.getValue(), "<Undefined label>");
    EXPECT_TRUE(label->label.isDefault());

    // Each case reads one node DEF'd as N and compares one SFEnum field's value, either read by
    // name or left at its default when the text gives none.
    struct EnumCase {
        const char* text;
        bool vrml2;
        const char* name;
        const char* field;
        int32_t value;
    };
    const EnumCase cases[] = {
        {"DEF N Morph { type TWIST }", false, "N", "type", 12},
        {"DEF N Morph { }", false, "N", "type", YvMorph::kSphere},
        {"DEF N Layer { blendSrcFunc DST_COLOR }", true, "N", "blendSrcFunc", YvLayer::kDestColor},
        {"DEF N Layer { }", true, "N", "blendDestFunc", YvLayer::kInvSrcAlpha},
        {"DEF N Layer { clear ( COLOR | DEPTH ) }", true, "N", "clear", 0x4100},
        {"DEF N Layer { depthFunc ALWAYS }", true, "N", "depthFunc", YvLayer::kAlways},
        {"DEF N TimeTransform { function EASE_IN_OUT }", false, "N", "function", 10},
        {"DEF N ColorGradient { axis SINXY }", false, "N", "axis", 5},
        {"DEF N Spin { axes GLOBAL }", false, "N", "axes", 1},
        {"DEF N RotationXYZ { axis Z }", false, "N", "axis", 2},
        {"DEF N TextureCoordinateBinding { value PER_VERTEX_INDEXED }", false, "N", "value", 2},
        {"DEF N Separator { renderCulling ON }", false, "N", "renderCulling", 1},
    };
    for (const EnumCase& c : cases) {
        ReadScene r(c.text, c.vrml2);
        EXPECT_TRUE(r.ok) << c.text;
        // An unknown enumeration name would report a message, so none is allowed; last() is
        // streamed only on failure.
        EXPECT_EQ(r.in.sink.messages.size(), 0u) << c.text << ": " << r.in.sink.last();
        YvNode* node = r.scene->findNode(YvAtom(c.name));
        ASSERT_NE(node, nullptr) << c.text;
        // The static_cast assumes the named field is an SFEnum; a name the node lacks gives null,
        // which the next line stops on.
        auto* field = static_cast<YvSFEnum*>(node->getField(c.field));
        ASSERT_NE(field, nullptr) << c.text;
        EXPECT_EQ(field->getValue(), c.value) << c.text;
    }
}

// Sample worlds read without a complaint about a field of these node types,
// but for the fields that other browsers added to them.
TEST(GroupingNodeTypes, SampleWorldsKnowTheirFields) {
    // Messages holding any of these fragments are tolerated; every other message must name none of
    // the table's node types.
    const char* const foreignFields[] = {
        "Unknown field \"volumetric\" for a Fog node",
        "Unknown field \"volumetricDirection\" for a Fog node",
        "Unknown field \"volumetricVisibilityStart\" for a Fog node",
        "Unknown field \"children\" for a Switch node",
        "Unknown field \"text\" for a Label node",
    };
    // A message is foreign if any listed fragment appears anywhere in it.
    auto foreign = [&](const std::string& m) {
        for (const char* f : foreignFields)
            if (m.find(f) != std::string::npos) return true;
        return false;
    };
    const auto corpus = testsupport::WorldsCorpus();
    // Without a corpus the test is skipped rather than failed.
    if (!corpus) GTEST_SKIP() << testsupport::kNoWorldsCorpus;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus)) {
        std::string p = entry.path().string();
        // Only regular files ending in .wrl or .wrl.gz are read; directories and other files are
        // passed over.
        if (!entry.is_regular_file() || !(p.ends_with(".wrl") || p.ends_with(".wrl.gz"))) continue;
        // Each file gets its own sink and scene, so messages from one world never count against
        // another.
        YvMessageSink sink;
        YvRef<YvScene> scene(new YvScene());
        ReadVrmlFile(p.c_str(), &sink, scene.get(), 0);
        ++files;
        for (const std::string& m : sink.messages) {
            if (foreign(m)) continue;
            for (const TypeCase& c : kTypes) {
                // Each message is checked against every row with two fragments: " for a Switch
                // node", as in unknown-field messages, and "Switch::Can not read". Type names that
                // occur in several rows are simply checked again.
                std::string node = std::string(" for a ") + c.typeName + " node";
                std::string event = std::string(c.typeName) + "::Can not read";
                EXPECT_EQ(m.find(node), std::string::npos) << p << ": " << m;
                EXPECT_EQ(m.find(event), std::string::npos) << p << ": " << m;
            }
        }
    }
    // At least one world must have been read, so an empty corpus directory fails.
    EXPECT_GT(files, 0);
}

// The Switch names its chosen node as its effective node, which is what the
// child flags of a group look at.
TEST(GroupingNodeTypes, EffectiveNodesAndTheChildFlagsOfAGroup) {
    YvRef<Yv2Switch> sw(new Yv2Switch());
    YvRef<YvNode> light(new YvDirectionalLight());
    YvRef<YvNode> other(new Yv2Group());
    YvNode* both[] = {other.get(), light.get()};
    sw->choice.setValues(2, both);
    struct Case {
        int32_t which;
        YvNode* effective;
        bool lightFlag;
    };
    // Index -1 chooses nothing, 0 and 1 the two choices, and an out-of-range 5 also nothing.
    // kAllChoices makes the switch its own effective node, which carries no light flag.
    const Case cases[] = {
        {-1, nullptr, false}, {0, other.get(), false}, {1, light.get(), true},
        {5, nullptr, false},  {Yv2Switch::kAllChoices, sw.get(), false},
    };
    YvRef<Yv2Group> group(new Yv2Group());
    // The switch is the group's only child, so the group's light flag comes from the switch's
    // effective node alone.
    group->addChild(sw.get());
    for (const Case& c : cases) {
        sw->whichChoice.setValue(c.which);
        EXPECT_EQ(sw->effectiveNode(nullptr), c.effective) << c.which;
        // The flags are recomputed after each change of whichChoice before they are read.
        group->updateChildFlags(nullptr);
        EXPECT_EQ((group->getChildFlags() & Yv2Group::kHasDirectionalLight) != 0, c.lightFlag) << c.which;
    }
    // A change of children invalidates the flags; bboxSize sets its own bit.
    group->updateChildFlags(nullptr);
    EXPECT_TRUE(group->getChildFlags() & Yv2Group::kFlagsValid);
    // Adding a child clears kFlagsValid until the next updateChildFlags.
    group->addChild(other.get());
    EXPECT_FALSE(group->getChildFlags() & Yv2Group::kFlagsValid);
    // A bboxSize with any non-zero part, such as (0, 2, 0), sets kHasBoxSize, and setting it back
    // to (0, 0, 0) clears it.
    group->bboxSize.setValue(0, 2, 0);
    EXPECT_TRUE(group->getChildFlags() & Yv2Group::kHasBoxSize);
    group->bboxSize.setValue(0, 0, 0);
    EXPECT_FALSE(group->getChildFlags() & Yv2Group::kHasBoxSize);

    // Removing a node that is not a child still sends the children change.
    int changes = 0;
    // The connection records "children" in gEventLog on each change of the field; the log is
    // cleared first so only the removal below is counted.
    YvRecordingConnection* log = new YvRecordingConnection("children");
    group->children.addConnection(log);
    gEventLog.clear();
    YvMFNode list;
    list.allocValues(0);
    list.append(light.get());
    // The light is not a child of the group, whose children are the switch and the other group.
    // Exactly one change must still be recorded, and both children must remain.
    YvNode::sendEventInByName(&list, group.get(), "removeChildren");
    for (const std::string& e : gEventLog) changes += e == "children";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(group->children.getNum(), 2);
}

// Billboard, HUD and LOD are always copied per PROTO instance.
TEST(GroupingNodeTypes, PlacementNodesNeedAnInstanceCopy) {
    // Group serves as the one type that must not get the mark.
    for (const char* name : {"Billboard", "HUD", "LOD", "Group"}) {
        YvRef<YvNode> node(create(name, true));
        YvPtrDict visited;
        // Each node gets a fresh visited dictionary, so no earlier pass can hide it.
        node->needsInstanceCopy(visited);
        EXPECT_EQ(node->hasFlag(YvNode::kInstanceCopy), std::string(name) != "Group") << name;
    }
}

// Fields set back to their default values regain the default bit; others keep
// theirs cleared.
TEST(GroupingNodeTypes, TransformMarksFieldsHoldingTheirDefaults) {
    YvRef<Yv2Transform> t(new Yv2Transform());
    t->translation.setValue(0, 0, 0);
    t->scale.setValue(1, 1, 1.5f);
    t->center.setValue(0, 0, 0);
    t->rotation.setValue(0, 0, 1, 0);
    t->scaleOrientation.setValue(0, 1, 0, 0);  // no rotation, but not the default axis
    t->cachedMatrixValid = true;
    // markDefaultFields answers 0 here and leaves the cached matrix valid. Translation, center and
    // rotation (0 0 1 0) equal their defaults and get the bit back. Scale with z 1.5 does not, and
    // neither does scaleOrientation (0 1 0 0): its angle is zero, but its axis differs from the
    // default, so all four numbers are compared.
    EXPECT_EQ(t->markDefaultFields(0), 0);
    EXPECT_TRUE(t->cachedMatrixValid);
    EXPECT_TRUE(t->translation.isDefault());
    EXPECT_FALSE(t->scale.isDefault());
    EXPECT_TRUE(t->center.isDefault());
    EXPECT_TRUE(t->rotation.isDefault());
    EXPECT_FALSE(t->scaleOrientation.isDefault());
    t->center.setValue(0, 1, 0);
    // Setting a field, unlike marking defaults, drops the cached matrix.
    EXPECT_FALSE(t->cachedMatrixValid);
}

// An Info node answers 0 to a generic walk and to the walks that fall back on it.
TEST(GroupingNodeTypes, InfoAnswersZeroToAWalk) {
    YvRef<YvInfo> info(new YvInfo());
    YTraversal t;
    // InitElements must run before the walk.
    t.InitElements();
    EXPECT_EQ(info->Traverse(&t), 0);
}

// A matrix read from a file gets the flags of its numbers, so that culling and
// clipping treat a plain translation as one; a mirroring matrix keeps the
// negative-scale flag.
TEST(GroupingNodeTypes, MatrixTransformsReadFromTextDescribeTheirMatrix) {
    struct Case {
        const char* matrix;
        bool vrml2;
        int flags;
    };
    // The last four numbers are the translation row. The cases are: a pure move by (3, 4, 5); a
    // uniform scale of 2 with a move; x and y swapped, a mirror, so rotation, scale and negative
    // scale; a VRML 1.0 move of -2 in z; and z alone negated, so a negative, non-uniform scale.
    const Case cases[] = {
        {"1 0 0 0  0 1 0 0  0 0 1 0  3 4 5 1", true, Matrix4::kTranslation},
        {"2 0 0 0  0 2 0 0  0 0 2 0  1 0 0 1", true, Matrix4::kTranslation | Matrix4::kScale},
        {"0 1 0 0  1 0 0 0  0 0 1 0  0 0 0 1", true,
         Matrix4::kRotation | Matrix4::kScale | Matrix4::kNegativeScale},
        {"1 0 0 0  0 1 0 0  0 0 1 0  0 0 -2 1", false, Matrix4::kTranslation},
        {"1 0 0 0  0 1 0 0  0 0 -1 0  0 0 0 1", false,
         Matrix4::kScale | Matrix4::kNegativeScale | Matrix4::kNonUniform},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("DEF M MatrixTransform { matrix ") + c.matrix + " }\n";
        ReadScene r(text.c_str(), c.vrml2);
        ASSERT_TRUE(r.ok) << text;
        YvNode* node = r.scene->findNode(YvAtom("M"));
        ASSERT_TRUE(node) << text;
        Matrix4 m;
        // getMatrix must answer true for a MatrixTransform; the flags are compared as a plain int.
        ASSERT_TRUE(node->getMatrix(m)) << text;
        EXPECT_EQ(int(m.flags), c.flags) << text;
    }
}
