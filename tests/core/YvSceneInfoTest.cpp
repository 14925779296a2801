// The inventory walk over worlds read from text and over a world file: what
// is counted, listed and remembered as the first of its kind, and the unload
// of old inlines.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/Ymodel.h"
#include "core/YvSceneInfo.h"
#include "core/YYvSceneInfoTraversal.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Text starting with the VRML 1.0 header goes through the text reader into a fresh scene and gives
// an empty ref if the read fails; other text goes to createVrmlFromString, whose result is
// returned as it is.
YvRef<YvScene> Parse(const std::string& text) {
    if (text.starts_with("#VRML V1.0")) {
        YvTextReader in(text.c_str(), false);
        YvRef<YvScene> scene{new YvScene()};
        return scene->read(in.reader) ? scene : YvRef<YvScene>();
    }
    YvRef<YvScene> empty(new YvScene());
    return empty->createVrmlFromString(text.c_str(), nullptr);
}

// Walks scene as the browser does and keeps the inventory.
struct Inventory {
    // InitElements must run before Traverse; full is handed to the walk, and a null scene leaves
    // the inventory empty.
    explicit Inventory(YvScene* scene, YView* browser = nullptr, bool full = true) : walk(full) {
        walk.browser = browser;
        walk.InitElements();
        if (scene) scene->Traverse(&walk);
    }
    YvSceneInfo& info() { return walk.info; }
    YYvSceneInfoTraversal walk;
};

// The names of a list's nodes; "-" for a node without one.
std::string Names(const YvMFNode& list) {
    std::string s;
    for (int32_t i = 0; i < list.getNum(); ++i) {
        if (!s.empty()) s += " ";
        const char* name = list.get1Value(i)->getName().getString();
        s += *name ? name : "-";
    }
    return s;
}

// An inline that counts as loaded with the given content and last use.
YvRef<Yv2Inline> LoadedInline(int64_t lastUse, YvNode* content = nullptr) {
    YvRef<Yv2Inline> node{new Yv2Inline()};
    node->children.append(content ? content : new YvWorldInfo());
    node->request.state = YFileRequest::kRead;
    node->lastUseTime = lastUse;
    return node;
}

}  // namespace

// Each case gives the expected names, in walk order, of the listed viewpoints and lights; the
// matrix and path lists must run in step with them, one entry each.
TEST(YvSceneInfo, ListsViewpointsAndLightsOnlyUnderGroups) {
    struct Case {
        const char* name;
        const char* world;
        const char* viewpoints;
        const char* lights;
    } const cases[] = {
        {"a viewpoint at the top", "DEF A Viewpoint {}", "A", ""},
        {"lights in groups, a Switch and a PROTO body",
         "PROTO P [] { DEF C DirectionalLight {} } DEF A DirectionalLight {} Transform { children DEF B SpotLight {} } "
         "Switch { whichChoice -1 choice DEF D DirectionalLight {} } P {}",
         "", "A B D C"},
        {"a light in a LOD level is not listed", "LOD { level DEF A DirectionalLight {} }", "", ""},
        {"of two plain viewpoints only the first", "Viewpoint {} Viewpoint {} DEF C Viewpoint {}", "- C", ""},
        {"a described second viewpoint", "DEF A Viewpoint {} Viewpoint { description \"hall\" }", "A -", ""},
        {"named viewpoints in groups", "DEF A Viewpoint {} Group { children DEF B Viewpoint {} }", "A B", ""},
        {"a node used twice is listed once", "Group { children DEF A Viewpoint {} } Group { children USE A }", "A",
         ""},
    };
    // Lights under a Switch count even when no choice is shown, and a PROTO body's light is listed
    // where its instance P appears, after D; a LOD level hides its light, and of undescribed,
    // unnamed viewpoints only the first is listed.
    for (const Case& c : cases) {
        YvRef<YvScene> scene = Parse(c.world);
        ASSERT_TRUE(scene) << c.name;
        Inventory inv(scene.get());
        EXPECT_EQ(Names(inv.info().viewpoints), c.viewpoints) << c.name;
        EXPECT_EQ(inv.info().viewpointMatrices.size(), size_t(inv.info().viewpoints.getNum())) << c.name;
        EXPECT_EQ(Names(inv.info().lights), c.lights) << c.name;
        EXPECT_EQ(inv.info().lightPaths.size(), size_t(inv.info().lights.getNum())) << c.name;
    }
}

TEST(YvSceneInfo, FirstOfKindSlotsAndLists) {
    YvRef<YvScene> scene = Parse(
        "DEF B1 Background {} Group { children [ DEF B2 Background {} DEF F Fog {} DEF N NavigationInfo {} ] }\n"
        "DEF W WorldInfo {} DEF T TimeSensor {} DEF T2 TimeSensor {} DEF S Script {} DEF I Inline {}\n"
        "DEF Sh Shape { geometry DEF G Box {} } DEF P PointLight {} DEF Sp SpotLight {} DEF V Viewpoint {}\n"
        "Sound { source DEF A AudioClip {} }\n");
    ASSERT_TRUE(scene);
    // Each slot should hold the first node of its kind in walk order: B1 at the top comes before
    // B2 inside the group, and the light slot takes P as the first light of any kind.
    Inventory inv(scene.get());
    YvSceneInfo& info = inv.info();
    struct Slot {
        const char* name;
        const YvNodeRef& slot;
        const char* node;
    } const slots[] = {
        {"background", info.background, "B1"}, {"fog", info.fog, "F"},          {"navigation", info.navigationInfo, "N"},
        {"world info", info.worldInfo, "W"},   {"shell", info.nodeShell, "G"},   {"light", info.light, "P"},
        {"point light", info.pointLight, "P"}, {"spot light", info.spotLight, "Sp"}, {"viewpoint", info.viewpoint, "V"},
    };
    for (const Slot& s : slots) {
        ASSERT_TRUE(s.slot) << s.name;
        EXPECT_STREQ(s.slot->getName().getString(), s.node) << s.name;
    }
    // The shell slot holds the Box G, and shellObject the mesh built for it.
    ASSERT_TRUE(info.shellObject) << "the Box's mesh";
    EXPECT_EQ(Names(info.timeSensors), "T T2");
    EXPECT_EQ(Names(info.scripts), "S");
    EXPECT_EQ(Names(info.inlines), "I");
    EXPECT_EQ(Names(info.audioClips), "A");
    EXPECT_EQ(info.sounds.getNum(), 1);
    EXPECT_EQ(info.nodes.getNum(), 0) << "the general list is the browser's";
    EXPECT_EQ(info.firstNode.get(), scene.get()) << "the first node of any kind is the world";
}

// The browser's inventory holds the world in its first-node slot, and lets it
// go when the world goes: a world whose script holds one of its nodes is
// freed all the same.
TEST(YvSceneInfo, TheFirstNodeSlotKeepsNoReleasedWorldAlive) {
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world = Parse(
        "DEF T Transform { } DEF S Script { field SFNode other USE T url \"vrmlscript: function f() { }\" }\n");
    ASSERT_TRUE(world);
    world->setBrowser(browser.get());
    browser->SetScene(world.get(), true, true);
    ASSERT_TRUE(browser->sceneInfo);
    EXPECT_EQ(browser->sceneInfo->firstNode.get(), world.get());
    YvRef<YvScene> next{new YvScene()};
    browser->SetScene(next.get(), true, true);
    EXPECT_EQ(world->getRefCount(), 1) << "only this test holds the old world";
    // Term shuts the browser down before it and the worlds are released.
    browser->Term();
}

TEST(YvSceneInfo, NamedInfoAndCamerasSlotsOfAVrml1World) {
    const char* world = "#VRML V1.0 ascii\nSeparator { DEF Title Info { string \"t\" } DEF Other Info {} "
                        "DEF Cameras Switch { DEF C PerspectiveCamera {} } DEF Viewer Info { string \"walk\" } }";
    // A full walk keeps the Info nodes named Title and Viewer and a short walk keeps neither;
    // Other is never kept, while the Cameras Switch and its camera are found in both modes.
    for (bool full : {true, false}) {
        YvRef<YvScene> scene = Parse(world);
        ASSERT_TRUE(scene);
        Inventory inv(scene.get(), nullptr, full);
        YvSceneInfo& info = inv.info();
        EXPECT_EQ(info.FindInfo("Title") != nullptr, full);
        EXPECT_EQ(info.FindInfo("Viewer") != nullptr, full);
        EXPECT_EQ(info.FindInfo("Other"), nullptr) << "not one of the known names";
        ASSERT_TRUE(info.camerasSwitch);
        EXPECT_STREQ(info.camerasSwitch->getName().getString(), "Cameras");
        EXPECT_EQ(Names(info.viewpoints), "C") << "cameras are listed like viewpoints";
    }
}

// With a top-level Background walked first, the one inside the inline is ignored; with none before
// it, the inline's Background fills the slot.
TEST(YvSceneInfo, ABackgroundInAnInlineCountsOnlyWhenNoneCameFirst) {
    for (bool earlier : {false, true}) {
        YvRef<YvScene> scene = Parse(earlier ? "DEF Top Background {}" : "WorldInfo {}");
        ASSERT_TRUE(scene);
        YvRef<YvBackground> inside{new YvBackground()};
        scene->children.append(LoadedInline(1, inside.get()).get());
        Inventory inv(scene.get());
        EXPECT_EQ(inv.info().background.get() == inside.get(), !earlier) << earlier;
    }
}

// The slots hold their nodes: an inline unloaded under the inventory cannot
// free a node the browser may still bind.
TEST(YvSceneInfo, ASlotsNodeOutlivesItsInline) {
    // After unload the slot's ref is the only one left, so the Background stays alive and keeps
    // its class.
    YvRef<YvScene> scene = Parse("WorldInfo {}");
    ASSERT_TRUE(scene);
    YvRef<Yv2Inline> part = LoadedInline(1, new YvBackground());
    scene->children.append(part.get());
    Inventory inv(scene.get());
    ASSERT_TRUE(inv.info().background);
    EXPECT_EQ(part->unload(), 1);
    EXPECT_EQ(inv.info().background->getRefCount(), 1) << "only the slot holds it now";
    EXPECT_TRUE(inv.info().background->IsA(&YvBackground::classType));
}

// The walk sets the browser on every node it visits, and counts 6 nodes here; Clear then empties
// counts, lists and slots.
TEST(YvSceneInfo, TheWalkHandsOutTheBrowserAndCountsNodes) {
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> scene = Parse("Group { children [ Shape { geometry Box {} } DEF T TimeSensor {} ] }");
    ASSERT_TRUE(scene);
    Inventory inv(scene.get(), browser.get());
    EXPECT_EQ(inv.info().nodeCount, 6) << "scene, group, shape, box, its mesh, sensor";
    EXPECT_EQ(scene->findNode(YvAtom("T"))->getBrowser(), browser.get());
    inv.info().Clear();
    EXPECT_EQ(inv.info().nodeCount, 0);
    EXPECT_EQ(inv.info().timeSensors.getNum(), 0);
    EXPECT_FALSE(inv.info().nodeShell);
}

// With a cut-off of 500, candidates are the inlines last used before it, here 1 through
// candidates, while the one used at 1000 always stays.
TEST(YvSceneInfo, UnloadOldInlines) {
    struct Case {
        const char* name;
        int candidates;
        int32_t minimum, amount;
        int unloaded;
    } const cases[] = {
        {"fewer than the minimum", 3, 5, 0, 0},
        {"half of ten", 10, 5, 500, 5},
        {"all with amount 0", 4, 1, 0, 4},
        {"at most two by a negative amount", 10, 1, -2000, 2},
    };
    for (const Case& c : cases) {
        YvSceneInfo info;
        std::vector<YvRef<Yv2Inline>> held;
        // Listed newest first: the oldest go first all the same.
        for (int i = c.candidates; i > 0; --i) {
            held.push_back(LoadedInline(i));
            info.inlines.append(held.back().get());
        }
        YvRef<Yv2Inline> recent = LoadedInline(1000);
        info.inlines.append(recent.get());
        EXPECT_EQ(info.unloadOldInlines(500, c.minimum, c.amount), c.unloaded) << c.name;
        for (const YvRef<Yv2Inline>& node : held)
            EXPECT_EQ(node->loaded(), node->getLastUseTime() > c.unloaded) << c.name << " " << node->getLastUseTime();
        EXPECT_TRUE(recent->loaded()) << c.name << ": used after the cut-off";
    }
    // An inline only the list still holds is not unloaded but leaves the list.
    YvSceneInfo info;
    // The temporary ref dies once append returns, so the list is the only holder.
    info.inlines.append(LoadedInline(1).get());
    EXPECT_EQ(info.unloadOldInlines(500, 0, 0), 0);
    EXPECT_EQ(info.inlines.getNum(), 0);
}

// TOVEL_SOURCE_DIR is the source tree's root as passed in by the build.
TEST(YvSceneInfo, AWorldFromAFile) {
    const std::string path = std::string(TOVEL_SOURCE_DIR) + "/tests/core/worlds/fog-colour-change.wrl";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    YvRef<YvScene> scene = Parse(text);
    ASSERT_TRUE(scene);
    Inventory inv(scene.get());
    YvSceneInfo& info = inv.info();
    EXPECT_EQ(info.nodeCount, 25) << "the scene, 21 nodes and 3 meshes: every use of the shared Box counts";
    ASSERT_EQ(info.viewpoints.getNum(), 1);
    EXPECT_STREQ(static_cast<YvViewpoint*>(info.viewpoints.get1Value(0))->description.getValue(), "Default location");
    ASSERT_EQ(info.lights.getNum(), 1);
    // The light's matrix carries the Transform's translation of 20 in element 13.
    EXPECT_FLOAT_EQ(info.LightMatrix(0).m[13], 20) << "the Transform above the light";
    // The path runs from the scene root to the Transform and stops before the light itself.
    ASSERT_EQ(info.lightPaths[0].size(), 2u);
    EXPECT_EQ(info.lightPaths[0][0].get(), scene.get());
    EXPECT_TRUE(info.lightPaths[0][1]->IsA(&Yv2Transform::classType));
    ASSERT_TRUE(info.fog);
    EXPECT_STREQ(info.fog->getName().getString(), "FG");
    EXPECT_EQ(Names(info.timeSensors), "TS");
}

// A group that became its own descendant (as a script can make it) is walked
// once along each path.
TEST(YvSceneInfo, AGroupInsideItselfEndsTheWalk) {
    // Appending the outer group to the inner one makes G its own descendant; the walk still lists
    // T only once.
    YvRef<YvScene> scene = Parse("DEF G Group { children [ DEF T TimeSensor {} Group {} ] }");
    ASSERT_TRUE(scene);
    auto* outer = static_cast<Yv2Group*>(scene->findNode(YvAtom("G")));
    auto* inner = static_cast<Yv2Group*>(outer->children.get1Value(1));
    inner->children.append(outer);
    Inventory inv(scene.get());
    EXPECT_EQ(Names(inv.info().timeSensors), "T");
    // Emptying the inner group breaks the loop of refs so both groups can be freed.
    inner->children.removeAll();  // let the two go
}

// A's last field is its SFNode field; pointing it at B makes the two scripts hold each other, and
// the walk still lists each once and goes on to T.
TEST(YvSceneInfo, ScriptsHoldingEachOtherEndTheWalk) {
    YvRef<YvScene> scene = Parse("DEF A Script { field SFNode other NULL } "
                                 "DEF B Script { field SFNode other USE A } DEF T TimeSensor {}");
    ASSERT_TRUE(scene);
    YvNode* a = scene->findNode(YvAtom("A"));
    YvNode* b = scene->findNode(YvAtom("B"));
    ASSERT_TRUE(a && b);
    auto* field = static_cast<YvSFNode*>(a->getField(a->getNumFields() - 1));
    ASSERT_EQ(field->getType(), kYvSFNode);
    field->setValue(b);
    Inventory inv(scene.get());
    EXPECT_EQ(Names(inv.info().scripts), "A B");
    EXPECT_EQ(Names(inv.info().timeSensors), "T");
    // Clearing the field breaks the loop of refs between the two scripts so both can be freed.
    field->setValue(nullptr);  // let the two go
}
