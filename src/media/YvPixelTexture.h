// The still textures besides ImageTexture: PixelTexture (a picture given in the
// file), the VRML 1.0 Texture2, Image (a picture from a url or the file, with an
// alpha value and a transparent colour) and ScaledImage (an Image rescaled from
// another texture's picture).
#pragma once

#include <cstdint>

#include "media/YFileRequest.h"
#include "media/YvTexture.h"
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

    int Do(YLoadInlinesTraversal& t) override;
    int OnFieldChanged(YvField* field) override;
    int OnChanged() override;
    // With a file name: one load step; else defined without picture (1).
    int Define(YglRenderTraversal& t) override;
    int Apply(YglRenderTraversal& t) override;
    // One step of the single-file load: one attempt, no message, and a broken
    // local copy is kept. 1 when the file was read or the texture is there.
    int LoadStep(YglRenderTraversal& t);

    YvSFString filename{""};
    YvSFImage image;  // stored and written; no texture is made from it
    YvSFEnum wrapS{kRepeat};
    YvSFEnum wrapT{kRepeat};

    YFileRequest request;

    static YvClassFields fields;
};

// Its field list leaves out the set_unload and isLoaded events of ImageTexture.
class YvImage : public YvImageTexture {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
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
    // The image field gets alpha: nothing while alpha is at its default; every
    // pixel while alphaColor is at its default; else the pixels of that colour.
    void applyAlpha();
    // Reads a local file into the image field and applies alpha; the reader's
    // status.
    int readFile(YTraversal& t, const char* url, int32_t fileType);

    // The node's picture once it is there, else null: the `image` field when it
    // holds pixels. Loading the url is not done here.
    const YvSFImage* getImage(YTraversal& t);
    // One load step unless the picture is there; the picture or null.
    const YvSFImage* pollImage(YTraversal& t);

    YvSFImage image;
    YvSFFloat alpha{1};
    YvSFColor alphaColor{0, 0, 0};

    static YvClassFields fields;
};

class YvScaledImage : public YvImage {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Scale : int32_t { kNone = 0, kToWindow = 1, kToSize = 2, kByFactor = 3 };

    YvScaledImage();
    YvFieldData* getFieldData() override;

    // A change of the source or of the scaling derives the picture again.
    int OnFieldChanged(YvField* field) override;

    YvSFNode srcImage;
    YvSFEnum scale{kNone};
    YvSFVec2f scaleFactor{1, 1};
    YvSFBool filter{false};

    static YvClassFields fields;
};
