// The event handlers of the product's extension nodes that work without the
// browser and the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/EventRecorder.h"
#include "nodes/mWstuff/mWDllNode.h"
#include "nodes/mWstuff/mWRoamableNodeList.h"
#include "nodes/mWstuff/mWUserWorldInterface.h"
#include "vrml/YvNodeRef.h"
#include "nodes/grouping/YvGroup.h"

namespace {

using Log = std::vector<std::string>;

// The DEF names of the list's entries, "NULL" for an empty one.
std::string names(const YvMFNode& list) {
    std::string out;
    for (int32_t i = 0; i < list.getNum(); ++i) {
        YvNode* n = list.get1Value(i);
        out += std::string(i ? " " : "") + (n ? n->getName().getString() : "NULL");
    }
    return out;
}

YvNode* named(const char* name) {
    auto* node = new YvGroup();
    node->setName(YvAtom(name), true);
    return node;
}

}  // namespace

TEST(mWRoamableNodeList, ListEditsSendNothing) {
    YvNodeRef a(named("A")), b(named("B")), c(named("C")), d(named("D"));
    struct Step {
        const char* event;
        YvNode* node;
        int32_t current;
        const char* list;
    };
    const Step steps[] = {
        {"addChild", a.get(), 0, "A"},  // the NULL default entry is dropped
        {"addChild", b.get(), 0, "A B"},
        {"insertAfterCurrent", c.get(), 0, "A C B"},
        {"insertAfterCurrent", d.get(), 7, "A C B D"},  // current past the end: appended
        {"removeChild", c.get(), 0, "A B D"},
        {"removeChild", c.get(), 0, "A B D"},  // not listed
    };
    mWRoamableNodeList node;
    EventRecorder rec;
    rec.watch(node.RoamList, "RoamList");
    for (const Step& s : steps) {
        node.current.value = s.current;
        YvSFNode value(s.node);
        YvNode::sendEventInByName(&value, &node, s.event);
        EXPECT_EQ(names(node.RoamList), s.list) << s.event;
    }
    EXPECT_TRUE(rec.take().empty());
    // Without a browser a choice changes nothing.
    YvSFInt32 choice(1);
    YvNode::sendEventInByName(&choice, &node, "setChoice");
    EXPECT_EQ(node.currentnode.getValue(), nullptr);
}

TEST(mWUserWorldInterface, StringAndFocusEvents) {
    mWUserWorldInterface node;
    EventRecorder rec;
    rec.watch(node.guiMFStringOut, "guiMFStringOut");
    rec.watch(node.CurrentFocusNode, "CurrentFocusNode");
    YvSFString typed("http://host/a b.wrl");
    YvNode::sendEventInByName(&typed, &node, "guiStringIn");
    EXPECT_EQ(rec.take(), (Log{"guiMFStringOut=http://host/a b.wrl"}));
    EXPECT_EQ(node.guiMFStringOut.getNum(), 1);

    YvNodeRef focus(named("F"));
    YvSFNode value(focus.get());
    YvNode::sendEventInByName(&value, &node, "setFocusNode");
    EXPECT_EQ(node.CurrentFocusNode.getValue(), focus.get());
    EXPECT_EQ(rec.take().size(), 1u);
    // The event fields come after the node's own, type among them as an exposedField.
    EXPECT_EQ(node.getFieldEntry(node.getFieldData()->findField("type"))->kind, kYvExposedField);
}

TEST(mWDllNode, ToDllRefillsTheExchangeList) {
    mWDllNode node;
    YvMFString strings;
    const char* first[] = {"a", "b", "c"};
    strings.setValues(3, first);
    YvNode::sendEventInByName(&strings, &node, "toDll");
    EXPECT_EQ(node.exchangeList(), (std::vector<std::string>{"a", "b", "c"}));
    const char* second[] = {"d"};
    strings.setValues(1, second);
    YvNode::sendEventInByName(&strings, &node, "toDll");
    EXPECT_EQ(node.exchangeList(), (std::vector<std::string>{"d"}));
}
