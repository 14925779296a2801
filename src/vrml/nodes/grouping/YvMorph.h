// Morph: a VRML 1.0 group whose children's geometry is deformed over time by
// one of fourteen vertex deformations.
#pragma once

#include <vector>

#include "base/Point3.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"
#include "vrml/nodes/grouping/YvGroup.h"

class YvMorph : public YvGroup {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    // Values 0 to 14: kNone and the fourteen deformations, each spelled in files by the matching
    // keyword in kMorphEnums.
    enum MorphType : int32_t {
        kNone = 0,
        kMelt,
        kSphere,
        kCylinder,
        kCone,
        kBox,
        kHantel,
        kWave,
        kWaving,
        kSwirl,
        kPinch,
        kTaper,
        kTwist,
        kBend,
        kDNoise,
    };
    YvMorph();
    YvFieldData* getFieldData() override;

    // Holds kSphere until a file or an event sets another MorphType value.
    YvSFEnum type{kSphere};
    YvSFBool local{true};
    YvSFNode transform;
    YvSFRotation rotation{0, 1, 0, 0};
    YvSFBool hermite{true};
    YvSFBool intersect{false};
    YvSFFloat speed{1.0f};
    YvSFBool on{true};
    YvSFBool cycle{true};
    YvSFFloat t0{0.0f};
    YvSFFloat t1{1.0f};
    YvSFFloat rscale{1.0f};
    YvSFFloat nscale1{1.0f};
    YvSFFloat nscale2{1.0f};
    YvSFFloat wave_nwaves{1.5f};
    YvSFFloat wave_offset{0.0f};
    YvSFFloat wave_radius{0.25f};
    YvSFFloat swirl_nwaves{1.0f};
    YvSFVec2f amplitude1{0.25f, 0.25f};
    YvSFVec2f amplitude2{0.25f, 0.25f};
    YvSFFloat phaseShift1{0.0f};
    YvSFFloat phaseShift2{1.0f};
    YvSFVec2f phaseScale1{1, 1};
    YvSFVec2f phaseScale2{1, 1};

    // Working state of the deformation.
    std::vector<Point3> points;
    int32_t work0 = 0;
    int32_t work1 = 0;

    static YvClassFields fields;
};
