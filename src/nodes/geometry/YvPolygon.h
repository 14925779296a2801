// Polygon: one planar face (or several by coordIndex) with its own cached box
// and plane, so that it can be culled before its shell is built.
#pragma once

#include <cstdint>

#include "base/Box3.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvPolygon : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Cache flags.
    static constexpr uint32_t kBoxValid = 2;
    static constexpr uint32_t kPlaneValid = 4;

    YvPolygon();
    YvFieldData* getFieldData() override;

    // Recomputes the cached box and/or plane from the leading run of valid
    // indices.
    void updateBoxAndPlane(bool withBox, bool withPlane);
    // A plain shell on the Coordinate's points; 1, or 0 without coordinates or
    // with 2 or fewer indices.
    int BuildShell(YTraversal& t) override;
    // Culls the cached box before building; invisible and outside return -4.
    int Do(YglRenderTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // Coordinate, colour and normal changes patch the shell; texCoord changes
    // wait for the next build; anything else rebuilds.
    int OnFieldChanged(YvField* field) override;
    int OnChildChanged(YvNode* child) override;
    bool isClosed() override { return solid.getValue(); }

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

private:
    // One past the largest coordinate index of the built faces.
    int32_t coordsInUse_ = 0;
};
