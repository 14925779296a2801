#include "vrml/YvConnection.h"

#include <gtest/gtest.h>

#include "vrml/YvFieldFixture.h"

namespace {

// Reads "= src.<text>" style links into dst's field `field` with src DEF'd as "src".
struct LinkSetup {
    explicit LinkSetup(const char* text) : in(text, false) { in.reader.defineNode(YvAtom("linkSource"), src); }
    YvFieldFixtureNode* src = new YvFieldFixtureNode;
    YvFieldFixtureNode* dst = new YvFieldFixtureNode;
    YvTextReader in;
};

TEST(FieldLink, TakesAndFollowsTheSourceValue) {
    LinkSetup s("= linkSource.translation");
    s.src->translation.setValue(1, 2, 3);
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
    EXPECT_EQ(s.dst->translation.y, 2.0f) << "value taken at load time";
    s.src->translation.setValue(4, 5, 6);
    EXPECT_EQ(s.dst->translation.z, 6.0f) << "later changes follow";
    EXPECT_TRUE(s.dst->translation.getConnections()->IsA(&YvIsFieldConnection::classType));
    delete s.dst;
    delete s.src;
}

TEST(FieldLink, DeletingTheLinkedNodeFirstDropsTheLink) {
    LinkSetup s("= linkSource.translation");
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
    delete s.dst;
    EXPECT_EQ(s.src->translation.getConnections(), nullptr);
    s.src->translation.setValue(7, 8, 9);  // must not write into the deleted node
    delete s.src;
}

TEST(FieldLink, DeletingTheSourceFirstDropsTheBackReference) {
    LinkSetup s("= linkSource.translation");
    ASSERT_TRUE(s.dst->translation.read(s.in.reader, "translation"));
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
    const Case cases[] = {
        {"= linkSource translation", false, "Couldn't read = field target connection for field \"translation\""},
        {"= linkSource.", false, "Couldn't read = field target connection for field \"translation\""},
        {"= nobody.translation", false, "Couldn't read = field connection for field \"translation\""},
        {"= linkSource.missing", true, ""},  // stays a record without effect
    };
    for (const Case& c : cases) {
        LinkSetup s(c.text);
        EXPECT_EQ(s.dst->translation.read(s.in.reader, "translation"), c.ok) << c.text;
        EXPECT_EQ(s.in.sink.last(), c.message) << c.text;
        delete s.dst;
        delete s.src;
    }
}

TEST(Routes, MethodRouteAndRecordsWithoutEffect) {
    YvFieldFixtureNode from, to;
    int pulse = to.getFieldData()->findField("set_pulse");
    int done = from.getFieldData()->findField("done");
    ASSERT_TRUE(YvNode::connectEvent(&from, done, &to, pulse));
    EXPECT_FALSE(YvNode::connectEvent(&from, done, &to, pulse)) << "duplicate";
    from.done.setValue(1.0);
    EXPECT_EQ(to.pulses, 1);

    YvRouteFromConnection back;
    YvIsFieldConnection link;
    YvProtoIsConnection is;
    YvProtoEventIsConnection eventIs;
    YvProtoFieldIsConnection fieldIs;
    for (YvConnection* c : {static_cast<YvConnection*>(&back), static_cast<YvConnection*>(&link),
                            static_cast<YvConnection*>(&is), static_cast<YvConnection*>(&eventIs),
                            static_cast<YvConnection*>(&fieldIs)})
        EXPECT_EQ(c->OnTrigger(&from.done), 0) << c->GetTypeName();
}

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
    ASSERT_TRUE(node.done.advise(&observer, &data));
    ASSERT_TRUE(node.done.advise(&observer, nullptr));
    EXPECT_EQ(observer.refs, 2);
    EXPECT_EQ(data.refs, 1);
    node.done.setValue(3.0);
    EXPECT_EQ(observer.calls, 2);
    EXPECT_EQ(observer.lastTime, -1.0) << "a node without a browser gives time stamp -1";
    EXPECT_TRUE(node.done.unAdvise(&observer));
    node.done.setValue(4.0);
    EXPECT_EQ(observer.calls, 3);
    EXPECT_TRUE(node.done.unAdvise(&observer));
    EXPECT_FALSE(node.done.unAdvise(&observer));
    EXPECT_EQ(observer.refs, 0);
    EXPECT_EQ(data.refs, 0);
}

}  // namespace
