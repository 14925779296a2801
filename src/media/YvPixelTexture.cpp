/*
 * Registers the fields of PixelTexture, Texture2, Image and ScaledImage, and builds their textures
 * during rendering. PixelTexture builds from its inline SFImage and drops the texture when that
 * image changes. Texture2 loads the file named by filename through a YFileRequest that LoadStep
 * advances over several render passes, and uses its SFImage when no name is set. Image reads a
 * file into its image field and applies alpha to the pixels. ScaledImage only clears its inherited
 * defined state when a scaling field changes. The kDefined bit in textureFlags and the request
 * state carry progress from one pass to the next.
 */
#include "media/YvPixelTexture.h"

#include <string>

#include "core/Ymodel.h"
#include "media/ReadImageUrl.h"
#include "render/RenderState.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"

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
// wrapS and wrapT name the "Wrap" group, so their text values resolve through kTexture2Enums to
// kRepeat or kClamp.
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
// scale names the "Scale" group declared just below; the other three fields take plain values.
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
// The table is chained to Image's, so ScaledImage also exposes url, image, alpha and the other
// Image fields.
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
    // kStandardNode is cleared explicitly. ScaledImage inherits that setting because its
    // constructor sets no flag after this one runs.
    setFlag(kStandardNode, false);
}
YvFieldData* YvImage::getFieldData() { return fields.data(); }

YvScaledImage::YvScaledImage() { fields.attach(this); }
YvFieldData* YvScaledImage::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- PixelTexture

int YvPixelTexture::OnFieldChanged(YvField* field) {
    // touchBrowser runs for every field, but only a new image drops the built texture, so the next
    // Apply rebuilds it.
    touchBrowser();
    if (field == &image) ReleaseTexture();
    return YvNode::OnFieldChanged(field);
}

int YvPixelTexture::Define(YglRenderTraversal& t) { return CreateFromSFImage(t, &image); }

int YvPixelTexture::Apply(YglRenderTraversal& t) {
    // Fast path: a texture that is already ready is applied without defining it again.
    if (texture && texture->IsReady())
        return ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
    // Define's result is ignored; whether the rebuilt texture applies shows in ApplyTexture's
    // result.
    Define(t);
    const int result = ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
    // A positive result after a rebuild is offset by 0x10, so 1 becomes 17, while the fast path
    // returns 1 unchanged. Zero and negative results pass through as they are.
    return result > 0 ? result + 0x10 : result;
}

// ---------------------------------------------------------------- Texture2

int YvTexture2::Do(YLoadInlinesTraversal&) { return 0; }

int YvTexture2::OnFieldChanged(YvField* field) {
    // A new file name or a new inline image discards the built texture and restarts the file
    // request.
    if (field == &filename || field == &image) {
        ReleaseTexture();
        request.Restart();
    }
    return YvNode::OnFieldChanged(field);
}

// Any other change to the node also drops the texture, which forces the next pass to define it
// again.
int YvTexture2::OnChanged() {
    ReleaseTexture();
    return YvNode::OnChanged();
}

int YvTexture2::Define(YglRenderTraversal& t) {
    // A non-default, non-empty filename takes the file path. Otherwise CreateFromSFImage is called
    // with no image pointer.
    if (!filename.isDefault() && *filename.getValue()) return LoadStep(t);
    return CreateFromSFImage(t, nullptr);
}

int YvTexture2::Apply(YglRenderTraversal& t) {
    // The wrap enums map onto booleans, so CLAMP gives false and REPEAT gives true.
    return ApplyTexture(t, wrapS.getValue() == kRepeat, wrapT.getValue() == kRepeat, (textureFlags & kHasAlpha) != 0);
}

int YvTexture2::LoadStep(YglRenderTraversal& t) {
    YView* browser = t.browser;
    // The state is refreshed from the request only while a file is attached.
    if (request.file) request.state = request.Poll();
    // Only the kNotStarted case loops, after storing a state from Start, so the state Start
    // returned is handled in this same call. Every other case returns.
    for (;;) {
        switch (request.state) {
            case YFileRequest::kNotStarted: {
                if (filename.isDefault() || !*filename.getValue()) {
                    request.ReleaseFile();
                    request.state = YFileRequest::kMissingUrl;
                    return 0;
                }
                const std::string& context = request.TakeContextUrl(&t);
                const char* world = t.GetWorldUrl(nullptr);
                // With no world URL an empty string is passed. The window handle and the reporter
                // are passed only when there is a browser.
                const int state = request.Start(context, filename.getValue(), world ? world : "", "Texture2",
                                                t.requestFlags, browser ? browser->hwnd : 0, 0, 0,
                                                browser ? browser->GetReporter() : nullptr, nullptr);
                // kNotStarted, or any state past kRead, ends the pass with 0 and is not stored in
                // request.state.
                if (state == YFileRequest::kNotStarted || state > YFileRequest::kRead) return 0;
                request.state = state;
                continue;
            }
            case YFileRequest::kEmptyName:
            case YFileRequest::kFailed:
                // There is only one file name.
                request.ReleaseFile();
                request.state = YFileRequest::kAllFailed;
                return 0;
            case YFileRequest::kPending:
            case YFileRequest::kParsing:
                // An outstanding load is counted in t.pendingLoads, and the pass reports 0 for
                // now.
                ++t.pendingLoads;
                return 0;
            case YFileRequest::kLoaded: {
                // The old texture is released before LoadTexture writes the new one into texture.
                ReleaseTexture();
                const std::string local = request.GetLocalFile();
                const std::string url = request.GetUrl();
                // Without a renderState, ok stays false and the load counts as failed.
                const bool ok = t.renderState && t.renderState->LoadTexture(texture, local.c_str(), url.c_str(),
                                                                            request.GetFileType(), false);
                takeRecordFlags();
                if (!ok) {
                    request.ReleaseFile();
                    request.state = YFileRequest::kFailed;
                } else {
                    request.state = YFileRequest::kRead;
                }
                // loadsCompleted and mediaLoaded rise on success and on failure alike; loadsFailed
                // rises only on failure.
                if (browser) {
                    ++browser->loadsCompleted;
                    ++browser->mediaLoaded;
                    if (!ok) ++browser->loadsFailed;
                }
                // The result is 1 whether or not the file loaded, because this pass finished the
                // load.
                return 1;
            }
            case YFileRequest::kRead:
                return 1;
            default:
                return 0;
        }
    }
}

// ---------------------------------------------------------------- Image

int YvImage::OnFieldChanged(YvField* field) {
    // An alpha change on an already defined image rewrites the pixels in place and marks image
    // non-default. It then forwards image's event and goes straight to YvNode::OnChanged,
    // bypassing YvImageTexture::OnFieldChanged.
    if ((field == &alpha || field == &alphaColor) && isDefined()) {
        applyAlpha();
        image.setDefault(false);
        image.forwardEvent();
        return YvNode::OnChanged();
    }
    return YvImageTexture::OnFieldChanged(field);
}

void YvImage::applyAlpha() {
    // With no alpha nothing is changed. With a default alphaColor the alpha covers the whole
    // image; otherwise it applies only to pixels of that color.
    if (alpha.isDefault()) return;
    if (alphaColor.isDefault())
        image.setAlpha(alpha.getValue());
    else
        image.setAlphaForColor(alphaColor.red, alphaColor.green, alphaColor.blue, alpha.getValue());
}

// The URL and the final flag are unused; only the local file and its type reach readFile.
int YvImage::LoadFromFile(YglRenderTraversal& t, const char* localFile, const char*, int32_t fileType, bool) {
    return readFile(t, localFile, fileType);
}

int YvImage::readFile(YTraversal& t, const char* file, int32_t fileType) {
    const int status = ReadImageUrlIntoField(file, fileType, &t, "Image", &image);
    // A negative status is passed on and the image stays undefined. Any other status ends as 1
    // once alpha is applied.
    if (status < 0) return status;
    applyAlpha();
    textureFlags |= kDefined;
    return 1;
}

// The pixels already sit in the image field, so the SFImage argument is ignored and only alpha and
// kDefined are applied.
int YvImage::CreateFromSFImage(YglRenderTraversal&, const YvSFImage*) {
    applyAlpha();
    textureFlags |= kDefined;
    return 1;
}

// ---------------------------------------------------------------- ScaledImage

int YvScaledImage::OnFieldChanged(YvField* field) {
    // Only a defined image is affected: changing srcImage, scale, scaleFactor or filter clears
    // kDefined, and handling then continues in YvImage.
    if (isDefined() && (field == &srcImage || field == &scale || field == &scaleFactor || field == &filter))
        textureFlags &= uint8_t(~kDefined);
    return YvImage::OnFieldChanged(field);
}

const YvSFImage* YvImage::getImage(YTraversal&) {
    // An image counts only if it has pixels and every dimension is at least 1. For example, a 0 by
    // 16 image returns nullptr.
    return image.pixels && image.width >= 1 && image.height >= 1 && image.components >= 1 ? &image : nullptr;
}

// Polling does nothing beyond getImage, so it gives the same answer without starting any load.
const YvSFImage* YvImage::pollImage(YTraversal& t) { return getImage(t); }
