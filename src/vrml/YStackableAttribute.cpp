/*
 * Registers the runtime types of the element classes and gives the out-of-line parts of the
 * elements. These are the lock shared by every free list, the model matrix's lazily computed
 * inverse and its local-space caches, the Apply of the Ygl variants that writes to the render
 * state, and the teardown that empties every class's free list.
 */
#include "vrml/YStackableAttribute.h"

#include "render/RenderState.h"
#include "vrml/YTraversal.h"

RT_DEFINE_ABSTRACT_TYPE(YStackableAttribute, RtRoot);
RT_DEFINE_TYPE(YMatrixStack, YStackableAttribute);
RT_DEFINE_TYPE(YglMatrixStack, YMatrixStack);
RT_DEFINE_TYPE(YTextureMatrixStack, YStackableAttribute);
RT_DEFINE_TYPE(YglTextureMatrixStack, YTextureMatrixStack);
RT_DEFINE_TYPE(YFaceColorStack, YStackableAttribute);
RT_DEFINE_TYPE(YglFaceColorStack, YFaceColorStack);
RT_DEFINE_TYPE(YTimeStack, YStackableAttribute);

// A function-local static is built on first call, and C++ makes that first build thread-safe.
std::mutex& ElementPoolLock() {
    static std::mutex lock;
    return lock;
}

void YStackableAttribute::Apply(YTraversal&) {}

const Matrix4& YMatrixStack::GetInverse() {
    // The inverse is computed at most once until Invalidate clears the bit, and ResetPooled also
    // clears it for an element taken from the free list.
    if (!(valid & kInverseValid)) {
        inverse.SetInverse(matrix);
        valid |= kInverseValid;
    }
    return inverse;
}

void YMatrixStack::ToLocalPoint(const Point3& p) {
    localEye = TransformPoint(GetInverse(), p);
    valid |= kLocalEyeValid;
}

void YMatrixStack::ToLocalPoints(const PointArray& points) {
    const Matrix4& inv = GetInverse();
    localCorners.MakeOwned();
    localCorners.SetLength(points.count);
    // The loop stops at the shorter of the two arrays.
    for (int i = 0; i < points.count && i < localCorners.count; ++i)
        localCorners[i] = TransformPoint(inv, points[i]);
    valid |= kLocalCornersValid;
}

void YglMatrixStack::Apply(YTraversal& t) {
    // Without a render state on the traversal, nothing is written.
    if (RenderState* rs = RenderStateOf(t)) rs->SetWorldMatrix(matrix);
}

void YglTextureMatrixStack::Apply(YTraversal& t) {
    if (RenderState* rs = RenderStateOf(t)) rs->SetTextureMatrix(&matrix, id);
}

// Only elements on the free lists are deleted; elements still installed in a traversal are not
// touched.
void FreeYElementPools() {
    YMatrixStack::FreePool();
    YglMatrixStack::FreePool();
    YTextureMatrixStack::FreePool();
    YglTextureMatrixStack::FreePool();
    YFaceColorStack::FreePool();
    YglFaceColorStack::FreePool();
    YTimeStack::FreePool();
}
