// The keyframe nodes that an outside animation package's exporter writes. The
// browser keeps them with all their fields and writes them back; it does not
// play the animation. Their type names are the base names with the exporter's
// suffix; ReferenceMark otherwise is a VRML 1.0 Separator.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"
#include "nodes/grouping/YvGroup.h"

// The exporter's type-name suffix, the same for all nine types.
inline constexpr char kYvKeyframeTypeSuffix[] = "_KfX";

// A plain field container whose type name is its base name with the suffix.
// Each class attaches its table in its own constructor, once its fields exist.
template <class Self>
class YvKeyframeNode : public YvNode {
public:
    YvFieldData* getFieldData() override { return Self::fields.data(); }
    const char* getTypeName() const override { return Self::kTypeName; }
};

class YvAnimationFrames : public YvKeyframeNode<YvAnimationFrames> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "AnimationFrames_KfX";
    YvAnimationFrames() { fields.attach(this); }
    YvSFLong length{0};
    YvSFLong segmentStart{0};
    YvSFLong segmentEnd{0};
    YvSFLong current{0};
    YvSFFloat rate{30.0f};
    static YvClassFields fields;
};

class YvAnimationStyle : public YvKeyframeNode<YvAnimationStyle> {
    RT_DECLARE_TYPE()
public:
    enum SplineUse : int32_t { kNone = 0, kContinuity = 1, kBias = 2, kEaseTo = 4, kEaseFrom = 8, kTension = 16, kAll = 31 };
    static constexpr char kTypeName[] = "AnimationStyle_KfX";
    YvAnimationStyle() { fields.attach(this); }
    YvSFBool loop{false};
    YvSFBitMask splineUse;
    YvSFFloat tension{0.0f};
    YvSFFloat continuity{0.0f};
    YvSFFloat bias{0.0f};
    YvSFFloat easeTo{0.0f};
    YvSFFloat easeFrom{0.0f};
    YvSFVec3f pivotOffset;
    static YvClassFields fields;
};

class YvPositionKey : public YvKeyframeNode<YvPositionKey> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "PositionKey_KfX";
    YvPositionKey() { fields.attach(this); }
    YvSFLong frame{0};
    YvSFVec3f translation;
    static YvClassFields fields;
};

class YvRotationKey : public YvKeyframeNode<YvRotationKey> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "RotationKey_KfX";
    YvRotationKey() { fields.attach(this); }
    YvSFLong frame{0};
    YvSFRotation rotation{0.0f, 1.0f, 0.0f, 0.0f};
    static YvClassFields fields;
};

class YvHideKey : public YvKeyframeNode<YvHideKey> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "HideKey_KfX";
    YvHideKey() { fields.attach(this); }
    YvSFLong frame{0};
    static YvClassFields fields;
};

class YvScaleKey : public YvKeyframeNode<YvScaleKey> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "ScaleKey_KfX";
    YvScaleKey() { fields.attach(this); }
    YvSFLong frame{0};
    YvSFVec3f scale{1.0f, 1.0f, 1.0f};
    static YvClassFields fields;
};

class YvColorKey : public YvKeyframeNode<YvColorKey> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "ColorKey_KfX";
    YvColorKey() { fields.attach(this); }
    YvSFLong frame{0};
    YvSFColor color{1.0f, 1.0f, 1.0f};
    static YvClassFields fields;
};

class YvAimTarget : public YvKeyframeNode<YvAimTarget> {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "AimTarget_KfX";
    YvAimTarget() { fields.attach(this); }
    YvSFString aimer;
    static YvClassFields fields;
};

// A Separator whose own table holds description only; renderCulling keeps its
// default and is neither read nor written.
class YvReferenceMark : public YvSeparator {
    RT_DECLARE_TYPE()
public:
    static constexpr char kTypeName[] = "ReferenceMark_KfX";
    YvReferenceMark();
    YvFieldData* getFieldData() override;
    const char* getTypeName() const override { return kTypeName; }

    YvSFString description;
    static YvClassFields fields;
};
