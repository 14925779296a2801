// YvTexture: the base of every texture node. It holds one reference to a device
// texture of the renderer and the flag bits that tell an appearance how to draw
// with it, and defines the protocol through which appearances, render
// traversals and the browser create, share, apply and drop device textures.
// YvImageTexture: the VRML 2.0 ImageTexture, loaded from the first url that works.
#pragma once

#include <cstdint>

#include "media/YFileRequest.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class ImageBuffer;
class RenderTexture;
class YvSFImage;
class YNodeBrowser;

class YvTexture : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // textureFlags bits; bits 4-7 are left alone.
    static constexpr uint8_t kDefined = 0x01;      // the define step has run
    static constexpr uint8_t kHasAlpha = 0x02;     // must be blended
    static constexpr uint8_t kColourKeyed = 0x04;  // has a transparent colour key
    static constexpr uint8_t kIntensity = 0x08;    // a grey picture

    YvTexture();
    // Drops the device texture.
    ~YvTexture() override;
    YvFieldData* getFieldData() override;

    // Loads or builds the device texture; the base only marks the node defined.
    virtual int Define(YglRenderTraversal& t);
    virtual int LoadFromFile(YglRenderTraversal& t, const char* localFile, const char* url, int32_t fileType,
                             bool noCache);
    // A picture of positive size goes to CreateFromPixels; null or an empty one
    // leaves the node defined without a device texture (1).
    virtual int CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* image);
    virtual int CreateFromImage(YglRenderTraversal& t, ImageBuffer* image, int32_t options);
    virtual int CreateFromPixels(YglRenderTraversal& t, int32_t glFormat, int32_t width, int32_t height,
                                 int32_t components, const uint8_t* pixels);
    virtual int ShareByUrl(YglRenderTraversal& t, const char* url);
    // Binds the texture; texture flags, 0 or less when nothing was bound.
    virtual int Apply(YglRenderTraversal& t);

    bool isDefined() const { return (textureFlags & kDefined) != 0; }
    // Drops the device texture and clears the alpha and colour-key bits.
    void releaseTexture();
    // Clears `defined` and drops the device texture: the node defines itself
    // again when next drawn (after a device loss or reset).
    void ReleaseTexture();
    // Makes the texture current with the addressing and the alpha test and
    // blending its flags ask for. The draw bits: 1 textured, 2 blended, 4 colour
    // key, 8 intensity; 0 when no texture could be bound.
    int ApplyTexture(YglRenderTraversal& t, bool repeatS, bool repeatT, bool alpha);

    RenderTexture* texture = nullptr;  // one reference
    uint8_t textureFlags = 0;
    // The texture's picture is read off the frame loop: its alpha, colour-key
    // and grey bits are copied when the picture is there.
    bool pictureArriving = false;
    // The node's load step handed its file to the texture and waits for the
    // picture read off the frame loop.
    bool waitingForPicture = false;

    static YvClassFields fields;

protected:
    // Copies the record's alpha, colour-key and grey bits and sets `defined`.
    void takeRecordFlags();
    // True while the texture's picture is read off the frame loop.
    bool pictureOnItsWay() const;
    // Looks whether the picture that was on its way is there, and makes the
    // texture of it: 1 made, 0 failed, -1 still on its way.
    int takeArrivedPicture(YglRenderTraversal& t);
    // For a load step with a file at hand: when the node waits for its
    // picture, 1 made, 0 failed, or -1 still on its way (a pending load of t);
    // -2 when it waits for nothing (its texture dropped meanwhile, a device
    // reset: the file is handed over anew).
    int pollPicture(YglRenderTraversal& t);
    // After the file was handed to the texture: true, and a pending load of
    // t, when its picture is read off the frame loop.
    bool waitsForPicture(YglRenderTraversal& t);
};

// The url walk the url-loading texture nodes share. StartTextureUrl resolves
// (prepare) or starts url[request.urlIndex] for a node of typeName; the
// request's new state.
int StartTextureUrl(YFileRequest& request, const YvMFString& url, YTraversal& t, const char* typeName,
                    bool prepare);
// The states every walk treats alike: an empty or failed url moves on to the
// next (true: go on; after the last, state 5), a pending one is counted.
bool TextureUrlFailedOrPending(YFileRequest& request, int32_t urlCount, YTraversal& t);
// Walks the urls without reading: 1 once a file is at hand or read, else 0;
// no urls give state 1.
// With skipStreams each url is prepared first, and one the request knows as
// streaming media is left alone (state 0, nothing downloaded): it plays from
// its url when the node is drawn.
int WalkTextureUrls(YFileRequest& request, const YvMFString& url, YTraversal& t, const char* typeName,
                    bool skipStreams = false);
// Counts a finished media load (and a failed one) in the browser's per-frame
// counters; nothing without a browser.
void CountMediaLoad(YNodeBrowser* browser, bool failed);

class YvImageTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvImageTexture();
    YvFieldData* getFieldData() override;

    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    // Without urls: defined without a picture (1); else one load step.
    int Define(YglRenderTraversal& t) override;
    int Apply(YglRenderTraversal& t) override;

    // One step of the url walk: starts, polls, shares or reads the current url
    // and moves on to the next one after a failure. 1 when a file was read or
    // the texture is there, else 0.
    int LoadStep(YglRenderTraversal& t);
    // The walk of the load-inlines traversal: downloads without reading.
    int Prefetch(YTraversal& t);

    // TRUE unloads the texture: it loads again when next drawn. FALSE does nothing.
    int setUnload(YvField* value);

    YvMFString url;
    YvSFBool repeatS{true};
    YvSFBool repeatT{true};
    YvSFBool isLoaded{false};

    YFileRequest request;

    static YvClassFields fields;

private:
    // Resolves (prepare) or starts the current url; the request's new state.
    int startUrl(YTraversal& t, bool prepare);
    // Sends isLoaded with the value.
    void sendLoaded(bool loaded);
    // An empty url field: state 1 and isLoaded FALSE (true).
    bool noUrl();
    // The states both walks share: a failed url moves on to the next (-1: go
    // on), a pending one is counted; 0.
    int walkStep(YTraversal& t);
};
