/*
 * Binds textures for drawing and loads ImageTexture pictures. YvTexture holds one
 * reference-counted RenderTexture record and copies its translucent, colour-keyed and grey bits
 * into textureFlags; kDefined tells whether the node still has to run Define. ApplyTexture binds
 * the record and sets texturing, addressing, alpha test and blending on the RenderState, returning
 * bits that describe the picture. A picture decoded off the frame loop is followed through
 * pictureArriving and waitingForPicture. ImageTexture drives a YFileRequest over its url list in
 * LoadStep: it first tries to share a record already made for the same resolved url, else fetches
 * and loads the file, and sends isLoaded as the outcome becomes known.
 */
#include "nodes/media/YvTexture.h"

#include <cstring>

#include "base/Reporter.h"
#include "media/FileTypes.h"
#include "nodes/YNodeBrowser.h"
#include "render/RenderState.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"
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
// ImageTexture's field table is chained after the base's empty one.
YvClassFields YvImageTexture::fields(kImageTextureFields, &YvTexture::fields);

// ---------------------------------------------------------------- YvTexture

namespace {

constexpr int kCompareGreater = 5;  // D3DCMP_GREATER
constexpr int kColourKeyRef = 153;  // 0.6 of full scale

void SetAlphaTest(RenderState& rs, bool on) {
    // Each of these setters skips the device call while the cached RenderState value already
    // matches.
    if (rs.alphaTesting == on) return;
    rs.alphaTesting = on;
    rs.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, on ? 1 : 0);
}

void SetAlphaFunction(RenderState& rs, int function, int reference) {
    if (rs.alphaFunc != function) {
        rs.alphaFunc = function;
        rs.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, function);
    }
    if (rs.alphaRef != reference) {
        rs.alphaRef = reference;
        rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, reference);
    }
}

void SetBlending(RenderState& rs, bool on) {
    if (rs.blending == on) return;
    rs.blending = on;
    rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, on ? 1 : 0);
}

void TexturingOff(RenderState& rs) {
    if (!rs.texturingOn) return;
    rs.SetTexturing(false);
    rs.texturesEnabled = false;
}

// Urls whose content may change between loads are neither shared nor cached.
bool IsNoCacheUrl(const std::string& url) {
    // The match is a plain substring test anywhere in the url.
    return url.find("/no_cache/") != std::string::npos || url.find("/cgi-bin/") != std::string::npos;
}

}  // namespace

YvTexture::YvTexture() { fields.attach(this); }

YvTexture::~YvTexture() { RefCountedRelease(texture); }

YvFieldData* YvTexture::getFieldData() { return fields.data(); }

// Drops the record and its alpha bits but keeps kDefined, so the node is not defined again.
void YvTexture::releaseTexture() {
    RefCountedRelease(texture);
    texture = nullptr;
    textureFlags &= uint8_t(~(kHasAlpha | kColourKeyed));
}

void YvTexture::ReleaseTexture() {
    // Clears kDefined as well, so the next draw runs Define and builds the picture again.
    textureFlags &= uint8_t(~kDefined);
    RefCountedRelease(texture);
    texture = nullptr;
}

void YvTexture::takeRecordFlags() {
    // The record bits are rebuilt from scratch each time; kDefined is set even when there is no
    // record.
    textureFlags &= uint8_t(~(kHasAlpha | kColourKeyed | kIntensity));
    if (texture) {
        if (texture->flags & RenderTexture::kTranslucent) textureFlags |= kHasAlpha;
        if (texture->flags & RenderTexture::kColourKeyed) textureFlags |= kColourKeyed;
        if (texture->flags & RenderTexture::kGrey) textureFlags |= kIntensity;
    }
    textureFlags |= kDefined;
}

int YvTexture::Define(YglRenderTraversal&) {
    textureFlags |= kDefined;
    return 0;
}

int YvTexture::LoadFromFile(YglRenderTraversal& t, const char* localFile, const char* url, int32_t fileType,
                            bool noCache) {
    // Releasing first gives StartTextureLoad an empty pointer to fill; without a render state the
    // result is 0.
    releaseTexture();
    const bool ok =
        RenderStateOf(t) && RenderStateOf(t)->StartTextureLoad(texture, localFile, url, fileType, noCache);
    takeRecordFlags();
    // While the picture is on its way the node is not defined: each draw
    // defines it again and so looks whether the picture is there.
    pictureArriving = pictureOnItsWay();
    if (pictureArriving) textureFlags &= uint8_t(~kDefined);
    return ok ? 1 : 0;
}

bool YvTexture::pictureOnItsWay() const { return texture && (texture->flags & RenderTexture::kDecoding); }

int YvTexture::takeArrivedPicture(YglRenderTraversal& t) {
    // The record gets one Load attempt; -1 while it is still decoding, then 1 for a record that
    // did not fail and 0 otherwise.
    RenderState* rs = RenderStateOf(t);
    if (rs && pictureOnItsWay()) static_cast<D3dRenderTexture*>(texture)->Load(rs->device, *rs);
    if (pictureOnItsWay()) return -1;
    pictureArriving = false;
    takeRecordFlags();
    return texture && !(texture->flags & RenderTexture::kLoadFailed) ? 1 : 0;
}

int YvTexture::pollPicture(YglRenderTraversal& t) {
    // -2 means nothing is awaited, which tells LoadStep to read the file itself.
    if (!waitingForPicture || !texture) {
        waitingForPicture = false;
        return -2;
    }
    const int result = takeArrivedPicture(t);
    if (result < 0) {
        // A picture still decoding is counted in pendingLoads.
        ++t.pendingLoads;
        return -1;
    }
    waitingForPicture = false;
    return result;
}

bool YvTexture::waitsForPicture(YglRenderTraversal& t) {
    // Called after a load was started: a picture still decoding makes the next LoadStep poll
    // instead of reading again.
    waitingForPicture = pictureOnItsWay();
    if (waitingForPicture) ++t.pendingLoads;
    return waitingForPicture;
}

int YvTexture::CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* image) {
    // Every one of width, height, components and pixels is needed; for example 3 components select
    // kGlFormats[3], and more than 4 give format 0.
    if (image && image->width > 0 && image->height > 0 && image->components > 0 && image->pixels) {
        // GL formats by bytes per pixel: luminance, luminance-alpha, RGB, RGBA.
        static const int32_t kGlFormats[5] = {0, 0x1909, 0x190A, 0x1907, 0x1908};
        int32_t format = image->components <= 4 ? kGlFormats[image->components] : 0;
        return CreateFromPixels(t, format, image->width, image->height, image->components, image->pixels);
    }
    // A missing or empty picture releases the record yet counts as defined, with result 1.
    releaseTexture();
    textureFlags |= kDefined;
    return 1;
}

int YvTexture::CreateFromImage(YglRenderTraversal& t, ImageBuffer* image, int32_t options) {
    const bool ok = RenderStateOf(t) && RenderStateOf(t)->CreateTextureFromImage(texture, image, options != 0);
    takeRecordFlags();
    return ok ? 1 : 0;
}

int YvTexture::CreateFromPixels(YglRenderTraversal& t, int32_t glFormat, int32_t width, int32_t height,
                                int32_t components, const uint8_t* pixels) {
    const bool ok =
        RenderStateOf(t) && RenderStateOf(t)->CreateTextureFromPixels(texture, glFormat, width, height, components, pixels);
    takeRecordFlags();
    return ok ? 1 : 0;
}

int YvTexture::ShareByUrl(YglRenderTraversal& t, const char* url) {
    // 0 without a render state, for an empty url, or when no record is found under the url.
    if (!RenderStateOf(t) || !url || !*url) return 0;
    RenderTexture* found = nullptr;
    if (!RenderStateOf(t)->FindTexture(found, url)) return 0;
    // A record whose file could not be read is no picture to share.
    if (found->flags & RenderTexture::kLoadFailed) {
        // The found record is released here because FindTexture handed it over with a reference.
        RefCountedRelease(found);
        return 0;
    }
    // This node's own record is released before the found one is taken.
    RefCountedRelease(texture);
    texture = found;
    takeRecordFlags();
    pictureArriving = pictureOnItsWay();
    return 1;
}

int YvTexture::Apply(YglRenderTraversal&) { return 0; }

int YvTexture::ApplyTexture(YglRenderTraversal& t, bool repeatS, bool repeatT, bool alpha) {
    RenderState* state = RenderStateOf(t);
    if (!state) return 0;
    RenderState& rs = *state;
    // 1. Bind; a record whose surface went (device loss, a sweep) is loaded
    // again.
    if (!rs.SelectTexture(texture)) {
        // Only an existing record that is not ready and did not fail is loaded again; once loaded
        // it becomes current and is stamped with the frame number.
        bool loaded = false;
        if (texture && !texture->IsReady() && !(texture->flags & RenderTexture::kLoadFailed)) {
            loaded = static_cast<D3dRenderTexture*>(texture)->Load(rs.device, rs);
            if (loaded) {
                rs.MakeTextureCurrent(texture);
                texture->flags |= RenderTexture::kUsed;
                texture->frameStamp = rs.frameNumber;
            }
        }
        if (!loaded) {
            // A failed bind turns texturing off and returns 0.
            TexturingOff(rs);
            return 0;
        }
    }
    // A picture read off the frame loop is there (this node's load or one
    // sharing the record took it): the node takes the record's bits; its own
    // load step sets `defined` when it sees the picture.
    if (pictureArriving && !pictureOnItsWay()) {
        pictureArriving = false;
        const uint8_t defined = textureFlags & kDefined;
        takeRecordFlags();
        // The node's own kDefined is kept; only the record bits are taken.
        textureFlags = uint8_t((textureFlags & ~kDefined) | defined);
        // alpha is worked out again from the newly arrived picture, whatever the caller passed.
        alpha = (textureFlags & kHasAlpha) != 0;
    }
    // 2. Texturing follows the current texture.
    const bool current = rs.currentTextureHandle != 0;
    rs.SetTexturing(current);
    rs.texturesEnabled = current;
    if (!current) return 0;
    // 3. Addressing.
    rs.SetTextureAddressing(repeatS, repeatT);
    // 4.-6. Alpha test and blending.
    int result = 1;
    const bool keyed = (textureFlags & kColourKeyed) != 0;
    const bool blendKeyed = rs.blending2;
    if (alpha) {
        // Nothing is set up when alpha test and blending are both already on.
        if (!(rs.alphaTesting && rs.blending)) {
            if (keyed) {
                if (rs.alphaTest) {
                    SetAlphaFunction(rs, kCompareGreater, kColourKeyRef);
                    SetAlphaTest(rs, true);
                    if (blendKeyed) SetBlending(rs, true);
                } else {
                    SetBlending(rs, true);
                }
            } else {
                if (rs.alphaTest) {
                    SetAlphaFunction(rs, kCompareGreater, 0);
                    SetAlphaTest(rs, true);
                }
                SetBlending(rs, true);
            }
        }
        // Bits: 1 bound, 4 colour keyed, 2 blended, 8 intensity; a keyed grey picture with
        // blending2 gives 1|4|2|8 = 15.
        if (keyed)
            result |= blendKeyed ? 4 | 2 : 4;
        else if (textureFlags & kHasAlpha)
            result |= 2;
    } else {
        // Without alpha only the alpha test goes off; blending stays as it was.
        SetAlphaTest(rs, false);
    }
    // 7. Grey pictures are intensity maps.
    if (textureFlags & kIntensity) result |= 8;
    return result;
}

// ----------------------------------------------------------------
// YvImageTexture

YvImageTexture::YvImageTexture() {
    // The url list starts empty, so Define takes the empty-picture path until urls are given.
    url.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}

YvFieldData* YvImageTexture::getFieldData() { return fields.data(); }

void YvImageTexture::sendLoaded(bool loaded) { isLoaded.setValue(loaded); }

int YvImageTexture::setUnload(YvField* value) {
    // Only a TRUE value unloads; FALSE and other field types are ignored.
    if (!value || !value->IsA(&YvSFBool::classType) || !static_cast<YvSFBool*>(value)->getValue()) return 0;
    ReleaseTexture();
    // The restarted request loads again from the first url on the next Define.
    request.Restart();
    waitingForPicture = false;
    sendLoaded(false);
    touchBrowser();
    return 1;
}

int YvImageTexture::OnFieldChanged(YvField* field) {
    // Changes of isLoaded, which this node sends itself, are ignored so that they do not restart
    // anything.
    if (field == &isLoaded) return 0;
    touchBrowser();
    if (field == &url) {
        // A new url list undefines the node and restarts the request, so the next draw loads it.
        textureFlags &= uint8_t(~kDefined);
        request.Restart();
        waitingForPicture = false;
    }
    return YvNode::OnFieldChanged(field);
}

int YvImageTexture::Define(YglRenderTraversal& t) {
    // Without urls the node is defined with an empty picture.
    if (url.getNum() == 0) return CreateFromSFImage(t, nullptr);
    // A picture dropped after a device loss is read again.
    if (request.state == YFileRequest::kRead && !texture) request.Restart();
    return LoadStep(t);
}

int YvImageTexture::Apply(YglRenderTraversal& t) {
    return ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
}

int YvImageTexture::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    if (t.takeBaseUrl) request.TakeContextUrl(&t);
    // Fetching starts only when loadImages is at least 2; 1 once the picture is read.
    if (request.state != YFileRequest::kRead && t.loadImages >= 2) Prefetch(t);
    return request.state == YFileRequest::kRead ? 1 : 0;
}

int YvImageTexture::Do(YglRenderTraversal& t) {
    // The render slot returns 0 whatever the load step gives.
    if (request.state != YFileRequest::kRead && t.loadImages >= 2) LoadStep(t);
    return 0;
}

int StartTextureUrl(YFileRequest& request, const YvMFString& url, YTraversal& t, const char* typeName,
                    bool prepare) {
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    const std::string& context = request.TakeContextUrl(&t);
    const char* world = t.GetWorldUrl(nullptr);
    const std::string name = url.getString(request.urlIndex);
    // A missing browser gives a zero window and no reporter.
    const WindowHandle window = browser ? browser->RequestWindow() : 0;
    Reporter* reporter = browser ? browser->GetReporter() : nullptr;
    // Prepare only resolves the request, passing null as its last argument; Start fetches, with
    // time 0.
    if (prepare)
        return request.Prepare(context, name, world ? world : "", typeName, t.requestFlags, window, request.urlIndex,
                               reporter, browser ? browser->WorldRequest() : nullptr, nullptr);
    return request.Start(context, name, world ? world : "", typeName, t.requestFlags, window, request.urlIndex, 0,
                         reporter, browser ? browser->WorldRequest() : nullptr);
}

bool TextureUrlFailedOrPending(YFileRequest& request, int32_t urlCount, YTraversal& t) {
    switch (request.state) {
    case YFileRequest::kEmptyName:
    case YFileRequest::kFailed:
        // true only when NextUrl picked another url, which tells the caller to loop again.
        return request.NextUrl(urlCount);
    case YFileRequest::kPending:
    case YFileRequest::kParsing:
        ++t.pendingLoads;
        return false;
    default:
        return false;
    }
}

int WalkTextureUrls(YFileRequest& request, const YvMFString& url, YTraversal& t, const char* typeName,
                    bool skipStreams) {
    if (request.file) request.state = request.Poll();
    for (;;) {
        switch (request.state) {
        case YFileRequest::kNotStarted: {
            if (url.getNum() == 0) {
                request.state = YFileRequest::kMissingUrl;
                return 0;
            }
            int state = YFileRequest::kNotStarted;
            if (skipStreams) {
                state = StartTextureUrl(request, url, t, typeName, true);
                if (state == YFileRequest::kNotStarted) {
                    // When prepare left the request unstarted, a stream file type ends the walk
                    // without fetching it.
                    const bool stream = request.GetFileType() == kFileTypeRealMedia;
                    request.ReleaseFile();
                    if (stream) return 0;
                }
            }
            if (state == YFileRequest::kNotStarted) state = StartTextureUrl(request, url, t, typeName, false);
            if (state == YFileRequest::kNotStarted) return 0;
            request.state = state;
            continue;
        }
        case YFileRequest::kLoaded:
        case YFileRequest::kRead:
            // A fetched or already read file ends the walk with 1.
            return 1;
        default:
            if (TextureUrlFailedOrPending(request, url.getNum(), t)) continue;
            return 0;
        }
    }
}

void CountMediaLoad(YNodeBrowser* browser, bool failed) {
    if (!browser) return;
    browser->CountMediaLoad(failed);
}

int YvImageTexture::startUrl(YTraversal& t, bool prepare) {
    return StartTextureUrl(request, url, t, "ImageTexture", prepare);
}

int YvImageTexture::walkStep(YTraversal& t) {
    // Taken before the call, because NextUrl can change the state.
    const bool failed = request.state == YFileRequest::kEmptyName || request.state == YFileRequest::kFailed;
    if (TextureUrlFailedOrPending(request, url.getNum(), t)) return -1;
    // isLoaded FALSE is sent only when a failure leaves no next url.
    if (failed) sendLoaded(false);
    return 0;
}

bool YvImageTexture::noUrl() {
    if (url.getNum() != 0) return false;
    request.state = YFileRequest::kMissingUrl;
    sendLoaded(false);
    return true;
}

int YvImageTexture::LoadStep(YglRenderTraversal& t) {
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    if (request.file) request.state = request.Poll();
    for (;;) {
        switch (request.state) {
        case YFileRequest::kNotStarted: {
            if (noUrl()) return 0;
            int state = startUrl(t, true);
            // For these prepare results the resolved url is first looked up in the shared records,
            // unless it is a no-cache url.
            if (state == YFileRequest::kNotStarted || state > YFileRequest::kLoaded) {
                const std::string resolved = request.GetUrl();
                if (!IsNoCacheUrl(resolved) && ShareByUrl(t, resolved.c_str())) {
                    request.ReleaseFile();
                    // A shared picture ends the load at once as read, without a fetch.
                    request.state = YFileRequest::kRead;
                    sendLoaded(true);
                    return 1;
                }
                request.ReleaseFile();
                state = startUrl(t, false);
                if (state == YFileRequest::kNotStarted) return 0;
            }
            request.state = state;
            continue;
        }
        case YFileRequest::kLoaded: {
            const std::string resolved = request.GetUrl();
            int result = pollPicture(t);
            // A picture still decoding keeps the downloaded file and ends this step.
            if (result == -1) return 0;
            if (result == -2) {
                // Past the browser's media limit the read waits for a later step.
                if (browser && browser->MediaLoadLimitReached()) return 0;
                const std::string local = request.GetLocalFile();
                result = LoadFromFile(t, local.c_str(), resolved.c_str(), request.GetFileType(),
                                      IsNoCacheUrl(resolved));
                // The picture is read off the frame loop: the file stays until it is there.
                if (waitsForPicture(t)) return 0;
            }
            if (result > 0) {
                request.ReleaseFile();
                request.state = YFileRequest::kRead;
                sendLoaded(true);
            } else {
                Reporter* reporter = browser ? browser->GetReporter() : nullptr;
                if (reporter && reporter->verbose)
                    ReportError(reporter, "Missing or bad image file \"%s\" (%d)", resolved.c_str(), result);
                // The broken copy goes, so that a later load fetches the file again.
                request.DeleteLocalFile();
                request.ReleaseFile();
                request.state = YFileRequest::kFailed;
                sendLoaded(false);
            }
            // Each finished read is counted once; the step returns 1 whether it succeeded or
            // failed.
            CountMediaLoad(browser, result <= 0);
            return 1;
        }
        case YFileRequest::kRead:
            return 1;
        default:
            // A failed url moves on to the next one and the loop starts it; pending loads return
            // 0.
            if (walkStep(t) < 0) continue;
            return 0;
        }
    }
}

int YvImageTexture::Prefetch(YTraversal& t) {
    const int before = request.state;
    const int result = WalkTextureUrls(request, url, t, "ImageTexture");
    // No url, or the last one failed: not loaded.
    if (request.state != before &&
        (request.state == YFileRequest::kMissingUrl || request.state == YFileRequest::kAllFailed))
        sendLoaded(false);
    return result;
}
