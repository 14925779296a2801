// Sweep holds a geometry node with the sweep controls of the 3D text. Its
// fields are read, kept and written back; it builds no shell, so it draws
// nothing, has no box and is never picked.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvSweep : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Part : int32_t { kSides = 1, kTop = 2, kBottom = 4, kInvert = 8, kAll = 7 };

    YvSweep();
    YvFieldData* getFieldData() override;
    // Leaves the node without a shell.
    int BuildShell(YTraversal& t) override;

    YvSFNode geometry;
    YvMFVec3f extrusion;
    YvSFBitMask parts;
    YvMFFloat bevel;
    YvSFVec2f invertScale{2, 2};

    static YvClassFields fields;
};
