// Anchors: grouping nodes that make their children a hyperlink. Every walk
// through an anchor records it as the current anchor, so that a pick below it
// reports the anchor, and each anchor keeps the base URL of the first
// load-inlines walk that asked for base URLs, so that its link can be resolved
// later, wherever the node has moved since.
#pragma once

#include <string>

#include "base/Point3.h"
#include "vrml/YvMFString.h"
#include "vrml/nodes/grouping/Yv2Group.h"
#include "vrml/nodes/grouping/YvGroup.h"

class YvWWWAnchor : public YvSeparator {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Map : int32_t { kNone = 0, kPoint = 1 };

    YvWWWAnchor();
    YvFieldData* getFieldData() override;

    int Do(YTraversal& t) override;
    int Do(YLoadInlinesTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // Drawn as a plain separator.
    int Do(YglRenderTraversal& t) override;

    // The link to open for a pick at point (the picked point appended as
    // "?x,y,z" when map is POINT), before resolving against anchorBaseUrl.
    std::string getLink(const Point3& point) const;

    YvSFString name;
    YvSFString description;
    YvSFEnum map{kNone};
    YvSFString target;
    YvSFString mode;
    YvString anchorBaseUrl;
    bool baseUrlCaptured = false;

    static YvClassFields fields;

protected:
    int walk(YTraversal& t, bool capture, bool withPath);
};

// A WWWAnchor that also carries a region box; it has no target or mode field.
class YvWWWRegionAnchor : public YvWWWAnchor {
    RT_DECLARE_TYPE()
public:
    YvWWWRegionAnchor();
    YvFieldData* getFieldData() override;

    YvSFVec3f bboxSize;
    YvSFVec3f bboxCenter;

    static YvClassFields fields;
};

class Yv2Anchor : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    Yv2Anchor();
    YvFieldData* getFieldData() override;

    int Do(YTraversal& t) override;
    int Do(YLoadInlinesTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // Picks through the path slot, so that hits below name the anchor.
    int Do(YRaySelectTraversal& t) override;
    int Do(YglRenderTraversal& t) override;

    YvSFString description;
    YvMFString parameter;
    YvMFString url;
    YvString anchorBaseUrl;
    bool baseUrlCaptured = false;

    static YvClassFields fields;
};

// Text shown while the pointer is over an anchor.
std::string yvAnchorStatusText(YvNode* anchor);
