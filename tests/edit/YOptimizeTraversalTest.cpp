// The optimiser on worlds given as text, run as the view's whole-world command
// runs it; the rewritten worlds are written as VRML 2.0 and compared with
// golden files. Worlds the optimiser moves into the root frame keep the world
// position of every vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "geometry/YShell.h"
#include "edit/OptimizerSettings.h"
#include "nodes/YBuildShellTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "interaction/PickWorld.h"
#include "nodes/media/YvTexture.h"
#include "support/SceneWriting.h"
#include "support/TempDir.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvAnchor.h"
#include "nodes/grouping/YvBspBuild.h"
#include "render/RenderRecords.h"

namespace {

// The golden files are found from TOVEL_SOURCE_DIR, a path fixed at build time, so the test does
// not depend on the directory it runs from.
const std::string kGolden = std::string(TOVEL_SOURCE_DIR) + "/tests/edit/golden/";

using Options = std::function<void(YOptimizeTraversal&)>;

// The whole-world command: the scene's children optimised and replaced by the
// results.
void OptimizeWorld(PickWorld& w, const Options& setup) {
    // The traversal is prepared in the whole-world command's order: its elements are initialised,
    // the browser is attached and the default VRML elements are pushed, with VRML 1.0 conversion
    // on.
    YOptimizeTraversal t;
    t.InitElements();
    t.browser = w.browser.get();
    t.PushDefaultVrmlElements();
    t.convertVrml1 = 1;
    // The case's options run last, so they can override anything set above. An empty function,
    // including one made from nullptr, is skipped.
    if (setup) setup(t);
    OptimizeSceneChildren(*w.world, t);
}

// The box of every vertex of the world in world coordinates.
Box3 WorldBox(PickWorld& w) {
    // The combined shell holds every vertex already placed in world coordinates. A world with no
    // geometry gives no shell, and so an empty box.
    YvRef<YShell> shell(CombineShell(*w.world, w.browser.get(), false));
    return shell ? shell->vertices.GetBox() : Box3();
}

// Worked box: the default Box is 2 wide. Scaled by 2 in x it spans ±2 by ±1; turned a quarter
// about z it spans ±1 in x and ±2 in y; moved by 10 it spans x 9..11, y -2..2, z -1..1. The unit
// box at x 10 lies inside that, so the world box is x 9..11, y -2..2, z -1..1.
const char* const kBoxes =
    "Transform { translation 10 0 0 children [ Group { children Transform { rotation 0 0 1 1.5708 scale 2 1 1 "
    "children Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box {} } } } "
    "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } geometry Box { size 1 1 1 } } ] }";

}  // namespace

// Each case parses a world, optimises it and compares the written VRML 2.0 text with its golden
// file byte for byte.
TEST(YOptimizeTraversal, WorldsMatchTheirGoldenFiles) {
    struct Case {
        const char* golden;
        bool vrml2;
        std::string world;
        Options setup;
    };
    // vrml2 picks how the text is read. The VRML 1.0 cases therefore start with their own header
    // line.
    const Case cases[] = {
        {"flat-shapes-share-materials", true, kBoxes, {}},
        {"routed-time-sensor-kept", true,
         "DEF Kept TimeSensor { loop TRUE } TimeSensor {} DEF P PositionInterpolator { key [0 1] "
         "keyValue [0 0 0, 1 1 1] } DEF M Transform { children Shape { geometry Box {} } }\n"
         "ROUTE Kept.fraction_changed TO P.set_fraction\nROUTE P.value_changed TO M.set_translation",
         {}},
        {"switch-and-lod", true,
         "Switch { whichChoice -3 choice [ Shape { geometry Box { size 1 1 1 } } Shape { geometry Box { size 2 2 2 } } ] }\n"
         "Switch { whichChoice -1 choice Shape { geometry Box { size 3 3 3 } } }\n"
         "LOD { level [ Shape { geometry Box { size 4 4 4 } } Shape { geometry Box { size 5 5 5 } } ] }",
         {}},
        {"light-keeps-its-group", true,
         "Group { children [ DirectionalLight { direction 0 -1 0 } Shape { geometry Box {} } ] }\n"
         "Group { children Shape { geometry Box { size 1 1 1 } } }",
         {}},
        {"identity-transform-dissolves", true,
         "Transform { children Shape { geometry Box {} } }\n"
         "Transform { translation 0 2 0 children Shape { geometry Box {} } }",
         [](YOptimizeTraversal& t) { t.applyTransforms = 0; }},
        {"one-entry-coord-index-dropped", true,
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [ 0 ] } }\n"
         "Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } coordIndex [ 0 1 2 ] } }",
         {}},
        {"vrml1-separator", false,
         "#VRML V1.0 ascii\nSeparator { Material { ambientColor 0.2 0.1 0.3 diffuseColor 0.5 0.5 0.5 } "
         "Cube { width 2 height 2 depth 2 } }",
         {}},
        {"touch-sensor-group", true,
         "Group { children [ DEF Touch TouchSensor {} Shape { geometry Box {} } ] }", {}},
        {"www-anchor", false,
         "#VRML V1.0 ascii\nSeparator { Cube {} WWWAnchor { name \"next.wrl\" description \"Next\" "
         "Cube { width 3 } Cube { width 4 } } }",
         {}},
        // Shapes go right after the first Shape of their level with the same
        // appearance or texture: levels of dissolved groups, a level kept for
        // its sensor, appearances sharing a texture and a Shape without one.
        {"shapes-sharing-appearances", true,
         "Transform { translation 1 0 0 children [\n"
         "Shape { appearance DEF PA Appearance { material Material { diffuseColor 1 0 0 } "
         "texture DEF T ImageTexture { url \"t.png\" } } geometry Box { size 1 1 1 } }\n"
         "Shape { appearance DEF PB Appearance { material Material { diffuseColor 0 1 0 } } "
         "geometry Box { size 2 2 2 } }\n"
         "Group { children [ Shape { appearance USE PB geometry Box { size 3 3 3 } } "
         "Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } texture USE T } "
         "geometry Box { size 4 4 4 } } ] }\n"
         "Group { children [ TouchSensor {} Shape { appearance USE PA geometry Box { size 5 5 5 } } "
         "Shape { appearance USE PB geometry Box { size 6 6 6 } } "
         "Shape { appearance USE PB geometry Box { size 7 7 7 } } ] }\n"
         "Shape { appearance USE PB geometry Box { size 8 8 8 } }\n"
         "Shape { geometry Box { size 9 9 9 } }\n"
         "Shape { appearance USE PA geometry Box { size 10 10 10 } }\n"
         "] }\n"
         "Shape { appearance USE PB geometry Box { size 11 11 11 } }\n"
         "Shape { appearance Appearance { texture USE T } geometry Box { size 12 12 12 } }\n",
         {}},
        {"compatibility-mode", true,
         "PROTO P [] { Group {} }\nScript { url \"vrmlscript: function f() {}\" } PointLight {} SpotLight {}\n"
         "Shape { appearance Appearance { texture PixelTexture {} textureTransform TextureTransform { scale 2 2 } "
         "material Material { diffuseColor 0 0 1 shininess 0.9 } } geometry IndexedFaceSet { "
         "coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } normal Normal { vector [0 0 1] } "
         "normalPerVertex FALSE coordIndex [0 1 2] } }\n"
         "Group { children [ TouchSensor {} PlaneSensor {} Shape { geometry Box {} } ] }",
         [](YOptimizeTraversal& t) {
             // Compatibility mode goes through ApplySettings rather than the field alone, so the
             // options it forces (see the ApplySettings test) take effect as the command would set
             // them.
             OptimizerSettings s;
             s.compatMode = true;
             t.ApplySettings(s);
         }},
    };
    for (const Case& c : cases) {
        PickWorld w(c.world, c.vrml2);
        OptimizeWorld(w, c.setup);
        const std::string written = testsupport::WrittenScene(w.world.get(), true);
        const std::string path = kGolden + c.golden + ".wrl";
        // An unreadable file gives empty text, which the next check reports with the path.
        const std::string golden = ReadFile(path);
        // A case without its golden file fails: the output shown is the text to
        // check in after reading it through.
        EXPECT_FALSE(golden.empty()) << "no golden file " << path;
        EXPECT_EQ(written, golden) << c.golden;
    }
}

// Transforms are either baked into the vertices (applyTransforms on) or copied into the result
// (off). Either way, every vertex must keep its world position, and the box of all vertices must
// not move.
TEST(YOptimizeTraversal, CopiedTransformsAndAnchorsKeepWorldPositions) {
    struct Case {
        const char* name;
        const char* world;
        bool applyTransforms;
    };
    const Case cases[] = {
        {"copied transforms", kBoxes, false},
        {"nested copied transforms",
         "Transform { translation 0 5 0 rotation 0 1 0 0.5 children Transform { scale 3 1 1 translation 1 0 0 "
         "children MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 2 0 0 1 children Shape { geometry Box {} } } } }",
         false},
        {"anchor under a transform",
         "Transform { translation 7 0 0 children Anchor { url \"a.wrl\" children Shape { geometry Box {} } } }", true},
        {"anchor under a transform, transforms kept",
         "Transform { translation 7 0 0 children Anchor { url \"a.wrl\" children Shape { geometry Box {} } } }", false},
    };
    // Only the default VRML 2.0 reading is used here.
    for (const Case& c : cases) {
        PickWorld w(c.world);
        const Box3 before = WorldBox(w);
        OptimizeWorld(w, [&](YOptimizeTraversal& t) { t.applyTransforms = c.applyTransforms; });
        const Box3 after = WorldBox(w);
        // The tolerance of 1e-4 per axis absorbs the float rounding of composed rotations. An axis
        // moved by a whole unit still fails.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(after.min[i], before.min[i], 1e-4) << c.name << " axis " << i;
            EXPECT_NEAR(after.max[i], before.max[i], 1e-4) << c.name << " axis " << i;
        }
    }
}

// A NURBS surface that was never drawn is tessellated for its conversion.
TEST(YOptimizeTraversal, AnUndrawnNurbsSurfaceBecomesItsMesh) {
    // With order 2 and two control points in each direction, the surface is bilinear and passes
    // through its corner points. The corner (3, 2, 1) is therefore the top of the box on all three
    // axes.
    PickWorld w("Shape { geometry NurbsSurface { uDimension 2 vDimension 2 uOrder 2 vOrder 2 "
                "controlPoint [0 0 0, 3 0 0, 0 2 0, 3 2 1] } }");
    // Only in the compatible form are NURBS surfaces converted.
    OptimizeWorld(w, [](YOptimizeTraversal& t) { t.compatMode = 1; });
    // An empty box would mean the surface left no mesh. The assertion stops the test before
    // reading the coordinates of an empty box.
    const Box3 box = WorldBox(w);
    ASSERT_FALSE(box.IsEmpty());
    EXPECT_NEAR(box.max.x, 3.0f, 1e-5f);
    EXPECT_NEAR(box.max.y, 2.0f, 1e-5f);
    EXPECT_NEAR(box.max.z, 1.0f, 1e-5f);
}

// Both settings of keepInlines are run on the same world. The expected type shows the behaviour:
// when the flag is set, the Inline is replaced by the Shape it loads, and when it is clear, the
// Inline stays.
TEST(YOptimizeTraversal, InlinesAreReplacedByTheirContentOrKept) {
    TempDir dir;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the Inline reads the file.
    std::ofstream(dir / "inner.wrl") << "#VRML V2.0 utf8\nShape { geometry Box {} }\n";
    const std::string world = "Inline { url \"" + (dir / "inner.wrl") + "\" }";
    for (bool keep : {true, false}) {
        PickWorld w(world);
        OptimizeWorld(w, [keep](YOptimizeTraversal& t) { t.keepInlines = keep; });
        // The inlined file holds one Shape, so either outcome leaves exactly one child at the
        // root.
        ASSERT_EQ(w.world->children.getNum(), 1) << keep;
        const std::string type = w.world->children.get1Value(0)->getTypeName();
        EXPECT_EQ(type, keep ? "Shape" : "Inline") << keep;
    }
}

// A pointing sensor of an inlined world keeps to that world's shapes once the
// Inline dissolves into the group around it: a pick of the sphere beside the
// Inline finds no sensor, a pick of the inlined box finds it.
TEST(YOptimizeTraversal, AnInlinesSensorsStayWithItsContent) {
    // The inlined world puts its TouchSensor beside a box at x -3. The outer group holds a sphere
    // at x 3 with no sensor of its own.
    TempDir dir;
    std::ofstream(dir / "inner.wrl")
        << "#VRML V2.0 utf8\nTouchSensor {}\nTransform { translation -3 0 0 children Shape { geometry Box {} } }\n";
    PickWorld w("Group { children [ Inline { url \"" + (dir / "inner.wrl") +
                "\" } Transform { translation 3 0 0 children Shape { geometry Sphere {} } } ] }");
    // keepInlines is set so that the Inline dissolves into the Group. The sensor then shares a
    // group level with the sphere, unless the optimiser keeps it apart.
    OptimizeWorld(w, [](YOptimizeTraversal& t) { t.keepInlines = 1; });
    struct Spot {
        const char* name;
        float x;
        size_t sensors;
    } const spots[] = {{"the inlined box", -3, 1}, {"the sphere beside the Inline", 3, 0}};
    for (const Spot& s : spots) {
        YRaySelectTraversal t;
        // Each ray runs along -z from z 5 to z -5 through (x, 0), so it strikes only the shape
        // centred on that x.
        const YRayHit* hit = w.Pick(t, {s.x, 0, 5}, {s.x, 0, -5}, [](YRaySelectTraversal& p) { p.mode = 0; });
        ASSERT_NE(hit, nullptr) << s.name;
        EXPECT_EQ(hit->sensors.size(), s.sensors) << s.name;
    }
}

// A house with a TouchSensor beside a small button and Anchors on a door and a
// window: after the optimiser the sensor fires on the button only, not on the
// walls, and the saved world holds each sensor and anchor once, where it was,
// also once read back.
TEST(YOptimizeTraversal, SensorsAndAnchorsStayWithTheirShapes) {
    // Layout: walls at (-4,0), (-4,3) and (4,3). The button is 0.5 wide at (0,1) beside the
    // TouchSensor. The door is at (4,0), under an Anchor with a PlaneSensor. The window is at
    // (0,-3), under an Anchor alone. Every ray therefore meets exactly one shape.
    const char* const house =
        "Transform { translation -4 0 0 children Shape { geometry Box { size 2 2 0.2 } } }\n"
        "Transform { translation 0 1 0 children [ DEF Touch TouchSensor {} "
        "Shape { geometry Box { size 0.5 0.5 0.5 } } ] }\n"
        "Collision { children [ Transform { translation -4 3 0 children Shape { geometry Box { size 2 2 0.2 } } } "
        "Anchor { url \"next.wrl\" children Transform { translation 4 0 0 children [ DEF Knob PlaneSensor {} "
        "Shape { geometry Box { size 1 2 0.2 } } ] } } ] }\n"
        "Transform { translation 4 3 0 children Shape { geometry Box { size 2 2 0.2 } } }\n"
        "Anchor { url \"up.wrl\" children Transform { translation 0 -3 0 children Shape { geometry Box { size 1 1 0.2 } } } }\n";
    struct Spot {
        const char* name;
        float x, y;
        std::vector<std::string> sensors;  // types, innermost first
    } const spots[] = {
        {"a wall before the button", -4, 0, {}},
        {"the button", 0, 1, {"TouchSensor"}},
        {"a wall beside the door", -4, 3, {}},
        {"the door", 4, 0, {"PlaneSensor"}},
        {"a wall after the door", 4, 3, {}},
        {"the window", 0, -3, {}},
    };
    // The same spot checks run on the world as read, after optimising, and after writing and
    // reading back. A sensor that the optimiser moves onto the walls fails only the later runs.
    auto check = [&](PickWorld& w, const char* when) {
        for (const Spot& s : spots) {
            YRaySelectTraversal t;
            const YRayHit* hit = w.Pick(t, {s.x, s.y, 5}, {s.x, s.y, -5}, [](YRaySelectTraversal& p) { p.mode = 0; });
            ASSERT_NE(hit, nullptr) << when << ": " << s.name;
            std::vector<std::string> types;
            for (YvNode* n : hit->sensors)
                if (!n->IsA(&Yv2Anchor::classType)) types.push_back(n->getTypeName());
            EXPECT_EQ(types, s.sensors) << when << ": " << s.name;
        }
    };
    // The search restarts one character after each match, so overlapping occurrences are also
    // counted. The DEF name Touch does not match TouchSensor.
    auto count = [](const std::string& text, const std::string& word) {
        int n = 0;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
        return n;
    };
    PickWorld w(house);
    check(w, "as read");
    OptimizeWorld(w, {});
    check(w, "optimised");
    const std::string saved = testsupport::WrittenScene(w.world.get(), true);
    EXPECT_EQ(count(saved, "TouchSensor"), 1) << saved;
    EXPECT_EQ(count(saved, "PlaneSensor"), 1) << saved;
    // With no USE in the text, neither sensor is kept by a second reference to the same node.
    EXPECT_EQ(count(saved, "USE "), 0) << saved;
    // Matching "Anchor {" counts only the two Anchor node bodies, not the urls or the type in
    // other text.
    EXPECT_EQ(count(saved, "Anchor {"), 2) << saved;
    PickWorld back(saved);
    // The streamed message is evaluated only when the expectation fails, so front() is called only
    // when there is a message.
    EXPECT_TRUE(back.messages.empty()) << back.messages.front();
    check(back, "read back");
}

// A pointing sensor serves every shape beside it also when shapes stand under
// Transforms that the optimiser dissolves, in every order of sensor and
// Transforms, in a nested Group, under an Anchor and next to content kept for
// its routes; a shape outside the sensor's group is served neither before nor
// after.
TEST(YOptimizeTraversal, EveryShapeASensorServedStillPicksIt) {
    // A default Box at translation x spans x-1..x+1. The boxes at -2, 2 and 6 are therefore apart,
    // and each ray meets one of them.
    auto box = [](int x) {
        return "Transform { translation " + std::to_string(x) + " 0 0 children Shape { geometry Box {} } } ";
    };
    const std::string outside = box(6);
    // Both key values are the origin, so the routes keep Moved animated without moving it. Only
    // the last case defines Moved and appends this text.
    const std::string animation =
        "DEF Clock TimeSensor {} DEF Path PositionInterpolator { key [0 1] keyValue [0 0 0, 0 0 0] }\n"
        "ROUTE Clock.fraction_changed TO Path.set_fraction ROUTE Path.value_changed TO Moved.set_translation\n";
    struct Case {
        const char* name;
        std::string world;
    } const cases[] = {
        {"sensor first", "Group { children [ TouchSensor {} " + box(-2) + box(2) + "] } " + outside},
        {"Transform first", "Group { children [ " + box(-2) + "TouchSensor {} " + box(2) + "] } " + outside},
        {"Transform in the middle",
         "Group { children [ Shape { geometry Box {} } " + box(-2) + "TouchSensor {} " + box(2) + "] } " + outside},
        {"nested Group",
         "Group { children [ TouchSensor {} Group { children [ " + box(-2) + box(2) + "] } ] } " + outside},
        {"Anchor", "Anchor { url \"next.wrl\" children [ TouchSensor {} " + box(-2) + box(2) + "] } " + outside},
        {"beside routed content",
         "Group { children [ TouchSensor {} Transform { translation -2 0 0 children DEF Moved Transform { "
         "children Shape { geometry Box {} } } } " +
             box(2) + "] } " + outside + animation},
    };
    auto check = [](PickWorld& w, const std::string& when) {
        struct Spot {
            float x;
            size_t sensors;
        } const spots[] = {{-2, 1}, {2, 1}, {6, 0}};
        for (const Spot& s : spots) {
            YRaySelectTraversal t;
            const YRayHit* hit = w.Pick(t, {s.x, 0, 5}, {s.x, 0, -5}, [](YRaySelectTraversal& p) { p.mode = 0; });
            ASSERT_NE(hit, nullptr) << when << ", the box at " << s.x;
            size_t sensors = 0;
            for (YvNode* n : hit->sensors) sensors += n->IsA(&Yv2Anchor::classType) ? 0 : 1;
            EXPECT_EQ(sensors, s.sensors) << when << ", the box at " << s.x;
        }
    };
    for (const Case& c : cases) {
        PickWorld w(c.world);
        // Each world must read without messages. Otherwise the later picks would test a world
        // other than the one written.
        ASSERT_TRUE(w.messages.empty()) << c.name << ": " << w.messages.front();
        check(w, std::string(c.name) + ", as read");
        OptimizeWorld(w, {});
        check(w, std::string(c.name) + ", optimised");
        PickWorld back(testsupport::WrittenScene(w.world.get(), true));
        check(back, std::string(c.name) + ", read back");
    }
}

// Worked: the points (0,0), (1,0) and (0,1) are translated by (0.5,0) to (0.5,0), (1.5,0) and
// (0.5,1). Scaled by 2, these give the wanted (1,0), (3,0) and (1,2).
TEST(YOptimizeTraversal, TextureTransformsAreFoldedIntoTheTextureCoordinates) {
    // A TextureTransform met for the first time, whose matrix was never
    // computed: the coordinates are translated, then scaled.
    PickWorld w(
        "Shape { appearance Appearance { textureTransform TextureTransform { scale 2 2 translation 0.5 0 } } "
        "geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] } "
        "texCoord TextureCoordinate { point [0 0, 1 0, 0 1] } coordIndex [0 1 2] } }");
    OptimizeWorld(w, {});
    ASSERT_EQ(w.world->children.getNum(), 1);
    // The casts rely on the one child checked above staying a Shape with an IndexedFaceSet.
    auto* shape = static_cast<YvShape*>(w.world->children.get1Value(0));
    auto* set = static_cast<Yv2IndexedFaceSet*>(shape->geometry.getValue());
    auto* texCoord = static_cast<YvTextureCoordinate*>(set->texCoord.getValue());
    ASSERT_NE(texCoord, nullptr);
    const float want[3][2] = {{1, 0}, {3, 0}, {1, 2}};
    ASSERT_EQ(texCoord->point.getNum(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(texCoord->point.get1Value(i).x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(texCoord->point.get1Value(i).y, want[i][1]) << i;
    }
}

TEST(YOptimizeTraversal, RoundCoordinatesAndSharedNodes) {
    PickWorld w(
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [0.12345 0 0, 1.00099 0 0, 0 1 0] } "
        "coordIndex [0 1 2] } }\n"
        "Shape { geometry IndexedFaceSet { coord Coordinate { point [0.12345 0 0, 1.00099 0 0, 0 1 0] } "
        "coordIndex [0 2 1] } }");
    // Rounding runs before sharing is checked. The two coordinate lists, equal once rounded, end
    // in one node, while the face sets stay apart because their coordIndex orders differ.
    OptimizeWorld(w, [](YOptimizeTraversal& t) {
        t.roundCoordinates = 1;
        t.shareNodes = 1;
    });
    ASSERT_EQ(w.world->children.getNum(), 2);
    auto coordOf = [&](int i) {
        auto* shape = static_cast<YvShape*>(w.world->children.get1Value(i));
        return static_cast<Yv2IndexedFaceSet*>(shape->geometry.getValue())->coord.getValue();
    };
    EXPECT_EQ(coordOf(0), coordOf(1)) << "equal coordinates share one node";
    auto* coord = static_cast<YvCoordinate*>(coordOf(0));
    // The wanted values match three significant digits: 0.12345 gives 0.123 and 1.00099 gives
    // 1.00. Three decimal places would instead give 1.001.
    EXPECT_FLOAT_EQ(coord->point.get1Value(0).x, 0.123f);
    EXPECT_FLOAT_EQ(coord->point.get1Value(1).x, 1.0f);
}

TEST(YOptimizeTraversal, AMaterialLetsGoOfItsDeviceRecord) {
    // Declared first, so that it outlives the material that may still hold it.
    RenderMaterial record;
    // The count starts at 2, so the one release expected shows as 1, and a second release would
    // show as 0.
    record.refCount = 2;
    PickWorld w("Shape { appearance Appearance { material DEF M Material { diffuseColor 1 0 0 } } geometry Box {} }");
    // The held reference keeps the material alive even if the optimiser removes it from the world,
    // so its record pointer can be read afterwards.
    YvRef<Yv2Material> material(static_cast<Yv2Material*>(w.Find("M")));
    ASSERT_TRUE(material);
    material->materialRecord = &record;
    OptimizeWorld(w, nullptr);
    EXPECT_EQ(material->materialRecord, nullptr);
    EXPECT_EQ(record.refCount, 1);
}

TEST(YOptimizeTraversal, PoolsGiveTheFirstEqualEntryInPoolOrder) {
    // Each pool is filled by appending to its list directly, as any code may;
    // a search then gives what walking the list would: the first entry that is
    // the node itself or equal to it.
    using Make = std::function<YvNode*(float)>;
    using Pool = std::function<YvMFNode&(YOptimizeTraversal&)>;
    // The pooled node that takes the node's place, or null when the node is new.
    using Share = std::function<YvNode*(YOptimizeTraversal&, YvNode*)>;
    std::map<float, YvRef<YvNode>> materials;  // one material per value, for appearances
    // The node is placed in a new face set that is handed to ShareGeometryNodes. If the pool grew,
    // the node was new and was added, so null is returned. Otherwise the field now holds the
    // pooled node that replaced it. New nodes stay appended, which the steps below tolerate.
    auto faceSetSharing = [](YvSFNode Yv2IndexedFaceSet::*field, YvMFNode YOptimizeTraversal::*pool) {
        return [field, pool](YOptimizeTraversal& t, YvNode* node) -> YvNode* {
            YvRef<Yv2IndexedFaceSet> set(new Yv2IndexedFaceSet());
            (set.get()->*field).setValue(node);
            const int before = (t.*pool).getNum();
            t.ShareGeometryNodes(set.get());
            return (t.*pool).getNum() > before ? nullptr : (set.get()->*field).getValue();
        };
    };
    // A node whose one list of points holds the given ones.
    auto withList = [](auto* node, auto field, std::vector<Point3> points) -> YvNode* {
        (node->*field).setValues(int32_t(points.size()), points.data());
        return node;
    };
    struct Case {
        const char* name;
        Make make;
        Pool pool;
        Share share;
        bool numeric;  // compared by float values: zeros of either sign are equal, NaN never
    };
    const Case cases[] = {
        {"material",
         [](float v) {
             auto* m = new Yv2Material();
             // The value reaches both the colour and the shininess, so -0 and NaN are compared as
             // floats.
             m->diffuseColor.setValue(v, 0.5f, v);
             m->shininess.setValue(v);
             return m;
         },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.materialPool; },
         [](YOptimizeTraversal& t, YvNode* n) { return t.FindPooledMaterial(n); }, true},
        {"texture",
         [](float v) {
             auto* x = new YvImageTexture();
             // The url is the value's text, "0.250000" for 0.25. repeatT is false for 0.25 and
             // true for 0.5 and 0.75, so textures differ by url at least.
             const std::string url = std::to_string(v);
             const char* text = url.c_str();
             x->url.setValues(1, &text);
             x->repeatT.setValue(v > 0.3f);
             return x;
         },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.texturePool; },
         [](YOptimizeTraversal& t, YvNode* n) { return t.FindPooledTexture(n); }, false},
        {"appearance",
         [&materials](float v) {
             // The map gives each value one shared material. Two appearances made from equal
             // values therefore reference the same material node.
             if (!materials[v]) materials[v] = new Yv2Material();
             auto* a = new YvAppearance();
             a->material.setValue(materials[v].get());
             return a;
         },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.appearancePool; },
         [](YOptimizeTraversal& t, YvNode* n) { return t.FindPooledAppearance(n, n); }, false},
        {"coordinate",
         [&](float v) { return withList(new YvCoordinate(), &YvCoordinate::point, {{v, 1, 2}, {3, v, 0}}); },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.coordinatePool; },
         faceSetSharing(&Yv2IndexedFaceSet::coord, &YOptimizeTraversal::coordinatePool), true},
        {"texture coordinate",
         [](float v) {
             auto* c = new YvTextureCoordinate();
             const YvVec2 p[2] = {{v, 1}, {0, v}};
             c->point.setValues(2, p);
             return c;
         },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.texCoordPool; },
         faceSetSharing(&Yv2IndexedFaceSet::texCoord, &YOptimizeTraversal::texCoordPool), true},
        {"normal", [&](float v) { return withList(new Yv2Normal(), &Yv2Normal::vector, {{v, 0, 1}}); },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.normalPool; },
         faceSetSharing(&Yv2IndexedFaceSet::normal, &YOptimizeTraversal::normalPool), true},
        {"color", [&](float v) { return withList(new YvColor(), &YvColor::color, {{v, v, 1}}); },
         [](YOptimizeTraversal& t) -> YvMFNode& { return t.colorPool; },
         faceSetSharing(&Yv2IndexedFaceSet::color, &YOptimizeTraversal::colorPool), true},
    };
    // A fresh traversal per case starts with empty pools, so only the entries appended here are
    // searched.
    for (const Case& c : cases) {
        YOptimizeTraversal t;
        t.shareNodes = 1;
        YvMFNode& pool = c.pool(t);
        // a and again are equal but are distinct nodes, to tell the first equal entry from the
        // node itself.
        YvRef<YvNode> a(c.make(0.25f)), b(c.make(0.5f)), again(c.make(0.25f));
        for (YvNode* n : {a.get(), b.get(), again.get()}) pool.append(n);
        YvRef<YvNode> probe(c.make(0.25f));
        EXPECT_EQ(c.share(t, probe.get()), a.get()) << c.name << ": the first equal entry";
        EXPECT_EQ(c.share(t, again.get()), a.get()) << c.name << ": an earlier equal entry before the node itself";
        EXPECT_EQ(c.share(t, b.get()), b.get()) << c.name << ": the node itself";
        YvRef<YvNode> later(c.make(0.5f));
        pool.append(later.get());
        EXPECT_EQ(c.share(t, later.get()), b.get()) << c.name << ": an entry appended after a search";
        YvRef<YvNode> other(c.make(0.75f));
        EXPECT_EQ(c.share(t, other.get()), nullptr) << c.name << ": no equal entry";
        // Only a remains after this. In the face-set cases, this also drops the 0.75 node that the
        // search above appended.
        pool.setNum(1);
        YvRef<YvNode> gone(c.make(0.5f));
        EXPECT_EQ(c.share(t, gone.get()), nullptr) << c.name << ": entries taken off the list are not found";
        EXPECT_EQ(c.share(t, probe.get()), a.get()) << c.name << ": after the list shrank";
        if (!c.numeric) continue;
        // -0.0f and 0.0f compare equal as floats but differ in their bits. The case shows that
        // comparison goes by value.
        YvRef<YvNode> zero(c.make(0.0f)), negativeZero(c.make(-0.0f));
        pool.append(zero.get());
        EXPECT_EQ(c.share(t, negativeZero.get()), zero.get()) << c.name << ": -0 equals 0";
        // A NaN is unequal even to itself as a float, so only the identity of the node can match
        // it.
        YvRef<YvNode> nan(c.make(std::nanf(""))), otherNan(c.make(std::nanf("")));
        pool.append(nan.get());
        EXPECT_EQ(c.share(t, nan.get()), nan.get()) << c.name << ": NaN found as the node itself";
        EXPECT_EQ(c.share(t, otherNan.get()), nullptr) << c.name << ": NaN equals nothing";
    }
}

// A world whose group names itself among its children is read without the
// cycle, so the whole-world optimisation ends.
TEST(YOptimizeTraversal, AWorldWithAGroupUsedInsideItselfIsOptimised) {
    // arm is used twice without a cycle. loop names itself among its own children, which the
    // reader reports and leaves out.
    PickWorld w("DEF arm Transform { translation 0 1 0 }\n"
                "Group { children USE arm }\n"
                "DEF loop Group { children [ Shape { } USE arm USE loop ] }\n"
                "Shape { appearance Appearance { } }\n");
    bool reported = false;
    // The reader's messages are searched for the report naming the self-use of loop.
    for (const std::string& m : w.messages) reported = reported || m.find("USE loop inside") != std::string::npos;
    EXPECT_TRUE(reported);
    OptimizeWorld(w, nullptr);  // the world holds no geometry: only that it ends matters
}

TEST(YOptimizeTraversal, ApplySettings) {
    struct Case {
        const char* name;
        std::function<void(OptimizerSettings&)> change;
        std::function<bool(const YOptimizeTraversal&)> holds;
    };
    // Each case first checks that the condition is false with the start values, so it cannot pass
    // on defaults alone.
    const Case cases[] = {
        {"build BSP tree", [](OptimizerSettings& s) { s.buildBspTree = true; },
         [](const YOptimizeTraversal& t) { return t.buildBsp == 1; }},
        {"expand faces", [](OptimizerSettings& s) { s.expandFaces = true; },
         [](const YOptimizeTraversal& t) { return t.expandFaces == 1; }},
        {"keep inlines off", [](OptimizerSettings& s) { s.keepInlines = false; },
         [](const YOptimizeTraversal& t) { return t.keepInlines == 0; }},
        {"ignore routes", [](OptimizerSettings& s) { s.ignoreRoutes = true; },
         [](const YOptimizeTraversal& t) { return t.ignoreRoutes == 1; }},
        {"keep LODs off", [](OptimizerSettings& s) { s.keepLods = false; },
         [](const YOptimizeTraversal& t) { return t.expandLods == 1; }},
        {"apply transforms off", [](OptimizerSettings& s) { s.applyTransforms = false; },
         [](const YOptimizeTraversal& t) { return t.applyTransforms == 0; }},
        {"compress IFS off", [](OptimizerSettings& s) { s.compressIfs = false; },
         [](const YOptimizeTraversal& t) { return t.compressIfs == 0; }},
        {"remove names", [](OptimizerSettings& s) { s.removeNodeNames = true; },
         [](const YOptimizeTraversal& t) { return t.removeNames == 1; }},
        {"expand face colours", [](OptimizerSettings& s) { s.expandFaceColors = true; },
         [](const YOptimizeTraversal& t) { return t.expandFaceColors == 1; }},
        {"grid step", [](OptimizerSettings& s) { s.intScale = 0.25f; },
         [](const YOptimizeTraversal& t) { return t.intScale == 0.25; }},
        {"keep primitives", [](OptimizerSettings& s) { s.keepPrimitives = true; },
         [](const YOptimizeTraversal& t) { return t.keepPrimitives == 1; }},
        {"round coordinates", [](OptimizerSettings& s) { s.roundCoordinates = true; },
         [](const YOptimizeTraversal& t) { return t.roundCoordinates == 1; }},
        {"share nodes", [](OptimizerSettings& s) { s.shareNodes = true; },
         [](const YOptimizeTraversal& t) { return t.shareNodes == 1; }},
        {"compatibility mode forces its options",
         [](OptimizerSettings& s) {
             s.compatMode = true;
             s.buildBspTree = true;
             s.keepPrimitives = true;
         },
         [](const YOptimizeTraversal& t) {
             // Compatibility mode overrides the BSP tree and primitives asked for above, and turns
             // on degenerate-face removal and face colour expansion.
             return t.compatMode && t.removeDegenerateFaces && t.expandFaceColors && !t.buildBsp && !t.keepPrimitives;
         }},
    };
    for (const Case& c : cases) {
        OptimizerSettings s;
        YOptimizeTraversal plain;
        plain.ApplySettings(s);
        EXPECT_FALSE(c.holds(plain)) << c.name << ": not with the start values";
        c.change(s);
        YOptimizeTraversal t;
        t.ApplySettings(s);
        EXPECT_TRUE(c.holds(t)) << c.name;
    }

    // ApplySettings writes the global BSP builder settings. They are saved here and restored at
    // the end, and only EXPECT checks lie between, so the restore is always reached.
    const BspBuildSettings saved = bspBuildSettings;
    const struct {
        const char* text;
        int heuristic;
    } heuristics[] = {{"use first planar object", 0}, {"use largest planar object", 1},
                      {"split along largest dimension", 2}, {"separation planes", 3}, {"something else", 3}};
    for (const auto& h : heuristics) {
        OptimizerSettings s;
        s.heuristic = h.text;
        s.maxBspLevel = 12;
        s.searchLimit = 40;
        // The flag is flipped from the global's current value, so the check sees a change whatever
        // the start.
        s.splitFaces = !bspBuildSettings.splitFaces;
        YOptimizeTraversal t;
        t.ApplySettings(s);
        EXPECT_EQ(bspBuildSettings.heuristic, h.heuristic) << h.text;
        EXPECT_EQ(bspBuildSettings.maximumDepth, 12);
        EXPECT_EQ(bspBuildSettings.searchLimit, 40);
        EXPECT_EQ(bspBuildSettings.splitFaces, s.splitFaces) << "split faces reaches the builder";
    }
    bspBuildSettings = saved;
}

// For zero, negative and NaN steps, the old grid step of 0.01 stays, while the other edited
// fields, here shareNodes, are still taken.
TEST(OptimizerSettings, DialogValuesAreStoredExceptABadGridStep) {
    const float steps[] = {0.0f, -0.5f, std::nanf("")};
    for (float step : steps) {
        OptimizerSettings current;
        current.intScale = 0.01f;
        OptimizerSettings edited;
        edited.intScale = step;
        edited.shareNodes = true;
        AcceptOptimizerSettings(current, edited);
        EXPECT_EQ(current.intScale, 0.01f) << step;
        EXPECT_TRUE(current.shareNodes) << step;
    }
    // A positive step is stored as given. It is copied, not computed, so exact float equality
    // holds.
    OptimizerSettings current;
    OptimizerSettings edited;
    edited.intScale = 0.5f;
    AcceptOptimizerSettings(current, edited);
    EXPECT_EQ(current.intScale, 0.5f);
}
