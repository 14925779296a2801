// Image readers: the first byte picks the reader (or the GIF animation), the rest
// is the file; a picture that reads is then rescaled and converted as textures are.
#include "FuzzFile.h"

#include "media/FileTypes.h"
#include "media/GifImage.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const int kTypes[] = {kFileTypeBmp, kFileTypeRgb,  kFileTypeGif, kFileTypeTarga,
                                 kFileTypePpm, kFileTypePng, kFileTypeJpeg};
    constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);
    const int pick = data[0] % (kTypeCount + 2);
    const std::string path = fuzz::WriteInput(data + 1, size - 1, "img");
    if (pick == kTypeCount) {
        GifAnimation animation;
        animation.scale = 1;
        animation.minWidth = animation.minHeight = 8;
        animation.maxWidth = animation.maxHeight = 256;
        animation.Read(path.c_str());
        return 0;
    }
    if (pick == kTypeCount + 1) {
        FreeGlImageRecord(ReadImageAsGlImage(kFileTypeBmp, path.c_str()));
        return 0;
    }
    ImageBuffer image;
    if (ReadImageForTexture(kTypes[pick], path.c_str(), &image, 1, 1, 512, 512, false, true,
                            kImageDefaultLoadFlags) >= 0 &&
        image.pixels)
        image.DitherTo332();
    image.FreeAll();
    return 0;
}
