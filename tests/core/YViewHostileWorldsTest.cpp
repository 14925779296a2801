// Worlds that are valid VRML but lead naive walks astray: Scripts whose fields
// hold the Script itself or its own group, an EXTERNPROTO whose PROTO uses it
// again, a PROTO without a node where a Coordinate belongs, shared nodes and
// PROTOs that multiply a small file into 2^30 shapes. Each is read by the
// browser, drawn, and put through every walk that follows field values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "geometry/YShell.h"
#include "edit/MemoryTree.h"
#include "edit/OptimizerSettings.h"
#include "nodes/YBuildShellTraversal.h"
#include "edit/YDisplayTreeTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "interaction/YFindNodeTraversal.h"
#include "nodes/grouping/Yv2Group.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "support/CapturingReporter.h"
#include "vrml/YioTraversal.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvProto.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvScene.h"

namespace {

const std::string kWorlds = std::string(TOVEL_SOURCE_DIR) + "/tests/vrml/worlds/regression/";

bool Mentions(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Every walk of the browser over the world it shows; each must come back.
void WalkEverything(browsertest::Browser& b, const std::string& name, const TempDir& dir) {
    YvScene* scene = b.view->GetScene();
    ASSERT_NE(scene, nullptr) << name;
    b.view->Redraw();
    b.view->Redraw();
    b.view->UpdateSceneInfo(true);
    Box3 box;
    scene->getBBox(box);
    YvRef<YShell> shell(CombineShell(*scene, b.view.get(), false));
    b.view->OnMouse(32, 32, 0, 1);

    YFindNodeTraversal find;
    find.target = scene->children.getNum() > 0 ? scene->children.get1Value(0) : nullptr;
    find.InitElements();
    b.view->Traverse(&find);

    MemoryTree tree;
    YvPtrDict names(YDisplayTreeTraversal::kNameBuckets);
    YDisplayTreeTraversal display(&names);
    display.editor = &tree;
    display.TraverseFieldUnder(kTreeRoot, &scene->children);

    // Written, and the text reads back.
    const std::string written = dir / (name + ".out.wrl");
    {
        YioTraversal writer(written.c_str(), "w");
        writer.vrml2 = 1;
        writer.WriteHeader();
        writer.InitElements();
        b.view->Traverse(&writer);
        writer.stream->Flush();
        EXPECT_GE(writer.stream->status, 0) << name;
    }
    const std::string text = ReadFile(written);
    YvRef<YvScene> empty(new YvScene());
    YvRef<YvScene> back(empty->createVrmlFromString(text.c_str(), nullptr));
    EXPECT_TRUE(back) << name << "\n" << text;

    YOptimizeTraversal optimize;
    optimize.InitElements();
    optimize.browser = b.view.get();
    optimize.PushDefaultVrmlElements();
    OptimizeSceneChildren(*scene, optimize);
    b.view->Redraw();
}

}  // namespace

TEST(YViewHostileWorlds, EveryWalkEndsAndEachFaultIsSaid) {
    struct Case {
        const char* file;
        const char* message;  // a part of a message the world must give, or null
    } const cases[] = {
        {"script-field-holds-itself.wrl", nullptr},
        {"script-field-holds-ancestor.wrl", nullptr},
        {"externproto-into-own-file.wrl", "is used inside its own body"},
        {"proto-without-node-as-coord.wrl", nullptr},
        // 2^30 boxes from 1.5 KB, by PROTOs and by shared nodes: the file is
        // refused as it is read, naming the node that multiplies past the bound.
        {"doubling-proto.wrl", "multiply TOP into more than 4194304 nodes; nothing of the file is shown"},
        {"doubling-use.wrl", "multiply A20 into more than 4194304 nodes; nothing of the file is shown"},
        // The same PROTOs from a file of their own, which reads: the instance
        // is left empty when it is built.
        {"doubling-externproto.wrl",
         "PROTO P30 multiplies into more than 4194304 nodes through shared nodes and PROTOs; its instances are left "
         "empty"},
    };
    for (const Case& c : cases) {
        testsupport::CapturingReporter reporter;
        browsertest::Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        TempDir dir;
        // The world in a folder of its own, so that its own name can be fetched.
        const std::string path = dir / c.file;
        WriteFile(path, ReadFile(kWorlds + c.file));
        if (std::string(c.file) == "doubling-externproto.wrl")
            WriteFile(dir / "doubling-protos.wrl", ReadFile(kWorlds + "doubling-protos.wrl"));
        b.view->ReadFile(path.c_str());
        b.view->LoadAllInlines(false, true, false);
        WalkEverything(b, c.file, dir);
        if (c.message) {
            std::vector<std::string> all = reporter.errors;
            all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
            EXPECT_TRUE(Mentions(all, c.message)) << c.file;
            const auto said = std::count_if(all.begin(), all.end(), [](const std::string& t) {
                return t.find("4194304") != std::string::npos;
            });
            EXPECT_LE(said, 1) << c.file << ": one message for the world, not one per walk";
        }
    }
}

// A graph that multiplies while the world runs (here built by hand, as a
// script could): every walk of the browser stops at its bound and says so
// once, picks still answer, and saving writes the graph whole, each shared
// group once.
TEST(YViewHostileWorlds, AGraphThatMultipliesWhileShownIsWalkedUpToTheBound) {
    struct LowerBound {
        LowerBound() { YTraversal::defaultMaxVisits = 1000; }
        ~LowerBound() { YTraversal::defaultMaxVisits = YTraversal::kMaxVisits; }
    } lower;
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    const std::string path = dir / "start.wrl";
    WriteFile(path, "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n");
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
    YvScene* scene = b.view->GetScene();
    ASSERT_NE(scene, nullptr);
    // 2^19 boxes under touch sensors from 20 groups.
    YvRef<YvScene> made(
        scene->createVrmlFromString("Group { children [ TouchSensor { } Shape { geometry Box { } } ] }", nullptr));
    ASSERT_EQ(made->children.getNum(), 1);
    YvNodeRef last(made->children.get1Value(0));
    for (int k = 0; k < 19; ++k) {
        YvNodeRef group(new Yv2Group());
        YvNode* twice[] = {last.get(), last.get()};
        ASSERT_TRUE(static_cast<YvMFNode*>(group->getField("children"))->setValues(2, twice));
        last = group;
    }
    scene->addChild(last.get());
    b.view->Redraw();
    EXPECT_NE(b.view->OnMouse(32, 32, 0, 1), 0) << "the boxes met before the bound are picked, with their sensor";

    WalkEverything(b, "multiplied", dir);
    std::vector<std::string> all = reporter.errors;
    all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
    const auto said = std::count_if(all.begin(), all.end(), [](const std::string& t) {
        return t.find("Shared nodes and PROTOs multiply the world into more than 1000 nodes in one walk; the walk "
                      "stops at") != std::string::npos;
    });
    EXPECT_EQ(said, 1) << "once for the world, not once per walk";

    // The written world holds every group once and reads back to the whole
    // graph, under the program's own bound, which reading shares with walks.
    YTraversal::defaultMaxVisits = YTraversal::kMaxVisits;
    const std::string text = ReadFile(dir / "multiplied.out.wrl");
    YvRef<YvScene> empty(new YvScene());
    YvRef<YvScene> back(empty->createVrmlFromString(text.c_str(), nullptr));
    ASSERT_TRUE(back);
    YvNodeCycles::WalkCounter counter(int64_t(1) << 30);
    int64_t walked = 0;
    for (int32_t i = 0; i < back->children.getNum(); ++i) walked += counter.count(back->children.get1Value(i));
    // The viewpoint, and 5 * 2^k - 1 nodes for the group of level k.
    EXPECT_EQ(walked, 1 + 5 * (int64_t(1) << 19) - 1);
}

// Heavy sharing of a few nodes is no multiplication past the bound: 2,500
// uses of one tree of three shapes (fifty rows, each a shared row of fifty
// uses) are read and drawn like any other world, without the message.
TEST(YViewHostileWorlds, ALargeWorldOfSharedNodesIsWalkedWhole) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    std::string world = "#VRML V2.0 utf8\nViewpoint { position 25 25 200 }\n"
                        "DEF TREE Group { children [ Shape { appearance Appearance { material Material { } } "
                        "geometry Box { size 0.1 0.1 0.1 } } Shape { geometry Sphere { radius 0.1 } } "
                        "Transform { children Shape { geometry Cone { } } } ] }\n"
                        "DEF ROW Group { children [";
    for (int i = 0; i < 50; ++i) {
        world += " Transform { translation ";
        world += std::to_string(i);
        world += " 0 0 children USE TREE }";
    }
    world += " ] }\n";
    for (int i = 0; i < 50; ++i) {
        world += "Transform { translation 0 ";
        world += std::to_string(i);
        world += " 0 children USE ROW }\n";
    }
    const std::string path = dir / "forest.wrl";
    WriteFile(path, world);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
    b.view->Redraw();
    Box3 box;
    b.view->GetScene()->getBBox(box);
    // The cone of each tree reaches 1 from its middle.
    EXPECT_NEAR(box.max.x, 50.0f, 0.01f) << "the last tree of each row is walked";
    EXPECT_NEAR(box.max.y, 50.0f, 0.01f) << "the last row is walked";
    EXPECT_FALSE(Mentions(reporter.warnings, "4194304"));
    EXPECT_FALSE(Mentions(reporter.errors, "4194304"));
}

// Lists read in time linear in their length: a WorldInfo of 100,000 strings,
// and a PROTO body of 50,000 nodes (read by the other list reader), are read
// and the world drawn; growing the list one value at a time used to copy
// the whole list for each value.
TEST(YViewHostileWorlds, LongListsReadInLinearTime) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    std::string world = "#VRML V2.0 utf8\nDEF INFO WorldInfo { info [";
    for (int i = 0; i < 100000; ++i) {
        world += " \"line ";
        world += std::to_string(i);
        world += "\"";
    }
    world += " ] }\nPROTO MANY [ ] {";
    for (int i = 0; i < 50000; ++i) world += " Group { }";
    world += " }\nDEF M MANY { }\n";
    const std::string path = dir / "long.wrl";
    WriteFile(path, world);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
    b.view->Redraw();
    YvScene* scene = b.view->GetScene();
    ASSERT_NE(scene, nullptr);
    YvNode* info = scene->findNode(YvAtom("INFO"));
    ASSERT_NE(info, nullptr);
    auto* lines = static_cast<YvMFString*>(info->getField("info"));
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->getNum(), 100000);
    EXPECT_STREQ(lines->getString(99999), "line 99999");
    YvNode* many = scene->findNode(YvAtom("M"));
    ASSERT_TRUE(many && many->IsA(&YvProtoInstance::classType));
    EXPECT_EQ(static_cast<YvProtoInstance*>(many)->getProtoNode()->body.getNum(), 50000);
}

// Events that would make a grouping node its own child or descendant, by each
// path that sets a node field: a route to addChildren, set_children, choice and
// level; a directOutput Script writing children; a node receiving an ancestor.
// Each is refused with one message and the field keeps its old value; an event
// that closes no cycle still lands.
TEST(YViewHostileWorlds, AnEventThatWouldMakeANodeContainItselfIsRefused) {
    const std::string script = "DEF S Script { eventOut MFNode out field SFNode n USE N directOutput TRUE "
                               "url \"vrmlscript: function initialize() { %s } \" }\n";
    struct Case {
        const char* nodes;    // the world before the Script, with N the node the Script holds
        const char* code;     // the Script's initialize
        const char* route;    // a ROUTE from S.out, or ""
        const char* target;   // the node whose field the event sets
        const char* field;
        int count;            // the entries of that field afterwards
        bool refused;
    } const cases[] = {
        {"DEF N Group { }", "out = new MFNode(n);", "ROUTE S.out TO N.addChildren", "N", "children", 0, true},
        {"DEF N Transform { children Shape { } }", "out = new MFNode(n);", "ROUTE S.out TO N.set_children", "N",
         "children", 1, true},
        {"DEF N Transform { }", "n.children = new MFNode(n);", "", "N", "children", 0, true},
        {"DEF N Group { }", "n.addChildren = new MFNode(n);", "", "N", "children", 0, true},
        {"DEF N Group { children Group { } }", "n.addChildren = n.children;", "", "N", "children", 1, false},
        {"DEF N Billboard { }", "n.children = new MFNode(n);", "", "N", "children", 0, true},
        {"DEF N Anchor { children Group { } }", "n.children = new MFNode(n);", "", "N", "children", 1, true},
        {"DEF N Switch { whichChoice 0 }", "out = new MFNode(n);", "ROUTE S.out TO N.set_choice", "N", "choice", 0,
         true},
        {"DEF N LOD { level Shape { } }", "out = new MFNode(n, n);", "ROUTE S.out TO N.set_level", "N", "level", 1,
         true},
        // A node deep inside the group receives the group.
        {"DEF N Transform { children Group { children DEF B Group { } } }", "out = new MFNode(n);",
         "ROUTE S.out TO B.addChildren", "B", "children", 0, true},
        // The Script may hold its own group; adding a node beside it is no cycle.
        {"DEF G Group { } DEF N Group { }", "out = new MFNode(n);", "ROUTE S.out TO G.addChildren", "G", "children",
         1, false},
        {"PROTO P [ exposedField MFNode kids [ ] ] { Group { children IS kids } } DEF N P { }",
         "out = new MFNode(n);", "ROUTE S.out TO N.set_kids", "N", "kids", 0, true},
        // One event with the same group many times before the node that closes
        // the cycle, and without it.
        {"DEF N Transform { children [ DEF G Group { children [ Shape { } Shape { } ] } DEF B Group { } ] }",
         "var g = n.children[0]; out = new MFNode(g, g, g, n);", "ROUTE S.out TO B.set_children", "B", "children", 0,
         true},
        {"DEF N Transform { children [ DEF G Group { children [ Shape { } Shape { } ] } DEF B Group { } ] }",
         "var g = n.children[0]; out = new MFNode(g, g, g);", "ROUTE S.out TO B.set_children", "B", "children", 3,
         false},
    };
    for (const Case& c : cases) {
        testsupport::CapturingReporter reporter;
        browsertest::Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        TempDir dir;
        char scriptText[512];
        std::snprintf(scriptText, sizeof scriptText, script.c_str(), c.code);
        const std::string world = std::string("#VRML V2.0 utf8\n") + c.nodes + "\n" + scriptText + c.route + "\n";
        const std::string path = dir / "cycle.wrl";
        WriteFile(path, world);
        b.view->ReadFile(path.c_str());
        WalkEverything(b, "cycle", dir);
        YvScene* scene = b.view->GetScene();
        ASSERT_NE(scene, nullptr) << world;
        YvNode* target = scene->findNode(YvAtom(c.target));
        ASSERT_NE(target, nullptr) << world;
        auto* field = static_cast<YvMFNode*>(target->getField(c.field));
        ASSERT_NE(field, nullptr) << world;
        EXPECT_EQ(field->getNum(), c.count) << world;
        std::vector<std::string> all = reporter.errors;
        all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
        const std::string message = std::string(c.target) + "." + c.field + " not changed: the node would contain itself";
        EXPECT_EQ(Mentions(all, message), c.refused) << world;
    }
}

// A cycle made past every check (here by the list operation the editor uses)
// ends each walk instead of recursing until the stack runs out.
TEST(YViewHostileWorlds, AWalkThatMeetsACycleEnds) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    const std::string path = dir / "loop.wrl";
    WriteFile(path, "#VRML V2.0 utf8\nDEF G Transform { children [ Shape { geometry Box { } } DEF H Group { } ] }\n");
    b.view->ReadFile(path.c_str());
    YvScene* scene = b.view->GetScene();
    ASSERT_NE(scene, nullptr);
    YvRef<Yv2Group> g(static_cast<Yv2Group*>(scene->findNode(YvAtom("G"))));
    YvRef<Yv2Group> h(static_cast<Yv2Group*>(scene->findNode(YvAtom("H"))));
    ASSERT_TRUE(g && h);
    h->children.append(g.get());
    WalkEverything(b, "loop", dir);
    h->children.removeAll();  // the cycle would keep both groups alive
}

namespace {

// PROTOs P1 .. P`count`, each `levels` grouping nodes (of the kinds cycled
// through) around an instance of the one before, and an instance of the
// last: one file that nests no deeper than the reader allows and PROTOs no
// deeper than theirs, standing for a tree count * levels deep. The innermost
// node is `inner`.
std::string NestedProtos(int count, int levels, const std::string& inner) {
    static const char* const kOpen[][2] = {
        {"Group { children ", "}"},
        {"Transform { translation 0.01 0 0 children ", "}"},
        {"Billboard { children ", "}"},
        {"Collision { children ", "}"},
        {"Anchor { children ", "}"},
        {"Switch { whichChoice 0 choice ", "}"},
        {"LOD { level ", "}"},
    };
    std::string world = "#VRML V2.0 utf8\n";
    for (int p = 1; p <= count; ++p) {
        world += "PROTO P" + std::to_string(p) + " [ ] {\n";
        std::string close;
        for (int g = 0; g < levels; ++g) {
            const auto& kind = kOpen[(p == count ? 0 : g) % 7];
            world += kind[0];
            close += kind[1];
        }
        world += p == 1 ? inner : "P" + std::to_string(p - 1) + " { }";
        world += close + "\n}\n";
    }
    return world + "P" + std::to_string(count) + " { }\n";
}

size_t CountMentions(const testsupport::CapturingReporter& reporter, const std::string& part) {
    std::vector<std::string> all = reporter.errors;
    all.insert(all.end(), reporter.warnings.begin(), reporter.warnings.end());
    return size_t(std::count_if(all.begin(), all.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }));
}

}  // namespace

// 30 PROTOs of 990 Groups each stand for a tree 29,700 levels deep, and an
// Inline at its bottom for another: every walk stops at the depth bound
// (instead of running out of stack, or looking each deep node up in a list of
// the open ones), says so once, and the world is saved and read back.
TEST(YViewHostileWorlds, ADeepTreeOfPROTOsIsWalkedToTheDepthBound) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    WriteFile(dir / "deep.wrl", NestedProtos(30, 990, "Inline { url \"deeper.wrl\" }"));
    WriteFile(dir / "deeper.wrl", NestedProtos(30, 990, "Shape { geometry Box { } }"));
    const std::string path = dir / "deep.wrl";
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
    b.view->LoadAllInlines(false, true, false);
    WalkEverything(b, "deep", dir);
    EXPECT_EQ(CountMentions(reporter, "Nodes, PROTOs and inlines nest the world deeper than 2048 levels; the walk "
                                      "stops at "),
              1u)
        << "once for the world, not once per walk";
}

// A world nested nearly as deep as the bound, through every kind of grouping
// node, is walked whole: the box at its bottom is drawn and bounded.
TEST(YViewHostileWorlds, AWorldNestedJustUnderTheDepthBoundIsWalkedWhole) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    TempDir dir;
    // Two PROTOs of 990 levels inside 10 Groups: about 2,000 levels.
    std::string world = NestedProtos(2, 990, "Transform { translation 100 0 0 children Shape { geometry Box { } } }");
    std::string wrapped;
    for (int g = 0; g < 10; ++g) wrapped += "Group { children ";
    const std::string top = "P2 { }\n";
    world.replace(world.rfind(top), top.size(), wrapped + "P2 { }" + std::string(10, '}') + "\n");
    const std::string path = dir / "nested.wrl";
    WriteFile(path, world);
    ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
    WalkEverything(b, "nested", dir);
    Box3 box;
    ASSERT_TRUE(b.view->GetScene()->getBBox(box));
    // The box lies past 100 and the translations of the Transforms above it.
    EXPECT_GT(box.max.x, 100.0f) << "the box at the bottom is reached";
    EXPECT_EQ(CountMentions(reporter, "nest the world deeper"), 0u);
}

// A chain of 100,000 Groups each holding the next, built while the world is
// shown (here by hand, as a script could): every walk stops at the depth
// bound, saving writes it as deep as a file may nest and says so, the saved
// file reads back, and the chain is freed without destructors nested as deep.
TEST(YViewHostileWorlds, AChainBuiltWhileShownIsWalkedSavedAndFreed) {
    testsupport::CapturingReporter reporter;
    TempDir dir;
    {
        browsertest::Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        const std::string path = dir / "start.wrl";
        WriteFile(path, "#VRML V2.0 utf8\nViewpoint { position 0 0 5 }\n");
        ASSERT_EQ(b.view->ReadFile(path.c_str()), 0);
        YvScene* scene = b.view->GetScene();
        ASSERT_NE(scene, nullptr);
        // Each Group is put into the one before while it is still empty.
        YvNodeRef top(new Yv2Group());
        YvNode* last = top.get();
        for (int k = 0; k < 100000; ++k) {
            YvNode* group[] = {new Yv2Group()};
            ASSERT_TRUE(static_cast<YvMFNode*>(last->getField("children"))->setValues(1, group));
            last = group[0];
        }
        scene->addChild(top.get());
        top = YvNodeRef();
        WalkEverything(b, "chain", dir);
    }
    EXPECT_EQ(CountMentions(reporter, "Nodes, PROTOs and inlines nest the world deeper than 2048 levels"), 1u);
    EXPECT_EQ(CountMentions(reporter, "Nodes nest deeper than a file may (1000 levels); Group is saved as NULL"), 1u);
}

// Shared nodes multiply a 2 KB world into 2^18 boxes that a clock turns: under
// the bound of a walk's nodes, but one device call each. Each frame draws up
// to its bound of shapes and says so once for the world, again for the next
// world (a smaller one of the same kind, and one whose script adds boxes in
// a loop); a world below the bound is drawn whole without the message.
TEST(YViewHostileWorlds, AFrameDrawsUpToItsBoundOfShapesAndSaysSoOnce) {
    struct LowerBound {
        LowerBound() { YYvglRenderTraversal::defaultMaxShapesDrawn = 1000; }
        ~LowerBound() { YYvglRenderTraversal::defaultMaxShapesDrawn = YYvglRenderTraversal::kMaxShapesDrawn; }
    } lower;
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    const std::string said = "The world has more than 1000 shapes to draw; each frame draws only the first 1000";
    auto timesSaid = [&] {
        return std::count_if(reporter.warnings.begin(), reporter.warnings.end(),
                             [&](const std::string& t) { return t.find(said) != std::string::npos; });
    };
    TempDir dir;
    std::string smaller = "#VRML V2.0 utf8\nViewpoint { position 0 0 40 }\nDEF A0 Shape { geometry Box { } }\n";
    for (int k = 1; k <= 11; ++k)
        smaller += "DEF A" + std::to_string(k) + " Group { children [ USE A" + std::to_string(k - 1) +
                   " Transform { translation " + std::to_string(k % 2 ? 0.2 * k : 0) + " " +
                   std::to_string(k % 2 ? 0 : 0.2 * k) + " 0 children USE A" + std::to_string(k - 1) + " } ] }\n";
    WriteFile(dir / "smaller.wrl", smaller);
    WriteFile(dir / "adding.wrl", "#VRML V2.0 utf8\nViewpoint { position 0 0 40 }\nDEF G Group { }\n"
                                  "Script { field SFNode g USE G directOutput TRUE url \"vrmlscript: "
                                  "function initialize() { for (i = 0; i < 300; i++) "
                                  "g.addChildren = Browser.createVrmlFromString('Shape { geometry Box { } } "
                                  "Shape { geometry Box { } } Shape { geometry Box { } } Shape { geometry Box { } }'); "
                                  "}\" }\n");
    const std::string worlds[] = {kWorlds + "doubling-use-drawn.wrl", dir / "smaller.wrl", dir / "adding.wrl"};
    for (int world = 1; world <= 3; ++world) {
        ASSERT_EQ(b.view->ReadFile(worlds[world - 1].c_str()), 0) << worlds[world - 1];
        for (int frame = 0; frame < 3; ++frame) {
            b.view->Redraw();
            EXPECT_EQ(b.view->renderState->shellsDrawn, 1000) << worlds[world - 1] << " frame " << frame;
        }
        EXPECT_EQ(timesSaid(), world) << "once for each world";
    }

    std::string few = "#VRML V2.0 utf8\nViewpoint { position 0 0 80 }\n";
    for (int i = 0; i < 999; ++i)
        few += "Transform { translation " + std::to_string(i % 30 - 15) + " " + std::to_string(i / 30 - 15) +
               " 0 children Shape { geometry Box { size 0.5 0.5 0.5 } } }\n";
    WriteFile(dir / "few.wrl", few);
    ASSERT_EQ(b.view->ReadFile((dir / "few.wrl").c_str()), 0);
    b.view->Redraw();
    EXPECT_EQ(b.view->renderState->shellsDrawn, 999);
    EXPECT_EQ(timesSaid(), 3);
}

// One 20 x 20 quad that fills the view, used 2^16 times by shared groups (1
// KB), and a transparent one used 2^12 times: each frame draws the quad's uses
// until they covered the window 32 times, leaves the others out and says so
// once for the world. A box used 900 times across the view covers it a few
// times in all and is drawn whole, without the message.
TEST(YViewHostileWorlds, AFrameDrawsAShapeOverTheWindowUpToItsBoundAndSaysSoOnce) {
    testsupport::CapturingReporter reporter;
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    const std::string said = "The world draws a shape over the window more than 32 times in one frame; its further "
                             "uses are left out, so that the window keeps answering";
    auto timesSaid = [&] {
        return std::count_if(reporter.warnings.begin(), reporter.warnings.end(),
                             [&](const std::string& t) { return t.find(said) != std::string::npos; });
    };
    const char* const worlds[] = {"fill-doubling-use.wrl", "fill-doubling-use-transparent.wrl"};
    for (int world = 1; world <= 2; ++world) {
        const std::string path = kWorlds + worlds[world - 1];
        ASSERT_EQ(b.view->ReadFile(path.c_str()), 0) << path;
        for (int frame = 0; frame < 3; ++frame) {
            b.view->Redraw();
            EXPECT_EQ(b.view->renderState->shellsDrawn, 32) << path << " frame " << frame;
        }
        EXPECT_EQ(timesSaid(), world) << "once for each world";
    }

    TempDir dir;
    std::string grid = "#VRML V2.0 utf8\nViewpoint { position 0 0 80 }\n"
                       "DEF BOX Shape { geometry Box { size 0.5 0.5 0.5 } }\n";
    for (int i = 1; i < 900; ++i)
        grid += "Transform { translation " + std::to_string(i % 30 - 15) + " " + std::to_string(i / 30 - 15) +
                " 0 children USE BOX }\n";
    WriteFile(dir / "grid.wrl", grid);
    ASSERT_EQ(b.view->ReadFile((dir / "grid.wrl").c_str()), 0);
    b.view->Redraw();
    EXPECT_EQ(b.view->renderState->shellsDrawn, 900);
    EXPECT_EQ(timesSaid(), 2);
}
