// Image and ScaledImage render slots: target sizes (with the caps on sizes from
// the world), the sources a scaled image accepts, TO_WINDOW remade only when
// the window size changes, and a bound texture's surfaces released for the
// new pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FileTypes.h"
#include "nodes/media/YvPixelTexture.h"
#include "render/RenderTexture.h"
#include "support/TempDir.h"
#include "support/WorldFrame.h"

namespace {

// An inline picture of w x h grey pixels whose values count up.
std::string Picture(int w, int h) {
    // The header gives width, height and one component, so each pixel is a single grey value.
    std::string text = "image " + std::to_string(w) + " " + std::to_string(h) + " 1";
    // Values wrap at 256 because of the mask. For example, Picture(4, 2) yields 0 to 7, which the
    // nearest-neighbour checks further down depend on.
    for (int i = 0; i < w * h; ++i) text += " " + std::to_string(i & 0xFF);
    return text;
}

// Reads a ScaledImage named S into a level 6 world of the given window size. It then keeps a
// pointer to it. The pointer is null when the read or the lookup fails, so each test asserts on it
// before use.
struct Scaled {
    explicit Scaled(const std::string& fields, int width = 64, int height = 64)
        : frame(ProfileAtLevel(6), width, height) {
        frame.Read(("DEF S ScaledImage { " + fields + " }").c_str());
        node = static_cast<YvScaledImage*>(frame.scene->findNode(YvAtom("S")));
    }
    // Runs the node's render slot once, with a render traversal prepared by the frame, and returns
    // the slot's status.
    int Render() {
        YYvglRenderTraversal t;
        frame.Setup(t);
        return node->Do(t);
    }
    WorldFrame frame;
    YvScaledImage* node = nullptr;
};

// Every case uses a 64 x 32 source and a 640 x 480 window; fx and fy are sizes or factors
// depending on the scale mode.
TEST(YvScaledImage, TargetSizes) {
    struct Case {
        const char* name;
        int scale;
        float fx, fy;
        bool made;
        int w, h;
    } const cases[] = {
        {"TO_SIZE with a zero height follows the aspect", YvScaledImage::kToSize, 128, 0, true, 128, 64},
        {"TO_SIZE with a zero width follows the aspect", YvScaledImage::kToSize, 0, 16, true, 32, 16},
        {"BY_FACTOR halves", YvScaledImage::kByFactor, 0.5f, 0.5f, true, 32, 16},
        {"NONE keeps the source size", YvScaledImage::kNone, 7, 7, true, 64, 32},
        {"TO_WINDOW takes the window times the factors", YvScaledImage::kToWindow, 0.5f, 0.5f, true, 320, 240},
        {"fractions are truncated", YvScaledImage::kToSize, 10.9f, 3.7f, true, 10, 3},
        {"huge sizes are capped", YvScaledImage::kToSize, 100000, 100000, true, 4096, 4096},
        {"a huge factor is capped on its side only", YvScaledImage::kByFactor, 1e30f, 1, true, 4096, 32},
        {"a negative factor produces nothing", YvScaledImage::kByFactor, -1, 1, false, 0, 0},
        {"a negative size with a zero side produces nothing", YvScaledImage::kToSize, -5, 0, false, 0, 0},
        {"both sides zero produce nothing", YvScaledImage::kToSize, 0, 0, false, 0, 0},
        {"a factor that truncates to zero on both sides", YvScaledImage::kByFactor, 0.001f, 0.001f, false, 0, 0},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        // Worked values: TO_SIZE 128, 0 gives a height of 128 x 32 / 64 = 64. TO_WINDOW 0.5 gives
        // 640 x 0.5 = 320 by 480 x 0.5 = 240. BY_FACTOR 1e30, 1 caps only x at 4096 and keeps 32.
        // BY_FACTOR 0.001 gives 0.064 and 0.032, which both truncate to zero.
        const bool made = YvScaledImage::TargetSize(c.scale, c.fx, c.fy, 64, 32, 640, 480, w, h);
        EXPECT_EQ(made, c.made) << c.name;
        // Sizes are compared only when both sides agree that a picture was made; a disagreement is
        // already reported by the check above.
        if (made && c.made) { EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.w, c.h)) << c.name; }
    }
}

// result is the render slot's status. A zero size means the node must hold no pixels at all.
TEST(YvScaledImage, RendersFromImagesAndPixelTexturesOnly) {
    struct Case {
        const char* name;
        std::string fields;
        int result;
        int w, h;  // 0: no picture
    } const cases[] = {
        {"Image source, TO_SIZE 128 0", "scale TO_SIZE scaleFactor 128 0 srcImage Image { " + Picture(64, 32) + " }",
         1, 128, 64},
        {"PixelTexture source, BY_FACTOR 0.5",
         "scale BY_FACTOR scaleFactor 0.5 0.5 srcImage PixelTexture { " + Picture(64, 32) + " }", 1, 32, 16},
        {"a ScaledImage source",
         "scale TO_SIZE scaleFactor 8 8 srcImage ScaledImage { scale BY_FACTOR scaleFactor 2 2 srcImage Image { " +
             Picture(4, 2) + " } }",
         1, 8, 8},
        {"an ImageTexture source gives nothing", "scale TO_SIZE scaleFactor 8 8 srcImage ImageTexture {}", 0, 0, 0},
        {"an Image without pixels gives nothing", "srcImage Image {}", 0, 0, 0},
        {"without srcImage there is nothing to do", "scale TO_SIZE scaleFactor 8 8", 1, 0, 0},
        {"a negative size produces no pixels but loads", "scale TO_SIZE scaleFactor -8 8 srcImage Image { " +
             Picture(4, 2) + " }", 1, 0, 0},
    };
    // Each case builds its own world, so no picture carries over from one case to the next.
    for (const Case& c : cases) {
        Scaled s(c.fields);
        ASSERT_NE(s.node, nullptr) << c.name;
        EXPECT_EQ(s.Render(), c.result) << c.name;
        EXPECT_EQ(s.node->image.width, c.w) << c.name;
        EXPECT_EQ(s.node->image.height, c.h) << c.name;
        // Pixels exist exactly when a positive width is expected. This holds even when the status
        // is 1 and nothing was produced.
        EXPECT_EQ(s.node->image.pixels != nullptr, c.w > 0) << c.name;
    }

    // Nearest-neighbour copy: the doubled 4 x 2 picture repeats each pixel twice.
    Scaled d("scale BY_FACTOR scaleFactor 2 2 srcImage Image { " + Picture(4, 2) + " }");
    ASSERT_EQ(d.Render(), 1);
    ASSERT_EQ(d.node->image.width, 8);
    // With one component the index is y x 8 + x. Index 2 is column 2 of row 0, which comes from
    // source column 1, so its value is 1.
    EXPECT_EQ(d.node->image.pixels[2], 1);
    // Row 2, column 7 maps back to source row 1, column 3, which is source index 1 x 4 + 3 = 7.
    EXPECT_EQ(d.node->image.pixels[8 * 2 + 7], 7);
}

// A node that is its own source must be detected during the source walk. Render returns 0 and
// leaves the image empty.
TEST(YvScaledImage, ASourceChainLeadingBackGivesNothing) {
    Scaled s("scale BY_FACTOR scaleFactor 2 2");
    ASSERT_NE(s.node, nullptr);
    s.node->srcImage.setValue(s.node);
    EXPECT_EQ(s.Render(), 0);
    EXPECT_EQ(s.node->image.pixels, nullptr);
    // Clears the self-reference so the node no longer refers to itself when the frame is torn
    // down.
    s.node->srcImage.setValue(nullptr);
}

// Window 640 x 480 with factors 0.5 gives 320 x 240.
TEST(YvScaledImage, ToWindowIsRemadeOnlyWhenTheSizeChanges) {
    Scaled s("scale TO_WINDOW scaleFactor 0.5 0.5 srcImage Image { " + Picture(64, 32) + " }", 640, 480);
    ASSERT_TRUE(s.frame.rig.opened);
    RenderState& rs = s.frame.rig.rs;

    // The texture the picture is bound to, on the device.
    const unsigned char texel[3] = {255, 0, 0};
    RenderTexture* bound = nullptr;
    // Creates a 1 x 1, three-component device texture and binds it to the node, so that the
    // release of its surface can be seen through the record.
    ASSERT_TRUE(rs.CreateTextureFromPixels(bound, 0, 1, 1, 3, texel));
    // The cast assumes this render state makes D3dRenderTexture records.
    auto* record = static_cast<D3dRenderTexture*>(bound);
    s.node->texture = bound;

    // The first render makes the picture. It sets kImageChanged and drops the surface, but keeps
    // the texture bound.
    ASSERT_EQ(s.Render(), 1);
    EXPECT_EQ(s.node->image.width, 320);
    EXPECT_EQ(s.node->image.height, 240);
    EXPECT_TRUE(s.node->imageFlags & YvImage::kImageChanged);
    EXPECT_EQ(record->surface, nullptr) << "released so that the next bind loads the new pixels";
    EXPECT_FALSE(record->IsReady());
    EXPECT_EQ(s.node->texture, bound) << "still bound";

    // Binds a fresh texture and clears the flags so that this render, at the same window size, can
    // show that nothing is remade: the flag stays clear and the surface stays.
    ASSERT_TRUE(rs.CreateTextureFromPixels(bound, 0, 1, 1, 3, texel));
    record = static_cast<D3dRenderTexture*>(bound);
    s.node->texture = bound;
    s.node->imageFlags = 0;
    ASSERT_EQ(s.Render(), 1);
    EXPECT_FALSE(s.node->imageFlags & YvImage::kImageChanged) << "same window size";
    EXPECT_NE(record->surface, nullptr);

    // 800 x 600 times 0.5 gives 400 x 300, so the picture is remade and the surface released
    // again.
    rs.SetWindowSize(800, 600);
    ASSERT_EQ(s.Render(), 1);
    EXPECT_EQ(s.node->image.width, 400);
    EXPECT_EQ(s.node->image.height, 300);
    EXPECT_TRUE(s.node->imageFlags & YvImage::kImageChanged);
    EXPECT_EQ(record->surface, nullptr);

    // Unbinds first, so the node does not keep a texture whose reference was just released.
    s.node->texture = nullptr;
    RefCountedRelease(bound);

    // Outside rendering TO_WINDOW is left to the render slot.
    YTraversal t;
    // A plain traversal is not a render traversal, so Rescale returns -1 and leaves TO_WINDOW to
    // the render slot.
    EXPECT_EQ(s.node->Rescale(t), -1);
}

// A picture read from a file reaches a bound texture as new pixels, and the
// node counts as loaded even when the read failed (it is not read again).
TEST(YvScaledImage, AFileReadMarksTheNewPixelsAndTheNodeLoaded) {
    TempDir dir;
    // A binary PPM of 3 x 2 pixels with a maximum of 255, followed by 3 x 2 x 3 = 18 RGB bytes.
    WriteFile(dir / "p.ppm", std::string("P6\n3 2\n255\n") + std::string(18, char(90)));
    struct Case {
        const char* name;
        std::string file;
        bool read;
    };
    const Case cases[] = {{"a picture", dir / "p.ppm", true}, {"a missing file", dir / "none.ppm", false}};
    for (const Case& c : cases) {
        Scaled s("scale BY_FACTOR scaleFactor 2 2");
        YTraversal t;
        // A non-negative status counts as a successful read.
        const int status = s.node->readFile(t, c.file.c_str(), kFileTypePpm);
        EXPECT_EQ(status >= 0, c.read) << c.name;
        // The node is defined whether or not the read worked, which is what keeps a failed file
        // from being read again.
        EXPECT_TRUE(s.node->isDefined()) << c.name;
        EXPECT_EQ((s.node->imageFlags & YvImage::kImageChanged) != 0, c.read) << c.name;
        // Width 3 rather than 6 shows that BY_FACTOR 2 is not applied to a picture that came from
        // a file.
        EXPECT_EQ(s.node->image.width, c.read ? 3 : 0) << c.name << ": a loaded node is not rescaled";
    }
}

TEST(YvImage, RenderSlotLoadsTheInlinePictureWithAlpha) {
    WorldFrame frame(ProfileAtLevel(6), 16, 16);
    frame.Read(("DEF I Image { alpha 0.5 " + Picture(2, 1) + " }").c_str());
    auto* node = static_cast<YvImage*>(frame.scene->findNode(YvAtom("I")));
    ASSERT_NE(node, nullptr);
    YYvglRenderTraversal t;
    frame.Setup(t);
    EXPECT_EQ(node->Do(t), 1);
    EXPECT_TRUE(node->isDefined());
    // One grey component plus alpha gives two components per pixel.
    ASSERT_EQ(node->image.components, 2) << "grey gains alpha";
    // Index 1 is the alpha of the first pixel. 0.5 x 255 = 127.5 comes out as 127.
    EXPECT_EQ(node->image.pixels[1], 127);
}

}  // namespace

// A texture made from pixels has no file to load again from: when its surface
// goes (a device change, a sweep of unused surfaces while texture memory is
// short) the node makes it again from its picture on the next frame.
TEST(YvTexture2, ATextureMadeFromPixelsComesBackAfterItsSurfaceWent) {
    // Image fields: 2 x 2 pixels, 3 components, four pixels of 0xFF0000, which the test reads back
    // as red.
    const char* const red4 = " 2 2 3 0xFF0000 0xFF0000 0xFF0000 0xFF0000 ";
    struct Case {
        const char* name;
        std::string world;
        bool vrml1;
    } const cases[] = {
        {"VRML 1.0 Texture2 image",
         std::string("Separator { Material { diffuseColor 0 0 0 emissiveColor 1 1 1 } Texture2 { image") + red4 +
             "} Cube {} }",
         true},
        {"PixelTexture",
         std::string("Shape { appearance Appearance { texture PixelTexture { image") + red4 + "} } geometry Box {} }",
         false},
    };
    // The colour expected at the centre of the frame whenever the texture shows.
    const std::vector<int> red{255, 0, 0};
    for (const Case& c : cases) {
        // how 0 releases every texture surface, as a device change would. how 1 sweeps unused
        // surfaces while texture memory is marked short.
        for (int how = 0; how < 2; ++how) {
            const std::string name = std::string(c.name) + (how == 0 ? ", device change" : ", sweep");
            WorldFrame frame(64);
            ASSERT_TRUE(frame.rig.opened);
            ASSERT_NE(c.vrml1 ? frame.ReadVrml1(c.world) : frame.Read(c.world.c_str()), nullptr) << name;
            frame.Draw();
            ASSERT_EQ(frame.Centre(), red) << name << ": first frame";
            RenderState& rs = frame.rig.rs;
            if (how == 0) {
                rs.ReleaseTextureSurfaces();
            } else {
                rs.textureMemoryOk = false;
                // Clears kUsed on every texture so the sweep treats all of them as unused.
                for (RenderTexture* t = rs.textures; t; t = t->next) t->flags &= ~RenderTexture::kUsed;
                // The sweep must report that it released something. Otherwise the frames below
                // would prove nothing.
                EXPECT_TRUE(rs.ReleaseUnusedTextureSurfaces(1)) << name;
            }
            // Two frames: the first must make the texture again from the picture, and the second
            // shows the result lasts.
            for (int n = 0; n < 2; ++n) {
                frame.Draw();
                EXPECT_EQ(frame.Centre(), red) << name << ": frame " << n + 2;
            }
        }
    }
}
