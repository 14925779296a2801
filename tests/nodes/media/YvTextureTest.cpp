// The texture nodes on an offscreen browser: pictures drawn on a full-view
// quad, the draw bits of Apply, and the url walk of ImageTexture (sharing, the
// per-frame limit, fallback to the next url, unload) and of Texture2.
#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/BrowserFixture.h"
#include "media/ImageFixtures.h"
#include "media/PictureDecoder.h"
#include "media/YFile.h"
#include "platform/MessageQueue.h"
#include "nodes/media/YvMultiTexture.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "support/CapturingReporter.h"
#include "vrml/YTraversal.h"
#include "vrml/YvNodeRef.h"
#include "render/YRenderStateTraversal.h"

using namespace browsertest;
using imagetest::Gif;
using imagetest::GifFrame;
using testsupport::CapturingReporter;

namespace {

// A 2 x 2 RGB PNG: red, green on the top row; blue, white below.
void WriteQuadrantPng(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, 2, 2, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_byte top[6] = {255, 0, 0, 0, 255, 0};
    png_byte bottom[6] = {0, 0, 255, 255, 255, 255};
    png_bytep rows[2] = {top, bottom};
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A unit-distance view of a quad far larger than the view, textured by `texture`.
std::string QuadWorld(const std::string& texture) {
    return "#VRML V2.0 utf8\n"
           "Viewpoint { position 0 0 1 }\n"
           "NavigationInfo { headlight FALSE }\n"
           "Shape { appearance Appearance { texture " +
           texture +
           " }\n"
           " geometry IndexedFaceSet { coord Coordinate { point [-1 -1 0, 1 -1 0, 1 1 0, -1 1 0] }\n"
           "  coordIndex [0 1 2 3 -1] texCoord TextureCoordinate { point [0 0, 1 0, 1 1, 0 1] } } }\n";
}

// The picture of WriteQuadrantPng as a PixelTexture (rows bottom first).
const char* const kQuadrantPixels = "PixelTexture { image 2 2 3 0x0000FF 0xFFFFFF 0xFF0000 0x00FF00 }";

// A render traversal over the browser's render state, as a frame uses it.
struct Walk {
    explicit Walk(Browser& b) {
        t.renderState = b.view->renderState.get();
        t.browser = b.view.get();
        t.loadImages = 2;
    }
    YRenderStateTraversal t;
};

void SetUrls(YvMFString& field, const std::vector<std::string>& urls) {
    std::vector<const char*> texts;
    for (const std::string& u : urls) texts.push_back(u.c_str());
    field.setValues(int32_t(texts.size()), texts.data());
}

template <class T>
YvRef<T> NewNode() {
    return YvRef<T>(new T());
}

// These tests look at single texels of 2x2 images at the centres of their
// quadrants: they draw nearest, so that what is compared is where each texel
// lands, not how the smooth filter blends a tiny image.
void DrawNearest(Browser& b) {
    b.view->renderState->SetMinFilterByName("Nearest");
    b.view->renderState->SetMagFilterByName("Nearest");
    b.view->renderState->EmitTextureFilterStates();
}

}  // namespace

TEST(YvTexturePixels, TheFourTexelsFillTheFourQuadrants) {
    struct Case {
        const char* name;
        std::string texture;
    };
    const std::vector<Case> cases = {
        {"ImageTexture", "ImageTexture { url \"quad.png\" }"},
        {"PixelTexture", kQuadrantPixels},
        {"MultiTexture", std::string("MultiTexture { texture [ ") + kQuadrantPixels + " ] }"},
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        DrawNearest(b);
        WriteQuadrantPng(b.files / "quad.png");
        WriteFile(b.files / "w.wrl", QuadWorld(c.texture));
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0) << c.name;
        b.view->Redraw();
        b.view->Redraw();
        EXPECT_TRUE(Near(b.Pixel(16, 16), {255, 0, 0}, 8)) << c.name;
        EXPECT_TRUE(Near(b.Pixel(48, 16), {0, 255, 0}, 8)) << c.name;
        EXPECT_TRUE(Near(b.Pixel(16, 48), {0, 0, 255}, 8)) << c.name;
        EXPECT_TRUE(Near(b.Pixel(48, 48), {255, 255, 255}, 8)) << c.name;
        // A lost device: the surfaces go and the next frame makes them again.
        b.view->renderState->ReleaseTextureSurfaces();
        b.view->Redraw();
        EXPECT_TRUE(Near(b.Pixel(16, 16), {255, 0, 0}, 8)) << c.name << " after the surfaces went";
        // A restored device: the texture nodes drop their textures and define
        // themselves again.
        b.view->ReloadTextures();
        b.view->Redraw();
        EXPECT_TRUE(Near(b.Pixel(16, 48), {0, 0, 255}, 8)) << c.name << " after a device reset";
    }
}

// Drawn smooth, a 2x2 texture shows what bilinear magnification of its own
// four texels gives, whether it comes from a file or from pixels. The view
// spans the texture between its texel centres, so every pixel blends all four.
TEST(YvTexturePixels, ATinyTextureIsMagnifiedBilinearlyFromItsOwnTexels) {
    struct Case {
        const char* name;
        std::string texture;
    };
    const std::vector<Case> cases = {
        {"ImageTexture", "ImageTexture { url \"quad.png\" }"},
        {"PixelTexture", kQuadrantPixels},
    };
    // The view's half width in texture units: the quad spans 2 units at a
    // distance of 1 under the default field of view.
    const double half = std::tan(0.785398 / 2) / 2;
    using Colour = std::array<double, 3>;
    const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    auto lerp = [](const Colour& a, const Colour& b, double t) {
        return Colour{a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    };
    for (const Case& c : cases) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        WriteQuadrantPng(b.files / "quad.png");
        WriteFile(b.files / "w.wrl", QuadWorld(c.texture));
        ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0) << c.name;
        b.view->Redraw();
        b.view->Redraw();
        for (int y : {4, 20, 32, 44, 60}) {
            for (int x : {4, 20, 32, 44, 60}) {
                // Texel centres sit at 0.25 and 0.75; the top row (v 0.75) is red, green.
                const double u = 0.5 + ((x + 0.5) / 32 - 1) * half, v = 0.5 + (1 - (y + 0.5) / 32) * half;
                const double across = (u - 0.25) / 0.5, up = (v - 0.25) / 0.5;
                const Colour want = lerp(lerp(blue, white, across), lerp(red, green, across), up);
                const std::vector<int> expected{int(want[0] + 0.5), int(want[1] + 0.5), int(want[2] + 0.5)};
                EXPECT_TRUE(Near(b.Pixel(x, y), expected, 10))
                    << c.name << " at " << x << "," << y << ": " << ::testing::PrintToString(b.Pixel(x, y))
                    << " for " << ::testing::PrintToString(expected);
            }
        }
    }
}

TEST(YvTextureApply, DrawBitsByPicture) {
    struct Case {
        const char* name;
        int components;
        std::vector<uint8_t> pixels;
        int bits;
    };
    const std::vector<Case> cases = {
        {"RGB", 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, 1},
        {"RGBA", 4, {255, 0, 0, 128, 0, 255, 0, 128, 0, 0, 255, 255, 9, 9, 9, 0}, 3},
        {"grey", 1, {0, 80, 160, 255}, 9},
    };
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    for (const Case& c : cases) {
        Walk w(b);
        auto node = NewNode<YvPixelTexture>();
        node->image.setBytes(2, 2, c.components, int32_t(c.pixels.size()), c.pixels.data());
        node->Define(w.t);
        EXPECT_EQ(node->Apply(w.t), c.bits) << c.name;
        // A new picture: the device texture goes and the next Apply makes it (+0x10).
        node->image.setBytes(2, 2, c.components, int32_t(c.pixels.size()), c.pixels.data());
        EXPECT_EQ(node->texture, nullptr) << c.name;
        EXPECT_EQ(node->Apply(w.t), c.bits | 0x10) << c.name;
    }
}

TEST(YvTextureApply, ColourKeyedGifTestsAlphaAndBlendsWhenTheDeviceBlendsKeys) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    GifFrame frame;
    frame.width = frame.height = 2;
    frame.pixels = {0, 1, 1, 0};
    frame.transparent = 0;
    frame.control = true;
    WriteFile(b.files / "key.gif", Gif(2, 2, {0x000000, 0xFF0000}, {frame}));
    for (bool blendKeys : {false, true}) {
        Walk w(b);
        b.view->renderState->blending2 = blendKeys;
        b.view->renderState->alphaTesting = false;
        b.view->renderState->blending = false;
        auto node = NewNode<YvImageTexture>();
        SetUrls(node->url, {(b.files / "key.gif")});
        for (int i = 0; i < 3 && node->request.state != YFileRequest::kRead; ++i) node->Define(w.t);
        ASSERT_EQ(node->request.state, YFileRequest::kRead);
        ASSERT_TRUE(node->textureFlags & YvTexture::kColourKeyed);
        // Devices that key colours themselves leave the record without alpha:
        // the draw bits of a keyed texture drawn with its alpha flag.
        EXPECT_EQ(node->ApplyTexture(w.t, true, true, true), blendKeys ? 7 : 5);
        EXPECT_TRUE(b.view->renderState->alphaTesting);
        EXPECT_EQ(b.view->renderState->alphaRef, 153);
        EXPECT_EQ(b.view->renderState->alphaFunc, 5);
    }
}

TEST(YvTexturePixels, ColourKeyedTexelsShowTheClearColour) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    DrawNearest(b);
    GifFrame frame;
    frame.width = frame.height = 2;
    frame.pixels = {0, 1, 1, 0};  // top row first: key, red; red, key
    frame.transparent = 0;
    frame.control = true;
    WriteFile(b.files / "key.gif", Gif(2, 2, {0x00FF00, 0xFF0000}, {frame}));
    WriteFile(b.files / "w.wrl", QuadWorld("ImageTexture { url \"key.gif\" }") + "Background { skyColor 0 0 1 }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->Redraw();
    b.view->Redraw();
    EXPECT_TRUE(Near(b.Pixel(16, 16), {0, 0, 255}, 8)) << "key";
    EXPECT_TRUE(Near(b.Pixel(48, 16), {255, 0, 0}, 8));
    EXPECT_TRUE(Near(b.Pixel(16, 48), {255, 0, 0}, 8));
    EXPECT_TRUE(Near(b.Pixel(48, 48), {0, 0, 255}, 8)) << "key";
}

TEST(YvImageTextureLoad, SharedByUrlUnlessTheUrlAsksForFreshContent) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    std::filesystem::create_directories(b.files / "cgi-bin");
    WriteQuadrantPng(b.files / "quad.png");
    WriteQuadrantPng(b.files / "cgi-bin/quad.png");
    for (const char* name : {"quad.png", "cgi-bin/quad.png"}) {
        const bool fresh = std::string(name).find("cgi-bin") != std::string::npos;
        Walk w(b);
        b.view->mediaLoaded = 0;
        auto first = NewNode<YvImageTexture>();
        auto second = NewNode<YvImageTexture>();
        for (auto* n : {first.get(), second.get()}) {
            SetUrls(n->url, {(b.files / name)});
            n->LoadStep(w.t);
            EXPECT_EQ(n->request.state, YFileRequest::kRead) << name;
            EXPECT_TRUE(n->isLoaded.getValue()) << name;
        }
        EXPECT_EQ(b.view->mediaLoaded, fresh ? 2 : 1) << name << ": files read";
        EXPECT_EQ(first->texture, second->texture) << name;
    }
}

TEST(YvImageTextureLoad, ABrokenUrlFallsBackToTheNextWithLoadedEvents) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteQuadrantPng(b.files / "good.png");
    WriteFile(b.files / "bad.png", "not a png");
    auto node = NewNode<YvImageTexture>();
    SetUrls(node->url, {b.files / "bad.png", b.files / "good.png"});
    std::vector<bool> events;
    struct Recorder : YvConnection {
        explicit Recorder(std::vector<bool>& e) : events(e) {}
        int OnTrigger(YvField* f) override {
            events.push_back(static_cast<YvSFBool*>(f)->getValue());
            return 1;
        }
        std::vector<bool>& events;
    };
    node->isLoaded.addConnection(new Recorder(events));
    Walk w(b);
    for (int i = 0; i < 4 && node->request.state != YFileRequest::kRead; ++i) node->LoadStep(w.t);
    EXPECT_EQ(node->request.state, YFileRequest::kRead);
    EXPECT_EQ(node->request.urlIndex, 1);
    EXPECT_EQ(events, std::vector<bool>({false, true}));
    EXPECT_GE(node->Apply(w.t), 1);
}

TEST(YvImageTextureLoad, OnlyAVerboseReporterNamesTheBadFile) {
    for (int verbose : {0, 1}) {
        Browser b;
        ASSERT_EQ(b.Start(), 0) << b.error;
        WriteFile(b.files / "bad.png", "not a png");
        CapturingReporter capture;
        Reporter* r = b.view->GetReporter();
        ASSERT_NE(r, nullptr);
        r->verbose = verbose;
        auto node = NewNode<YvImageTexture>();
        SetUrls(node->url, {(b.files / "bad.png")});
        Walk w(b);
        for (int i = 0; i < 4 && node->request.state != YFileRequest::kAllFailed; ++i) node->LoadStep(w.t);
        EXPECT_EQ(node->request.state, YFileRequest::kAllFailed);
        EXPECT_FALSE(node->isLoaded.getValue());
        EXPECT_EQ(node->Apply(w.t), 0);
        EXPECT_EQ(b.view->loadsFailed, 1);
        if (r != &capture) continue;  // the host has a reporter of its own
        bool named = false;
        for (const std::string& e : capture.errors)
            named = named || (e.find("Missing or bad image file \"") == 0 && e.find("bad.png\" (") != std::string::npos);
        EXPECT_EQ(named, verbose != 0) << "verbose " << verbose;
    }
}

TEST(YvImageTextureLoad, PerFrameLimitAndUnload) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    std::vector<YvRef<YvImageTexture>> nodes;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "t" + std::to_string(i) + ".png";
        WriteQuadrantPng(b.files / name);
        nodes.push_back(NewNode<YvImageTexture>());
        SetUrls(nodes.back()->url, {(b.files / name)});
    }
    b.view->maxMediaLoaded = 10;
    b.view->mediaLoaded = 0;
    Walk w(b);
    int read = 0;
    for (auto& n : nodes) {
        n->LoadStep(w.t);
        read += n->request.state == YFileRequest::kRead;
    }
    EXPECT_EQ(read, 10);
    EXPECT_EQ(nodes[10]->request.state, YFileRequest::kLoaded) << "the rest wait with the file ready";

    // set_unload TRUE: the texture goes and the node loads again when next defined.
    YvSFBool yes(true);
    nodes[0]->setUnload(&yes);
    EXPECT_FALSE(nodes[0]->isDefined());
    EXPECT_EQ(nodes[0]->texture, nullptr);
    EXPECT_EQ(nodes[0]->request.state, YFileRequest::kNotStarted);
    b.view->mediaLoaded = 0;
    nodes[0]->Define(w.t);
    EXPECT_EQ(nodes[0]->request.state, YFileRequest::kRead);
    EXPECT_NE(nodes[0]->texture, nullptr);
}

TEST(YvTexture2Load, OneAttemptSilentlyAndClampPerDirection) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    Walk w(b);
    auto missing = NewNode<YvTexture2>();
    missing->filename.setValue((b.files / "none.png").c_str());
    for (int i = 0; i < 3; ++i) missing->Define(w.t);
    EXPECT_EQ(missing->request.state, YFileRequest::kAllFailed);
    EXPECT_EQ(missing->Apply(w.t), 0);

    WriteQuadrantPng(b.files / "quad.png");
    auto good = NewNode<YvTexture2>();
    good->filename.setValue((b.files / "quad.png").c_str());
    good->wrapS.setValue(YvTexture2::kClamp);
    good->Define(w.t);
    ASSERT_EQ(good->request.state, YFileRequest::kRead);
    EXPECT_EQ(good->Apply(w.t), 1);
    EXPECT_FALSE(b.view->renderState->wrapU);
    EXPECT_TRUE(b.view->renderState->wrapV);
}

TEST(YvImageNode, AlphaAppliesInPlace) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    Walk w(b);
    auto node = NewNode<YvImage>();
    const uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    node->image.setBytes(2, 1, 4, 8, pixels);
    node->alpha.setValue(0.5f);
    node->Define(w.t);
    ASSERT_TRUE(node->isDefined());
    EXPECT_NEAR(node->image.pixels[3], 128, 1);
    EXPECT_NEAR(node->image.pixels[7], 128, 1);
    node->alphaColor.setValue(0, 1, 0);
    EXPECT_EQ(node->image.pixels[3], 255) << "another colour is opaque";
    EXPECT_NEAR(node->image.pixels[7], 128, 1);
    EXPECT_EQ(node->Apply(w.t), 0) << "an Image makes no device texture";
}

TEST(YvImageNode, ItsOwnLoadStepReadsTheUrlsQuietlyAndPastTheFrameLimit) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    WriteQuadrantPng(b.files / "quad.png");
    WriteFile(b.files / "broken.png", "not a picture");
    CapturingReporter reporter;
    reporter.verbose = 1;
    Walk w(b);
    auto node = NewNode<YvImage>();
    EventCounter* loaded = Count(node->isLoaded);
    SetUrls(node->url, {b.files / "broken.png", b.files / "quad.png"});
    b.view->mediaLoaded = b.view->maxMediaLoaded;  // the frame's limit is reached
    const YvSFImage* picture = nullptr;
    for (int i = 0; i < 5 && !picture; ++i) picture = node->getImage(w.t);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 2);
    EXPECT_EQ(node->request.urlIndex, 1);
    EXPECT_EQ(node->request.state, YFileRequest::kRead);
    EXPECT_EQ(loaded->count, 0) << "no isLoaded events";
    EXPECT_TRUE(reporter.errors.empty()) << "no messages";
    EXPECT_EQ(node->Apply(w.t), 0) << "an Image makes no device texture";
}

TEST(YvMultiTextureApply, AnEmptyListOrNoTextureDrawsUntextured) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    Walk w(b);
    auto multi = NewNode<YvMultiTexture>();
    EXPECT_EQ(multi->Apply(w.t), 0);
    auto pixel = NewNode<YvPixelTexture>();
    const uint8_t grey[] = {10, 20, 30, 40};
    pixel->image.setBytes(2, 2, 1, 4, grey);
    multi->texture.setValue(pixel.get());
    EXPECT_EQ(multi->Apply(w.t) & 0x0F, 9);
}

// With pictures read off the frame loop, the frame that hands a texture its
// file does not decode it: the texture shows its default and counts as a
// pending load until its picture is there; a later frame takes it, and the
// window is told to draw again. What a reader reports on its worker (a broken
// file on a small shape in a corner) is said on this thread when the picture
// is handed over.
TEST(YvImageTextureLoad, PicturesReadOffTheFrameLoopArriveAtALaterFrame) {
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    DrawNearest(b);
    b.view->renderState->picturesOffFrame = true;
    WriteQuadrantPng(b.files / "quad.png");
    WriteFile(b.files / "bad.png", "not a png");
    WriteFile(b.files / "w.wrl",
              QuadWorld("DEF T ImageTexture { url \"quad.png\" }") +
                  "Shape { appearance Appearance { texture DEF B ImageTexture { url \"bad.png\" } }\n"
                  " geometry IndexedFaceSet { coord Coordinate { point [-0.2 -0.2 0.5, -0.15 -0.2 0.5,"
                  " -0.2 -0.15 0.5] } coordIndex [0 1 2 -1] } }\n");
    // Records on which thread each message is said.
    struct ThreadReporter : CapturingReporter {
        int Trace(const char* text) override {
            threads.push_back(std::this_thread::get_id());
            return CapturingReporter::Trace(text);
        }
        std::vector<std::thread::id> threads;
    } reporter;
    int told = 0;
    const WindowHandle window = MessageQueue::Instance().CreateWindow([&told](const PostedMessage& m) {
        if (m.message == kPictureReadMessage) ++told;
    });
    const WindowHandle saved = TheLoader().mainViewWindow.exchange(window);
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    auto* node = static_cast<YvImageTexture*>(b.view->GetScene()->findNode(YvAtom("T")));
    auto* bad = static_cast<YvImageTexture*>(b.view->GetScene()->findNode(YvAtom("B")));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(bad, nullptr);

    b.view->Redraw();
    EXPECT_EQ(node->request.state, YFileRequest::kLoaded);
    EXPECT_EQ(bad->request.state, YFileRequest::kLoaded);
    EXPECT_FALSE(node->isLoaded.getValue());
    EXPECT_TRUE(node->waitingForPicture);
    ASSERT_TRUE(WaitForPictures(60000));
    for (int frame = 0; frame < 4 && !node->isLoaded.getValue(); ++frame) {
        b.view->Redraw();
        ASSERT_TRUE(WaitForPictures(60000));
    }
    EXPECT_EQ(node->request.state, YFileRequest::kRead);
    EXPECT_EQ(bad->request.state, YFileRequest::kFailed);
    b.view->Redraw();
    EXPECT_TRUE(Near(b.Pixel(16, 16), {255, 0, 0}, 8));
    EXPECT_TRUE(Near(b.Pixel(48, 48), {255, 255, 255}, 8));
    bool badNamed = false;
    for (const std::string& t : reporter.traces) badNamed = badNamed || t.find("bad.png") != std::string::npos;
    EXPECT_TRUE(badNamed);
    for (std::thread::id id : reporter.threads) EXPECT_EQ(id, std::this_thread::get_id());
    // The window heard of each picture read.
    MessageQueue::Instance().DispatchPending();
    EXPECT_EQ(told, 2);
    TheLoader().mainViewWindow = saved;
    MessageQueue::Instance().DestroyWindow(window);
}
