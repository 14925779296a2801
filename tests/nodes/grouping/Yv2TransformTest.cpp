// The local matrix of a Transform: composed from its fields in the VRML order,
// components left at their default bits skipped, and set back from a matrix.
#include "nodes/grouping/Yv2Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vrml/YvFieldFixture.h"

namespace {

// Compares each coordinate within 1e-4 to absorb float rounding in composed rotations.
void ExpectNear(const Point3& got, const Point3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4) << what;
}

}  // namespace

TEST(Yv2Transform, ComposesItsFieldsInTheVrmlOrder) {
    struct Mapping {
        Point3 from, to;
    };
    struct Case {
        const char* name;
        std::function<void(Yv2Transform&)> set;
        std::vector<Mapping> points;
        bool identity;        // no component taken part: type flags 0
        // A negative scale flips the facing of faces, so the flag tells renderers not to cull by
        // it.
        bool negativeScale;   // culling must be skipped under it
    };
    // cos 45° = sin 45° ≈ 0.7071, the diagonal unit components for the 45° scale orientation
    // below.
    const float h = 0.70710678f;
    const Case cases[] = {
        {"all defaults", [](Yv2Transform&) {}, {{{1, 2, 3}, {1, 2, 3}}}, true, false},
        {"centre with rotation",
         [](Yv2Transform& t) {
             // A half turn about z around (1,0,0): (2,0,0) becomes (1,0,0) after subtracting the
             // centre, (-1,0,0) after rotating, and (0,0,0) after adding the centre back. The
             // centre itself stays fixed.
             t.center.setValue(1, 0, 0);
             t.rotation.setValue(0, 0, 1, 3.14159f);
         },
         {{{2, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}},
         false,
         false},
        {"translation with centre",
         [](Yv2Transform& t) {
             // With no rotation or scale the centre cancels out, so only the +1 translation along
             // x is left.
             t.translation.setValue(1, 0, 0);
             t.center.setValue(-1, 0, 0);
         },
         {{{0, 0, 0}, {1, 0, 0}}, {{5, 5, 5}, {6, 5, 5}}},
         false,
         false},
        {"scale along the scale orientation",
         [](Yv2Transform& t) {
             t.scale.setValue(2, 1, 1);
             // A 45° orientation puts the x scale along the diagonal: (h,h,0) doubles to
             // (2h,2h,0), and the perpendicular (-h,h,0) stays put.
             t.scaleOrientation.setValue(0, 0, 1, 0.785398f);
         },
         {{{h, h, 0}, {2 * h, 2 * h, 0}}, {{-h, h, 0}, {-h, h, 0}}},
         false,
         false},
        {"rotation about y",
         [](Yv2Transform& t) { t.rotation.setValue(0, 1, 0, 1.5707963f); },
         {{{1, 0, 0}, {0, 0, -1}}},
         false,
         false},
        {"every component",
         [](Yv2Transform& t) {
             // Traced: (2,0,0) minus the centre is (1,0,0), scaled to (3,0,0), rotated to (0,3,0),
             // plus the centre is (1,3,0), plus the translation is (1,3,5).
             t.translation.setValue(0, 0, 5);
             t.rotation.setValue(0, 0, 1, 1.5707963f);
             t.scale.setValue(3, 1, 1);
             t.center.setValue(1, 0, 0);
         },
         // -center, scale x by 3, rotate +90 about z, +center, translate
         {{{2, 0, 0}, {1, 3, 5}}},
         false,
         false},
        {"a zero rotation axis turns nothing",
         [](Yv2Transform& t) { t.rotation.setValue(0, 0, 0, 1.0f); },
         {{{1, 2, 3}, {1, 2, 3}}},
         true,
         false},
        {"a zero scale-orientation axis leaves the plain scale",
         [](Yv2Transform& t) {
             t.scale.setValue(2, 1, 1);
             // The zero orientation axis is skipped, leaving the x scale to act on the plain axes:
             // (1,1,1) goes to (2,1,1).
             t.scaleOrientation.setValue(0, 0, 0, 1.0f);
         },
         {{{1, 1, 1}, {2, 1, 1}}},
         false,
         false},
        {"a default value that lost its default bit",
         [](Yv2Transform& t) { t.rotation.setValue(0, 0, 1, 0); },
         {{{1, 2, 3}, {1, 2, 3}}},
         true,
         false},
        {"mirrored",
         [](Yv2Transform& t) { t.scale.setValue(-1, 1, 1); },
         {{{1, 2, 3}, {-1, 2, 3}}},
         false,
         true},
    };
    for (const Case& c : cases) {
        YvRef<Yv2Transform> t(new Yv2Transform());
        c.set(*t);
        Matrix4 m;
        // getMatrix also stores its result, so the cache is valid right after the first call.
        ASSERT_TRUE(t->getMatrix(m)) << c.name;
        EXPECT_TRUE(t->cachedMatrixValid) << c.name;
        // Identity is checked on the whole flags word, so any component taking part sets some bit.
        EXPECT_EQ(m.flags == Matrix4::kIdentity, c.identity) << c.name;
        EXPECT_EQ((m.flags & Matrix4::kNegativeScale) != 0, c.negativeScale) << c.name;
        for (const Mapping& p : c.points) ExpectNear(TransformPoint(m, p.from), p.to, c.name);
    }
}

TEST(Yv2Transform, FieldChangesDropTheCachedMatrix) {
    YvRef<Yv2Transform> t(new Yv2Transform());
    Matrix4 m;
    t->getMatrix(m);
    EXPECT_EQ(m.flags, Matrix4::kIdentity);
    t->translation.setValue(0, 3, 0);
    // Any field change invalidates the cache, and the next getMatrix rebuilds the matrix from the
    // fields.
    EXPECT_FALSE(t->cachedMatrixValid);
    t->getMatrix(m);
    ExpectNear(TransformPoint(m, Point3(0, 0, 0)), Point3(0, 3, 0), "after the change");
}

TEST(Yv2Transform, SetMatrixSetsTheFieldsFromTheParts) {
    // A pure translation: the rotation has no angle, the scale is 1; center
    // and scaleOrientation are reset only when they were changed before.
    for (bool changedBefore : {false, true}) {
        const std::string name = changedBefore ? "changed before" : "defaults before";
        YvRef<Yv2Transform> t(new Yv2Transform());
        if (changedBefore) {
            t->center.setValue(5, 5, 5);
            t->scaleOrientation.setValue(1, 0, 0, 0.5f);
        }
        // A pure translation splits into translation (1,2,3), scale (1,1,1) and a zero-angle
        // rotation.
        t->setMatrix(TranslationMatrix(Point3(1, 2, 3)));
        ExpectNear(Point3(t->translation.x, t->translation.y, t->translation.z), Point3(1, 2, 3), name);
        ExpectNear(Point3(t->scale.x, t->scale.y, t->scale.z), Point3(1, 1, 1), name);
        EXPECT_NEAR(t->rotation.angle, 0, 1e-6) << name;
        // translation, scale and rotation are always written, so their default bits are cleared
        // even when the values equal the defaults.
        EXPECT_FALSE(t->translation.isDefault()) << name;
        EXPECT_FALSE(t->scale.isDefault()) << name;
        EXPECT_FALSE(t->rotation.isDefault()) << name;
        // center and scaleOrientation are written only when they had been changed, and then they
        // are reset to zero.
        EXPECT_EQ(t->center.isDefault(), !changedBefore) << name;
        EXPECT_EQ(t->scaleOrientation.isDefault(), !changedBefore) << name;
        ExpectNear(Point3(t->center.x, t->center.y, t->center.z), Point3(0, 0, 0), name);
        EXPECT_EQ(t->scaleOrientation.angle, 0) << name;
        Matrix4 m;
        t->getMatrix(m);
        // (1,1,1) plus the translation (1,2,3) gives (2,3,4).
        ExpectNear(TransformPoint(m, Point3(1, 1, 1)), Point3(2, 3, 4), name);
    }

    // A rotated, scaled and moved matrix comes back as the same mapping.
    Matrix4 want = ScaleMatrix(Point3(2, 3, 4));
    want.PostMultiply(RotationMatrix(Point3(1, 1, 0), 0.8f));
    want.PostMultiply(TranslationMatrix(Point3(-1, 5, 2)));
    YvRef<Yv2Transform> t(new Yv2Transform());
    t->setMatrix(want);
    Matrix4 got;
    t->getMatrix(got);
    // The origin and the three unit points pin down an affine map, so matching them shows the two
    // matrices agree.
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1)})
        ExpectNear(TransformPoint(got, p), TransformPoint(want, p), "round trip");
}

TEST(Yv2Transform, SetMatrixSendsTheChangedFields) {
    YvRef<Yv2Transform> t(new Yv2Transform());
    std::vector<std::string> names = {"translation", "scale", "rotation", "center", "scaleOrientation"};
    // Each field gets a connection that writes the field's name into gEventLog when the field
    // sends a value.
    for (const std::string& n : names) t->getField(n.c_str())->addConnection(new YvRecordingConnection(n.c_str()));
    gEventLog.clear();
    t->setMatrix(TranslationMatrix(Point3(1, 0, 0)));
    // The default centre and scale orientation are left alone, so they send nothing.
    EXPECT_EQ(gEventLog, (std::vector<std::string>{"translation", "scale", "rotation"}));
    t->center.setValue(1, 1, 1);
    gEventLog.clear();
    t->setMatrix(TranslationMatrix(Point3(1, 0, 0)));
    // After centre was changed, setMatrix resets it and sends it too; scaleOrientation is still at
    // its default and stays silent.
    EXPECT_EQ(gEventLog, (std::vector<std::string>{"translation", "scale", "rotation", "center"}));
}
