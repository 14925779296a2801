/*
 * Layer nodes draw their children as an overlay in a rectangle of the enclosing viewport, through
 * a camera of their own framed by a Viewpoint. YvLayer also overrides depth, lighting, fog,
 * alpha-test and blending states from its fields; YvLayer3D clears to a Background's sky colour
 * and draws a second list, childrenLayer, after its children. Each draw saves the viewport,
 * cameras and states it touches, sets its own, walks the children, draws the transparent shapes
 * they queued, then restores everything. pickLayer does the same for rays, rebuilding the ray
 * through the layer camera. YvLabel only carries a label string.
 */
#include "nodes/grouping/YvLayer.h"

#include <algorithm>
#include <array>

#include "interaction/YRaySelectTraversal.h"
#include "render/RenderBlend.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvViewpoint.h"

RT_DEFINE_TYPE(YvLayer, Yv2Group);
RT_DEFINE_TYPE(YvLayer3D, Yv2Group);
RT_DEFINE_TYPE(YvLabel, YvNode);

namespace {
using namespace yv2GroupDecl;
// The Yv2Group fields first, then YvLayer's own; a fourth entry names the enum in the table below
// that supplies the field's keywords.
const YvFieldDecl kLayerFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"background", kYvExposedField, yvFieldOf<&YvLayer::background>},
    {"fog_", kYvExposedField, yvFieldOf<&YvLayer::fog_>},
    {"navigationInfo", kYvExposedField, yvFieldOf<&YvLayer::navigationInfo>},
    {"viewpoint", kYvExposedField, yvFieldOf<&YvLayer::viewpoint>},
    {"viewpointStretch", kYvExposedField, yvFieldOf<&YvLayer::viewpointStretch>},
    {"pick", kYvExposedField, yvFieldOf<&YvLayer::pick>},
    {"clear", kYvExposedField, yvFieldOf<&YvLayer::clear>, "Clear"},
    {"depthWrite", kYvExposedField, yvFieldOf<&YvLayer::depthWrite>},
    {"depthFunc", kYvExposedField, yvFieldOf<&YvLayer::depthFunc>, "DepthFunc"},
    {"lighted", kYvExposedField, yvFieldOf<&YvLayer::lighted>},
    {"fog", kYvExposedField, yvFieldOf<&YvLayer::fog>},
    {"alphaFunc", kYvExposedField, yvFieldOf<&YvLayer::alphaFunc>, "AlphaFunc"},
    {"alphaRef", kYvExposedField, yvFieldOf<&YvLayer::alphaRef>},
    {"alphaComp", kYvExposedField, yvFieldOf<&YvLayer::alphaComp>},
    {"blend", kYvExposedField, yvFieldOf<&YvLayer::blend>},
    {"blendSrcFunc", kYvExposedField, yvFieldOf<&YvLayer::blendSrcFunc>, "BlendSrcFunc"},
    {"blendDestFunc", kYvExposedField, yvFieldOf<&YvLayer::blendDestFunc>, "BlendDestFunc"},
    {"stencilFunc", kYvExposedField, yvFieldOf<&YvLayer::stencilFunc>},
    {"stencilRef", kYvExposedField, yvFieldOf<&YvLayer::stencilRef>},
    {"stencilMask", kYvExposedField, yvFieldOf<&YvLayer::stencilMask>},
    {"stencilFail", kYvExposedField, yvFieldOf<&YvLayer::stencilFail>},
    {"stencilZFail", kYvExposedField, yvFieldOf<&YvLayer::stencilZFail>},
    {"stencilZPass", kYvExposedField, yvFieldOf<&YvLayer::stencilZPass>},
    {"translation", kYvExposedField, yvFieldOf<&YvLayer::translation>},
    {"depth", kYvExposedField, yvFieldOf<&YvLayer::depth>},
    {"size", kYvExposedField, yvFieldOf<&YvLayer::size>},
};
// Keywords per enum name; depth and alpha functions share one value set, as do source and
// destination blend factors. The Clear values are tested as bits by the draw and the pick.
const YvEnumDecl kLayerEnums[] = {
    {"Clear", "NONE", YvLayer::kClearNone},
    {"Clear", "COLOR", YvLayer::kClearColor},
    {"Clear", "DEPTH", YvLayer::kClearDepth},
    {"Clear", "ACCUM", YvLayer::kClearAccum},
    {"Clear", "STENCIL", YvLayer::kClearStencil},
    {"DepthFunc", "NEVER", YvLayer::kNever},
    {"DepthFunc", "LESS", YvLayer::kLess},
    {"DepthFunc", "EQUAL", YvLayer::kEqual},
    {"DepthFunc", "LEQUAL", YvLayer::kLessEqual},
    {"DepthFunc", "GREATER", YvLayer::kGreater},
    {"DepthFunc", "NOTEQUAL", YvLayer::kNotEqual},
    {"DepthFunc", "GEQUAL", YvLayer::kGreaterEqual},
    {"DepthFunc", "ALWAYS", YvLayer::kAlways},
    {"AlphaFunc", "NEVER", YvLayer::kNever},
    {"AlphaFunc", "LESS", YvLayer::kLess},
    {"AlphaFunc", "EQUAL", YvLayer::kEqual},
    {"AlphaFunc", "LEQUAL", YvLayer::kLessEqual},
    {"AlphaFunc", "GREATER", YvLayer::kGreater},
    {"AlphaFunc", "NOTEQUAL", YvLayer::kNotEqual},
    {"AlphaFunc", "GEQUAL", YvLayer::kGreaterEqual},
    {"AlphaFunc", "ALWAYS", YvLayer::kAlways},
    {"BlendSrcFunc", "ZERO", YvLayer::kZero},
    {"BlendSrcFunc", "ONE", YvLayer::kOne},
    {"BlendSrcFunc", "DST_COLOR", YvLayer::kDestColor},
    {"BlendSrcFunc", "ONE_MINUS_DST_COLOR", YvLayer::kInvDestColor},
    {"BlendSrcFunc", "SRC_ALPHA", YvLayer::kSrcAlpha},
    {"BlendSrcFunc", "ONE_MINUS_SRC_ALPHA", YvLayer::kInvSrcAlpha},
    {"BlendSrcFunc", "DST_ALPHA", YvLayer::kDestAlpha},
    {"BlendSrcFunc", "ONE_MINUS_DST_ALPHA", YvLayer::kInvDestAlpha},
    {"BlendSrcFunc", "SRC_ALPHA_SATURATE", YvLayer::kSrcAlphaSat},
    {"BlendDestFunc", "ZERO", YvLayer::kZero},
    {"BlendDestFunc", "ONE", YvLayer::kOne},
    {"BlendDestFunc", "DST_COLOR", YvLayer::kDestColor},
    {"BlendDestFunc", "ONE_MINUS_DST_COLOR", YvLayer::kInvDestColor},
    {"BlendDestFunc", "SRC_ALPHA", YvLayer::kSrcAlpha},
    {"BlendDestFunc", "ONE_MINUS_SRC_ALPHA", YvLayer::kInvSrcAlpha},
    {"BlendDestFunc", "DST_ALPHA", YvLayer::kDestAlpha},
    {"BlendDestFunc", "ONE_MINUS_DST_ALPHA", YvLayer::kInvDestAlpha},
    {"BlendDestFunc", "SRC_ALPHA_SATURATE", YvLayer::kSrcAlphaSat},
};
// addChildrenLayer and removeChildrenLayer are eventIns handled by member methods taking an
// MFNode; childrenLayer is the list they edit.
const YvFieldDecl kLayer3DFields[] = {
    kBboxSize,
    kBboxCenter,
    {"addChildrenLayer", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&YvLayer3D::addChildrenLayerEvent), &YvMFNode::classType, kYvMFNode},
    {"removeChildrenLayer", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&YvLayer3D::removeChildrenLayerEvent), &YvMFNode::classType, kYvMFNode},
    {"childrenLayer", kYvExposedField, yvFieldOf<&YvLayer3D::childrenLayer>},
    {"translation", kYvExposedField, yvFieldOf<&YvLayer3D::translation>},
    {"depth", kYvExposedField, yvFieldOf<&YvLayer3D::depth>},
    {"size", kYvExposedField, yvFieldOf<&YvLayer3D::size>},
    {"background", kYvExposedField, yvFieldOf<&YvLayer3D::background>},
    {"fog", kYvExposedField, yvFieldOf<&YvLayer3D::fog>},
    {"navigationInfo", kYvExposedField, yvFieldOf<&YvLayer3D::navigationInfo>},
    {"viewpoint", kYvExposedField, yvFieldOf<&YvLayer3D::viewpoint>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kLabelFields[] = {
    {"label", kYvExposedField, yvFieldOf<&YvLabel::label>},
};
}  // namespace

YvClassFields YvLayer::fields(kLayerFields, kLayerEnums);
YvClassFields YvLayer3D::fields(kLayer3DFields);
YvClassFields YvLabel::fields(kLabelFields);

YvLayer::YvLayer() {
    fields.attach(this);
    // An empty childrenBox is what aimLayerCamera reads as not yet computed.
    childrenBox.SetEmpty();
}
YvFieldData* YvLayer::getFieldData() { return fields.data(); }

YvLayer3D::YvLayer3D() {
    childrenLayer.allocValues(0);
    layerScratch.allocValues(0);
    fields.attach(this);
    childrenBox.SetEmpty();
}
YvFieldData* YvLayer3D::getFieldData() { return fields.data(); }

int YvLayer3D::addChildrenLayerEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    // A null or empty list changes nothing and returns 0. Otherwise the field is also marked
    // non-default so it is written out, and a change event is sent.
    if (!list || list->getNum() == 0) return 0;
    childrenLayer.add(*list);
    childrenLayer.setDefault(false);
    childrenLayer.sendChanged();
    return 1;
}

int YvLayer3D::removeChildrenLayerEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    if (!list || list->getNum() == 0) return 0;
    // Unlike the add, the default flag is left as it was.
    childrenLayer.remove(*list);
    childrenLayer.sendChanged();
    return 1;
}

YvLabel::YvLabel() {
    fields.attach(this);
    // Set after registration and without an event: the field still counts as
    // default and is not written out.
    label.value = "<Undefined label>";
}
YvFieldData* YvLabel::getFieldData() { return fields.data(); }

bool YvLayer::computeViewport(const YvSFVec2f& translation, const YvSFVec2f& size, int x, int y, int w, int h,
                              int out[4]) {
    // Both fields default: no own viewport, false, out untouched. Example with x 0, y 0, w 800, h
    // 600, translation (0.5, 0.25), size (0.5, 0): vx 400, vy 150, vw 400, and vh 0 becomes 400, a
    // square. A negative size mirrors the rectangle to the other side of its start.
    if (translation.isDefault() && size.isDefault()) return false;
    int vx = int(float(w) * translation.x + float(x));
    int vy = int(float(h) * translation.y + float(y));
    int vw = int(float(w) * size.x);
    int vh = int(float(h) * size.y);
    if (vw < 0) vx += vw, vw = -vw;
    if (vh < 0) vy += vh, vh = -vh;
    if (vh == 0) vh = vw;
    out[0] = vx, out[1] = vy, out[2] = vw, out[3] = vh;
    return true;
}

int YvLayer::Do(YTraversal& t) { return traverseChildrenInLevel(t); }

int YvLayer::OnFieldChanged(YvField* field) {
    // Drops the cached box so the camera is reframed on the new children.
    if (field == &children) childrenBox.SetEmpty();
    return Yv2Group::OnFieldChanged(field);
}

namespace {

// The alpha reference of alphaRef: 0..1 scaled to 0..255 and truncated; 255
// beyond that range, and for a negative value.
int32_t alphaReferenceOf(float value) {
    // 0.5 gives 127.5, truncated to 127; NaN fails the first test and also gives 255.
    const float scaled = value * 255.0f;
    if (!(scaled >= 0.0f) || scaled >= 255.0f) return 255;
    return int32_t(scaled);
}

// Walks every node of a list; with indexed and a path frame, the frame records the list and each
// slot. The result is that of the last non-null node, 0 for an empty list.
int traverseList(YvMFNode& list, YTraversal& t, bool indexed) {
    if (indexed && t.pathFrame) t.pathFrame->field = &list;
    int result = 0;
    for (int32_t i = 0; i < list.getNum(); ++i) {
        if (indexed && t.pathFrame) t.pathFrame->index = i;
        YvNodeRef child(list.get1Value(i));
        if (child) result = child->Traverse(&t);
    }
    return result;
}

// Pushed as the children's model matrix by the layer draws and picks.
const Matrix4 kIdentity = [] {
    Matrix4 m;
    m.SetIdentity();
    return m;
}();

// The layer camera: near 0.1 and far 5, framed by the layer's Viewpoint on
// the box of its children.
void aimLayerCamera(YTraversal& t, YCamera& camera, YvSFNode& viewpoint, YvMFNode& children, Box3& childrenBox) {
    camera.znear = 0.1f;
    camera.zfar = 5.0f;
    YvNode* node = viewpoint.getValue();
    if (node) node = node->effectiveNode(&t);
    if (!node) return;
    // The box is computed only when empty, on first use or after OnFieldChanged cleared it. A node
    // that is not a YvViewpoint, or none at all, leaves the camera with only its near and far
    // values.
    if (childrenBox.IsEmpty()) children.getBBox(childrenBox);
    if (node->IsA(&YvViewpoint::classType))
        static_cast<YvViewpoint*>(node)->setupCamera(camera, childrenBox, camera.znear, camera.zfar);
}

// The camera's pixel size is the layer's viewport; with fitAspect its aspect
// becomes that of the viewport, else the picture is stretched to it.
void sizeLayerCamera(YCamera& camera, int w, int h, bool fitAspect) {
    camera.pixelWidth = float(w);
    camera.pixelHeight = float(h);
    // A zero width or height keeps the previous aspect rather than divide by zero.
    if (fitAspect && w > 0 && h > 0) camera.aspect = float(w) / float(h);
}

// The traversal's cameras with the eye and view volume made from them, and
// the render state's camera: a layer changes them and gives them back.
class SavedCameras {
public:
    // Eye, corners and planes are captured now so Restore can put them back directly instead of
    // deriving them again through SetCamera.
    explicit SavedCameras(YGeometryTraversal& t)
        : t_(t), viewer_(t.viewerCamera), camera_(t.camera), eye_(t.eye), corners_(t.corners), planes_(t.planes) {}

    // The layer camera becomes the render state's (when given) and the
    // traversal's viewer camera and camera.
    void Use(YCamera& camera, RenderState* rs) {
        if (rs) rs->SetCamera(camera);
        t_.SetViewerCamera(&camera);
        t_.SetCamera(&camera);
    }
    void Restore(RenderState* rs) {
        t_.viewerCamera = viewer_;
        t_.camera = camera_;
        t_.eye = eye_;
        t_.corners = corners_;
        t_.planes = planes_;
        // Only an earlier camera is handed back to the render state; with none, the layer camera
        // stays set there.
        if (rs && camera_) rs->SetCamera(*camera_);
    }

private:
    YGeometryTraversal& t_;
    YCamera* viewer_;
    YCamera* camera_;
    Point3 eye_;
    PointArray corners_;
    PlaneArray planes_;
};

// The device viewport: the enclosing one is remembered, the layer's own set
// and the enclosing one given back. Pending instructions run first, so that
// they land in the viewport they were made for.
class SavedViewport {
public:
    explicit SavedViewport(RenderState& rs) : rs_(rs) { rs.GetViewportRect(v_[0], v_[1], v_[2], v_[3]); }

    // Sets the layer's own viewport when it has one; w and h receive the
    // layer's size in pixels either way.
    void SetOwn(const YvSFVec2f& translation, const YvSFVec2f& size, int& w, int& h) {
        int own[4];
        // Without an own viewport w and h are the enclosing size, e.g. 800 by 600, and the device
        // is left alone.
        own_ = YvLayer::computeViewport(translation, size, v_[0], v_[1], v_[2], v_[3], own);
        w = own_ ? own[2] : v_[2];
        h = own_ ? own[3] : v_[3];
        if (!own_) return;
        rs_.FlushExecuteBuffer();
        rs_.SetViewportRect(own[0], own[1], own[2], own[3]);
    }
    void Restore() {
        // Nothing was changed when the layer had no own viewport.
        if (!own_) return;
        rs_.FlushExecuteBuffer();
        rs_.SetViewportRect(v_[0], v_[1], v_[2], v_[3]);
    }

private:
    RenderState& rs_;
    int v_[4] = {};
    bool own_ = false;
};

// Cached render states of the layers, sent only when they change.
void setFogEnable(RenderState& rs, bool on) {
    if (rs.fogApplied == on) return;
    rs.fogApplied = on;
    rs.SetRenderState(D3DRENDERSTATE_FOGENABLE, on ? 1 : 0);
}

void setAlphaTest(RenderState& rs, bool on) {
    if (rs.alphaTesting == on) return;
    rs.alphaTesting = on;
    rs.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, on ? 1 : 0);
}

void setAlphaFunc(RenderState& rs, int32_t func) {
    if (rs.alphaFunc == func) return;
    rs.alphaFunc = func;
    rs.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, func);
}

void setAlphaRef(RenderState& rs, int32_t ref) {
    if (rs.alphaRef == ref) return;
    rs.alphaRef = ref;
    rs.SetRenderState(D3DRENDERSTATE_ALPHAREF, ref);
}

// The z comparison is always sent.
void setZFunc(RenderState& rs, int32_t func) {
    rs.zFunc = func;
    rs.SetRenderState(D3DRENDERSTATE_ZFUNC, func);
}

// The transparent shapes a layer's children queued are drawn while the
// layer's viewport, camera and state are still in force, not at the frame's
// end through the world's camera.
class LayerTransparency {
public:
    explicit LayerTransparency(YglRenderTraversal& t)
        : queue_(dynamic_cast<YYvglRenderTraversal*>(&t)), first_(queue_ ? queue_->QueuedCount() : 0) {}
    void Draw() {
        if (queue_) queue_->DrawQueuedFrom(first_);
    }

private:
    YYvglRenderTraversal* queue_;
    int first_;
};

// The pick of both layer classes. With an own viewport the pointer must lie in
// it; the ray is rebuilt through the layer's camera when the viewport is more
// than a pixel wide and high. Earlier hits stay for a missed layer only with
// keepEarlier; `more` adds its hits after the children's.
template <class Layer>
int pickLayer(Layer& layer, YRaySelectTraversal& t, bool fitAspect, bool keepEarlier, YvMFNode* more) {
    // Path frame, node stack and an identity transform are pushed, and cameras, ray and viewport
    // saved, so the end can put all of them back.
    YPathScope frame(t, &layer);
    t.Push(&layer);
    t.PushTransform(kIdentity);
    SavedCameras cameras(t);
    const YRay ray = t.ray;
    int32_t enclosing[4];
    std::copy(t.viewport, t.viewport + 4, enclosing);
    bool inside = true;
    int own[4];
    if (YvLayer::computeViewport(layer.translation, layer.size, enclosing[0], enclosing[1], enclosing[2],
                                 enclosing[3], own)) {
        const int px = int(t.pointer[0]), py = int(t.pointer[1]);
        // overlap requires the own rectangle to meet the enclosing one; inside also needs the
        // pointer within the own rectangle, half-open at the right and bottom. Outside, the
        // children are not walked and result stays 0.
        const bool overlap = own[0] < enclosing[0] + enclosing[2] && enclosing[0] < own[0] + own[2] &&
                             own[1] < enclosing[1] + enclosing[3] && enclosing[1] < own[1] + own[3];
        inside = overlap && px >= own[0] && px < own[0] + own[2] && py >= own[1] && py < own[1] + own[3];
        if (inside) std::copy(own, own + 4, t.viewport);
    }
    int result = 0;
    if (inside) {
        const int32_t* v = t.viewport;
        // A viewport one pixel wide or high would divide by zero below, so the ray is kept as it
        // was.
        if (v[2] > 1 && v[3] > 1) {
            aimLayerCamera(t, layer.camera, layer.viewpoint, layer.children, layer.childrenBox);
            sizeLayerCamera(layer.camera, v[2], v[3], fitAspect);
            layer.camera.ComputeMatrices();
            cameras.Use(layer.camera, nullptr);
            // Pointer mapped to 0..1 across the viewport: with v[0] 100 and width 201, pointer x
            // 200 gives u = 100 / 200 = 0.5.
            const float u = (t.pointer[0] - float(v[0])) / float(v[2] - 1);
            const float w = (t.pointer[1] - float(v[1])) / float(v[3] - 1);
            Point3 nearPoint, farPoint;
            layer.camera.GetPickRay(u, w, nearPoint, farPoint);
            t.ray.SetSegment(nearPoint, farPoint);
        }
        // Earlier hits are set aside and cleared so the children's hits stand alone; they come
        // back only when the children hit nothing.
        YRayHitArray earlier;
        if (keepEarlier) earlier = t.hits;
        t.ClearHits();
        layer.pushSensors(t);
        result = layer.traverseChildrenIndexed(t);
        if (t.hits.Empty() && keepEarlier) t.hits = std::move(earlier);
        // Walked after the earlier hits are settled, so its hits add to whatever set is left.
        if (more) traverseList(*more, t, true);
    }
    // Restored whether or not the pointer was inside.
    cameras.Restore(nullptr);
    std::copy(enclosing, enclosing + 4, t.viewport);
    t.ray = ray;
    t.Pop(&layer);
    return result;
}

}  // namespace

int YvLayer::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    // Only mode 0 picks, and only with pick on. The aspect is fitted unless viewpointStretch is
    // set; earlier hits stay behind a layer that does not clear colour.
    if (t.mode != 0 || !pick.getValue()) return 0;
    return pickLayer(*this, t, !viewpointStretch.getValue(), !(clear.getValue() & kClearColor), nullptr);
}

int YvLayer::Do(YglRenderTraversal& t) {
    t.Push(this);
    // The children's local view is made from the layer camera, in a matrix
    // element of their own.
    t.PushTransform(kIdentity);
    // Without a render state the children are walked with no viewport, camera or state change.
    if (!RenderStateOf(t)) {
        const int result = traverseChildren(t);
        t.Pop(this);
        return result;
    }
    RenderState& rs = *RenderStateOf(t);
    // Every state the layer may change is copied now and written back after the children.
    const uint8_t cull = t.cull;
    const std::array<int32_t, 5> kinds = rs.drawKinds;
    const bool zWrites = rs.zWrites, zTest = rs.zBuffering, lighting = rs.lighting, fogOn = rs.fogApplied;
    const bool alphaTest = rs.alphaTesting, blending = rs.blending;
    const int32_t zFunc = rs.zFunc, alphaFn = rs.alphaFunc, alphaReference = rs.alphaRef;
    const int32_t source = rs.srcBlend, destination = rs.destBlend;
    SavedViewport viewport(rs);
    SavedCameras cameras(t);
    int w = 0, h = 0;
    viewport.SetOwn(translation, size, w, h);
    if (const int32_t c = clear.getValue(); c != kClearNone) {
        // Flushed first so drawing already queued is not wiped by the clear.
        rs.FlushExecuteBuffer();
        rs.ClearForLayer((c & kClearColor) != 0, (c & kClearDepth) != 0);
    }

    SetZWrites(rs, depthWrite.getValue());
    // Any function but ALWAYS turns the z buffer on with it; ALWAYS keeps the buffer on with an
    // always-pass test when the state does its own vertex processing, else switches it off.
    if (depthFunc.getValue() != kAlways) {
        setZFunc(rs, depthFunc.getValue());
        rs.SetZBuffer(true);
    } else if (rs.ownVertexProcessing) {
        setZFunc(rs, kAlways);
    } else {
        rs.SetZBuffer(false);
    }
    // lighted applies only once set: it sets or clears the lit bit of the vertex, edge and face
    // draw kinds; a default field keeps the enclosing lighting.
    if (!lighted.isDefault()) {
        rs.lighting = lighted.getValue();
        for (int kind : {RenderState::kVertices, RenderState::kEdges, RenderState::kFaces})
            rs.drawKinds[kind] = lighted.getValue() ? rs.drawKinds[kind] | RenderState::kLit
                                                    : rs.drawKinds[kind] & ~RenderState::kLit;
    }
    setFogEnable(rs, fog.getValue());
    // ALWAYS disables the test instead of sending an always-pass function; otherwise function and
    // the 0..255 reference are sent before the test is enabled.
    if (alphaFunc.getValue() == kAlways) {
        setAlphaTest(rs, false);
    } else {
        setAlphaFunc(rs, alphaFunc.getValue());
        setAlphaRef(rs, alphaReferenceOf(alphaRef.getValue()));
        setAlphaTest(rs, true);
    }
    if (blend.getValue()) {
        SetAlphaBlending(rs, true);
        SetBlendFactors(rs, blendSrcFunc.getValue(), blendDestFunc.getValue());
    } else {
        SetAlphaBlending(rs, false);
    }

    aimLayerCamera(t, camera, viewpoint, children, childrenBox);
    sizeLayerCamera(camera, w, h, !viewpointStretch.getValue());
    cameras.Use(camera, &rs);
    // Raised because the camera, and with it the view volume, has just been replaced.
    t.needsClip = 1;
    LayerTransparency transparency(t);
    const int result = traverseChildren(t);
    // Drawn before any state below is restored.
    transparency.Draw();

    // Restored in turn: device states, draw kinds and cull, then the viewport, then the cameras
    // with the render state's camera.
    SetZWrites(rs, zWrites);
    rs.SetZBuffer(zTest);
    setZFunc(rs, zFunc);
    rs.lighting = lighting;
    setFogEnable(rs, fogOn);
    setAlphaFunc(rs, alphaFn);
    setAlphaRef(rs, alphaReference);
    setAlphaTest(rs, alphaTest);
    // Blend factors were changed only with blend on, so only then are they written back.
    if (blend.getValue()) SetBlendFactors(rs, source, destination);
    SetAlphaBlending(rs, blending);
    rs.drawKinds = kinds;
    t.cull = cull;
    viewport.Restore();
    cameras.Restore(&rs);
    t.Pop(this);
    return result;
}

int YvLayer3D::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (t.mode != 0) return 0;
    // Layer3D always fits the aspect, keeps earlier hits only without a background, and picks
    // childrenLayer after its children.
    return pickLayer(*this, t, true, !background.getValue(), &childrenLayer);
}

int YvLayer3D::Do(YglRenderTraversal& t) {
    // Validated first; the child flags decide the light reordering below.
    validateChildFlags(t);
    RenderState* state = RenderStateOf(t);
    // No render state: the generic walk of children and childrenLayer.
    if (!state) return Do(static_cast<YTraversal&>(t));
    RenderState& rs = *state;
    SavedViewport viewport(rs);
    SavedCameras cameras(t);
    int w = 0, h = 0;
    viewport.SetOwn(translation, size, w, h);
    t.Push(this);
    t.PushTransform(kIdentity);
    aimLayerCamera(t, camera, viewpoint, children, childrenBox);
    YvNode* sky = background.getValue() ? background.getValue()->effectiveNode(&t) : nullptr;
    // Only a YvBackground counts; any other node leaves the layer without a sky.
    if (sky && !sky->IsA(&YvBackground::classType)) sky = nullptr;
    float backgroundColor[4];
    std::copy(rs.backgroundColor, rs.backgroundColor + 4, backgroundColor);
    // The first sky colour, opaque, becomes the clear colour; the copy taken above is put back
    // after the children.
    if (sky && static_cast<YvBackground*>(sky)->skyColor.getNum() > 0) {
        const Point3 c = static_cast<YvBackground*>(sky)->skyColor.get1Value(0);
        const float first[4] = {c.x, c.y, c.z, 1};
        std::copy(first, first + 4, rs.backgroundColor);
        rs.UpdateBackgroundMaterial();
    }
    rs.FlushExecuteBuffer();
    // Colour is cleared only with a sky, depth only when there are children.
    rs.ClearForLayer(sky != nullptr, children.getNum() > 0);
    const bool fogOn = rs.fogApplied;
    // Fog is off inside the layer and set back afterwards.
    setFogEnable(rs, false);
    sizeLayerCamera(camera, w, h, true);
    cameras.Use(camera, &rs);
    t.needsClip = 1;
    // Reordered only when a child holds a directional light.
    if (getChildFlags() & kHasDirectionalLight) reorderChildrenOnce();
    LayerTransparency transparency(t);
    const int result = traverseChildren(t);
    transparency.Draw();
    // Drawn after the children's transparency but still in the layer's viewport and camera, with
    // no path indices.
    traverseList(childrenLayer, t, false);

    setFogEnable(rs, fogOn);
    if (sky) {
        std::copy(backgroundColor, backgroundColor + 4, rs.backgroundColor);
        rs.UpdateBackgroundMaterial();
    }
    viewport.Restore();
    cameras.Restore(&rs);
    // Raised again now the enclosing cameras are back.
    t.needsClip = 1;
    t.Pop(this);
    return result;
}

int YvLayer3D::Do(YTraversal& t) {
    t.Push(this);
    const int result = traverseChildren(t);
    traverseList(childrenLayer, t, false);
    t.Pop(this);
    return result;
}

int YvLayer3D::Do(YBBoxTraversal& t) {
    t.Push(this);
    int result = 0;
    // A given box stands for the children when the traversal has boxWord set; childrenLayer never
    // adds to the box.
    if (hasGivenBox() && t.boxWord) t.AddBox(givenBox());
    else result = traverseChildren(t);
    t.Pop(this);
    return result;
}

// A label walks and contributes nothing.
int YvLabel::Do(YTraversal&) { return 0; }

int YvLayer3D::Do(YPathTraversal& t) {
    YPathScope frame(t, this);
    const int result = traverseChildrenIndexed(t);
    traverseList(childrenLayer, t, true);
    return result;
}

int YvLayer3D::OnChildChanged(YvNode*) {
    // Any child change only marks the browser's scene changed.
    touchBrowser();
    return 0;
}

int YvLayer3D::OnFieldChanged(YvField* field) {
    // A new childrenLayer list sets layersChanged and empties layerScratch; a new children list
    // drops the cached box; every change then reaches Yv2Group.
    if (field == &childrenLayer) {
        layersChanged = true;
        layerScratch.removeAll();
    } else if (field == &children) {
        childrenBox.SetEmpty();
    }
    return Yv2Group::OnFieldChanged(field);
}
