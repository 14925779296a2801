// Anchors in path walks: a VRML 2.0 Anchor is a link of the path with its own
// frame, so a node below it sees the anchor and its child index, and the
// siblings after the anchor are still recorded against their parent's field.
#include "nodes/grouping/YvAnchor.h"

#include <gtest/gtest.h>

#include <vector>

#include "vrml/YTraversal.h"
#include "vrml/YvNodeRef.h"
#include "nodes/grouping/Yv2Group.h"

namespace {

// Records the path frames the walk had when it met the node.
class PathProbe : public YvNode {
public:
    using YNode::Do;
    PathProbe() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    int Do(YPathTraversal& t) override {
        for (YPathFrame* f = t.pathFrame; f; f = f->previous) frames.push_back(*f);
        return 1;
    }
    std::vector<YPathFrame> frames;  // innermost first
    static YvClassFields fields;
};
YvClassFields PathProbe::fields(nullptr);

}  // namespace

TEST(Yv2Anchor, PathWalkListsTheAnchorWithItsChildIndex) {
    YvRef<Yv2Group> group(new Yv2Group());
    auto* anchor = new Yv2Anchor();
    auto* before = new PathProbe();
    auto* inside = new PathProbe();
    auto* after = new PathProbe();
    anchor->children.append(new PathProbe());
    anchor->children.append(inside);
    group->children.append(before);
    group->children.append(anchor);
    group->children.append(after);

    YPathTraversal t;
    group->Traverse(&t);
    EXPECT_EQ(t.pathFrame, nullptr) << "every frame is taken back";

    ASSERT_EQ(inside->frames.size(), 2u);
    EXPECT_EQ(inside->frames[0].node, anchor);
    EXPECT_EQ(inside->frames[0].field, &anchor->children);
    EXPECT_EQ(inside->frames[0].index, 1);
    EXPECT_EQ(inside->frames[1].node, group.get());
    EXPECT_EQ(inside->frames[1].field, &group->children);
    EXPECT_EQ(inside->frames[1].index, 1) << "the anchor's place in its parent";

    for (PathProbe* sibling : {before, after}) {
        ASSERT_EQ(sibling->frames.size(), 1u);
        EXPECT_EQ(sibling->frames[0].node, group.get());
        EXPECT_EQ(sibling->frames[0].field, &group->children) << "not the anchor's children";
    }
    EXPECT_EQ(before->frames[0].index, 0);
    EXPECT_EQ(after->frames[0].index, 2);
}
