#include "app/TovelApp.h"

#include <gtest/gtest.h>

namespace {

TEST(TovelApp, WithoutAnXDisplayThePlainReasonIsGiven) {
    EXPECT_EQ(MissingDisplayText(":1", nullptr), "");
    EXPECT_EQ(MissingDisplayText(":1", "wayland-0"), "") << "XWayland serves the program";
    const std::string wayland = MissingDisplayText(nullptr, "wayland-0");
    EXPECT_NE(wayland.find("XWayland"), std::string::npos) << wayland;
    EXPECT_NE(wayland.find("wayland-0"), std::string::npos) << wayland;
    EXPECT_NE(MissingDisplayText("", "").find("no display is set"), std::string::npos);
}

}  // namespace
