// The still textures besides ImageTexture: PixelTexture (a picture given in the
// file), the VRML 1.0 Texture2, Image (a picture from a url or the file, with an
// alpha value and a transparent colour) and ScaledImage (an Image rescaled from
// another texture's picture).
#pragma once

#include <cstdint>

#include "media/YFileRequest.h"
#include "nodes/media/YvTexture.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFNode.h"

class YvPixelTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvPixelTexture();
    YvFieldData* getFieldData() override;

    int OnFieldChanged(YvField* field) override;
    // The picture of the image field becomes the device texture.
    int Define(YglRenderTraversal& t) override;
    // Defines first when the device texture is not ready (result + 0x10).
    int Apply(YglRenderTraversal& t) override;

    // The picture field, read by a ScaledImage whose source this node is.
    YvSFImage* GetImageField() { return &image; }

    YvSFImage image;
    YvSFBool repeatS{true};
    YvSFBool repeatT{true};

    static YvClassFields fields;
};

class YvTexture2 : public YvTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Wrap : int32_t { kRepeat = 0, kClamp = 1 };

    YvTexture2();
    YvFieldData* getFieldData() override;

    // Generic slot: the node becomes the current VRML 1.0 texture.
    int Do(YTraversal& t) override;
    // Render slot: nothing while the walk draws without textures; else one
    // load step while the file is not read (or the picture of the image field
    // when the node is not defined) and the node becomes the current texture,
    // in place.
    int Do(YglRenderTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    int OnChanged() override;
    // With a file name: one load step (read again when the texture was dropped
    // after the file was read); else the picture of the image field, or
    // defined without picture (1) when that is empty.
    int Define(YglRenderTraversal& t) override;
    int Apply(YglRenderTraversal& t) override;
    // One step of the single-file load: one attempt, no message, and a broken
    // local copy is kept. 1 when the file was read or the texture is there.
    int LoadStep(YglRenderTraversal& t);

    YvSFString filename{""};
    YvSFImage image;  // the picture used when no file name is given
    YvSFEnum wrapS{kRepeat};
    YvSFEnum wrapT{kRepeat};

    YFileRequest request;

    static YvClassFields fields;
};

// Its field list leaves out the set_unload and isLoaded events of ImageTexture.
// Its picture is the `image` field; the loaded bit is the texture flag kDefined.
class YvImage : public YvImageTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // imageFlags bits.
    static constexpr uint8_t kImageChanged = 0x10;  // new pixels since the texture was made

    YvImage();
    YvFieldData* getFieldData() override;

    int OnFieldChanged(YvField* field) override;
    // Reads the file into the image field instead of making a device texture.
    int LoadFromFile(YglRenderTraversal& t, const char* localFile, const char* url, int32_t fileType,
                     bool noCache) override;
    // An Image holds its picture in its field: no device texture is shared.
    int ShareByUrl(YglRenderTraversal&, const char*) override { return 0; }
    // Applies alpha to the image field and marks the node defined.
    int CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* image) override;
    // Reads a local file into the image field and applies alpha; the reader's
    // status.
    virtual int readFile(YTraversal& t, const char* url, int32_t fileType);

    // Render slot: the load step when the node is not loaded and the walk goes
    // on; 1 when the node is loaded, else 0.
    int Do(YglRenderTraversal& t) override;
    // One load step. Without urls the inline picture gets its alpha and the
    // node is defined. With urls, the url walk of ImageTexture without
    // sharing, per-frame limit, messages or isLoaded events: the file read
    // goes into the image field. 1 when a file was read or the picture is
    // there, else 0.
    virtual int LoadStep(YTraversal& t);

    // The node's picture once it is loaded and holds pixels, else null; the load
    // step runs first when the node is not loaded and the walk goes on.
    const YvSFImage* getImage(YTraversal& t);
    // One load step unless the picture is there; the picture or null.
    const YvSFImage* pollImage(YTraversal& t);

    YvSFImage image;
    YvSFFloat alpha{1};
    YvSFColor alphaColor{0, 0, 0};

    uint8_t imageFlags = 0;

    static YvClassFields fields;

protected:
    // Applies alpha to the picture: nothing while alpha keeps its default, the
    // same alpha for every pixel while alphaColor does, else alpha for the
    // pixels of alphaColor and 255 for the others.
    void PrepareImage();
    // New pixels: marks the picture changed and releases the surfaces of the
    // texture it is bound to, so that the next bind loads them; the texture
    // stays bound.
    void ImageChanged();
};

class YvScaledImage : public YvImage {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Scale : int32_t { kNone = 0, kToWindow = 1, kToSize = 2, kByFactor = 3 };
    // Largest side of a derived picture: texturing scales down to the device
    // limit anyway, and the factors come from the world.
    static constexpr int kMaxSide = 4096;

    YvScaledImage();
    YvFieldData* getFieldData() override;

    // A change of the source or of the scaling derives the picture again.
    int OnFieldChanged(YvField* field) override;
    // Render slot: derives the picture when the node is not loaded, and with
    // TO_WINDOW every frame, remaking it only when the size changes. 1 without
    // srcImage, 0 when the source has no picture, else whether it is loaded.
    int Do(YglRenderTraversal& t) override;
    // Outside rendering the load step derives the picture (Rescale).
    int LoadStep(YTraversal& t) override;
    // A picture read from a file or given inline: as Image, then the new
    // pixels reach a bound texture, the node counts as loaded (also after a
    // failed read) and Rescale runs.
    int readFile(YTraversal& t, const char* url, int32_t fileType) override;
    int CreateFromSFImage(YglRenderTraversal& t, const YvSFImage* image) override;
    // Derives the picture outside rendering: -1 for TO_WINDOW, 1 without work
    // for a loaded node, 1 without srcImage, 0 when the source has no picture,
    // else 1 with the node loaded.
    int Rescale(YTraversal& t);

    // The target size for a source of sw x sh (window size rw x rh for
    // TO_WINDOW); a zero side follows the other with the source's aspect. False
    // when a side is not positive; sides are capped at kMaxSide.
    static bool TargetSize(int scale, float fx, float fy, int sw, int sh, int rw, int rh, int& w, int& h);

    YvSFNode srcImage;
    YvSFEnum scale{kNone};
    YvSFVec2f scaleFactor{1, 1};
    YvSFBool filter{false};

    static YvClassFields fields;

private:
    // The shared steps of Do and Rescale; rw x rh is the window size when rendering.
    int Derive(YTraversal& t, bool rendering, int rw, int rh);

    bool deriving_ = false;  // guards against a source chain that leads back here
};
