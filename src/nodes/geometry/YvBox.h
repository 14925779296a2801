// The VRML 2.0 primitives: Box, Cone, Cylinder and Sphere. Each builds its shell
// from one primitive builder with fixed tessellation counts, answers boxes,
// containment and closedness from its fields without a shell, and draws through
// the VRML 2.0 geometry path with back-face culling when it is solid.
#pragma once

#include "vrml/YvSFields.h"
#include "nodes/geometry/YvNodeShell.h"

class YvBox : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBox();
    YvFieldData* getFieldData() override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    bool getBBox(Box3& box) override;
    bool isOutsideBBox(const Point3& point) override;
    bool isClosed() override;
    bool isConvex() override { return true; }
    int BuildShell(YTraversal& t) override;
    // Drawn and picked with back faces culled.
    bool isSolid() const;

    YvSFVec3f size{2, 2, 2};

    static YvClassFields fields;
};

class Yv2Cone : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Cone();
    YvFieldData* getFieldData() override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    bool getBBox(Box3& box) override;
    bool isClosed() override;
    bool isConvex() override { return true; }
    int BuildShell(YTraversal& t) override;
    // Drawn and picked with back faces culled.
    bool isSolid() const;

    YvSFFloat bottomRadius{1};
    YvSFFloat height{2};
    YvSFBool side{true};
    YvSFBool bottom{true};

    static YvClassFields fields;
};

class Yv2Cylinder : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Cylinder();
    YvFieldData* getFieldData() override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    int DoRaySelect(YPathTraversal& t) override;
    bool getBBox(Box3& box) override;
    bool isOutsideBBox(const Point3& point) override;
    bool isClosed() override;
    bool isConvex() override { return true; }
    int BuildShell(YTraversal& t) override;
    // Drawn and picked with back faces culled.
    bool isSolid() const;

    YvSFBool bottom{true};
    YvSFFloat height{2};
    YvSFFloat radius{1};
    YvSFBool side{true};
    YvSFBool top{true};

    static YvClassFields fields;
};

class Yv2Sphere : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Sphere();
    YvFieldData* getFieldData() override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // Facing bytes; the shell under a path entry in mode 3. The ray test of the
    // other modes is the picking code's.
    int DoRaySelect(YPathTraversal& t) override;
    bool getBBox(Box3& box) override;
    bool isOutsideBBox(const Point3& point) override;
    bool isClosed() override;
    bool isConvex() override { return true; }
    int BuildShell(YTraversal& t) override;
    // Drawn and picked with back faces culled.
    bool isSolid() const;

    YvSFFloat radius{1};

    static YvClassFields fields;
};
