// Polygon: one planar face (or several by coordIndex) with its own cached box
// and plane, so that it can be culled before its shell is built.
#pragma once

#include <cstdint>

#include "base/Box3.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class YvPolygon : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Cache flags.
    static constexpr uint32_t kBoxValid = 2;
    static constexpr uint32_t kPlaneValid = 4;

    YvPolygon();
    YvFieldData* getFieldData() override;

    YvSFNode color;
    YvSFNode coord;
    YvSFNode normal;
    YvMFNode texCoord;  // only the first node is used
    YvSFBool ccw{true};
    YvMFInt32 coordIndex{0};
    YvSFBool solid{true};

    uint32_t cacheFlags = 0;
    Box3 box;
    // a*x + b*y + c*z + d = 0 on the plane, (a, b, c) of unit length.
    float plane[4] = {0, 0, 0, 0};

    static YvClassFields fields;
};
