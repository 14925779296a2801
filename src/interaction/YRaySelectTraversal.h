// The one traversal for pointer picks, ground following and collision. Nodes
// answer it through their ray-select slot, which defaults to the path slot.
#pragma once

#include "vrml/YTraversal.h"

class YvSFVec3f;

class YRaySelectTraversal : public YPathTraversal {
    RT_DECLARE_TYPE()
public:
    int Dispatch(YNode* node) override;

    // True when the ray, taken into the current local coordinates, meets the
    // box; an empty box counts as hit.
    bool HitsBox(const Box3& local);
    // True when no box is given (size.x below 0), else HitsBox of the box from
    // center - size/2 to center + size/2.
    bool HitsBBoxFields(const YvSFVec3f& center, const YvSFVec3f& size);

    // 0 a pointer pick; 2 and above collision and ground queries.
    int32_t mode = 0;
    // The pick ray in world coordinates: the half-line from rayStart along
    // rayDirection.
    Point3 rayStart{0, 0, 0};
    Point3 rayDirection{0, 0, -1};
};
