// Nodes made from a lone image file: textures with the one url, the textured
// rectangle in the picture's aspect ratio, and the Background of four sides.
#include <gtest/gtest.h>

#include <string>

#include "core/BrowserFixture.h"
#include "media/ImageFixtures.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvTexture.h"
#include "support/TempDir.h"
#include "nodes/NodeFromImage.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"

namespace {

// A black 24-bit BMP of the given size.
std::string Picture(const TempDir& dir, int width, int height) {
    imagetest::Bmp bmp;
    bmp.width = width, bmp.height = height;
    // Each row is padded to a multiple of 4 bytes, as BMP rows are. Width 5 needs 15 bytes and is
    // stored as 16; width 4 needs 12 and takes no padding. Zero bytes make the picture black.
    bmp.bits.assign(size_t((width * 3 + 3) / 4 * 4) * size_t(height), char(0));
    const std::string path = dir / "picture.bmp";
    WriteFile(path, bmp.Build());
    return path;
}

bool HoldsOnly(const YvMFString& urls, const std::string& url) {
    // getNum is checked first, so getString(0) is never read from an empty field.
    return urls.getNum() == 1 && url == urls.getString(0);
}

}  // namespace

TEST(CreateNodeFromImage, TheRectangleTakesThePicturesAspect) {
    struct Case {
        const char* name;
        int width, height;  // 0 0: no file
        int kind;
        float halfWidth;
        bool movie;
    };
    // The rectangle is always 2 high, and its half width is width / height: 200 x 100 gives 2, and
    // 100 x 200 gives 0.5. A picture that cannot be read keeps the half width at 1, a square. The
    // movie kind gets a looping MovieTexture; the other kinds get an ImageTexture.
    const Case cases[] = {
        {"200 x 100 as a shape: 4 wide, 2 high", 200, 100, kImageNodeShape, 2.0f, false},
        {"100 x 200 as a movie shape", 100, 200, kImageNodeMovieShape, 0.5f, true},
        {"a missing picture stays square", 0, 0, kImageNodeShape, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A zero width writes no file, so the node is built from a path that does not exist.
        const std::string path = c.width ? Picture(dir, c.width, c.height) : dir / "missing.bmp";
        YvRef<YvNode> node(CreateNodeFromImage(nullptr, path.c_str(), c.kind));
        ASSERT_TRUE(node && node->IsA(&YvShape::classType));
        auto& shape = *static_cast<YvShape*>(node.get());
        auto* set = static_cast<Yv2IndexedFaceSet*>(shape.geometry.getValue());
        ASSERT_TRUE(set && set->IsA(&Yv2IndexedFaceSet::classType));
        auto* coord = static_cast<YvCoordinate*>(set->coord.getValue());
        ASSERT_TRUE(coord && coord->point.getNum() == 4);
        const float a = c.halfWidth;
        // Corners run counter-clockwise from the bottom left, in the z = 0 plane.
        const Point3 corners[4] = {{-a, -1, 0}, {a, -1, 0}, {a, 1, 0}, {-a, 1, 0}};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(coord->point.get1Value(i), corners[i]) << i;
        auto* texCoord = static_cast<YvTextureCoordinate*>(set->texCoord.getValue());
        ASSERT_TRUE(texCoord && texCoord->point.getNum() == 4);
        // The third texture coordinate, at the top-right corner, is (1, 1), so the whole picture
        // spans the face.
        EXPECT_EQ(texCoord->point.get1Value(2).x, 1.0f);
        EXPECT_EQ(texCoord->point.get1Value(2).y, 1.0f);
        // Four corner indices, then the -1 that closes the one face.
        ASSERT_EQ(set->coordIndex.getNum(), 5);
        EXPECT_EQ(set->coordIndex.getValues()[4], -1);
        auto* appearance = static_cast<YvAppearance*>(shape.appearance.getValue());
        ASSERT_NE(appearance, nullptr);
        YvNode* texture = appearance->texture.getValue();
        if (c.movie) {
            ASSERT_TRUE(texture && texture->IsA(&YvMovieTexture::classType));
            EXPECT_TRUE(static_cast<YvMovieTexture*>(texture)->loop.getValue());
            EXPECT_TRUE(HoldsOnly(static_cast<YvMovieTexture*>(texture)->url, path));
        } else {
            ASSERT_TRUE(texture && texture->IsA(&YvImageTexture::classType));
            EXPECT_TRUE(HoldsOnly(static_cast<YvImageTexture*>(texture)->url, path));
        }
    }
}

// The texture kind carries the path as its only url. The movie texture kind sets loop to true
// explicitly, not by default. The background kind puts the path on the four upright sides and
// leaves top and bottom empty. Kinds 2, 6 and -1 give no node.
TEST(CreateNodeFromImage, TexturesBackgroundsAndUnknownKinds) {
    TempDir dir;
    const std::string path = Picture(dir, 4, 4);
    YvRef<YvNode> image(CreateNodeFromImage(nullptr, path.c_str(), kImageNodeTexture));
    ASSERT_TRUE(image && image->IsA(&YvImageTexture::classType));
    EXPECT_TRUE(HoldsOnly(static_cast<YvImageTexture*>(image.get())->url, path));

    YvRef<YvNode> movie(CreateNodeFromImage(nullptr, path.c_str(), kImageNodeMovieTexture));
    ASSERT_TRUE(movie && movie->IsA(&YvMovieTexture::classType));
    EXPECT_TRUE(static_cast<YvMovieTexture*>(movie.get())->loop.getValue());
    EXPECT_FALSE(static_cast<YvMovieTexture*>(movie.get())->loop.isDefault());

    YvRef<YvNode> sides(CreateNodeFromImage(nullptr, path.c_str(), kImageNodeBackground));
    ASSERT_TRUE(sides && sides->IsA(&YvBackground::classType));
    auto& b = *static_cast<YvBackground*>(sides.get());
    for (const YvMFString* side : {&b.backUrl, &b.frontUrl, &b.leftUrl, &b.rightUrl}) EXPECT_TRUE(HoldsOnly(*side, path));
    EXPECT_EQ(b.topUrl.getNum(), 0);
    EXPECT_EQ(b.bottomUrl.getNum(), 0);

    for (int kind : {2, 6, -1}) EXPECT_EQ(CreateNodeFromImage(nullptr, path.c_str(), kind), nullptr) << kind;
}

// A 200 x 100 picture, left half red and right half green, opened as a world.
TEST(CreateNodeFromImage, ALoneImageOpensAsATexturedRectangle) {
    using namespace browsertest;
    Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // Each 200-pixel row takes 600 bytes, already a multiple of 4, so no padding is pushed. The
    // bytes go in blue, green, red order.
    imagetest::Bmp bmp;
    bmp.width = 200, bmp.height = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool left = x < 100;
            bmp.bits.push_back(char(0));                  // blue
            bmp.bits.push_back(char(left ? 0 : 255));     // green
            bmp.bits.push_back(char(left ? 255 : 0));     // red
        }
    const std::string path = b.files / "wide.bmp";
    WriteFile(path, bmp.Build());
    ASSERT_GE(b.view->ReadFile(path.c_str()), 0);
    ASSERT_TRUE(b.view->scene);
    b.view->Redraw();
    b.view->Redraw();
    // The pixel at x 20 should be red and the one at x 44 green, each channel within 16, showing
    // that the picture's left and right halves are drawn in place.
    EXPECT_TRUE(Near(b.Pixel(20, 32), {255, 0, 0}, 16)) << b.Pixel(20, 32)[0] << " " << b.Pixel(20, 32)[1];
    EXPECT_TRUE(Near(b.Pixel(44, 32), {0, 255, 0}, 16)) << b.Pixel(44, 32)[0] << " " << b.Pixel(44, 32)[1];
}
