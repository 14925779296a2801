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

    YvSFNode srcImage;
    YvSFEnum scale{kNone};
    YvSFVec2f scaleFactor{1, 1};
    YvSFBool filter{false};

    static YvClassFields fields;
};
