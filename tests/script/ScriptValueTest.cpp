// Values, reference counts and the word array.
#include <gtest/gtest.h>

#include <cmath>

#include "script/ScriptFieldObject.h"
#include "script/ScriptValue.h"
#include "vrml/YvField.h"
#include "vrml/YvString.h"

namespace {

// Truth and text form vary by kind of value: NaN, minus zero, an empty string, an empty MFFloat
// and an SFNode with no node are false, yet an empty MFColor is true; numbers are written with up
// to 16 significant digits, so one third gives sixteen threes and 0.1 stays "0.1".
TEST(ScriptValue, TruthAndText) {
    struct Case {
        ScriptValue value;
        bool truth;
        const char* text;  // null: no text form
    };
    ScriptValue nan(std::nan(""));
    ScriptValue minusZero(-0.0);
    ScriptValue empty;
    empty.setText("");
    ScriptValue text;
    text.setText("a");
    ScriptValue third(1.0 / 3.0);
    ScriptValue tenth(0.1);
    ScriptValue floats;
    floats.setObject(ScriptFieldObject::create(kYvMFFloat, nullptr, false, nullptr));
    ScriptValue colors;
    colors.setObject(ScriptFieldObject::create(kYvMFColor, nullptr, false, nullptr));
    ScriptValue node;
    node.setObject(ScriptFieldObject::create(kYvSFNode, nullptr, false, nullptr));
    const Case cases[] = {
        {ScriptValue(), false, nullptr}, {nan, false, "nan"},      {minusZero, false, "-0"},
        {empty, false, ""},              {text, true, "a"},        {third, true, "0.3333333333333333"},
        {tenth, true, "0.1"},            {floats, false, "[]"},    {colors, true, "[]"},
        {node, false, "NULL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.isTrue(), c.truth) << (c.text ? c.text : "undefined");
        // The preset text shows that toString leaves its output untouched when it returns false,
        // as it does for undefined.
        YvString out("unchanged");
        EXPECT_EQ(c.value.toString(out), c.text != nullptr);
        EXPECT_STREQ(out.getString(), c.text ? c.text : "unchanged");
    }
}

TEST(ScriptValue, CountsBeyondSixteenBits) {
    ScriptFieldObject* object = ScriptFieldObject::newString("held");
    // 40000 holders take one reference each; shrinking to one must bring the count to 1 and leave
    // the object alive with its text.
    std::vector<ScriptValue> holders(40000);
    for (ScriptValue& holder : holders) holder.setObject(object);
    holders.resize(1);
    EXPECT_EQ(object->getRefCount(), 1);
    YvString text;
    EXPECT_TRUE(holders[0].toString(text));
    EXPECT_STREQ(text.getString(), "held");
}

TEST(ScriptValue, IntegerConversionsNeverTrap) {
    // Conversion to int32 wraps modulo 2^32, so 4294967295 becomes -1, and it truncates toward
    // zero, so -2.9 becomes -2.
    EXPECT_EQ(scriptToInt32(4294967295.0), -1);
    EXPECT_EQ(scriptToInt32(-2.9), -2);
    // The int64 conversion gives 0 for NaN, infinity and values beyond its range, instead of
    // trapping.
    EXPECT_EQ(scriptToInt64(std::nan("")), 0);
    EXPECT_EQ(scriptToInt64(INFINITY), 0);
    EXPECT_EQ(scriptToInt64(1e30), 0);
    // Clamping saturates at the int32 bounds, gives 0 for NaN, and truncates -0.5 to 0.
    EXPECT_EQ(scriptClampInt32(1e10), INT32_MAX);
    EXPECT_EQ(scriptClampInt32(-1e10), INT32_MIN);
    EXPECT_EQ(scriptClampInt32(std::nan("")), 0);
    EXPECT_EQ(scriptClampInt32(-0.5), 0);
}

TEST(ScriptArray, GrowsAndLengthensOnRead) {
    ScriptArray list;
    // Reserving leaves the count unchanged: after two appends the count is 2, and get(5) lengthens
    // the list to 6 with null entries.
    list.reserve(5);
    // The list's own address is used only as a recognisable non-null entry.
    list.append(&list);
    list.append(&list);
    EXPECT_EQ(list.get(5), nullptr);
    EXPECT_EQ(list.getCount(), 6);
    EXPECT_EQ(list.get(1), &list);
    // peek past the end returns null without lengthening the list.
    EXPECT_EQ(list.peek(9), nullptr);
    EXPECT_EQ(list.getCount(), 6);
}

TEST(ScriptFieldObject, RebindDeletesOnlyAnotherOwnField) {
    ScriptFieldObject* object = ScriptFieldObject::create(kYvSFFloat, nullptr, false, nullptr);
    ScriptValue hold;
    // The held reference keeps the object alive for the whole test and releases it when hold goes
    // out of scope.
    hold.setObject(object);
    YvField* own = object->getField();
    // Rebinding to the field the object already owns must not delete it.
    object->rebind(own, nullptr);  // its own field: nothing deleted
    EXPECT_EQ(object->getField(), own);
    YvField* other = ScriptFieldObject::newField(kYvSFFloat);
    object->rebind(other, nullptr);  // the old own field is deleted (ASan checks)
    EXPECT_EQ(object->getField(), other);
    // create returns null for field types it has no object for, such as SFEnum and MFLong.
    EXPECT_EQ(ScriptFieldObject::create(kYvSFEnum, nullptr, false, nullptr), nullptr);
    EXPECT_EQ(ScriptFieldObject::create(kYvMFLong, nullptr, false, nullptr), nullptr);
}

}  // namespace
