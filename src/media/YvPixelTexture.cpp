#include "media/YvPixelTexture.h"

RT_DEFINE_TYPE(YvPixelTexture, YvTexture);
RT_DEFINE_TYPE(YvTexture2, YvTexture);
RT_DEFINE_TYPE(YvImage, YvImageTexture);
RT_DEFINE_TYPE(YvScaledImage, YvImage);

namespace {
const YvFieldDecl kPixelTextureFields[] = {
    {"image", kYvExposedField, yvFieldOf<&YvPixelTexture::image>},
    {"repeatS", kYvExposedField, yvFieldOf<&YvPixelTexture::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&YvPixelTexture::repeatT>},
};
const YvFieldDecl kTexture2Fields[] = {
    {"filename", kYvExposedField, yvFieldOf<&YvTexture2::filename>},
    {"image", kYvExposedField, yvFieldOf<&YvTexture2::image>},
    {"wrapS", kYvExposedField, yvFieldOf<&YvTexture2::wrapS>, "Wrap"},
    {"wrapT", kYvExposedField, yvFieldOf<&YvTexture2::wrapT>, "Wrap"},
};
const YvEnumDecl kTexture2Enums[] = {
    {"Wrap", "REPEAT", YvTexture2::kRepeat},
    {"Wrap", "CLAMP", YvTexture2::kClamp},
};
const YvFieldDecl kImageFields[] = {
    {"url", kYvExposedField, yvFieldOf<&YvImage::url>},
    {"repeatS", kYvExposedField, yvFieldOf<&YvImage::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&YvImage::repeatT>},
    {"image", kYvExposedField, yvFieldOf<&YvImage::image>},
    {"alpha", kYvExposedField, yvFieldOf<&YvImage::alpha>},
    {"alphaColor", kYvExposedField, yvFieldOf<&YvImage::alphaColor>},
};
const YvFieldDecl kScaledImageFields[] = {
    {"srcImage", kYvExposedField, yvFieldOf<&YvScaledImage::srcImage>},
    {"scale", kYvExposedField, yvFieldOf<&YvScaledImage::scale>, "Scale"},
    {"scaleFactor", kYvExposedField, yvFieldOf<&YvScaledImage::scaleFactor>},
    {"filter", kYvExposedField, yvFieldOf<&YvScaledImage::filter>},
};
const YvEnumDecl kScaledImageEnums[] = {
    {"Scale", "NONE", YvScaledImage::kNone},
    {"Scale", "TO_WINDOW", YvScaledImage::kToWindow},
    {"Scale", "TO_SIZE", YvScaledImage::kToSize},
    {"Scale", "BY_FACTOR", YvScaledImage::kByFactor},
};
}  // namespace

YvClassFields YvPixelTexture::fields(kPixelTextureFields, &YvTexture::fields);
YvClassFields YvTexture2::fields(kTexture2Fields, kTexture2Enums, &YvTexture::fields);
// Image's table starts afresh (no events of ImageTexture); ScaledImage adds to it.
YvClassFields YvImage::fields(kImageFields, &YvTexture::fields);
YvClassFields YvScaledImage::fields(kScaledImageFields, kScaledImageEnums, &YvImage::fields);

YvPixelTexture::YvPixelTexture() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvPixelTexture::getFieldData() { return fields.data(); }

YvTexture2::YvTexture2() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvTexture2::getFieldData() { return fields.data(); }

YvImage::YvImage() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvImage::getFieldData() { return fields.data(); }

YvScaledImage::YvScaledImage() { fields.attach(this); }
YvFieldData* YvScaledImage::getFieldData() { return fields.data(); }

const YvSFImage* YvImage::getImage(YTraversal&) {
    return image.pixels && image.width >= 1 && image.height >= 1 && image.components >= 1 ? &image : nullptr;
}

const YvSFImage* YvImage::pollImage(YTraversal& t) { return getImage(t); }
