/*
 * Builds a scene node from a single picture or movie file. CreateNodeFromImage first reads the
 * picture's size through a file request resolved against the browser's world url. It then chooses
 * by kind: a texture node, a Shape holding a textured rectangle whose width follows the picture's
 * aspect ratio, or a Background that shows the file on four sides. Any other kind returns null,
 * after the size has already been read.
 */
#include "nodes/NodeFromImage.h"

#include <string>

#include "nodes/YNodeBrowser.h"
#include "geometry/YPolyShells.h"
#include "nodes/geometry/ShellToVrml.h"
#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/YFile.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvTexture.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvBindable.h"

namespace {

// The picture's width and height, read through the loader; 0 0 when it
// cannot be read. Palette pictures are kept as they are except for kinds 2
// and 8. The load flags go to this read only.
void PictureSize(YNodeBrowser* browser, const std::string& name, int kind, int& width, int& height) {
    // Zeroed first, so every early return reports a size of 0 0.
    width = height = 0;
    YFileRef request(new YFile);
    if (browser)
        if (const char* world = browser->GetWorldUrl(); world && *world) request->SetBaseUrl(world);
    request->SetUrl(name);
    // A failed load, or a request that gives no local file to read, leaves the size at 0 0.
    if (request->Load() < 0 || request->fileToRead.empty()) return;
    const uint32_t flags = kind == 2 || kind == 8 ? 0x2504u : 0x2514u;
    ImageBuffer image;
    image.Init();
    ReadImageWithOptions(FileTypeFromPath(request->fileToRead), request->fileToRead.c_str(), &image, 1, 1, 1024,
                         1024, flags, 0);
    // The size is kept only when the reader produced pixels. The buffer is freed in either case.
    if (image.pixels) width = image.width, height = image.height;
    image.FreeAll();
}

YvNode* Texture(const char* name, bool movie) {
    if (movie) {
        auto* texture = new YvMovieTexture();
        // The texture's url list holds just the one given name. A movie texture is also set to
        // loop.
        texture->url.setValues(1, &name);
        texture->loop.setValue(true);
        return texture;
    }
    auto* texture = new YvImageTexture();
    texture->url.setValues(1, &name);
    return texture;
}

}  // namespace

YvNode* CreateNodeFromImage(YNodeBrowser* browser, const char* name, int kind) {
    // A null name becomes the empty string, so the string copy below always has a valid source.
    if (!name) name = "";
    const std::string file(name);
    int width = 0, height = 0;
    // The size is read for every kind, even though only the two shape kinds use it.
    PictureSize(browser, file, kind, width, height);
    switch (kind) {
        case kImageNodeTexture:
        case kImageNodeMovieTexture:
            return Texture(file.c_str(), kind == kImageNodeMovieTexture);
        case kImageNodeShape:
        case kImageNodeMovieShape: {
            Point3 corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
            // Example: a 640x480 picture gives a = 1.333, so x runs from -1.333 to 1.333 while y
            // stays between -1 and 1. Height 0, from an unreadable picture, keeps the 2x2 square.
            if (height > 0) {
                const float a = float(width) / float(height);
                corners[0].x = corners[3].x = -a;
                corners[1].x = corners[2].x = a;
            }
            // The parameters map the corners to the picture's corners in the same order: (0,0) at
            // lower left, round to (0,1) at upper left.
            const Point3 parameters[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
            YvRef<YPolygon> quad(new YPolygon(4, corners));
            quad->SetVertexParameters(4, parameters);
            auto* appearance = new YvAppearance();
            appearance->texture.setValue(Texture(file.c_str(), kind == kImageNodeMovieShape));
            auto* shape = new YvShape();
            shape->appearance.setValue(appearance);
            // The rectangle is converted without reversal and without a coordinate or texture
            // matrix, and is marked solid.
            shape->geometry.setValue(ShellToIndexedFaceSet(*quad, false, nullptr, nullptr, true));
            return shape;
        }
        case kImageNodeBackground: {
            auto* background = new YvBackground();
            const char* url = file.c_str();
            // Only back, front, left and right get the file. The top and bottom urls are left
            // unset.
            for (YvMFString* side : {&background->backUrl, &background->frontUrl, &background->leftUrl,
                                     &background->rightUrl})
                side->setValues(1, &url);
            return background;
        }
        default:
            return nullptr;
    }
}
