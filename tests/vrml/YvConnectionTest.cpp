/*
 * Tests how field connections behave: "= node.field" links read from text, routes into method
 * eventIns, observers on eventOuts, and PROTO IS links. For a link, LinkSetup supplies a reader
 * that already knows the source node by name, and the field's own read() builds the connection.
 * The link tests then delete the two nodes in different orders to check that each side drops its
 * half of the link. For the IS links, ProtoStandIn replaces the global yvReaderHooks while it
 * exists and puts them back when destroyed. It must therefore be created before any read that uses
 * the hooks and must outlive those reads.
 */
#include "vrml/YvConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vrml/YvFieldFixture.h"

namespace {

// Reads "= src.<text>" style links into dst's field `field` with src DEF'd as "src".
struct LinkSetup {
    // defineNode registers src under the name linkSource, so the text can name it. The nodes are
    // plain pointers because each test deletes them itself, in the order it is checking.
    explicit LinkSetup(const char* text) : in(text, false) { in.reader.defineNode(YvAtom("linkSource"), src); }
    YvFieldFixtureNode* src = new YvFieldFixtureNode;
    YvFieldFixtureNode* dst = new YvFieldFixtureNode;
    YvTextReader in;
};

TEST(FieldLink, TakesAndFollowsTheSourceValue) {
    LinkSetup s("= linkSource.translation");
    s.src->translation.setValue(1, 2, 3);
    // The read parses the link and copies the source's current value into dst straight away.
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
    EXPECT_EQ(s.dst->translation.y, 2.0f) << "value taken at load time";
    s.src->translation.setValue(4, 5, 6);
    EXPECT_EQ(s.dst->translation.z, 6.0f) << "later changes follow";
    // The connection list of dst's field starts with an YvIsFieldConnection.
    EXPECT_TRUE(s.dst->translation.getConnections()->IsA(&YvIsFieldConnection::classType));
    delete s.dst;
    delete s.src;
}

TEST(FieldLink, DeletingTheLinkedNodeFirstDropsTheLink) {
    LinkSetup s("= linkSource.translation");
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
    // Deleting dst removes its connection from src's field, so a later set on src has nothing to
    // write into.
    delete s.dst;
    EXPECT_EQ(s.src->translation.getConnections(), nullptr);
    s.src->translation.setValue(7, 8, 9);  // must not write into the deleted node
    delete s.src;
}

TEST(FieldLink, DeletingTheSourceFirstDropsTheBackReference) {
    LinkSetup s("= linkSource.translation");
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
    // dst records the incoming link; deleting src must clear that record before dst is deleted.
    EXPECT_NE(s.dst->getIncoming(), nullptr);
    delete s.src;
    EXPECT_EQ(s.dst->getIncoming(), nullptr);
    delete s.dst;
}

TEST(FieldLink, Errors) {
    struct Case {
        const char* text;
        bool ok;
        const char* message;
    };
    // A missing dot or field name fails as a target error, and an unknown DEF name fails as a
    // connection error. A known node with an unknown field still reads successfully and reports
    // nothing.
    const Case cases[] = {
        {"= linkSource translation", false, "Couldn't read = field target connection for field \"translation\""},
        {"= linkSource.", false, "Couldn't read = field target connection for field \"translation\""},
        {"= nobody.translation", false, "Couldn't read = field connection for field \"translation\""},
        {"= linkSource.missing", true, ""},  // stays a record without effect
    };
    for (const Case& c : cases) {
        LinkSetup s(c.text);
        EXPECT_EQ(s.dst->translation.read(s.in.reader, "translation"), c.ok) << c.text;
        // sink.last() is the most recent message reported by the reader, or "" when there was
        // none.
        EXPECT_EQ(s.in.sink.last(), c.message) << c.text;
        delete s.dst;
        delete s.src;
    }
}

TEST(Routes, MethodRouteAndRecordsWithoutEffect) {
    YvFieldFixtureNode from, to;
    // The field indices come from findField, so the route joins done on one node to the set_pulse
    // method eventIn on the other.
    int pulse = to.getFieldData()->findField("set_pulse");
    int done = from.getFieldData()->findField("done");
    ASSERT_TRUE(YvNode::connectEvent(&from, done, &to, pulse));
    // A second identical route is refused. Setting done once then calls the pulse method once.
    EXPECT_FALSE(YvNode::connectEvent(&from, done, &to, pulse)) << "duplicate";
    from.done.setValue(1.0);
    EXPECT_EQ(to.pulses, 1);

    YvRouteFromConnection back;
    YvIsFieldConnection link;
    YvProtoIsConnection is;
    YvProtoEventIsConnection eventIs;
    YvProtoFieldIsConnection fieldIs;
    // Default-constructed connections of each kind return 0 from OnTrigger, and nothing else is
    // checked.
    for (YvConnection* c : {static_cast<YvConnection*>(&back), static_cast<YvConnection*>(&link),
                            static_cast<YvConnection*>(&is), static_cast<YvConnection*>(&eventIs),
                            static_cast<YvConnection*>(&fieldIs)})
        EXPECT_EQ(c->OnTrigger(&from.done), 0) << c->GetTypeName();
}

// Counts its own references instead of being deleted, so refs returning to 0 shows that every
// AddRef taken by advise was released.
class CountingObserver : public YvEventOutObserver {
public:
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
    int callback(YvField*, double time, YvEventOutObserver*) override {
        ++calls;
        lastTime = time;
        return 0;
    }
    int refs = 0;
    int calls = 0;
    double lastTime = 0;
};

TEST(Observers, AdviseTwiceCallsTwiceAndUnadviseRemovesOne) {
    YvFieldFixtureNode node;
    CountingObserver observer, data;
    EXPECT_FALSE(node.done.advise(nullptr, nullptr));
    // Advising with a data object takes a reference on both objects. After advising twice,
    // observer has 2 references and data has 1.
    ASSERT_TRUE(node.done.advise(&observer, &data));
    ASSERT_TRUE(node.done.advise(&observer, nullptr));
    EXPECT_EQ(observer.refs, 2);
    EXPECT_EQ(data.refs, 1);
    node.done.setValue(3.0);
    EXPECT_EQ(observer.calls, 2);
    EXPECT_EQ(observer.lastTime, -1.0) << "a node without a browser gives time stamp -1";
    // unAdvise removes only one of the two entries, so the next set calls the observer once more,
    // giving 3 calls in total.
    EXPECT_TRUE(node.done.unAdvise(&observer));
    node.done.setValue(4.0);
    EXPECT_EQ(observer.calls, 3);
    EXPECT_TRUE(node.done.unAdvise(&observer));
    EXPECT_FALSE(node.done.unAdvise(&observer));
    EXPECT_EQ(observer.refs, 0);
    // Removing the entry that carried data also releases data.
    EXPECT_EQ(data.refs, 0);
}

// The PROTO code is stood in for by hooks: the "PROTO" handed to the reader is
// the interface table itself, and registrations are recorded.
struct ProtoStandIn {
    // The old hooks are saved first so the destructor can restore them. protoInterface casts the
    // YvProto pointer back to the YvFieldData that proto() passed in, and registerIsLink records
    // "index IS name" and reports success.
    ProtoStandIn() {
        saved = yvReaderHooks;
        yvReaderHooks.protoInterface = [](YvProto* proto) { return reinterpret_cast<YvFieldData*>(proto); };
        yvReaderHooks.registerIsLink = [](YvTokenReader&, YvNode*, int32_t index, const YvAtom&, const YvAtom& name) {
            registered.push_back(std::to_string(index) + " IS " + name.getString());
            return true;
        };
        registered.clear();
        YvSFFloat size;
        YvSFFloat speed;
        YvSFColor tint;
        YvFieldFixtureNode owner;
        // The interface holds "size" as a field with default 2.5, "speed" as an exposedField and
        // "tint" as an SFColor field.
        interface.registerField(&owner, "size", &size, kYvField, new YvSFFloat(2.5f));
        interface.registerField(&owner, "speed", &speed, kYvExposedField, nullptr);
        interface.registerField(&owner, "tint", &tint, kYvField, nullptr);
    }
    ~ProtoStandIn() { yvReaderHooks = saved; }
    YvProto* proto() { return reinterpret_cast<YvProto*>(&interface); }

    YvReaderHooks saved;
    YvFieldData interface;
    // Static so that the capture-less hook lambda can reach it.
    static inline std::vector<std::string> registered;
};

TEST(ProtoLinks, BodyFieldIsLinks) {
    ProtoStandIn standIn;
    struct Case {
        const char* text;
        bool linked;       // a field-level IS record was added
        const char* message;
        const char* registration;
    };
    // "IS size" links without a registration, while "IS speed" links and registers index 0. A type
    // mismatch or an unknown name adds no link and only reports a message.
    const Case cases[] = {
        {"IS size", true, "", nullptr},
        {"IS speed", true, "", "0 IS speed"},
        {"IS tint", false, "number IS tint ,type mismatch ", nullptr},
        {"IS nothing", false, "number IS nothing ,no such Event in PROTO interface", nullptr},
    };
    for (const Case& c : cases) {
        ProtoStandIn::registered.clear();
        YvFieldFixtureNode node;
        YvTextReader in(c.text, true);
        in.reader.setProto(standIn.proto());
        // read() returns true in every case. Any problem goes to the sink as a message only.
        EXPECT_TRUE(node.number.read(in.reader, "number")) << c.text;
        EXPECT_EQ(in.sink.last(), c.message) << c.text;
        YvConnection* first = node.number.getConnections();
        EXPECT_EQ(first && first->IsA(&YvProtoIsConnection::classType), c.linked) << c.text;
        // A node gets the kInstanceCopy flag exactly when an IS record was added.
        EXPECT_EQ(node.hasFlag(YvNode::kInstanceCopy), c.linked) << c.text;
        EXPECT_EQ(ProtoStandIn::registered,
                  c.registration ? std::vector<std::string>{c.registration} : std::vector<std::string>{})
            << c.text;
    }

    YvFieldFixtureNode node;
    YvTextReader in("set_translation IS speed }", true);
    in.reader.setProto(standIn.proto());
    ProtoStandIn::registered.clear();
    // readFields stops at "}". The eventIn form set_translation IS speed registers under index 1.
    EXPECT_TRUE(node.getFieldData()->readFields(in.reader, &node, false));
    EXPECT_EQ(ProtoStandIn::registered, std::vector<std::string>{"1 IS speed"}) << "event form";
}

TEST(ProtoLinks, InstanceConnections) {
    ProtoStandIn standIn;
    YvFieldFixtureNode instance, body;
    const int number = 0;

    YvProtoIsConnection is;
    is.proto = standIn.proto();
    is.interfaceIndex = number;
    // getSourceField returns the instance field at interfaceIndex. An index outside the interface
    // gives null, even when the instance is null.
    EXPECT_EQ(is.getSourceField(&instance), &instance.number);
    is.interfaceIndex = 99;
    EXPECT_EQ(is.getSourceField(nullptr), nullptr);

    body.number.setValue(8.0f);
    YvProtoEventIsConnection event;
    event.proto = standIn.proto();
    event.interfaceIndex = number;
    event.bodyIndex = number;
    event.routeOut = event.copyOut = true;
    instance.changes = 0;
    // With copyOut, connect copies the body value into the instance without counting a change.
    // With routeOut, later sets pass in both directions.
    ASSERT_TRUE(event.connect(&instance, &body));
    EXPECT_EQ(instance.number.getValue(), 8.0f) << "copied out";
    EXPECT_EQ(instance.changes, 0) << "without an event";
    instance.number.setValue(3.0f);
    EXPECT_EQ(body.number.getValue(), 3.0f) << "routed in";
    body.number.setValue(4.0f);
    EXPECT_EQ(instance.number.getValue(), 4.0f) << "routed out";

    YvProtoFieldIsConnection field;
    field.proto = standIn.proto();
    field.interfaceIndex = 0;  // "size" of the stand-in interface: instance field 0 exists
    field.bodyIndex = number;
    YvFieldFixtureNode quiet;
    quiet.changes = 0;
    instance.number.setValue(6.0f);
    // apply copies the instance field into the body node without raising a change on it.
    EXPECT_TRUE(field.apply(&instance, &quiet));
    EXPECT_EQ(quiet.number.getValue(), 6.0f);
    EXPECT_EQ(quiet.changes, 0);
}

}  // namespace
