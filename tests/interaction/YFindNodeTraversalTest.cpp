// Finding the path to a node through the browser's traverse: hidden LOD levels
// and Switch choices are searched, a node used twice gives its last path.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interaction/PickWorld.h"
#include "interaction/YFindNodeTraversal.h"
#include "nodes/grouping/Yv2Group.h"

namespace {

// Found copies the traversal's result and path out, so they outlive the YFindNodeTraversal inside
// FindIn.
struct Found {
    bool found;
    YvNodePath path;
};

// The target must be set before InitElements, and the whole browser scene is walked from its root.
Found FindIn(PickWorld& w, YNode* target) {
    YFindNodeTraversal t;
    t.target = target;
    t.InitElements();
    w.browser->Traverse(&t);
    return {t.found, t.foundPath};
}

TEST(YFindNodeTraversal, PathsOfNodesWhereverTheyAre) {
    PickWorld w(
        "DEF Sw Switch { whichChoice 0 choice [ Shape {} DEF Hidden Transform { children DEF X Shape {} } ] }"
        "DEF L LOD { level [ Shape {} DEF Far Group { children DEF Y Shape {} } ] }"
        "DEF A Transform { translation 1 0 0 children DEF U Transform { children DEF S Shape {} } }"
        "DEF B Transform { translation 0 5 0 children USE U }");
    struct Case {
        const char* name;
        const char* target;
        std::vector<const char*> path;  // below the world
    } const cases[] = {
        {"inactive Switch choice", "X", {"Sw", "Hidden", "X"}},
        {"LOD level never drawn", "Y", {"L", "Far", "Y"}},
        {"node used twice: its last occurrence", "S", {"B", "U", "S"}},
        {"a grouping node", "Hidden", {"Sw", "Hidden"}},
    };
    for (const Case& c : cases) {
        const Found f = FindIn(w, w.Find(c.target));
        ASSERT_TRUE(f.found) << c.name;
        // The path is one node longer than the listed names because node 0 is always the world
        // root.
        ASSERT_EQ(f.path.length(), int(c.path.size()) + 1) << c.name;
        EXPECT_EQ(f.path.getNode(0), w.world.get()) << c.name;
        for (size_t i = 0; i < c.path.size(); ++i) EXPECT_EQ(f.path.getNode(int(i) + 1), w.Find(c.path[i])) << c.name;
    }

    // The path found for S runs through B, so its matrix carries B's translation (0, 5, 0), not
    // A's (1, 0, 0). The origin must therefore map to y = 5.
    Matrix4 m;
    const Found used = FindIn(w, w.Find("S"));
    ASSERT_TRUE(used.path.getMatrix(m));
    const Point3 p = TransformPoint(m, {0, 0, 0});
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 5, 1e-6f);

    // A node outside the scene gives found false and an empty path.
    YvRef<YvNode> stranger(new Yv2Group());
    const Found absent = FindIn(w, stranger.get());
    EXPECT_FALSE(absent.found);
    EXPECT_EQ(absent.path.length(), 0);

    // Searching for the root itself yields a path holding only the root.
    const Found root = FindIn(w, w.world.get());
    ASSERT_TRUE(root.found);
    ASSERT_EQ(root.path.length(), 1);
    EXPECT_EQ(root.path.getNode(0), w.world.get());
}

// A Script's node-valued fields are part of the walk, SFNode and MFNode alike;
// the path names the field and the element's place in it.
TEST(YFindNodeTraversal, NodesHeldInScriptFields) {
    // In the MFNode the NULL entry keeps its place, so Q is at index 2. The SFNode entry P has
    // index -1, and the trailing NULL SFNode must be walked without harm.
    PickWorld w("DEF Sc Script { field SFNode one DEF P Shape {} "
                "field MFNode many [ DEF Q1 Shape {} NULL DEF Q Shape {} ] field SFNode after NULL }");
    YvNode* script = w.Find("Sc");
    ASSERT_TRUE(script);
    struct Case {
        const char* target;
        const char* field;
        int index;
    } const cases[] = {{"P", "one", -1}, {"Q1", "many", 0}, {"Q", "many", 2}};
    for (const Case& c : cases) {
        const Found f = FindIn(w, w.Find(c.target));
        ASSERT_TRUE(f.found) << c.target;
        // Each path is the world, then the Script, then the target. The Script's entry records
        // which field and which element led on.
        ASSERT_EQ(f.path.length(), 3) << c.target;
        EXPECT_EQ(f.path.getNode(1), script) << c.target;
        EXPECT_EQ(f.path.getNode(2), w.Find(c.target)) << c.target;
        EXPECT_EQ(f.path[1].field, script->getField(c.field)) << c.target;
        EXPECT_EQ(f.path[1].index, c.index) << c.target;
    }
}

}  // namespace
