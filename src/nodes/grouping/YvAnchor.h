// Anchors: grouping nodes that make their children a hyperlink. Every walk
// through an anchor records it as the current anchor, so that a pick below it
// reports the anchor, and each anchor keeps the base URL of the first
// load-inlines walk that asked for base URLs, so that its link can be resolved
// later, wherever the node has moved since.
#pragma once

#include <string>

#include "base/Point3.h"
#include "geometry/YShell.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvMFString.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvGroup.h"

class YvWWWAnchor : public YvSeparator {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    enum Map : int32_t { kNone = 0, kPoint = 1 };

    YvWWWAnchor();
    YvFieldData* getFieldData() override;

    int Do(YTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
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
// Without children the anchor stands for its region alone: it adds the box to
// bounding boxes and draws its outline. With children it is a WWWAnchor.
class YvWWWRegionAnchor : public YvWWWAnchor {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;
    YvWWWRegionAnchor();
    YvFieldData* getFieldData() override;

    // Childless: 0.
    int Do(YTraversal& t) override;
    // Childless: the region box in the current model space, when any component
    // of bboxSize is above 0.
    int Do(YBBoxTraversal& t) override;
    // Childless: the outline of the region box in local coordinates, when any
    // component of bboxSize is above 0; 1 when it drew, else 0.
    int Do(YglRenderTraversal& t) override;

    YvSFVec3f bboxSize;
    YvSFVec3f bboxCenter;

    static YvClassFields fields;

private:
    bool hasRegion() const;
    // The twelve edges of the region box; rebuilt when the box has changed.
    YShell* outline();

    YvRef<YShell> outline_;
    Point3 outlineSize, outlineCenter;
};

class Yv2Anchor : public Yv2Group {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    Yv2Anchor();
    YvFieldData* getFieldData() override;

    int Do(YTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YPathTraversal& t) override;
    // -1 when the ray misses the given box; else the children, a pointer
    // pick naming the anchor for every hit below it.
    int DoRaySelect(YPathTraversal& t) override;
    // Drawing is the group's: its lights, its given box, no anchor element.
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
