#include "render/YYvglRenderTraversal.h"

#include <algorithm>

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

void YYvglRenderTraversal::QueueTransparentShape(TransparentShape* record) {
    if (!record) return;
    const Point3 d = record->centre - eye;
    record->distance = d.x * d.x + d.y * d.y + d.z * d.z;
    if (transparentQueue.Append(record) < 0) {
        // The queue could not grow: the shape is lost for this frame, not leaked.
        delete record;
    }
}

void YYvglRenderTraversal::ClearQueue() {
    for (int i = 0; i < transparentQueue.count; ++i) delete transparentQueue[i];
    transparentQueue.SetLength(0);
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
        for (int i = first; i < transparentQueue.count; ++i) {
            TransparentShape& r = *transparentQueue[i];
            ++level;
            PushTransform(r.matrix);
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
