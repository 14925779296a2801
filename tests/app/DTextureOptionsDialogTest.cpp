/*
 * Checks how a spin click rewrites the text of a texture-transform field: which component moves,
 * how far, and how the result is formatted.
 */
#include "app/DTextureOptionsDialog.h"

#include <gtest/gtest.h>

namespace {

TEST(DTextureOptionsDialog, SpinClicksRewriteTheTransformTexts) {
    using D = DTextureOptionsDialog;
    struct Case {
        int spin;
        const char* text;
        int delta;
        const char* expected;
    } cases[] = {
        {D::kScaleSpin, "1 1 1", -1, "2.000000 2.000000 2.000000"},
        {D::kScaleSpin, "1 2 4", 4, "2.000000 4.000000 8.000000"},
        {D::kScaleSpin, "1 1 1", 0, "1 1 1"},  // no delta, no change
        {D::kRotateSpin, "0 0 10", 1, "0.000000 0.000000 12.500000"},
        {D::kTranslateXSpin, "0 0 0", -2, "-0.100000 0.000000 0.000000"},
        {D::kTranslateYSpin, "1 1 1", 1, "1.000000 1.050000 1.000000"},
        // Components that do not parse count as 0.
        {D::kTranslateXSpin, "", 1, "0.050000 0.000000 0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpinTextureText(c.spin, c.text, c.delta), c.expected) << c.spin << " " << c.text << " " << c.delta;
}

}  // namespace
