// The VRML 2.0 primitives: Box, Cone, Cylinder and Sphere.
#pragma once

#include "vrml/YvSFields.h"
#include "vrml/nodes/geometry/YvNodeShell.h"

class YvBox : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvBox();
    YvFieldData* getFieldData() override;

    YvSFVec3f size{2, 2, 2};

    // One table per class, shared by every instance and defined with kBoxFields.
    static YvClassFields fields;
};

class Yv2Cone : public YvNodeShell {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    Yv2Cone();
    YvFieldData* getFieldData() override;

    // A cone of bottom radius 1 and height 2; side and bottom each switch one part of the surface
    // on or off.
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

    // Three part switches, bottom, side and top, are all on by default.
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

    // Default radius is 1.
    YvSFFloat radius{1};

    static YvClassFields fields;
};
