/*
 * Gives the base texture node its default behaviour and implements the ImageTexture node. In the
 * base, the creation methods other than CreateFromSFImage return -1, and ShareByUrl and Apply
 * return 0; subclasses that override them create real textures. CreateFromSFImage turns a picture
 * field into a CreateFromPixels call. releaseTexture drops the device texture and its alpha flags.
 * ImageTexture's set_unload also clears the defined flag and restarts the request.
 */
#include "media/YvTexture.h"

#include "vrml/YvSFImage.h"

RT_DEFINE_ABSTRACT_TYPE(YvTexture, YvNode);
RT_DEFINE_TYPE(YvImageTexture, YvTexture);

namespace {
const YvFieldDecl kImageTextureFields[] = {
    {"url", kYvExposedField, yvFieldOf<&YvImageTexture::url>},
    {"repeatS", kYvExposedField, yvFieldOf<&YvImageTexture::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&YvImageTexture::repeatT>},
    {.name = "set_unload",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&YvImageTexture::setUnload),
     .handlerType = &YvSFBool::classType,
     .handlerTypeId = kYvSFBool},
    {"isLoaded", kYvEventOut, yvFieldOf<&YvImageTexture::isLoaded>},
};
}  // namespace

// The base has no fields of its own.
YvClassFields YvTexture::fields(nullptr);
// ImageTexture's table is chained to the base's table, which is empty.
YvClassFields YvImageTexture::fields(kImageTextureFields, &YvTexture::fields);

// ---------------------------------------------------------------- YvTexture

YvTexture::YvTexture() { fields.attach(this); }

YvFieldData* YvTexture::getFieldData() { return fields.data(); }

void YvTexture::releaseTexture() {
    texture = nullptr;
    // Only the alpha and colour-key flags are cleared. kDefined stays set, so a released texture
    // still counts as defined until a caller clears that flag.
    textureFlags &= uint8_t(~(kHasAlpha | kColourKeyed));
}

int YvTexture::Define(YglRenderTraversal&) {
    textureFlags |= kDefined;
    return 0;
}

int YvTexture::LoadFromFile(YglRenderTraversal&, const char*, const char*, int32_t, bool) { return -1; }

int YvTexture::CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* image) {
    // Width, height, components and pixels must all be present. For example, a picture 0 pixels
    // wide skips to the fallback below.
    if (image && image->width > 0 && image->height > 0 && image->components > 0 && image->pixels) {
        // GL formats by bytes per pixel: luminance, luminance-alpha, RGB, RGBA.
        static const int32_t kGlFormats[5] = {0, 0x1909, 0x190A, 0x1907, 0x1908};
        // components 1 to 4 select a table entry. Any count above 4 gives format 0, which is
        // passed on unchanged.
        int32_t format = image->components <= 4 ? kGlFormats[image->components] : 0;
        return CreateFromPixels(t, format, image->width, image->height, image->components, image->pixels);
    }
    // Without a usable picture, the node ends up defined but with no texture, and the method
    // returns 1.
    releaseTexture();
    textureFlags |= kDefined;
    return 1;
}

int YvTexture::CreateFromImage(YglRenderTraversal&, ImageBuffer*, int32_t) { return -1; }

int YvTexture::CreateFromPixels(YglRenderTraversal&, int32_t, int32_t, int32_t, int32_t, const uint8_t*) {
    return -1;
}

int YvTexture::ShareByUrl(YglRenderTraversal&, const char*) { return 0; }

int YvTexture::Apply(YglRenderTraversal&) { return 0; }

// ---------------------------------------------------------------- YvImageTexture

YvImageTexture::YvImageTexture() {
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvImageTexture::getFieldData() { return fields.data(); }

int YvImageTexture::setUnload(YvField* value) {
    // Only a true SFBool unloads. A false value, null, or a field of another type returns 0 and
    // changes nothing.
    if (!value || !value->IsA(&YvSFBool::classType) || !static_cast<YvSFBool*>(value)->getValue()) return 0;
    // kDefined is cleared together with the texture, so the next render must define the node
    // again. The restarted request and isLoaded false then report the texture as not loaded.
    textureFlags &= uint8_t(~kDefined);
    releaseTexture();
    request.Restart();
    isLoaded.setValue(false);
    return 1;
}
