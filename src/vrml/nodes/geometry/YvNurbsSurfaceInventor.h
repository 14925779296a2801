// The VRML 1.0 NURBS nodes: coordinates with weights, profile coordinates, the
// trimming profiles, and the NurbsSurface and NurbsCurve shapes of VRML 1.0
// files, which convert once into the VRML 2.0 NURBS nodes held in `child`.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

// Values of the "linkage_type" enumeration of the profile nodes.
enum YvLinkage : int32_t { kYvStartFirst = 0, kYvStartNew = 1, kYvAddToCurrent = 2 };

class YvCoordinate4 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvCoordinate4();
    YvFieldData* getFieldData() override;

    YvMFVec4f point;

    static YvClassFields fields;
};

class YvProfileCoordinate2 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvProfileCoordinate2();
    YvFieldData* getFieldData() override;

    YvMFVec2f point;

    static YvClassFields fields;
};

class YvProfileCoordinate3 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvProfileCoordinate3();
    YvFieldData* getFieldData() override;

    YvMFVec3f point;

    static YvClassFields fields;
};

class YvNurbsProfile : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsProfile();
    YvFieldData* getFieldData() override;

    YvMFInt32 index;
    YvSFEnum linkage{kYvStartFirst};
    YvMFFloat knotVector;

    static YvClassFields fields;
};

class YvLinearProfile : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvLinearProfile();
    YvFieldData* getFieldData() override;

    YvMFInt32 index;
    YvSFEnum linkage{kYvStartFirst};

    static YvClassFields fields;
};

class YvNurbsSurfaceInventor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsSurfaceInventor();
    YvFieldData* getFieldData() override;

    YvSFInt32 numUControlPoints{0};
    YvSFInt32 numVControlPoints{0};
    YvMFFloat uKnotVector{0};
    YvMFFloat vKnotVector{0};
    YvSFNode child;

    uint8_t built = 0;   // the conversion has been tried
    uint8_t failed = 0;  // it failed; the node then traverses nothing

    static YvClassFields fields;
};

class YvNurbsCurveInventor : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsCurveInventor();
    YvFieldData* getFieldData() override;

    YvSFInt32 numControlPoints{0};
    YvMFFloat knotVector{0};
    YvSFNode child;

    uint8_t built = 0;
    uint8_t failed = 0;

    static YvClassFields fields;
};
