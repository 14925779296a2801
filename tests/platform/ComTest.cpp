// The value type of late-bound calls: conversions between numbers, booleans
// and text ("C" rules, whole text only), and the references interface values hold.
#include <gtest/gtest.h>

#include <string>

#include "platform/Com.h"

using platform::Variant;

namespace {

// An IUnknown whose AddRef and Release only move refs and return the new count. It never frees
// itself, so it can live on the stack and refs can still be read after every Variant holding it is
// gone.
class Counted : public platform::IUnknown {
public:
    platform::HRESULT QueryInterface(const platform::Guid&, void**) override { return platform::E_NOINTERFACE; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    uint32_t refs = 0;
};

}  // namespace

TEST(Variant, Conversions) {
    struct Case {
        const char* name;
        Variant value;
        bool intOk;
        int32_t asInt;
        bool doubleOk;
        double asDouble;
        bool asBool;
    };
    const Case cases[] = {
        {"int", Variant::fromInt(-3), true, -3, true, -3.0, true},
        {"whole double", Variant::fromDouble(4.0), true, 4, true, 4.0, true},
        {"fraction", Variant::fromDouble(2.5), false, 0, true, 2.5, true},
        {"beyond int", Variant::fromDouble(3e9), false, 0, true, 3e9, true},
        {"true", Variant::fromBool(true), true, -1, true, -1.0, true},
        {"zero float", Variant::fromFloat(0.0f), true, 0, true, 0.0, false},
        {"number text", Variant::fromString(u" 12.5 "), false, 0, true, 12.5, true},
        {"int text", Variant::fromString(u"+7"), true, 7, true, 7.0, true},
        {"trailing junk", Variant::fromString(u"7x"), false, 0, false, 0.0, false},
        {"comma decimal", Variant::fromString(u"1,5"), false, 0, false, 0.0, false},
        {"empty", Variant(), false, 0, false, 0.0, false},
    };
    for (const Case& c : cases) {
        int32_t i = 0;
        double d = 0;
        EXPECT_EQ(c.value.toInt(i), c.intOk) << c.name;
        if (c.intOk) {
            EXPECT_EQ(i, c.asInt) << c.name;
        }
        EXPECT_EQ(c.value.toDouble(d), c.doubleOk) << c.name;
        if (c.doubleOk) {
            EXPECT_EQ(d, c.asDouble) << c.name;
        }
        bool b = false;
        // Only the value is checked, and only when toBool accepts; whether it accepts is not
        // asserted for any row.
        if (c.value.toBool(b)) {
            EXPECT_EQ(b, c.asBool) << c.name;
        }
    }
    platform::BStr text;
    ASSERT_TRUE(Variant::fromDouble(0.25).toString(text));
    EXPECT_EQ(text, u"0.25");
    // The pointer starts non-null, so the check below proves a null Variant writes nullptr into
    // it. An int Variant is refused by toUnknown.
    platform::IUnknown* object = reinterpret_cast<platform::IUnknown*>(1);
    EXPECT_FALSE(Variant::fromInt(1).toUnknown(object));
    EXPECT_TRUE(Variant::null().toUnknown(object));
    EXPECT_EQ(object, nullptr);
}

// The count rises by one on a copy and stays the same on a move. Overwriting c releases its
// reference (1). An array of two copies adds two (3), and storing through a reference target adds
// one (4). Leaving the block drops every holder back to 0.
TEST(Variant, InterfaceReferencesFollowTheValues) {
    Counted object;
    {
        Variant a = Variant::fromUnknown(&object);
        EXPECT_EQ(object.refs, 1u);
        Variant b = a;
        EXPECT_EQ(object.refs, 2u);
        Variant c = std::move(b);
        EXPECT_EQ(object.refs, 2u);
        c = Variant::fromInt(1);
        EXPECT_EQ(object.refs, 1u);
        Variant list = Variant::fromArray({a, a});
        EXPECT_EQ(object.refs, 3u);
        Variant out;
        // place refers to out, and it reports empty-or-null while out is still empty.
        Variant place = Variant::refTo(&out);
        EXPECT_TRUE(place.isEmptyOrNull());
        *place.refTarget() = a;
        EXPECT_EQ(object.refs, 4u);
    }
    EXPECT_EQ(object.refs, 0u);
}
