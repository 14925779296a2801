// The VRML 1.0 NURBS nodes: coordinates with weights, profile coordinates, the
// trimming profiles, and the NurbsSurface and NurbsCurve shapes of VRML 1.0
// files, which convert once into the VRML 2.0 NURBS nodes held in `child`.
#pragma once

#include <cstdint>

#include "vrml/YvFieldData.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"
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
    // Becomes the current coordinates, in place at the same level.
    int Do(YTraversal& t) override;

    YvMFVec4f point;

    static YvClassFields fields;
};

class YvProfileCoordinate2 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvProfileCoordinate2();
    YvFieldData* getFieldData() override;
    // Becomes the current profile coordinates, in place at the same level.
    int Do(YTraversal& t) override;

    YvMFVec2f point;

    static YvClassFields fields;
};

class YvProfileCoordinate3 : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvProfileCoordinate3();
    YvFieldData* getFieldData() override;
    // Becomes the current profile coordinates, in place at the same level.
    int Do(YTraversal& t) override;

    YvMFVec3f point;

    static YvClassFields fields;
};

class YvNurbsProfile : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvNurbsProfile();
    YvFieldData* getFieldData() override;
    // Always pushes a new profile element, so profiles gather within a group.
    int Do(YTraversal& t) override;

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
    // Always pushes a new profile element, so profiles gather within a group.
    int Do(YTraversal& t) override;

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
    // Converts once, then traverses child; 0 when the conversion failed.
    int Do(YTraversal& t) override;
    // The same, with the current VRML 1.0 texture and material applied first.
    int Do(YglRenderTraversal& t) override;

    // The conversion from the traversal's state: the surface, trimmed by the
    // profiles in scope when there are any, becomes child. False on failure.
    bool BuildNode(YTraversal& t);
    // A NurbsSurface from the coordinates and shape hints; null on failure.
    YvRef<YvNode> BuildNurbsSurface(YTraversal& t);
    // The NurbsCurve2D pieces of a profile, added to contour (when not null);
    // false when the profile coordinates are of another kind or an index lies
    // outside them.
    static bool BuildNurbsCurve2D(YvNode* coordinates, const YvNurbsProfile& profile, YvNode* contour);
    // The Polyline2D of a profile over ProfileCoordinate2 points: null with other
    // coordinates; false when an index lies outside them.
    static bool BuildPolyline2D(YvNode* coordinates, const YvLinearProfile& profile, YvRef<YvNode>& out);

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
    // Converts once into a NurbsCurve, then traverses child; 0 when the
    // conversion failed.
    int Do(YTraversal& t) override;
    int Do(YglRenderTraversal& t) override;

    YvSFInt32 numControlPoints{0};
    YvMFFloat knotVector{0};
    YvSFNode child;

    uint8_t built = 0;
    uint8_t failed = 0;

    static YvClassFields fields;
};
