// The view options that settings and preferences set: texture filters and
// mipmaps, dithering, antialiasing and the render state's largest texture.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/BrowserFixture.h"

using namespace browsertest;

namespace {

DWORD DeviceState(Browser& b, int state) {
    b.view->renderState->FlushExecuteBuffer();
    return b.view->device->lpD3DDevice->State().renderStates[state];
}

}  // namespace

TEST(YViewOptions, FilteringAndMipmapsChooseTheFilterCodes) {
    struct Case {
        const char* name;
        int filter;
        int mipmap;  // -1: not set
        int minFilter, magFilter;
    };
    Browser probe;
    ASSERT_EQ(probe.Start(), 0) << probe.error;
    const RenderState& caps = *probe.view->renderState;
    const int nearestMip = caps.mipMap ? 3 : 1;
    const Case cases[] = {
        {"linear", 1, -1, 2, 2},
        {"nearest", 0, -1, 1, 1},
        {"other modes are nearest", 5, -1, 1, 1},
        {"mipmaps off with filtering", 1, 0, 2, 2},
        {"mipmaps off without filtering", 0, 0, 1, 1},
        {"mipmaps on with filtering", 1, 1, caps.bestFilter, 2},
        {"mipmaps on without filtering", 0, 1, nearestMip, 2},
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        EXPECT_EQ(b.view->SetTextureFiltering(c.filter), c.filter) << c.name;
        if (c.mipmap >= 0) b.view->SetTextureMipMap(c.mipmap);
        EXPECT_EQ(b.view->renderState->minFilter, c.minFilter) << c.name;
        EXPECT_EQ(b.view->renderState->magFilter, c.magFilter) << c.name;
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_TEXTUREMIN), DWORD(c.minFilter)) << c.name;
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_TEXTUREMAG), DWORD(c.magFilter)) << c.name;
        EXPECT_EQ(b.view->IsMipMapping(), c.minFilter > 2) << c.name;
    }
}

TEST(YViewOptions, MipmapsWaitForTheDevice) {
    Browser b;
    b.view->textureFilter = 1;
    b.view->SetTextureMipMap(1);
    EXPECT_EQ(b.view->renderState->minFilter, 1);
    EXPECT_EQ(b.view->renderState->magFilter, 1);
}

TEST(YViewOptions, DitherAndAntialiasReachTheDevice) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    for (int on : {1, 0}) {
        b.view->SetDithering(on);
        EXPECT_EQ(b.view->GetDithering(), on != 0);
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_DITHERENABLE), DWORD(on));
        EXPECT_EQ(b.view->SetAntiAlias(on), on != 0);
        EXPECT_EQ(b.view->renderState->antialias, on ? 2 : 0) << "sort-independent when on";
        EXPECT_EQ(DeviceState(b, D3DRENDERSTATE_ANTIALIAS), DWORD(on ? 2 : 0));
    }
}

TEST(YViewOptions, LargestTextureSizeIsLoweredNeverRaised) {
    int deviceWidth = 0, deviceHeight = 0;
    {
        Browser plain;
        ASSERT_EQ(plain.Start(), 0) << plain.error;
        plain.view->renderState->GetMaxTextureSize(deviceWidth, deviceHeight);
        ASSERT_GE(deviceWidth, 256);
    }
    struct Case {
        int setting;
        int width;
    } cases[] = {{300, 256}, {0, deviceWidth}, {deviceWidth * 4, deviceWidth}};
    for (const Case& c : cases) {
        Browser b;
        b.view->maxTextureSize = c.setting;
        ASSERT_EQ(b.Start(), 0) << b.error;
        int w = 0, h = 0;
        b.view->renderState->GetMaxTextureSize(w, h);
        EXPECT_EQ(w, c.width) << c.setting;
        EXPECT_EQ(b.view->renderState->textureWidth, c.width) << c.setting;
    }
}
