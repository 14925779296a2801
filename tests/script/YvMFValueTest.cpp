// The Array object's value store: element counts, copies that keep their
// references, one event per change, no VRML text; and the matrix array's
// growth out of a borrowed buffer.
#include <gtest/gtest.h>

#include "script/MatrixArray.h"
#include "script/ScriptFieldObject.h"
#include "script/ScriptHarness.h"
#include "script/YvMFValue.h"
#include "vrml/YvString.h"

namespace {

using scripttest::CountingConnection;

std::string textOf(const YvField& field) {
    YvString text;
    field.get(text);
    return text.getString();
}

TEST(YvMFValue, RegistryFactoryMakesOneUndefinedElement) {
    const RtType* type = RtType::FindByName("YvMFValue");
    ASSERT_NE(type, nullptr);
    auto* field = static_cast<YvMFValue*>(type->CreateInstance());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getNum(), 1);
    EXPECT_TRUE(field->get1Value(0).isUndefined());
    EXPECT_EQ(field->getType(), 0);
    delete field;
}

TEST(YvMFValue, CountChangesKeepOrClearValues) {
    YvMFValue list(0);
    const ScriptValue values[] = {ScriptValue(1.0), ScriptValue(2.0), ScriptValue(3.0)};
    EXPECT_TRUE(list.setValues(3, values));
    list.allocValues(1);  // within the capacity: the rest is cleared
    list.allocValues(3);
    EXPECT_EQ(textOf(list), "[1, undefined, undefined]");
    list.allocValues(5);  // beyond it: values kept, new ones undefined
    EXPECT_EQ(textOf(list), "[1, undefined, undefined, undefined, undefined]");
    list.allocValues(-2);
    EXPECT_EQ(list.getNum(), 0);
    EXPECT_FALSE(list.set1Value(0, values[0]));
    EXPECT_FALSE(list.setValues(0, nullptr));
}

TEST(YvMFValue, ChangesSendOneEventEach) {
    YvMFValue list(2);
    int events = 0;
    list.addConnection(new CountingConnection(&events));
    list.set1Value(1, ScriptValue(4.0));
    EXPECT_EQ(events, 1);
    list.setValue(ScriptValue(5.0));
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(list.isDefault());
    YvMFValue other(0);
    const ScriptValue values[] = {ScriptValue(7.0), ScriptValue(8.0)};
    other.setValues(2, values);
    list.assign(other);
    EXPECT_EQ(events, 3);
    EXPECT_EQ(textOf(list), "[7, 8]");
    list.setNum(0);  // a resize alone sends nothing
    EXPECT_EQ(events, 3);
}

TEST(YvMFValue, SelfCopiesAndElementOverwritesAreSafe) {
    YvMFValue list(0);
    const ScriptValue values[] = {ScriptValue(1.0), ScriptValue(2.0)};
    list.setValues(2, values);
    list.setValues(2, &list.get1Value(0));  // its own array
    EXPECT_EQ(textOf(list), "[1, 2]");
    list.set1Value(1, list.get1Value(1));  // an element onto itself
    EXPECT_EQ(textOf(list), "[1, 2]");
}

TEST(YvMFValue, ElementsHoldTheirObjects) {
    ScriptFieldObject* object = ScriptFieldObject::create(kYvSFVec3f, nullptr, false, nullptr);
    ScriptValue value;
    value.setObject(object);
    {
        YvMFValue list(1);
        list.set1Value(0, value);
        EXPECT_EQ(object->getRefCount(), 2);
        YvMFValue copy(0);
        copy.assign(list);
        EXPECT_EQ(object->getRefCount(), 3);
        list.set1Value(0, ScriptValue(0.0));  // overwriting drops the reference
        EXPECT_EQ(object->getRefCount(), 2);
    }
    EXPECT_EQ(object->getRefCount(), 1);  // the lists are gone
}

TEST(YvMFValue, HasNoVrmlText) {
    YvMFValue list(1);
    list.set("[1, 2]");
    EXPECT_EQ(list.getNum(), 0);
    EXPECT_EQ(list.get1Field(0), nullptr);
    EXPECT_EQ(list.getElementType(), nullptr);
}

TEST(MatrixArray, GrowingABorrowedBufferCopiesIt) {
    Matrix4 lent[2];
    lent[0].SetTranslationXYZ(1, 2, 3);
    lent[1].SetIdentity();
    MatrixArray table;
    table.Borrow(2, lent);
    table.SetLength(2, false);  // fits: still the lender's buffer
    EXPECT_EQ(table.data, lent);
    table.SetLength(40, false);
    ASSERT_NE(table.data, lent);
    EXPECT_EQ(table.capacity, 40);
    EXPECT_EQ(table.count, 40);
    EXPECT_FALSE(table.borrowed);
    EXPECT_EQ(table[0].m[13], 2.0f);
    table[0].SetIdentity();
    EXPECT_EQ(lent[0].m[13], 2.0f);  // the lender's buffer is left alone
    table.SetLength(8, true);  // exact: made exactly 8
    EXPECT_EQ(table.capacity, 8);
}

}  // namespace
