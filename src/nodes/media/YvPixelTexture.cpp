/*
 * Implements four texture nodes. PixelTexture builds its picture from its image field; Texture2
 * loads one named file, or else uses its image field; Image reads a url list into its own image
 * field and applies alpha there; ScaledImage resamples another node's picture by a scale mode.
 * Loading runs as repeated load steps that poll a YFileRequest and loop through its states until
 * they must wait. The kDefined bit of textureFlags marks a ready picture, and clearing it makes a
 * later traversal load or derive again.
 */
#include "nodes/media/YvPixelTexture.h"

#include <algorithm>
#include <cmath>

#include <string>

#include "nodes/YNodeBrowser.h"
#include "nodes/media/ReadImageUrl.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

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
// Apply passes repeat only for kRepeat, so any other wrap value clamps.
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
// ScaledImage's table chains to Image's, so it has url, alpha and the other Image fields besides
// its own.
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

// The Image base constructor has already run and set kStandardNode to false.
YvScaledImage::YvScaledImage() { fields.attach(this); }
YvFieldData* YvScaledImage::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- PixelTexture

int YvPixelTexture::OnFieldChanged(YvField* field) {
    // An image change drops the device texture, so the next Apply takes the slow path and defines
    // it again.
    touchBrowser();
    if (field == &image) ReleaseTexture();
    return YvNode::OnFieldChanged(field);
}

int YvPixelTexture::Define(YglRenderTraversal& t) { return CreateFromSFImage(t, &image); }

// When the texture is ready it is applied as it is. Otherwise it is defined first, and a positive
// result gains 0x10 to mark a fresh upload: an ApplyTexture result of 3 becomes 0x13. Results of 0
// or below pass unchanged.
int YvPixelTexture::Apply(YglRenderTraversal& t) {
    if (texture && texture->IsReady())
        return ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
    Define(t);
    const int result = ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
    return result > 0 ? result + 0x10 : result;
}

// ---------------------------------------------------------------- Texture2

int YvTexture2::Do(YTraversal& t) { return YvSetElement(t, YvTexture2Element::Kind(), this); }

int YvTexture2::Do(YglRenderTraversal& t) {
    // With texturing off the element is not set at all.
    if (!t.texturing) return 0;
    // A file not read yet gets one more load step (a failed one ends in state
    // 5); the picture of the image field is made once.
    const bool named = !filename.isDefault() && *filename.getValue();
    // A stopped traversal never starts or continues a load; it only sets the element.
    if (!t.stop && (!isDefined() || (named && request.state != YFileRequest::kRead))) Define(t);
    return YvSetElementInPlace(t, YvTexture2Element::Kind(), this);
}

// There is no prefetch: the request starts only in the render traversal's Define.
int YvTexture2::DoLoadInlines(YGeometryTraversal&) { return 0; }

// A new file name or image drops the texture and restarts the request. It also clears
// waitingForPicture, so the new load does not wait for the old picture.
int YvTexture2::OnFieldChanged(YvField* field) {
    if (field == &filename || field == &image) {
        ReleaseTexture();
        request.Restart();
        waitingForPicture = false;
    }
    return YvNode::OnFieldChanged(field);
}

int YvTexture2::OnChanged() {
    ReleaseTexture();
    return YvNode::OnChanged();
}

// A non-empty filename takes priority over the image field, which is used only when no file is
// named.
int YvTexture2::Define(YglRenderTraversal& t) {
    if (!filename.isDefault() && *filename.getValue()) {
        // The texture went (a field change, a device reset) after the file
        // was read: read the file again.
        if (request.state == YFileRequest::kRead && !texture) request.Restart();
        return LoadStep(t);
    }
    return CreateFromSFImage(t, &image);
}

int YvTexture2::Apply(YglRenderTraversal& t) {
    // A picture made from the image field has no file to load again from: when
    // its surface went (a sweep, a device change) it is made again from the
    // field, as a PixelTexture does.
    const bool named = !filename.isDefault() && *filename.getValue();
    if (!named && texture && !texture->IsReady()) CreateFromSFImage(t, &image);
    return ApplyTexture(t, wrapS.getValue() == kRepeat, wrapT.getValue() == kRepeat, (textureFlags & kHasAlpha) != 0);
}

// Each state either moves to another state and loops, or ends the step: 0 to wait or on failure, 1
// once the file is read or has just been tried.
int YvTexture2::LoadStep(YglRenderTraversal& t) {
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    // A file in flight is polled first, so the switch sees its latest state.
    if (request.file) request.state = request.Poll();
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
                const int state = request.Start(context, filename.getValue(), world ? world : "", "Texture2",
                                                t.requestFlags, browser ? browser->RequestWindow() : 0, 0, 0,
                                                browser ? browser->GetReporter() : nullptr,
                                                browser ? browser->WorldRequest() : nullptr);
                // A start that stays unstarted or reports a state past kRead is not stored. The
                // state stays kNotStarted, so the next step calls Start again.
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
                // Each waiting request is counted in the traversal's pendingLoads.
                ++t.pendingLoads;
                return 0;
            case YFileRequest::kLoaded: {
                // -1 from pollPicture ends the step with 0, and -2 reads the local file now
                // through LoadFromFile. Any other value is used as the result.
                int result = pollPicture(t);
                if (result == -1) return 0;
                if (result == -2) {
                    const std::string local = request.GetLocalFile();
                    const std::string url = request.GetUrl();
                    result = LoadFromFile(t, local.c_str(), url.c_str(), request.GetFileType(), false);
                    // The picture is read off the frame loop: the file stays until it is there.
                    if (waitsForPicture(t)) return 0;
                }
                // A failed read leaves kFailed with the file released. The next step finds no file
                // to poll and turns kFailed into kAllFailed.
                const bool ok = result > 0;
                if (!ok) {
                    request.ReleaseFile();
                    request.state = YFileRequest::kFailed;
                } else {
                    request.state = YFileRequest::kRead;
                }
                if (browser) {
                    browser->CountMediaLoad(!ok);
                }
                // 1 is returned on failure as well; the browser counts the load as failed or not.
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
    // An alpha change on a defined Image applies alpha to the current pixels in place. It then
    // marks the image field set and forwards its event, and skips YvImageTexture's handling.
    if ((field == &alpha || field == &alphaColor) && isDefined()) {
        PrepareImage();
        image.setDefault(false);
        image.forwardEvent();
        return YvNode::OnChanged();
    }
    return YvImageTexture::OnFieldChanged(field);
}

// The url and the last flag are ignored: the file goes into the image field.
int YvImage::LoadFromFile(YglRenderTraversal& t, const char* localFile, const char*, int32_t fileType, bool) {
    return readFile(t, localFile, fileType);
}

// A negative read status is passed on. Any other status applies alpha, marks the picture defined
// and returns 1.
int YvImage::readFile(YTraversal& t, const char* file, int32_t fileType) {
    const int status = ReadImageUrlIntoField(file, fileType, &t, "Image", &image);
    if (status < 0) return status;
    PrepareImage();
    textureFlags |= kDefined;
    return 1;
}

// The picture argument is ignored; the node's own image field is prepared.
int YvImage::CreateFromSFImage(YglRenderTraversal&, const YvSFImage*) {
    PrepareImage();
    textureFlags |= kDefined;
    return 1;
}

// ---------------------------------------------------------------- ScaledImage

int YvScaledImage::OnFieldChanged(YvField* field) {
    // Clearing kDefined makes the next Do or Rescale derive the picture again.
    if (isDefined() && (field == &srcImage || field == &scale || field == &scaleFactor || field == &filter))
        textureFlags &= uint8_t(~kDefined);
    return YvImage::OnFieldChanged(field);
}

// ---------------------------------------------------------------- YvImage

int YvImage::Do(YglRenderTraversal& t) {
    if (!isDefined() && !t.stop) LoadStep(t);
    return isDefined() ? 1 : 0;
}

int YvImage::LoadStep(YTraversal& t) {
    // Without urls the image field is the picture. Alpha is applied once if it has pixels, and the
    // node is defined even when it has none; getImage then returns null.
    if (url.getNum() == 0) {
        if (!isDefined() && image.pixels) PrepareImage();
        request.state = YFileRequest::kMissingUrl;
        textureFlags |= kDefined;
        return 1;
    }
    if (request.file) request.state = request.Poll();
    for (;;) {
        switch (request.state) {
        case YFileRequest::kNotStarted: {
            const int state = StartTextureUrl(request, url, t, "ImageTexture", false);
            if (state == YFileRequest::kNotStarted) return 0;
            request.state = state;
            continue;
        }
        case YFileRequest::kLoaded: {
            // The defined bit and the texture are dropped before reading, so a failed read leaves
            // the node undefined.
            textureFlags &= uint8_t(~kDefined);
            releaseTexture();
            const std::string local = request.GetLocalFile();
            const int result = readFile(t, local.c_str(), request.GetFileType());
            request.ReleaseFile();
            // readFile returns 1 or a negative status, so every failure gives kFailed.
            request.state = result < 1 ? YFileRequest::kFailed : YFileRequest::kRead;
            CountMediaLoad(NodeBrowserOf(t.browser), result < 1);
            return 1;
        }
        case YFileRequest::kRead:
            return 1;
        default:
            // Other states go to TextureUrlFailedOrPending. A true result runs the switch again,
            // and a false one ends the step with 0.
            if (TextureUrlFailedOrPending(request, url.getNum(), t)) continue;
            return 0;
        }
    }
}

// Starts a load step when needed. Returns the image only if the node is defined and the picture
// has pixels and positive width, height and components.
const YvSFImage* YvImage::getImage(YTraversal& t) {
    if (!isDefined() && !t.stop) LoadStep(t);
    if (!isDefined()) return nullptr;
    return image.pixels && image.width >= 1 && image.height >= 1 && image.components >= 1 ? &image : nullptr;
}

const YvSFImage* YvImage::pollImage(YTraversal& t) { return getImage(t); }

// Nothing happens while alpha is unset. With no alphaColor the alpha goes to the whole picture;
// otherwise setAlphaForColor is given the colour and the alpha.
void YvImage::PrepareImage() {
    if (alpha.isDefault()) return;
    if (alphaColor.isDefault()) {
        image.setAlpha(alpha.getValue());
    } else {
        float r = 0, g = 0, b = 0;
        alphaColor.getValue(r, g, b);
        image.setAlphaForColor(r, g, b, alpha.getValue());
    }
}

// Marks the picture changed and drops the device surface of any texture.
void YvImage::ImageChanged() {
    imageFlags |= kImageChanged;
    if (texture) texture->ReleaseSurface();
}

// ---------------------------------------------------------------- YvScaledImage

namespace {

// The picture of a source node: an Image or ScaledImage through its get-image
// step, a PixelTexture's image field; null for other nodes and for a picture
// without pixels.
const YvSFImage* SourcePicture(YvNode* node, YTraversal& t) {
    const YvSFImage* picture = nullptr;
    if (node->IsA(&YvImage::classType))
        picture = static_cast<YvImage*>(node)->getImage(t);
    else if (node->IsA(&YvPixelTexture::classType))
        picture = static_cast<YvPixelTexture*>(node)->GetImageField();
    // Pictures with more than four components are rejected as well.
    if (!picture || !picture->pixels || picture->width < 1 || picture->height < 1 || picture->components < 1 ||
        picture->components > 4)
        return nullptr;
    return picture;
}

}  // namespace

// TO_WINDOW scales the render size by the factors, so 0.5 on 800×600 gives 400×300. TO_SIZE takes
// the factors as the size. BY_FACTOR scales the source, and NONE keeps the source size. Each side
// is capped at kMaxSide.
bool YvScaledImage::TargetSize(int mode, float fx, float fy, int sw, int sh, int rw, int rh, int& w, int& h) {
    double dw = sw, dh = sh;
    switch (mode) {
        case kToWindow:
            dw = double(rw) * fx, dh = double(rh) * fy;
            break;
        case kToSize:
            dw = fx, dh = fy;
            break;
        case kByFactor:
            dw = double(fx) * sw, dh = double(fy) * sh;
            break;
        default:
            break;
    }
    // Truncated first, as the sizes are whole pixels; NaN and negative sides
    // produce nothing.
    dw = std::trunc(dw), dh = std::trunc(dh);
    // A side that truncates to 0 is taken from the other by the source's aspect ratio. BY_FACTOR
    // (2, 0) on 64×32 gives 128, then trunc(128·32/64) = 64. If both sides are 0, both stay 0 and
    // the call fails.
    if (dw == 0 && sh > 0)
        dw = std::trunc(dh * sw / sh);
    else if (dh == 0 && sw > 0)
        dh = std::trunc(dw * sh / sw);
    if (!(dw >= 1) || !(dh >= 1)) return false;
    w = int(std::min(dw, double(kMaxSide)));
    h = int(std::min(dh, double(kMaxSide)));
    return true;
}

// With no srcImage the result is 1, but the node is not marked defined. The deriving_ flag returns
// 0 when a source chain leads back to this node while it is being read.
int YvScaledImage::Derive(YTraversal& t, bool rendering, int rw, int rh) {
    YvNode* node = srcImage.getValue();
    if (!node) return 1;
    node = node->effectiveNode(&t);
    if (!node || deriving_) return 0;
    deriving_ = true;
    const YvSFImage* source = SourcePicture(node, t);
    deriving_ = false;
    if (!source) return 0;
    const int mode = scale.getValue();
    int w = 0, h = 0;
    const bool sized =
        TargetSize(mode, scaleFactor.x, scaleFactor.y, source->width, source->height, rw, rh, w, h);
    // While rendering, a defined TO_WINDOW picture whose window size is unchanged is not
    // resampled.
    if (rendering && isDefined() && mode == kToWindow && sized && w == image.width && h == image.height) return 1;
    if (sized && image.setScaled(w, h, source->width, source->height, source->components, source->pixels, 0)) {
        PrepareImage();
        ImageChanged();
    }
    // The node is marked defined even when no size came out or setScaled failed, so it is not
    // derived again until a field changes.
    textureFlags |= kDefined;
    return 1;
}

// Non-window modes stop once defined. TO_WINDOW derives on every render with the RenderState's
// size, or 0×0 without one.
int YvScaledImage::Do(YglRenderTraversal& t) {
    if (isDefined() && scale.getValue() != kToWindow) return 1;
    const RenderState* rs = RenderStateOf(t);
    return Derive(t, true, rs ? rs->renderWidth : 0, rs ? rs->renderHeight : 0);
}

// ScaledImage's load step derives from its source; it never downloads its url here.
int YvScaledImage::LoadStep(YTraversal& t) { return Rescale(t); }

// The status of Image's readFile is returned, and ImageChanged runs only on success. kDefined is
// set either way.
int YvScaledImage::readFile(YTraversal& t, const char* file, int32_t fileType) {
    const int status = YvImage::readFile(t, file, fileType);
    if (status >= 0) ImageChanged();
    textureFlags |= kDefined;
    Rescale(t);
    return status;
}

int YvScaledImage::CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* picture) {
    const int status = YvImage::CreateFromSFImage(t, picture);
    ImageChanged();
    Rescale(t);
    return status;
}

// TO_WINDOW gives -1, since it is derived only by the render Do, which knows the window size.
// Other modes derive without a render size.
int YvScaledImage::Rescale(YTraversal& t) {
    if (scale.getValue() == kToWindow) return -1;
    if (isDefined()) return 1;
    return Derive(t, false, 0, 0);
}
