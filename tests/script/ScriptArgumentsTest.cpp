// Argument converters of the field-object methods: kind checks, their one
// message, the identity left by a failed matrix conversion, the single-argument
// forms and the out-parameter converters.
#include <gtest/gtest.h>

#include "base/Matrix4.h"
#include "base/Point3.h"
#include "script/ScriptExpressions.h"
#include "script/ScriptHarness.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFields.h"

namespace {

using scripttest::Message;

// An argument list of expressions; field objects serve as their own expression.
struct ArgList {
    // Each appended expression gets a reference from addRef, and the destructor hands the whole
    // array to scriptReleaseArguments, so the list's references last exactly as long as the
    // ArgList.
    ScriptArray args;
    ArgList() = default;
    // Copying is deleted because a copy would run the same destructor over the same appended
    // references a second time.
    ArgList(const ArgList&) = delete;
    ~ArgList() { scriptReleaseArguments(args); }
    // Field objects and constants alike go through here, so every entry in args carries the list's
    // own reference.
    void add(ScriptObject* expression) {
        expression->addRef();
        args.append(expression);
    }
    void addNumber(double n) { add(new ScriptConstant(n)); }
    // Makes a free, writable field object of the given type and sets it from VRML text when one is
    // given. The returned pointer stays usable while the list holds its reference.
    ScriptFieldObject* addObject(int32_t typeId, const char* text = nullptr) {
        ScriptFieldObject* object = ScriptFieldObject::create(typeId, nullptr, false, nullptr);
        if (text) object->getField()->set(text);
        add(object);
        return object;
    }
};

TEST(ScriptArguments, FieldConvertersCheckTheType) {
    scripttest::OrderedReporter reporter;
    ArgList list;
    // The order of the adds fixes the indices used below: 0 SFString, 1 SFVec3f, 2 SFRotation, 3
    // MFInt32, 4 MFVec3f, 5 MFRotation, 6 the number 4.
    list.addObject(kYvSFString, "hi");
    list.addObject(kYvSFVec3f, "1 2 3");
    list.addObject(kYvSFRotation, "0 1 0 2");
    list.addObject(kYvMFInt32, "[1, 2]");
    list.addObject(kYvMFVec3f, "[1 2 3]");
    list.addObject(kYvMFRotation, "[0 0 1 1]");
    list.addNumber(4);

    // One hold value is passed to every converter in this test.
    ScriptValue hold;
    YvSFString* sfString = nullptr;
    YvSFVec3f* sfVec3f = nullptr;
    YvSFRotation* sfRotation = nullptr;
    YvMFInt32* mfInt32 = nullptr;
    YvMFVec3f* mfVec3f = nullptr;
    YvMFRotation* mfRotation = nullptr;
    EXPECT_TRUE(getSFStringArg(list.args, 0, nullptr, sfString, hold));
    EXPECT_STREQ(sfString->getValue(), "hi");
    EXPECT_TRUE(getSFVec3fFieldArg(list.args, 1, nullptr, sfVec3f, hold));
    EXPECT_EQ(sfVec3f->y, 2.0f);
    EXPECT_TRUE(getSFRotationFieldArg(list.args, 2, nullptr, sfRotation, hold));
    EXPECT_EQ(sfRotation->angle, 2.0f);
    EXPECT_TRUE(getMFInt32Arg(list.args, 3, nullptr, mfInt32, hold));
    EXPECT_EQ(mfInt32->getNum(), 2);
    EXPECT_TRUE(getMFVec3fArg(list.args, 4, nullptr, mfVec3f, hold));
    EXPECT_TRUE(getMFRotationArg(list.args, 5, nullptr, mfRotation, hold));
    EXPECT_TRUE(reporter.messages.empty());

    // Each on the wrong kind: one message with the index and its expectation.
    YvSFString* keep = nullptr;
    // Index 6 is a constant rather than a field object, so the SFString converter fails and keep
    // is left null.
    EXPECT_FALSE(getSFStringArg(list.args, 6, nullptr, keep, hold));
    EXPECT_EQ(keep, nullptr);
    // Each converter is now pointed at a neighbour of another kind. For example, index 2 holds the
    // SFRotation, so the SFVec3f converter rejects it.
    EXPECT_FALSE(getSFVec3fFieldArg(list.args, 2, nullptr, sfVec3f, hold));
    EXPECT_FALSE(getSFRotationFieldArg(list.args, 1, nullptr, sfRotation, hold));
    EXPECT_FALSE(getMFInt32Arg(list.args, 4, nullptr, mfInt32, hold));
    EXPECT_FALSE(getMFVec3fArg(list.args, 3, nullptr, mfVec3f, hold));
    EXPECT_FALSE(getMFRotationArg(list.args, 0, nullptr, mfRotation, hold));
    // A missing argument fails silently.
    EXPECT_FALSE(getMFRotationArg(list.args, 7, nullptr, mfRotation, hold));
    // Each text names the index and the expected kind. With the null third argument, nothing
    // follows "in".
    const std::vector<Message> expected = {
        {"warning", "script error: bad argument value 6, SFString expected in  "},
        {"warning", "script error: bad argument value 2, SFVec3f expected in  "},
        {"warning", "script error: bad argument value 1, SFRotation expected in  "},
        {"warning", "script error: bad argument value 4, MFInt32 expected in  "},
        {"warning", "script error: bad argument value 3, MFVec3f expected in  "},
        {"warning", "script error: bad argument value 0, MFRotation expected in  "},
    };
    EXPECT_EQ(reporter.messages, expected);
}

TEST(ScriptArguments, MatrixConversionLeavesTheIdentityOnFailure) {
    scripttest::OrderedReporter reporter;
    ArgList list;
    ScriptFieldObject* matrix = list.addObject(kYvSFMatrix);
    // getField returns the base field, so it is cast to the matrix field created above and given a
    // translation of (1, 2, 3).
    static_cast<YvSFMatrix*>(matrix->getField())->value = TranslationMatrix(Point3(1, 2, 3));
    list.addNumber(1);

    // Out starts as a (9, 9, 9) translation, so both success and failure must visibly overwrite
    // it.
    Matrix4 out = TranslationMatrix(Point3(9, 9, 9));
    EXPECT_TRUE(getMatrixArg(list.args, 0, nullptr, out));
    // The translation lands in elements 12 to 14. Here 1 and 3 are the x and z of (1, 2, 3).
    EXPECT_EQ(out.m[12], 1.0f);
    EXPECT_EQ(out.m[14], 3.0f);

    // Index 1 is the number 1, and index 2 is past the two entries.
    for (int32_t i : {1, 2}) {  // wrong kind, then missing
        out = TranslationMatrix(Point3(9, 9, 9));
        EXPECT_FALSE(getMatrixArg(list.args, i, nullptr, out));
        // A zero at 12 and ones at 0 and 15 show that the (9, 9, 9) translation was replaced by
        // the identity in both cases.
        EXPECT_EQ(out.m[12], 0.0f);
        EXPECT_EQ(out.m[0], 1.0f);
        EXPECT_EQ(out.m[15], 1.0f);
    }
    // Only the wrong kind at index 1 reports; the missing index 2 adds nothing.
    const std::vector<Message> expected = {{"warning", "script error: bad argument value 1, Matrix expected in  "}};
    EXPECT_EQ(reporter.messages, expected);
}

TEST(ScriptArguments, OnlyArgumentConvertersNeedExactlyOne) {
    scripttest::OrderedReporter reporter;
    ScriptValue hold;
    YvSFVec2f* vec2 = nullptr;
    YvSFVec3f* vec3 = nullptr;
    ArgList one;
    one.addObject(kYvSFVec2f, "1 2");
    EXPECT_TRUE(getOnlySFVec2fArg(one.args, nullptr, vec2, hold));
    EXPECT_EQ(vec2->y, 2.0f);
    // The single argument is an SFVec2f, so the SFVec3f form reports index 0. This is the one
    // expected message.
    EXPECT_FALSE(getOnlySFVec3fArg(one.args, nullptr, vec3, hold));

    ArgList two;
    two.addObject(kYvSFVec3f);
    two.addObject(kYvSFVec3f);
    // Two arguments and, below, no argument both fail without a message.
    EXPECT_FALSE(getOnlySFVec3fArg(two.args, nullptr, vec3, hold));
    ArgList none;
    EXPECT_FALSE(getOnlySFVec2fArg(none.args, nullptr, vec2, hold));

    const std::vector<Message> expected = {{"warning", "script error: bad argument value 0, SFVec3f expected in  "}};
    EXPECT_EQ(reporter.messages, expected);
}

TEST(ScriptArguments, OutputConvertersAssignThroughTheTarget) {
    scripttest::OrderedReporter reporter;
    ArgList list;
    ScriptFieldObject* vec = list.addObject(kYvSFVec3f);
    ScriptFieldObject* rotation = list.addObject(kYvSFRotation);
    // Created with the read-only flag set, then appended through add so the list holds a reference
    // to it too.
    ScriptFieldObject* readonlyVec = ScriptFieldObject::create(kYvSFVec3f, nullptr, true, nullptr);
    list.add(readonlyVec);
    list.addObject(kYvSFColor);

    EXPECT_TRUE(setVec3fArg(list.args, 0, nullptr, Point3(1, 2, 3)));
    auto* v = static_cast<YvSFVec3f*>(vec->getField());
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->z, 3.0f);
    // The axis is (0, 1, 0) and the fourth float is the angle.
    const float value[4] = {0, 1, 0, 0.5f};
    EXPECT_TRUE(setRotationArg(list.args, 1, nullptr, value));
    EXPECT_EQ(static_cast<YvSFRotation*>(rotation->getField())->angle, 0.5f);
    // A read-only target refuses; a target of another type reports the mismatch.
    EXPECT_TRUE(setVec3fArg(list.args, 2, nullptr, Point3(1, 2, 3)));
    EXPECT_EQ(static_cast<YvSFVec3f*>(readonlyVec->getField())->x, 0.0f);
    // Index 3 is an SFColor: again true, with a type-mismatch message.
    EXPECT_TRUE(setVec3fArg(list.args, 3, nullptr, Point3(1, 2, 3)));
    // No argument: false, nothing reported.
    EXPECT_FALSE(setVec3fArg(list.args, 4, nullptr, Point3(1, 2, 3)));
    EXPECT_FALSE(setRotationArg(list.args, 4, nullptr, value));
    // The messages arrive in call order: read-only first, then the mismatch.
    const std::vector<Message> expected = {
        {"warning", "script error: can not assign to readonly variable in "},
        {"warning", "script error: Variable Assigment, type mismatch in "},
    };
    EXPECT_EQ(reporter.messages, expected);
}

}  // namespace
