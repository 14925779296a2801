/*
 * Implements the VRML 1.0 WWWAnchor and WWWRegionAnchor nodes and the VRML 2.0 Anchor node. Their
 * walks record the anchor in the walk's anchor element for the duration of the child walk, and
 * each anchor keeps the base URL of the first walk that captures it for resolving its link later.
 * A region anchor with no children stands for a box of its own: it adds that box to bounds and
 * draws its twelve edges as lines. yvAnchorStatusText builds the text shown for either kind of
 * anchor.
 */
#include "nodes/grouping/YvAnchor.h"

#include <cstdio>
#include <new>
#include <vector>

#include "base/CLocale.h"
#include "geometry/YPolyShells.h"
#include "render/RenderState.h"
#include "nodes/geometry/YvMaterial.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(YvWWWAnchor, YvSeparator);
RT_DEFINE_TYPE(YvWWWRegionAnchor, YvWWWAnchor);
RT_DEFINE_TYPE(Yv2Anchor, Yv2Group);

namespace {

const YvFieldDecl kWWWAnchorFields[] = {
    {"renderCulling", kYvExposedField, yvFieldOf<&YvWWWAnchor::renderCulling>, "CullEnabled"},
    {"name", kYvExposedField, yvFieldOf<&YvWWWAnchor::name>},
    {"description", kYvExposedField, yvFieldOf<&YvWWWAnchor::description>},
    {"map", kYvExposedField, yvFieldOf<&YvWWWAnchor::map>, "Map"},
    {"target", kYvExposedField, yvFieldOf<&YvWWWAnchor::target>},
    {"mode", kYvExposedField, yvFieldOf<&YvWWWAnchor::mode>},
};
const YvFieldDecl kRegionAnchorFields[] = {
    {"renderCulling", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::renderCulling>, "CullEnabled"},
    {"name", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::name>},
    {"description", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::description>},
    {"map", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::map>, "Map"},
    {"bboxSize", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::bboxSize>},
    {"bboxCenter", kYvExposedField, yvFieldOf<&YvWWWRegionAnchor::bboxCenter>},
};
// Both VRML 1.0 field tables share these enum names, so renderCulling and map accept these words
// for either anchor.
const YvEnumDecl kAnchorEnums[] = {
    {"CullEnabled", "OFF", YvSeparator::kOff}, {"CullEnabled", "ON", YvSeparator::kOn},
    {"CullEnabled", "AUTO", YvSeparator::kAuto}, {"Map", "NONE", YvWWWAnchor::kNone},
    {"Map", "POINT", YvWWWAnchor::kPoint},
};
const YvFieldDecl kAnchorFields[] = {
    {"bboxCenter", kYvExposedField, yvFieldOf<&Yv2Anchor::bboxCenter>},
    {"bboxSize", kYvExposedField, yvFieldOf<&Yv2Anchor::bboxSize>},
    {"description", kYvExposedField, yvFieldOf<&Yv2Anchor::description>},
    {"parameter", kYvExposedField, yvFieldOf<&Yv2Anchor::parameter>},
    {"url", kYvExposedField, yvFieldOf<&Yv2Anchor::url>},
    yv2GroupDecl::kChildren,
    yv2GroupDecl::kAddChildren,
    yv2GroupDecl::kRemoveChildren,
};

// Records the anchor as the current one for the walk of its children: false
// when the walk carries no anchor element (nothing pushed).
bool pushAnchor(YTraversal& t, YvNode* anchor) {
    if (!t.GetElement(YvWWWAnchorElement::Kind())) return false;
    // The level goes up before the element is set, so RestoreLevel in popAnchor undoes only this
    // anchor's setting.
    ++t.level;
    YvSetElement(t, YvWWWAnchorElement::Kind(), anchor);
    return true;
}

void popAnchor(YTraversal& t) {
    // Restores the element values saved at this level first, then drops the level raised in
    // pushAnchor; reversing the two would restore the wrong level.
    t.RestoreLevel();
    --t.level;
}

void capture(YTraversal& t, YvString& baseUrl, bool& captured) {
    // Only the first capture counts: later walks under another base URL leave the stored one
    // unchanged. A walk with no base URL stores an empty string.
    if (captured) return;
    const char* base = t.GetBaseUrl();
    baseUrl = base ? base : "";
    captured = true;
}

}  // namespace

YvClassFields YvWWWAnchor::fields(kWWWAnchorFields, kAnchorEnums);
YvClassFields YvWWWRegionAnchor::fields(kRegionAnchorFields, kAnchorEnums);
YvClassFields Yv2Anchor::fields(kAnchorFields);

// ---------------------------------------------------------------------------
// VRML 1.0 anchors.

YvWWWAnchor::YvWWWAnchor() { fields.attach(this); }

YvFieldData* YvWWWAnchor::getFieldData() { return fields.data(); }

int YvWWWAnchor::walk(YTraversal& t, bool captureNow, bool withPath) {
    if (captureNow) capture(t, anchorBaseUrl, baseUrlCaptured);
    // With captureNow false, the base URL is captured only when the walk carries an anchor
    // element; the second capture call does nothing when one was already taken.
    bool pushed = pushAnchor(t, this);
    if (pushed) capture(t, anchorBaseUrl, baseUrlCaptured);
    // The path walk needs the YPathTraversal overload of the separator, so the same helper serves
    // both kinds of walk through this flag.
    int result = withPath ? YvSeparator::Do(static_cast<YPathTraversal&>(t)) : YvSeparator::Do(t);
    if (pushed) popAnchor(t);
    return result;
}

int YvWWWAnchor::Do(YTraversal& t) { return walk(t, false, false); }

int YvWWWAnchor::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    return walk(t, t.takeBaseUrl != 0, false);
}

int YvWWWAnchor::Do(YPathTraversal& t) { return walk(t, false, true); }

std::string YvWWWAnchor::getLink(const Point3& point) const {
    std::string link = name.getValue();
    // With map POINT, the hit point is appended as a query, e.g. name "a.html" and point (1, 2, 3)
    // give "a.html?1.000000,2.000000,3.000000".
    if (map.getValue() == kPoint) {
        char text[128];
        FormatC(text, sizeof text, "?%f,%f,%f", point.x, point.y, point.z);
        link += text;
    }
    return link;
}

YvWWWRegionAnchor::YvWWWRegionAnchor() { fields.attach(this); }

// One positive extent is enough: a flat box of size 2 0 0 still counts as a region.
bool YvWWWRegionAnchor::hasRegion() const { return bboxSize.x > 0 || bboxSize.y > 0 || bboxSize.z > 0; }

YShell* YvWWWRegionAnchor::outline() {
    const Point3 size(bboxSize.x, bboxSize.y, bboxSize.z), center(bboxCenter.x, bboxCenter.y, bboxCenter.z);
    // The outline is rebuilt only when bboxSize or bboxCenter changed since it was last built.
    if (outline_ && size == outlineSize && center == outlineCenter) return outline_.get();
    Point3 corners[8];
    // Bit 0 of the corner index picks the +x side, bit 1 +y and bit 2 +z; e.g. corner 5 (bits 1
    // and 4) is at center + (0.5, -0.5, 0.5) * size.
    for (int i = 0; i < 8; ++i)
        corners[i] = Point3(center.x + (i & 1 ? 0.5f : -0.5f) * size.x, center.y + (i & 2 ? 0.5f : -0.5f) * size.y,
                            center.z + (i & 4 ? 0.5f : -0.5f) * size.z);
    // Each edge joins two corners that differ in one bit.
    std::vector<int32_t> edges;
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(i & bit)) edges.insert(edges.end(), {2, i, i | bit});
    auto* shell = new (std::nothrow) YPolyline(8, corners, int(edges.size()), edges.data());
    // When allocation fails, the previous outline (or null) is returned and the stored size and
    // center stay as they were, so the next call tries again.
    if (!shell) return outline_.get();
    outline_ = shell;
    shell->Update();
    outlineSize = size;
    outlineCenter = center;
    return shell;
}

int YvWWWRegionAnchor::Do(YTraversal& t) {
    // With children the region anchor behaves as a WWWAnchor; its own box only matters when it is
    // empty.
    if (getNumChildren() > 0) return YvWWWAnchor::Do(t);
    return 0;
}

int YvWWWRegionAnchor::Do(YBBoxTraversal& t) {
    if (getNumChildren() > 0) return YvWWWAnchor::Do(static_cast<YTraversal&>(t));
    if (!hasRegion()) return 0;
    Box3 box;
    // The box spans center ± size / 2 on each axis, e.g. center 0 0 0 and size 2 4 0 give -1 -2 0
    // to 1 2 0.
    box.min = Point3(bboxCenter.x - bboxSize.x / 2, bboxCenter.y - bboxSize.y / 2, bboxCenter.z - bboxSize.z / 2);
    box.max = Point3(bboxCenter.x + bboxSize.x / 2, bboxCenter.y + bboxSize.y / 2, bboxCenter.z + bboxSize.z / 2);
    t.AddBox(box);
    return 1;
}

int YvWWWRegionAnchor::Do(YglRenderTraversal& t) {
    if (getNumChildren() > 0) return YvWWWAnchor::Do(t);
    if (!hasRegion() || !RenderStateOf(t)) return 0;
    YShell* lines = outline();
    if (!lines) return 0;
    // In the current material; lines draw under the edge kind, which stands in
    // for faces while they are drawn.
    auto* material = static_cast<YvElement*>(t.GetElement(YvMaterialElement::Kind()));
    if (material && material->node && material->node->IsA(&YvMaterial::classType))
        static_cast<YvMaterial*>(material->node)->apply(t, 0, 0);
    RenderState& rs = *RenderStateOf(t);
    // Both draw kinds are saved before the swap and restored after the outline is drawn, so the
    // children and siblings drawn later see the original settings.
    const int32_t faces = rs.drawKinds[RenderState::kFaces], edges = rs.drawKinds[RenderState::kEdges];
    if (faces & RenderState::kDraw) {
        rs.drawKinds[RenderState::kFaces] &= ~RenderState::kDraw;
        rs.drawKinds[RenderState::kEdges] |= RenderState::kDraw;
    }
    lines->Render(t);
    rs.drawKinds[RenderState::kFaces] = faces;
    rs.drawKinds[RenderState::kEdges] = edges;
    return 1;
}

YvFieldData* YvWWWRegionAnchor::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------------------
// VRML 2.0 anchor.

Yv2Anchor::Yv2Anchor() {
    fields.attach(this);
    // Both MF fields start with no values.
    parameter.allocValues(0);
    url.allocValues(0);
}

YvFieldData* Yv2Anchor::getFieldData() { return fields.data(); }

int Yv2Anchor::Do(YTraversal& t) {
    bool pushed = pushAnchor(t, this);
    // Unlike the group walks, only the children field is walked here, inside the anchor's element
    // level.
    int result = children.Traverse(&t);
    if (pushed) popAnchor(t);
    return result;
}

int Yv2Anchor::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    // The base URL is taken only when the load walk asks for it; the walk itself is the plain one.
    if (t.takeBaseUrl) capture(t, anchorBaseUrl, baseUrlCaptured);
    return Do(static_cast<YTraversal&>(t));
}

// The anchor is a link of the path like any group: its own frame records the
// child walked, and the parent's frame keeps pointing at the parent's field for
// the siblings after the anchor.
int Yv2Anchor::Do(YPathTraversal& t) {
    bool pushed = pushAnchor(t, this);
    int result = Yv2Group::Do(t);
    if (pushed) popAnchor(t);
    return result;
}

std::string yvAnchorStatusText(YvNode* anchor) {
    std::string text;
    if (auto* a = dynamic_cast<YvWWWAnchor*>(anchor)) {
        // A description set in the file comes first, followed by two spaces; the link and one
        // trailing space follow, e.g. description "Home" and url "a.wrl" give "Home  a.wrl ".
        if (!a->description.isDefault()) text = std::string(a->description.getValue()) + "  ";
        text += std::string(a->name.getValue()) + " ";
    } else if (auto* b = dynamic_cast<Yv2Anchor*>(anchor)) {
        if (!b->description.isDefault()) text = std::string(b->description.getValue()) + "  ";
        // Only the first url is shown; an Anchor with an empty url list gives just its
        // description.
        if (b->url.getNum() > 0) text += std::string(b->url.getString(0)) + " ";
    }
    return text;
}

// Drawing walks the children as the plain groups do, without an anchor element.
int YvWWWAnchor::Do(YglRenderTraversal& t) { return YvSeparator::Do(static_cast<YTraversal&>(t)); }
// A pick tests the box first; a pointer pick then names the anchor (and the
// enabled sensors among its children) for every hit below it.
int Yv2Anchor::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (!t.HitsBBoxFields(bboxCenter, bboxSize)) return -1;
    t.Push(this);
    // The base URL is captured only in pointer mode (mode 0) and only when the anchor element
    // could be set.
    if (t.mode == 0 && YvSetElement(t, YvWWWAnchorElement::Kind(), this)) capture(t, anchorBaseUrl, baseUrlCaptured);
    int result;
    {
        // The path frame is closed before Pop so that the frame is removed while this anchor is
        // still on the stack.
        YPathScope frame(t, this);
        result = pickChildren(t);
    }
    t.Pop(this);
    return result;
}

// Drawing adds nothing to the group's drawing: no anchor element is set while the children are
// drawn.
int Yv2Anchor::Do(YglRenderTraversal& t) { return Yv2Group::Do(t); }
