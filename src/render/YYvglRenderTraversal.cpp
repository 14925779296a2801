#include "render/YYvglRenderTraversal.h"

#include <algorithm>

#include "geometry/YShell.h"
#include "render/RenderBlend.h"
#include "render/RenderState.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YStackableAttribute.h"
#include "render/YvglElements.h"
#include "vrml/YvElement.h"
#include "vrml/YvNode.h"

RT_DEFINE_TYPE(YYvglRenderTraversal, YRenderStateTraversal);

TransparentShape::TransparentShape(YvNode* appearanceNode, YvNode* geometryNode, const Box3& box,
                                   const Matrix4& m)
    : centre(TransformPoint(m, box.min + (box.max - box.min) * 0.5f)),
      matrix(m),
      appearance(appearanceNode),
      geometry(geometryNode) {}

YYvglRenderTraversal::~YYvglRenderTraversal() { ClearQueue(); }

// The first registration of a kind wins, so the device-applying elements go in
// before the plain ones of the same kinds. The material and light elements follow
// the browser's settings; a walk without a browser has neither.
void YYvglRenderTraversal::InitElements() {
    YBrowserServices* services = Services();
    if (services && services->MaterialsEnabled()) {
        YvglMaterialElement* m = YvglMaterialElement::New();
        m->node = defaultVrml1Material;
        m->baseColor = nullptr;
        RegisterElement(m);
    }
    if (texturing) RegisterElement(YvglTexture2Element::New());
    RegisterElement(YvglShapeHintsElement::New());
    RegisterElement(YvglLightModelElement::New());
    if (services && services->LightsEnabled()) {
        YvglLightElement* l = YvglLightElement::New();
        l->lightIndex = lightsOn - 1;
        RegisterElement(l);
    }
    PushDefaultVrmlElements();
    YglRenderTraversal::InitElements();
}

bool YYvglRenderTraversal::ReachedShapeBound() {
    if (!renderState) return false;
    if (shapesBefore_ < 0) shapesBefore_ = renderState->shellsDrawn;
    if (renderState->shellsDrawn - shapesBefore_ < maxShapesDrawn) return false;
    shapeBoundReached = true;
    stop = 1;
    return true;
}

void YYvglRenderTraversal::RenewShapeBound() {
    shapesBefore_ = -1;
    windowsByShell_.clear();
    if (shapeBoundReached) stop = 0;
}

bool YYvglRenderTraversal::TakeFill(YShell& shell) {
    if (!renderState) return true;
    const Box3& box = shell.GetBoundingBox();
    if (box.IsEmpty()) return true;
    float& covered = windowsByShell_[&shell];
    if (covered >= maxWindowsPerShape) {
        fillBoundReached = true;
        return false;
    }
    Matrix4 m = renderState->viewProjection;
    if (YMatrixStack* model = GetModelMatrixElement()) m = MatrixProduct(model->matrix, renderState->viewProjection);
    // The box's corners on the window, from -1 to 1 across; a corner at or
    // behind the viewer's plane lets the box cover the whole window.
    float x0 = 1, x1 = -1, y0 = 1, y1 = -1;
    bool whole = false;
    for (int i = 0; i < 8 && !whole; ++i) {
        const Point3 p(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
        const float* a = m.m;
        const float w = p.x * a[3] + p.y * a[7] + p.z * a[11] + a[15];
        if (!(w > 1e-6f)) {
            whole = true;
            break;
        }
        const float x = (p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12]) / w;
        const float y = (p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13]) / w;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (whole) {
        covered += 1;
    } else {
        const float w = std::min(x1, 1.0f) - std::max(x0, -1.0f), h = std::min(y1, 1.0f) - std::max(y0, -1.0f);
        if (w > 0 && h > 0) covered += w * h / 4;
    }
    return true;
}

int YYvglRenderTraversal::Dispatch(YNode* node) {
    return ReachedShapeBound() ? 0 : YRenderStateTraversal::Dispatch(node);
}

void YYvglRenderTraversal::QueueTransparentShape(TransparentShape* record) {
    if (!record) return;
    const Point3 d = record->centre - eye;
    record->distance = d.x * d.x + d.y * d.y + d.z * d.z;
    // The walk's own light element (the one without a predecessor) stands for
    // the lights of the whole view, which stay on while the queue draws.
    for (auto* e = static_cast<YStackableAttribute*>(GetElement(YvLightElement::Kind())); e && e->previous;
         e = e->previous) {
        if (!e->IsA(&YvglLightElement::classType)) break;
        auto* light = static_cast<YvglLightElement*>(e);
        if (light->light()) record->lights.push_back({YvNodeRef(light->node), light->matrix});
    }
    std::reverse(record->lights.begin(), record->lights.end());
    if (transparentQueue.Append(record) < 0) {
        // The queue could not grow: the shape is lost for this frame, not leaked.
        delete record;
    }
}

void YYvglRenderTraversal::ClearQueue() {
    for (int i = 0; i < transparentQueue.count; ++i) delete transparentQueue[i];
    transparentQueue.SetLength(0);
}

void YYvglRenderTraversal::InstallModelMatrix(const Matrix4& m, const Matrix4& base) {
    auto* current = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    if (!current) return;
    auto* e = static_cast<YMatrixStack*>(current->NewInstance());
    e->matrix = MatrixProduct(m, base);
    ReplaceElement(YMatrixStack::Kind(), e);
}

// The queued shapes are drawn after the walk, far to near, blended over what the
// walk drew, without writing depth so that nearer transparent shapes still show
// the farther ones behind them.
void YYvglRenderTraversal::DrawQueuedFrom(int first) {
    first = std::max(first, 0);
    if (transparentQueue.count <= first) return;
    if (renderState) {
        RenderState& rs = *renderState;
        const bool blendingWas = rs.blending;
        const bool zWritesWere = rs.zWrites;
        const int32_t deferring = deferTransparent;
        SetBlendFactors(rs, 5, 6);
        SetAlphaBlending(rs, true);
        SetZWrites(rs, false);
        TransparentShape** begin = transparentQueue.data + first;
        std::stable_sort(begin, transparentQueue.data + transparentQueue.count,
                         [](const TransparentShape* a, const TransparentShape* b) { return a->distance > b->distance; });
        deferTransparent = 0;
        ResetAppearanceCache();
        Matrix4 base;
        base.SetIdentity();
        if (auto* m = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()))) base = m->matrix;
        const int lightKind = YvLightElement::Kind();
        for (int i = first; i < transparentQueue.count; ++i) {
            TransparentShape& r = *transparentQueue[i];
            ++level;
            // The shape's scoped lights on again, each under its own matrix, as
            // the groups around it switched them on; leaving the level switches
            // them off.
            for (const TransparentShape::Light& light : r.lights) {
                auto* current = static_cast<YvLightElement*>(GetElement(lightKind));
                if (!current) break;
                auto* e = static_cast<YvLightElement*>(current->NewInstance());
                e->node = light.node.get();
                e->lightIndex = current->lightIndex + 1;
                InstallModelMatrix(light.matrix, base);
                ReplaceElement(lightKind, e);
            }
            InstallModelMatrix(r.matrix, base);
            if (r.appearance) r.appearance->Do(static_cast<YglRenderTraversal&>(*this));
            if (r.geometry) r.geometry->Do(static_cast<YglRenderTraversal&>(*this));
            RestoreLevel();
            --level;
        }
        deferTransparent = deferring;
        // What follows sets its appearance again.
        ResetAppearanceCache();
        SetAlphaBlending(rs, blendingWas);
        SetZWrites(rs, zWritesWere);
    }
    for (int i = first; i < transparentQueue.count; ++i) delete transparentQueue[i];
    transparentQueue.SetLength(first);
}

int YYvglRenderTraversal::EndTraversal() {
    DrawQueuedFrom(0);
    deferTransparent = 0;
    ClearQueue();
    return -1;
}
