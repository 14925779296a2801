// Render layers: groups that draw their children in a sub-rectangle of the
// window with a camera of their own (Layer also with its own depth, alpha and
// blending state; Layer3D as a scene of its own followed by further layers),
// and the VRML 1.0 Label node.
#pragma once

#include "base/Box3.h"
#include "vrml/YCamera.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvSFNode.h"
#include "nodes/grouping/Yv2Group.h"

class YvLayer : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Buffer bits of `clear`.
    enum Clear : int32_t { kClearNone = 0, kClearColor = 0x4000, kClearDepth = 0x100, kClearAccum = 0x200, kClearStencil = 0x400 };
    // Comparison functions of `depthFunc` and `alphaFunc`.
    enum Compare : int32_t { kNever = 1, kLess, kEqual, kLessEqual, kGreater, kNotEqual, kGreaterEqual, kAlways };
    // Blend factors of `blendSrcFunc` and `blendDestFunc`.
    enum Blend : int32_t {
        kZero = 1,
        kOne = 2,
        kSrcAlpha = 5,
        kInvSrcAlpha = 6,
        kDestAlpha = 7,
        kInvDestAlpha = 8,
        kDestColor = 9,
        kInvDestColor = 10,
        kSrcAlphaSat = 11,
    };

    YvLayer();
    YvFieldData* getFieldData() override;

    // Pointer picks only, and only while `pick` is TRUE: the pointer must lie
    // in the layer's viewport; the ray is rebuilt through the layer's camera.
    // Hits of the layer replace those found before it; without COLOR in
    // `clear` the earlier ones stay when the layer is missed.
    int DoRaySelect(YPathTraversal& t) override;
    // The children in the layer's viewport, through its camera, with its
    // clearing, depth, lighting, fog, alpha and blend state; everything is
    // given back afterwards.
    int Do(YglRenderTraversal& t) override;
    // The children inside a level of their own.
    int Do(YTraversal& t) override;
    // A change of children empties the cached children box.
    int OnFieldChanged(YvField* field) override;

    // The layer's own viewport {x, y, w, h} in the enclosing one (y from the
    // bottom); false when translation and size both still carry their
    // default flag. A negative size flips the rectangle; a height of 0
    // makes it square.
    static bool computeViewport(const YvSFVec2f& translation, const YvSFVec2f& size, int x, int y, int w, int h,
                                int out[4]);

    YvSFNode background;      // stored only
    YvSFNode fog_;            // stored only
    YvSFNode navigationInfo;  // stored only
    YvSFNode viewpoint;
    YvSFBool viewpointStretch{true};
    YvSFBool pick{true};
    YvSFBitMask clear;
    YvSFBool depthWrite{false};
    YvSFEnum depthFunc{kLess};
    YvSFBool lighted{true};
    YvSFBool fog{false};
    YvSFEnum alphaFunc{kAlways};
    YvSFFloat alphaRef{0.0f};
    YvSFEnum alphaComp;  // stored only
    YvSFBool blend{false};
    YvSFEnum blendSrcFunc{kSrcAlpha};
    YvSFEnum blendDestFunc{kInvSrcAlpha};
    YvSFEnum stencilFunc;  // stored only, as are the other stencil fields
    YvSFLong stencilRef{0};
    YvSFLong stencilMask{0};
    YvSFEnum stencilFail;
    YvSFEnum stencilZFail;
    YvSFEnum stencilZPass;
    YvSFVec2f translation{0, 0};
    YvSFInt32 depth{0};  // stored only
    YvSFVec2f size{-1, -1};

    YCamera camera;
    Box3 childrenBox;  // empty until computed, and after every change of children

    static YvClassFields fields;
};

class YvLayer3D : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvLayer3D();
    YvFieldData* getFieldData() override;

    // Pointer picks only, as for Layer; a layer with a background hides the
    // hits behind it. childrenLayer adds its hits afterwards.
    int DoRaySelect(YPathTraversal& t) override;
    // The children as a scene of their own: the viewport cleared to the
    // first sky colour of `background`, the layer's camera, no fog; then
    // childrenLayer.
    int Do(YglRenderTraversal& t) override;
    // children then childrenLayer inside a level of their own.
    int Do(YTraversal& t) override;
    // children then childrenLayer, recording the field and each index.
    int Do(YPathTraversal& t) override;
    // The given box when there is one and the walk takes given boxes, else
    // the children's (childrenLayer adds nothing), inside a level.
    int Do(YBBoxTraversal& t) override;
    // A change of childrenLayer marks the layers changed and empties the
    // scratch list; a change of children empties the cached box.
    int OnFieldChanged(YvField* field) override;
    // A node held in a field of the layer changed: the browser draws again.
    int OnChildChanged(YvNode* child) override;

    // Method eventIns of `childrenLayer`, by the rule of addChildren and
    // removeChildren.
    int addChildrenLayerEvent(YvField* value);
    int removeChildrenLayerEvent(YvField* value);

    YvMFNode childrenLayer;
    YvSFVec2f translation{0, 0};
    YvSFInt32 depth{0};  // stored only
    YvSFVec2f size{-1, -1};
    YvSFNode background;
    YvSFNode fog;             // stored only
    YvSFNode navigationInfo;  // stored only
    YvSFNode viewpoint;

    YCamera camera;
    Box3 childrenBox;
    bool layersChanged = true;
    YvMFNode layerScratch;  // emptied whenever childrenLayer changes

    static YvClassFields fields;
};

class YvLabel : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvLabel();
    YvFieldData* getFieldData() override;
    // A label is only text: every walk passes it by.
    int Do(YTraversal& t) override;

    YvSFString label;

    static YvClassFields fields;
};
