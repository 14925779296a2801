/*
 * Checks the runtime type records that RtRoot subclasses get from RT_DECLARE_TYPE and
 * RT_DEFINE_TYPE or RT_DEFINE_ABSTRACT_TYPE. IsA follows the parent chain. Each record carries a
 * name, alias, tag and size. An abstract record creates nothing. Name lookup searches the registry
 * list and returns the record registered last for that name.
 */
#include "base/RtRoot.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TestAnimal : public RtRoot {
    RT_DECLARE_TYPE()
};
class TestCat : public TestAnimal {
    RT_DECLARE_TYPE()
public:
    int lives = 9;
};
class TestDog : public TestAnimal {
    RT_DECLARE_TYPE()
};

}  // namespace

RT_DEFINE_ABSTRACT_TYPE(TestAnimal, RtRoot);
RT_DEFINE_TYPE(TestCat, TestAnimal);
RT_DEFINE_TYPE(TestDog, TestAnimal);

// A second record with a name that an earlier one has: the later one wins lookups.
static RtType duplicateCat("TestCat", 0, nullptr, 4, nullptr);

TEST(RtType, IsATable) {
    TestCat cat;
    TestDog dog;
    struct Case { const RtRoot* obj; const RtType* type; bool expected; const char* name; };
    const Case cases[] = {
        {&cat, &TestCat::classType, true, "own class"},
        {&cat, &TestAnimal::classType, true, "parent"},
        {&cat, &RtRoot::classType, true, "root"},
        {&cat, &TestDog::classType, false, "sibling"},
        {&dog, &TestCat::classType, false, "sibling reversed"},
    };
    // IsA is true for the object's own record and for every ancestor up to RtRoot, and false for a
    // sibling in either direction.
    for (const Case& c : cases) EXPECT_EQ(c.obj->IsA(c.type), c.expected) << c.name;
    EXPECT_STREQ(cat.GetTypeName(), "TestCat");
}

TEST(RtType, RecordsCarryTagAndSize) {
    EXPECT_EQ(TestCat::classType.tag, 1234567);
    EXPECT_EQ(TestCat::classType.size, int32_t(sizeof(TestCat)));
    EXPECT_STREQ(TestCat::classType.alias, "TestCat");
    EXPECT_STREQ(RtRoot::classType.name, "RtRoot");
    EXPECT_EQ(RtRoot::classType.parents, nullptr);
}

TEST(RtType, CreationAndLookup) {
    EXPECT_EQ(TestAnimal::classType.CreateInstance(), nullptr);  // abstract: no factory
    RtRoot* made = TestDog::classType.CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsA(&TestDog::classType));
    delete made;

    EXPECT_EQ(RtType::FindByName("TestCat"), &duplicateCat);  // registered last
    EXPECT_EQ(RtType::FindByName("rtroot"), nullptr);         // case-sensitive
    EXPECT_EQ(RtType::FindByName("RtRoot"), &RtRoot::classType);
    EXPECT_EQ(RtType::CreateByName("NoSuchClass"), nullptr);
    // CreateByName uses the same name lookup. It finds the newer duplicate record, which has no
    // factory, so it yields null even though TestCat::classType could create a cat.
    EXPECT_EQ(RtType::CreateByName("TestCat"), nullptr);  // the duplicate has no factory
}

TEST(RtType, EveryRecordIsReachableByName) {
    int count = 0;
    // Walks every record from Head through next. For the duplicated name, the record found can
    // differ from t, so only the names are compared, not the addresses.
    for (const RtType* t = RtType::Head(); t; t = t->next, ++count) {
        EXPECT_EQ(t->tag, RtType::kTag) << t->name;
        const RtType* found = RtType::FindByName(t->name);
        ASSERT_NE(found, nullptr) << t->name;
        EXPECT_STREQ(found->name, t->name);
    }
    // At least RtRoot and the three test classes are registered, and other records may add to the
    // count.
    EXPECT_GE(count, 4);
}
