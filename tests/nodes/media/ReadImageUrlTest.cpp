// Reading an image named by a URL into an SFImage field, and texture files.
#include "nodes/media/ReadImageUrl.h"

#include "core/Ymodel.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "support/LoaderFixture.h"
#include "support/StreamCapture.h"
#include "vrml/YTraversal.h"
#include "vrml/YvSFImage.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CapturingReporter;

// A 2 x 2 RGB picture, top row first as PPM stores it; a field holds it
// bottom row first, as SFImage does.
const std::string kPixels = std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
// A P6 header for 2 x 2 pixels with 255 as the largest value, followed by the 12 raw bytes.
const std::string kPpm = "P6\n2 2\n255\n" + kPixels;
// One row is 2 pixels x 3 bytes = 6 bytes; swapping the two rows turns top-first into
// bottom-first.
const std::string kFieldPixels = kPixels.substr(6) + kPixels.substr(0, 6);

class PlaceTraversal : public YTraversal {
public:
    // The out argument is left untouched; only the returned world URL matters to the reader.
    const char* GetWorldUrl(int64_t*) override { return world; }
    const char* GetBaseUrl() override { return base; }
    const char* world = nullptr;
    const char* base = nullptr;
};

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

class ImageUrlTest : public LoaderTest {};

TEST_F(ImageUrlTest, LocalAndRelativeImages) {
    WriteFile(tmp / "w/tex/p.ppm", kPpm);
    // The header promises 12 pixel bytes but only one follows, giving the truncated-picture case.
    WriteFile(tmp / "w/broken.ppm", "P6\n2 2\n255\n\x01");
    WriteFile(tmp / "w/notes.txt", "text");
    YvRef<YView> browser{new YView()};
    std::string base = tmp / "w/";
    PlaceTraversal inBrowser, alone;
    inBrowser.browser = browser.get();
    // Both traversals share the base, but only inBrowser has a browser; the table shows a relative
    // URL resolves only then.
    inBrowser.base = alone.base = base.c_str();
    struct Case {
        const char* name;
        std::string url;
        PlaceTraversal* traversal;
        int status;
        const char* warning;  // null: none expected
    };
    const Case cases[] = {
        {"absolute path", tmp / "w/tex/p.ppm", &alone, 0, nullptr},
        {"relative to a browser's base", "tex/p.ppm", &inBrowser, 0, nullptr},
        {"relative without a browser", "tex/p.ppm", &alone, -1, nullptr},
        {"no traversal", "file://" + tmp / "w/tex/p.ppm", nullptr, 0, nullptr},
        {"truncated picture", tmp / "w/broken.ppm", &alone, -1, "Read Image File : can't read image file"},
        {"not an image", tmp / "w/notes.txt", &alone, -1, "Read Image File : unknown file extension for file"},
        {"missing file", tmp / "w/none.ppm", &alone, -1, nullptr},
        {"empty url", "", &alone, YFile::kEmptyName, nullptr},
    };
    for (const Case& c : cases) {
        CapturingReporter reporter;
        YvSFImage field;
        // The second argument is always 0 here, and "Image" is the name used when reporting this
        // field.
        int status = ReadImageUrlIntoField(c.url.c_str(), 0, c.traversal, "Image", &field);
        EXPECT_EQ(status, c.status) << c.name;
        if (c.status == 0) {
            ASSERT_EQ(field.width, 2) << c.name;
            EXPECT_EQ(field.height, 2) << c.name;
            ASSERT_EQ(field.components, 3) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(field.pixels), 12), kFieldPixels) << c.name;
        } else {
            // A failed read leaves the field empty: width 0 and no pixels.
            EXPECT_EQ(field.width, 0) << c.name << ": the field stays as it was";
            EXPECT_EQ(field.pixels, nullptr) << c.name;
        }
        bool warned = false;
        for (const std::string& w : reporter.warnings)
            if (c.warning && w.find(c.warning) == 0) warned = true;
        EXPECT_EQ(warned, c.warning != nullptr) << c.name;
    }
}

TEST_F(ImageUrlTest, RemoteImagesOnlyFromTheUrlCache) {
    const std::string url = "http://example.invalid/img/p.ppm";
    WriteFile(tmp / "download.ppm", kPpm);
    YvSFImage field;
    PlaceTraversal t;
    t.world = "http://example.invalid/world.wrl";
    // With no cache entry for the remote URL, the read fails with -1; no download is attempted.
    EXPECT_EQ(ReadImageUrlIntoField(url.c_str(), 0, &t, "Image", &field), -1) << "nothing downloads here";
    EXPECT_EQ(field.pixels, nullptr);
    std::string stored;
    // Once the file is stored in the URL cache under that URL, the same read succeeds.
    ASSERT_TRUE(TheUrlCache().Store(url, tmp / "download.ppm", 0, stored));
    EXPECT_EQ(ReadImageUrlIntoField(url.c_str(), 0, &t, "Image", &field), 0);
    EXPECT_EQ(field.width, 2);
    // A world from the network cannot reach local files through an image.
    WriteFile(tmp / "local.ppm", kPpm);
    YvSFImage other;
    // The traversal's world is a network URL, so an absolute local path is refused and the field
    // stays empty.
    EXPECT_EQ(ReadImageUrlIntoField((tmp / "local.ppm").c_str(), 0, &t, "Image", &other), -1);
    EXPECT_EQ(other.pixels, nullptr);
}

TEST_F(ImageUrlTest, TextureFiles) {
    WriteFile(tmp / "p.ppm", kPpm);
    CapturingReporter reporter;
    ImageBuffer image;
    image.Init();
    EXPECT_EQ(ReadTextureFile((tmp / "p.ppm").c_str(), 16, &image, kImageDefaultLoadFlags, 0), 1);
    EXPECT_EQ(image.width, 2);
    // FreeAll followed by Init returns the buffer to its empty state before it is reused.
    image.FreeAll();
    image.Init();
    // A missing texture file returns -1 without any warning, as the empty list confirms.
    EXPECT_EQ(ReadTextureFile((tmp / "missing.ppm").c_str(), 16, &image, kImageDefaultLoadFlags, 0), -1);
    EXPECT_TRUE(reporter.warnings.empty());
    // The same readable file with 10 instead of 16 as the second argument fails and warns of an
    // unknown extension.
    EXPECT_EQ(ReadTextureFile((tmp / "p.ppm").c_str(), 10, &image, kImageDefaultLoadFlags, 0), -1);
    EXPECT_TRUE(Has(reporter.warnings,
                    "Read Texture File : unknown file extension for file '" + tmp / "p.ppm" + "'"));
    image.FreeAll();
}

}  // namespace
