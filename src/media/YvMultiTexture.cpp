/*
 * Declares MultiTexture's four exposed fields on top of YvTexture's table. The constructor empties
 * mode, texture and textureTransform, then attaches the table. Unlike the other texture
 * constructors shown, it leaves kStandardNode untouched.
 */
#include "media/YvMultiTexture.h"

RT_DEFINE_TYPE(YvMultiTexture, YvTexture);

namespace {
const YvFieldDecl kMultiTextureFields[] = {
    {"mode", kYvExposedField, yvFieldOf<&YvMultiTexture::mode>},
    {"texture", kYvExposedField, yvFieldOf<&YvMultiTexture::texture>},
    {"textureTransform", kYvExposedField, yvFieldOf<&YvMultiTexture::textureTransform>},
    {"textureOp", kYvExposedField, yvFieldOf<&YvMultiTexture::textureOp>},
};
}  // namespace

YvClassFields YvMultiTexture::fields(kMultiTextureFields, &YvTexture::fields);

YvMultiTexture::YvMultiTexture() {
    mode.allocValues(0);
    texture.allocValues(0);
    textureTransform.allocValues(0);
    fields.attach(this);
}
YvFieldData* YvMultiTexture::getFieldData() { return fields.data(); }
