/*
 * Checks YvNode behaviour through two small test classes whose static field tables are attached in
 * their constructors, so field indexes follow the declaration order in kProbeFields. The tests
 * cover reference counting with YvNodeRef and YvNodeHold, type names with the class prefix
 * removed, and field lookup by name and index. They also cover copying between classes, parent
 * notification from SFNode fields, and reading a node body from tokens. The route tests use a
 * fixture that keeps every node it makes alive, then connect, disconnect and delete nodes and
 * check each route list and route flag.
 */
#include "vrml/YvNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Box3.h"
#include "vrml/YvConnection.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/YvTokenReader.h"

namespace {

// A node with a few fields of each access kind, a method eventIn and a count of
// live instances.
class YvTestProbe : public YvNode {
    RT_DECLARE_TYPE()
public:
    // Attaching the shared class field table gives this instance its field data, and the count of
    // live instances lets tests see exactly when a node is deleted.
    YvTestProbe() {
        fields.attach(this);
        ++alive;
    }
    ~YvTestProbe() override { --alive; }
    YvFieldData* getFieldData() override { return fields.data(); }
    // The call is recorded, and 7 is returned so a test can see that this value comes back out of
    // setChanged.
    int OnChildChanged(YvNode* child) override {
        childCalls.push_back(child);
        return 7;
    }
    // Handler behind the set_pulse method eventIn. The cast holds because the declaration types
    // that eventIn as SFFloat; each delivered value is appended to pulses.
    int onPulse(YvField* value) {
        pulses.push_back(static_cast<YvSFFloat*>(value)->getValue());
        return 1;
    }

    // Field indexes used by the tests follow the order of kProbeFields: translation 0, weight 1,
    // first 2, second 3, done 4 and the method eventIn set_pulse 5.
    YvSFVec3f translation;
    YvSFFloat weight;
    YvSFNode first;
    YvSFNode second;
    YvSFVec3f done;
    std::vector<YvNode*> childCalls;
    std::vector<float> pulses;

    // One table shared by all instances, built from kProbeFields below and attached by each
    // constructor.
    static YvClassFields fields;
    static int alive;
};

// Declaration order fixes the field indexes. The set_pulse entry has no member accessor but does
// have a handler and the SFFloat type, so no field object stands behind index 5 and routes to it
// reach onPulse instead.
const YvFieldDecl kProbeFields[] = {
    {"translation", kYvExposedField, yvFieldOf<&YvTestProbe::translation>},
    {"weight", kYvField, yvFieldOf<&YvTestProbe::weight>},
    {"first", kYvExposedField, yvFieldOf<&YvTestProbe::first>},
    {"second", kYvExposedField, yvFieldOf<&YvTestProbe::second>},
    {"done", kYvEventOut, yvFieldOf<&YvTestProbe::done>},
    {"set_pulse", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvTestProbe::onPulse),
     &YvSFFloat::classType, kYvSFFloat},
};
RT_DEFINE_TYPE(YvTestProbe, YvNode);
YvClassFields YvTestProbe::fields(kProbeFields);
int YvTestProbe::alive = 0;

// Another class with the same first field.
class YvTestOther : public YvNode {
    RT_DECLARE_TYPE()
public:
    // As in YvTestProbe, each instance attaches the shared table.
    YvTestOther() { fields.attach(this); }
    YvFieldData* getFieldData() override { return fields.data(); }
    YvSFVec3f translation;
    static YvClassFields fields;
};
// It has the same name and kind at index 0 as YvTestProbe, so the copy tests show that a matching
// first field is not enough and that the class must match.
const YvFieldDecl kOtherFields[] = {{"translation", kYvExposedField, yvFieldOf<&YvTestOther::translation>}};
RT_DEFINE_TYPE(YvTestOther, YvNode);
YvClassFields YvTestOther::fields(kOtherFields);

// Classes that only carry a type name.
#define NAMED_NODE(C)                                          \
    class C : public YvNode {                                  \
        RT_DECLARE_TYPE()                                      \
    public:                                                    \
        YvFieldData* getFieldData() override { return nullptr; } \
    };                                                         \
    RT_DEFINE_TYPE(C, YvNode)
// These type names exercise prefix removal: Yv2Probe and YvProbe both give "Probe", YProbeView
// gives "ProbeView" and Yv2 gives an empty name.
NAMED_NODE(Yv2Probe);
NAMED_NODE(YvProbe);
NAMED_NODE(YProbeView);
NAMED_NODE(Yv2);
#undef NAMED_NODE

// Follows the singly linked route list through next and counts the routes that leave this field; a
// field with no routes gives 0.
int countConnections(const YvField& field) {
    int n = 0;
    for (YvConnection* c = field.getConnections(); c; c = c->next) ++n;
    return n;
}

// A fresh node has count 0, and unref from 0 goes to -1 without deleting. The ref below brings it
// back to 0. A YvNodeRef going to 0 does delete.
TEST(YvNodeTest, CountingRules) {
    int before = YvTestProbe::alive;
    auto* node = new YvTestProbe;
    EXPECT_EQ(node->getRefCount(), 0);
    EXPECT_EQ(node->getFlags(), YvNode::kOrderPending);
    EXPECT_TRUE(node->getName().isEmpty());
    EXPECT_EQ(node->getNumParents(), 0);
    // A count that was 0 goes to -1 and nothing is deleted.
    EXPECT_EQ(node->unref(), -1);
    EXPECT_EQ(YvTestProbe::alive, before + 1);
    // Restores the count from -1 to 0, so the YvNodeRefs below count from 0.
    node->ref();
    // A hold never deletes, even a node that nobody else holds.
    { YvNodeHold hold(node); }
    EXPECT_EQ(node->getRefCount(), 0);
    EXPECT_EQ(YvTestProbe::alive, before + 1);
    {
        YvNodeRef a(node);
        YvNodeRef b = a;
        EXPECT_EQ(node->getRefCount(), 2);
        b = node;  // the same node again changes nothing
        EXPECT_EQ(node->getRefCount(), 2);
        // Moving leaves a empty and the count at 2; the count belongs to moved now.
        YvNodeRef moved = std::move(a);
        EXPECT_EQ(a.get(), nullptr);
        EXPECT_EQ(node->getRefCount(), 2);
        // The count drops from 2 to 1, so the node lives. When moved is destroyed at the end of
        // the block, the count reaches 0 and the node is deleted; a is empty by then and releases
        // nothing.
        b.release();
        EXPECT_EQ(YvTestProbe::alive, before + 1);
    }
    // The last release deleted it.
    EXPECT_EQ(YvTestProbe::alive, before);

    // refUnref releases a node that nobody holds.
    auto* loose = new YvTestProbe;
    // refUnref on a node at count 0 deletes it here, as the alive count back at its starting value
    // shows.
    EXPECT_FALSE(loose->refUnref());
    EXPECT_EQ(YvTestProbe::alive, before);
}

TEST(YvNodeTest, TypeNamesDropTheClassPrefix) {
    struct Case {
        YvNode* node;
        const char* name;
    } cases[] = {
        {new Yv2Probe, "Probe"},    {new YvProbe, "Probe"}, {new YProbeView, "ProbeView"},
        {new YvTestProbe, "TestProbe"}, {new Yv2, ""},
    };
    for (const Case& c : cases) {
        // Each holder frees its node at the end of the loop body. On failure the full class name
        // is printed next to the stripped one.
        YvNodeRef holder(c.node);
        EXPECT_STREQ(c.node->getTypeName(), c.name) << c.node->GetType()->name;
    }
}

// An exposedField answers under its plain name, under set_ as an eventIn and under _changed as an
// eventOut. A plain field answers only by name, and an eventOut answers by its name and with
// _changed. The method eventIn has no field object, so all three lookups give null.
TEST(YvNodeTest, FieldAccessByNameAndIndex) {
    YvNodeRef holder(new YvTestProbe);
    auto* node = static_cast<YvTestProbe*>(holder.get());
    struct Case {
        const char* name;
        YvField* field;
        YvField* eventIn;
        YvField* eventOut;
    } cases[] = {
        {"translation", &node->translation, &node->translation, &node->translation},
        {"set_translation", nullptr, &node->translation, nullptr},
        {"translation_changed", nullptr, nullptr, &node->translation},
        {"weight", &node->weight, nullptr, nullptr},
        {"done", &node->done, nullptr, &node->done},
        {"done_changed", nullptr, nullptr, &node->done},
        {"set_pulse", nullptr, nullptr, nullptr},  // no field object behind it
        {"missing", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node->getField(c.name), c.field) << c.name;
        EXPECT_EQ(node->getEventIn(c.name), c.eventIn) << c.name;
        EXPECT_EQ(node->getEventOut(c.name), c.eventOut) << c.name;
    }
    // Six counts the method eventIn too, yet getField(5) is null because no member stands behind
    // it.
    ASSERT_EQ(node->getNumFields(), 6);
    EXPECT_EQ(node->getField(5), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(node->getFieldIndex(node->getField(i)), i);
    YvSFFloat stranger;
    // A field that belongs to no field of this node gives -1.
    EXPECT_EQ(node->getFieldIndex(&stranger), -1);
    EXPECT_STREQ(node->getEventInName(0).getString(), "set_translation");
    EXPECT_STREQ(node->getEventOutName(0).getString(), "translation_changed");
    // done is a bare eventOut, so its eventOut name takes no _changed suffix, unlike translation
    // at index 0.
    EXPECT_STREQ(node->getEventOutName(4).getString(), "done");
}

TEST(YvNodeTest, CopyAndConvert) {
    YvNodeRef source(new YvTestProbe);
    auto* probe = static_cast<YvTestProbe*>(source.get());
    probe->translation.setValue(1, 2, 3);
    probe->weight.setValue(4);

    // copy(nullptr) makes a new node of the same class with the field values copied; given an
    // existing node of the same class, copy fills it and returns it.
    YvNodeRef copy(probe->copy(nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetType().Get(), &YvTestProbe::classType);
    auto* copied = static_cast<YvTestProbe*>(copy.get());
    EXPECT_EQ(copied->translation.z, 3.0f);
    EXPECT_EQ(copied->weight.getValue(), 4.0f);
    EXPECT_EQ(probe->copy(copied), copied);

    YvNodeRef other(new YvTestOther);
    // Copying into another class gives null, and copyFieldsFrom across classes fails and leaves
    // the target's field at its default 0, even though both classes name their first field
    // translation.
    EXPECT_EQ(probe->copy(other.get()), nullptr);
    EXPECT_FALSE(other->copyFieldsFrom(probe));
    EXPECT_EQ(static_cast<YvTestOther*>(other.get())->translation.x, 0.0f);
    EXPECT_FALSE(probe->copyFieldsFrom(nullptr));

    // convertTo gives the node itself for its own class and null for the base class.
    EXPECT_EQ(probe->convertTo(&YvTestProbe::classType, 0), probe);
    EXPECT_EQ(probe->convertTo(&YvNode::classType, 0), nullptr);
    EXPECT_EQ(probe->effectiveNode(), probe);

    // A node without geometry has an empty default box.
    Box3 box;
    EXPECT_FALSE(probe->getBBox(box));
    EXPECT_TRUE(box.IsEmpty());
}

// A child held by two SFNode fields of one container has two references and two parent entries.
// setChanged therefore calls OnChildChanged once per field, giving {child, child}, and returns the
// 7 that the handler returned.
TEST(YvNodeTest, ParentsAreNotifiedOncePerHoldingField) {
    YvNodeRef parent(new YvTestProbe);
    auto* container = static_cast<YvTestProbe*>(parent.get());
    auto* child = new YvTestProbe;
    container->first.setValue(child);
    container->second.setValue(child);
    EXPECT_EQ(child->getRefCount(), 2);
    ASSERT_EQ(child->getNumParents(), 2);
    EXPECT_EQ(child->setChanged(), 7);
    EXPECT_TRUE(child->hasFlag(YvNode::kChanged));
    EXPECT_EQ(container->childCalls, (std::vector<YvNode*>{child, child}));
    // Clearing one field removes only that field's parent entry.
    container->second.setValue(nullptr);
    EXPECT_EQ(child->getNumParents(), 1);
    YvNodeRef lonely(new YvTestProbe);
    // With no parents to notify, the result is -1.
    EXPECT_EQ(lonely->notifyParents(), -1);
}

// Each node made here is held by holders until the fixture is destroyed, so tests work with raw
// pointers.
class YvNodeRouteTest : public ::testing::Test {
protected:
    YvTestProbe* make() {
        auto* node = new YvTestProbe;
        holders.emplace_back(node);
        return node;
    }
    std::vector<YvNodeRef> holders;
};

TEST_F(YvNodeRouteTest, RouteMadeLastIsFirstAndDuplicatesAreRefused) {
    YvTestProbe* a = make();
    YvTestProbe* b = make();
    YvTestProbe* c = make();
    // Index 0 is translation on both ends. A second identical route and a route from a field to
    // itself are refused, and the head of the list is the route made last, to c.
    EXPECT_TRUE(YvNode::connectEvent(a, 0, b, 0));
    EXPECT_TRUE(YvNode::connectEvent(a, 0, c, 0));
    EXPECT_FALSE(YvNode::connectEvent(a, 0, c, 0));
    EXPECT_FALSE(YvNode::connectEvent(a, 0, a, 0));
    ASSERT_EQ(countConnections(a->translation), 2);
    EXPECT_EQ(static_cast<YvSetFieldConnection*>(a->translation.getConnections())->target, &c->translation);
    EXPECT_TRUE(a->hasFlag(YvNode::kRouteSource));
    EXPECT_TRUE(b->hasFlag(YvNode::kRouteTarget));

    // Two fields of one node: routed, with no back-reference.
    EXPECT_TRUE(YvNode::connectEvent(a, 4, a, 0));
    EXPECT_EQ(a->getIncoming(), nullptr);

    // The value is pushed through both routes, so b gets x 5 and c gets z 7.
    a->translation.setValue(5, 6, 7);
    EXPECT_EQ(b->translation.x, 5.0f);
    EXPECT_EQ(c->translation.z, 7.0f);
}

// The duplicate check walks the source's routes and the target's
// back-references side by side: a repeated route is refused whichever list is
// the shorter, for routes to fields and to method eventIns alike.
TEST_F(YvNodeRouteTest, DuplicatesAreRefusedInFansOutAndIn) {
    // Fifty other nodes make the lists long, and the checks at the first, middle and last node
    // cover a duplicate found near either end. Index 1 to 5 routes weight into the method eventIn.
    YvTestProbe* hub = make();
    std::vector<YvTestProbe*> others;
    for (int i = 0; i < 50; ++i) others.push_back(make());
    for (YvTestProbe* o : others) {
        ASSERT_TRUE(YvNode::connectEvent(hub, 0, o, 0));  // fan out
        ASSERT_TRUE(YvNode::connectEvent(hub, 1, o, 5));  // to the method eventIn
        ASSERT_TRUE(YvNode::connectEvent(o, 0, hub, 0));  // fan in
        ASSERT_TRUE(YvNode::connectEvent(o, 1, hub, 5));
    }
    for (YvTestProbe* o : {others.front(), others[25], others.back()}) {
        EXPECT_FALSE(YvNode::connectEvent(hub, 0, o, 0));
        EXPECT_FALSE(YvNode::connectEvent(hub, 1, o, 5));
        EXPECT_FALSE(YvNode::connectEvent(o, 0, hub, 0));
        EXPECT_FALSE(YvNode::connectEvent(o, 1, hub, 5));
    }
    // The fan-in routes start at the other nodes, so only the 50 fan-out routes are counted on
    // each hub field.
    EXPECT_EQ(countConnections(hub->translation), 50);
    EXPECT_EQ(countConnections(hub->weight), 50);
    // Another field of the same source into the same target is another route.
    EXPECT_TRUE(YvNode::connectEvent(hub, 4, others[25], 0));
    // Inside one node there is no back-reference: the source's list decides.
    EXPECT_TRUE(YvNode::connectEvent(hub, 4, hub, 0));
    EXPECT_FALSE(YvNode::connectEvent(hub, 4, hub, 0));
}

TEST_F(YvNodeRouteTest, DeletingTheTargetRemovesItsRoutesFromTheSources) {
    YvTestProbe* a = make();
    YvTestProbe* c = make();
    // b is not in holders, so the delete below is the only thing that ends it while a and c still
    // route into it.
    auto* b = new YvTestProbe;
    ASSERT_TRUE(YvNode::connectEvent(a, 0, b, 0));
    ASSERT_TRUE(YvNode::connectEvent(c, 0, b, 0));
    ASSERT_TRUE(YvNode::connectEvent(a, 1, b, 5));  // to the method eventIn
    ASSERT_TRUE(YvNode::connectEvent(a, 0, c, 0));
    delete b;
    // Only a's route to c is left: the weight route to b's method eventIn and c's route to b are
    // gone. a keeps its source flag.
    EXPECT_EQ(countConnections(a->translation), 1);
    EXPECT_EQ(countConnections(a->weight), 0);
    EXPECT_EQ(countConnections(c->translation), 0);
    EXPECT_TRUE(a->hasFlag(YvNode::kRouteSource));
    // The route list now leads only to c, which gets y 1; the weight change reaches no node.
    a->translation.setValue(1, 1, 1);  // reaches c only
    a->weight.setValue(2);
    EXPECT_EQ(c->translation.y, 1.0f);
}

TEST_F(YvNodeRouteTest, DeletingTheSourceDropsTheBackReference) {
    YvTestProbe* b = make();
    auto* a = new YvTestProbe;
    ASSERT_TRUE(YvNode::connectEvent(a, 0, b, 0));
    ASSERT_NE(b->getIncoming(), nullptr);
    // Deleting the source also empties the target's list of incoming routes.
    delete a;
    EXPECT_EQ(b->getIncoming(), nullptr);
}

TEST_F(YvNodeRouteTest, DisconnectRecomputesTheTargetFlag) {
    YvTestProbe* a = make();
    YvTestProbe* b = make();
    ASSERT_TRUE(YvNode::connectEvent(a, 0, b, 0));
    ASSERT_TRUE(YvNode::connectEvent(a, 1, b, 5));
    EXPECT_TRUE(YvNode::disconnectEvent(a, 0, b, 0));
    // b is still a target because the method eventIn route remains, and only removing that one
    // clears the flag.
    EXPECT_TRUE(b->hasFlag(YvNode::kRouteTarget));
    EXPECT_TRUE(YvNode::disconnectEvent(a, 1, b, 5));
    EXPECT_FALSE(b->hasFlag(YvNode::kRouteTarget));
    EXPECT_EQ(countConnections(a->weight), 0);
    // Disconnecting a route that no longer exists still returns true, and a keeps its source flag
    // with no routes left.
    EXPECT_TRUE(YvNode::disconnectEvent(a, 0, b, 0));  // no such route
    EXPECT_TRUE(a->hasFlag(YvNode::kRouteSource));
}

TEST_F(YvNodeRouteTest, MethodEventIns) {
    YvTestProbe* a = make();
    YvTestProbe* b = make();
    ASSERT_TRUE(YvNode::connectEvent(a, 1, b, 5));
    EXPECT_FALSE(YvNode::connectEvent(a, 1, b, 5));
    // Through the route, 3 reaches onPulse first.
    a->weight.setValue(3);
    YvSFFloat value(8);
    // The name "pulse", given without its set_ prefix, reaches the handler with 8. Index 1 is the
    // plain field weight, so sendEventIn sets it directly. That is why pulses ends as {3, 8}.
    EXPECT_TRUE(YvNode::sendEventInByName(&value, b, "pulse"));
    EXPECT_TRUE(YvNode::sendEventIn(&value, b, 1));
    EXPECT_EQ(b->weight.getValue(), 8.0f);
    // A null value or an unknown name is refused.
    EXPECT_FALSE(YvNode::sendEventIn(nullptr, b, 5));
    EXPECT_FALSE(YvNode::sendEventInByName(&value, b, "nothing"));
    EXPECT_EQ(b->pulses, (std::vector<float>{3, 8}));
}

TEST(YvNodeTest, ReadInstanceReadsTheBody) {
    YvNodeRef holder(new YvTestProbe);
    auto* node = static_cast<YvTestProbe*>(holder.get());
    YvTokenReader reader;
    reader.setVrml2(true);
    // The body after the opening brace: field names with their values, up to the closing brace.
    reader.setBuffer("translation 1 2 3 weight 4 }", false);
    ASSERT_TRUE(node->readInstance(reader));
    EXPECT_EQ(node->translation.y, 2.0f);
    EXPECT_EQ(node->weight.getValue(), 4.0f);
    char c;
    // readInstance stops before the closing brace and leaves it for the caller to read.
    ASSERT_TRUE(reader.readChar(c));
    EXPECT_EQ(c, '}');
}

}  // namespace
