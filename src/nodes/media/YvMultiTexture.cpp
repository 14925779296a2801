/*
 * Implements MultiTexture's field table and its apply step. The step hands the whole draw to the
 * first texture in the list and copies that layer's alpha, colour-key and intensity bits onto this
 * node. The other entries, the texture transforms and the operations are stored but not read here.
 */
#include "nodes/media/YvMultiTexture.h"

#include "vrml/YTraversal.h"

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

// Resolves the first entry through effectiveNode, defines it if needed and returns its Apply
// result; all other textureFlags bits of this node are kept.
int YvMultiTexture::Apply(YglRenderTraversal& t) {
    if (texture.getNum() == 0) return 0;
    YvNode* first = texture.get1Value(0);
    if (first) first = first->effectiveNode(&t);
    if (!first || !first->IsA(&YvTexture::classType)) return 0;
    auto* layer = static_cast<YvTexture*>(first);
    if (!layer->isDefined()) layer->Define(t);
    const int result = layer->Apply(t);
    // The appearance reads the drawing bits from this node.
    textureFlags = uint8_t((textureFlags & ~(kHasAlpha | kColourKeyed | kIntensity)) |
                           (layer->textureFlags & (kHasAlpha | kColourKeyed | kIntensity)));
    return result;
}
