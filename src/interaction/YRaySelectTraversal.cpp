#include "interaction/YRaySelectTraversal.h"

#include <algorithm>

#include "vrml/YStackableAttribute.h"
#include "vrml/YvSFields.h"

RT_DEFINE_TYPE(YRaySelectTraversal, YPathTraversal);

int YRaySelectTraversal::Dispatch(YNode* node) { return node->Do(*this); }

int YNode::Do(YRaySelectTraversal& t) { return Do(static_cast<YPathTraversal&>(t)); }

// The slab test: the parameter interval of the half-line inside each pair of
// faces, intersected over the three axes.
bool YRaySelectTraversal::HitsBox(const Box3& local) {
    if (local.IsEmpty()) return true;
    Point3 start = rayStart, dir = rayDirection;
    if (YMatrixStack* m = GetModelMatrixElement(); m && m->matrix.flags != Matrix4::kIdentity) {
        const Matrix4& inverse = m->GetInverse();
        start = TransformPointAffine(inverse, rayStart);
        const Point3 end = TransformPointAffine(inverse, rayStart + rayDirection);
        dir = end - start;
    }
    float lo = 0.0f, hi = 3.4e38f;
    for (int axis = 0; axis < 3; ++axis) {
        const float s = start[axis], d = dir[axis];
        const float bmin = local.min[axis], bmax = local.max[axis];
        if (d == 0.0f) {
            if (s < bmin || s > bmax) return false;
            continue;
        }
        float t0 = (bmin - s) / d, t1 = (bmax - s) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
    }
    return true;
}

bool YRaySelectTraversal::HitsBBoxFields(const YvSFVec3f& center, const YvSFVec3f& size) {
    if (size.x < 0) return true;
    const Point3 c(center.x, center.y, center.z), half(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
    return HitsBox(Box3(c - half, c + half));
}
