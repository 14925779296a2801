/*
 * Declares the fields of three nodes and the traversal of two of them. YvLayer is a group with its
 * own render state (clear, depth, alpha, blend and stencil settings, spelled by keyword through
 * kLayerEnums) and a pick switch; computeViewport turns its fractional translation and size into a
 * pixel rectangle inside a given one. YvLayer3D walks its ordinary children and then a second
 * list, childrenLayer, which its two eventIns extend and shrink. Field changes drop the cached
 * bounds or the layer scratch list before the base group sees them, and YvLabel carries only a
 * string.
 */
#include "vrml/nodes/grouping/YvLayer.h"

#include "interaction/YRaySelectTraversal.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvLayer, Yv2Group);
RT_DEFINE_TYPE(YvLayer3D, Yv2Group);
RT_DEFINE_TYPE(YvLabel, YvNode);

namespace {
using namespace yv2GroupDecl;
// The fourth entry of a declaration names a keyword group in kLayerEnums, so only clear,
// depthFunc, alphaFunc, blendSrcFunc and blendDestFunc read and write keywords; the other fields
// hold plain values.
const YvFieldDecl kLayerFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"background", kYvExposedField, yvFieldOf<&YvLayer::background>},
    {"fog_", kYvExposedField, yvFieldOf<&YvLayer::fog_>},
    {"navigationInfo", kYvExposedField, yvFieldOf<&YvLayer::navigationInfo>},
    {"viewpoint", kYvExposedField, yvFieldOf<&YvLayer::viewpoint>},
    {"viewpointStretch", kYvExposedField, yvFieldOf<&YvLayer::viewpointStretch>},
    {"pick", kYvExposedField, yvFieldOf<&YvLayer::pick>},
    {"clear", kYvExposedField, yvFieldOf<&YvLayer::clear>, "Clear"},
    {"depthWrite", kYvExposedField, yvFieldOf<&YvLayer::depthWrite>},
    {"depthFunc", kYvExposedField, yvFieldOf<&YvLayer::depthFunc>, "DepthFunc"},
    {"lighted", kYvExposedField, yvFieldOf<&YvLayer::lighted>},
    {"fog", kYvExposedField, yvFieldOf<&YvLayer::fog>},
    {"alphaFunc", kYvExposedField, yvFieldOf<&YvLayer::alphaFunc>, "AlphaFunc"},
    {"alphaRef", kYvExposedField, yvFieldOf<&YvLayer::alphaRef>},
    {"alphaComp", kYvExposedField, yvFieldOf<&YvLayer::alphaComp>},
    {"blend", kYvExposedField, yvFieldOf<&YvLayer::blend>},
    {"blendSrcFunc", kYvExposedField, yvFieldOf<&YvLayer::blendSrcFunc>, "BlendSrcFunc"},
    {"blendDestFunc", kYvExposedField, yvFieldOf<&YvLayer::blendDestFunc>, "BlendDestFunc"},
    {"stencilFunc", kYvExposedField, yvFieldOf<&YvLayer::stencilFunc>},
    {"stencilRef", kYvExposedField, yvFieldOf<&YvLayer::stencilRef>},
    {"stencilMask", kYvExposedField, yvFieldOf<&YvLayer::stencilMask>},
    {"stencilFail", kYvExposedField, yvFieldOf<&YvLayer::stencilFail>},
    {"stencilZFail", kYvExposedField, yvFieldOf<&YvLayer::stencilZFail>},
    {"stencilZPass", kYvExposedField, yvFieldOf<&YvLayer::stencilZPass>},
    {"translation", kYvExposedField, yvFieldOf<&YvLayer::translation>},
    {"depth", kYvExposedField, yvFieldOf<&YvLayer::depth>},
    {"size", kYvExposedField, yvFieldOf<&YvLayer::size>},
};
// Each entry binds a group, a keyword and a value. DepthFunc and AlphaFunc share one set of
// constants, as do BlendSrcFunc and BlendDestFunc, so a keyword gives the same number in either
// group of its pair.
const YvEnumDecl kLayerEnums[] = {
    {"Clear", "NONE", YvLayer::kClearNone},
    {"Clear", "COLOR", YvLayer::kClearColor},
    {"Clear", "DEPTH", YvLayer::kClearDepth},
    {"Clear", "ACCUM", YvLayer::kClearAccum},
    {"Clear", "STENCIL", YvLayer::kClearStencil},
    {"DepthFunc", "NEVER", YvLayer::kNever},
    {"DepthFunc", "LESS", YvLayer::kLess},
    {"DepthFunc", "EQUAL", YvLayer::kEqual},
    {"DepthFunc", "LEQUAL", YvLayer::kLessEqual},
    {"DepthFunc", "GREATER", YvLayer::kGreater},
    {"DepthFunc", "NOTEQUAL", YvLayer::kNotEqual},
    {"DepthFunc", "GEQUAL", YvLayer::kGreaterEqual},
    {"DepthFunc", "ALWAYS", YvLayer::kAlways},
    {"AlphaFunc", "NEVER", YvLayer::kNever},
    {"AlphaFunc", "LESS", YvLayer::kLess},
    {"AlphaFunc", "EQUAL", YvLayer::kEqual},
    {"AlphaFunc", "LEQUAL", YvLayer::kLessEqual},
    {"AlphaFunc", "GREATER", YvLayer::kGreater},
    {"AlphaFunc", "NOTEQUAL", YvLayer::kNotEqual},
    {"AlphaFunc", "GEQUAL", YvLayer::kGreaterEqual},
    {"AlphaFunc", "ALWAYS", YvLayer::kAlways},
    {"BlendSrcFunc", "ZERO", YvLayer::kZero},
    {"BlendSrcFunc", "ONE", YvLayer::kOne},
    {"BlendSrcFunc", "DST_COLOR", YvLayer::kDestColor},
    {"BlendSrcFunc", "ONE_MINUS_DST_COLOR", YvLayer::kInvDestColor},
    {"BlendSrcFunc", "SRC_ALPHA", YvLayer::kSrcAlpha},
    {"BlendSrcFunc", "ONE_MINUS_SRC_ALPHA", YvLayer::kInvSrcAlpha},
    {"BlendSrcFunc", "DST_ALPHA", YvLayer::kDestAlpha},
    {"BlendSrcFunc", "ONE_MINUS_DST_ALPHA", YvLayer::kInvDestAlpha},
    {"BlendSrcFunc", "SRC_ALPHA_SATURATE", YvLayer::kSrcAlphaSat},
    {"BlendDestFunc", "ZERO", YvLayer::kZero},
    {"BlendDestFunc", "ONE", YvLayer::kOne},
    {"BlendDestFunc", "DST_COLOR", YvLayer::kDestColor},
    {"BlendDestFunc", "ONE_MINUS_DST_COLOR", YvLayer::kInvDestColor},
    {"BlendDestFunc", "SRC_ALPHA", YvLayer::kSrcAlpha},
    {"BlendDestFunc", "ONE_MINUS_SRC_ALPHA", YvLayer::kInvSrcAlpha},
    {"BlendDestFunc", "DST_ALPHA", YvLayer::kDestAlpha},
    {"BlendDestFunc", "ONE_MINUS_DST_ALPHA", YvLayer::kInvDestAlpha},
    {"BlendDestFunc", "SRC_ALPHA_SATURATE", YvLayer::kSrcAlphaSat},
};
// The two layer eventIns have no stored field: the null member slot and the handler send each
// incoming MFNode straight to the named method.
const YvFieldDecl kLayer3DFields[] = {
    kBboxSize,
    kBboxCenter,
    {"addChildrenLayer", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&YvLayer3D::addChildrenLayerEvent), &YvMFNode::classType, kYvMFNode},
    {"removeChildrenLayer", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&YvLayer3D::removeChildrenLayerEvent), &YvMFNode::classType, kYvMFNode},
    {"childrenLayer", kYvExposedField, yvFieldOf<&YvLayer3D::childrenLayer>},
    {"translation", kYvExposedField, yvFieldOf<&YvLayer3D::translation>},
    {"depth", kYvExposedField, yvFieldOf<&YvLayer3D::depth>},
    {"size", kYvExposedField, yvFieldOf<&YvLayer3D::size>},
    {"background", kYvExposedField, yvFieldOf<&YvLayer3D::background>},
    {"fog", kYvExposedField, yvFieldOf<&YvLayer3D::fog>},
    {"navigationInfo", kYvExposedField, yvFieldOf<&YvLayer3D::navigationInfo>},
    {"viewpoint", kYvExposedField, yvFieldOf<&YvLayer3D::viewpoint>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kLabelFields[] = {
    {"label", kYvExposedField, yvFieldOf<&YvLabel::label>},
};
}  // namespace

YvClassFields YvLayer::fields(kLayerFields, kLayerEnums);
YvClassFields YvLayer3D::fields(kLayer3DFields);
YvClassFields YvLabel::fields(kLabelFields);

YvLayer::YvLayer() {
    fields.attach(this);
    childrenBox.SetEmpty();
}
YvFieldData* YvLayer::getFieldData() { return fields.data(); }

// Both lists are emptied before the fields are attached, so a new node starts with no layers and
// an empty scratch list.
YvLayer3D::YvLayer3D() {
    childrenLayer.allocValues(0);
    layerScratch.allocValues(0);
    fields.attach(this);
    childrenBox.SetEmpty();
}
YvFieldData* YvLayer3D::getFieldData() { return fields.data(); }

// Appends the incoming nodes to childrenLayer and reports the change; clearing the default flag
// makes the field count as set. A null or empty list returns 0 and changes nothing; 1 means
// handled.
int YvLayer3D::addChildrenLayerEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    if (!list || list->getNum() == 0) return 0;
    childrenLayer.add(*list);
    childrenLayer.setDefault(false);
    childrenLayer.sendChanged();
    return 1;
}

// Removes the incoming nodes from childrenLayer and reports the change, leaving the default flag
// as it was. A null or empty list returns 0 and changes nothing.
int YvLayer3D::removeChildrenLayerEvent(YvField* value) {
    auto* list = static_cast<YvMFNode*>(value);
    if (!list || list->getNum() == 0) return 0;
    childrenLayer.remove(*list);
    childrenLayer.sendChanged();
    return 1;
}

YvLabel::YvLabel() {
    fields.attach(this);
    // Set after registration and without an event: the field still counts as
    // default and is not written out.
    label.value = "<Undefined label>";
}
YvFieldData* YvLabel::getFieldData() { return fields.data(); }

// Returns false and leaves out untouched while both fields are still default. Otherwise
// translation and size are fractions of (x, y, w, h): with x=0, y=0, w=800, h=600, translation
// (0.25, 0.5) and size (0.5, 0) this gives 200, 300, 400, 0, and the zero height takes the width,
// so out = {200, 300, 400, 400}. A size.x of -0.5 gives vw=-400, so vx moves to -200 and vw
// becomes 400. The int casts truncate toward zero.
bool YvLayer::computeViewport(const YvSFVec2f& translation, const YvSFVec2f& size, int x, int y, int w, int h,
                              int out[4]) {
    if (translation.isDefault() && size.isDefault()) return false;
    int vx = int(float(w) * translation.x + float(x));
    int vy = int(float(h) * translation.y + float(y));
    int vw = int(float(w) * size.x);
    int vh = int(float(h) * size.y);
    if (vw < 0) vx += vw, vw = -vw;
    if (vh < 0) vy += vh, vh = -vh;
    if (vh == 0) vh = vw;
    out[0] = vx, out[1] = vy, out[2] = vw, out[3] = vh;
    return true;
}

// Only ray selection in mode 0 with pick set visits the children; every other case returns 0
// without touching them.
int YvLayer::Do(YRaySelectTraversal& t) {
    if (t.mode != 0 || !pick.getValue()) return 0;
    return Yv2Group::Do(t);
}

int YvLayer::Do(YTraversal& t) { return traverseChildrenInLevel(t); }

// A new children list drops the cached bounds before the base group handles the change.
int YvLayer::OnFieldChanged(YvField* field) {
    if (field == &children) childrenBox.SetEmpty();
    return Yv2Group::OnFieldChanged(field);
}

namespace {

// Traverses each non-null node of list in order and returns the result of the last one traversed,
// 0 when none is. With indexed set and a path frame present, the frame names this list and, before
// each visit, the index of the node being visited.
int traverseList(YvMFNode& list, YTraversal& t, bool indexed) {
    if (indexed && t.pathFrame) t.pathFrame->field = &list;
    int result = 0;
    for (int32_t i = 0; i < list.getNum(); ++i) {
        if (indexed && t.pathFrame) t.pathFrame->index = i;
        YvNodeRef child(list.get1Value(i));
        if (child) result = child->Traverse(&t);
    }
    return result;
}

}  // namespace

// Unlike YvLayer, no pick field gates selection here; mode 0 alone decides.
int YvLayer3D::Do(YRaySelectTraversal& t) {
    if (t.mode != 0) return 0;
    return Yv2Group::Do(t);
}

// Children are traversed before childrenLayer, both between Push and Pop of this node; only the
// children's result is returned and the layer list's is dropped.
int YvLayer3D::Do(YTraversal& t) {
    t.Push(this);
    const int result = traverseChildren(t);
    traverseList(childrenLayer, t, false);
    t.Pop(this);
    return result;
}

// Same order as the plain traversal, but the scope object holds this node's path frame while both
// lists are walked, and the layer list is indexed so the frame records each layer's position.
int YvLayer3D::Do(YPathTraversal& t) {
    YPathScope frame(t, this);
    const int result = traverseChildrenIndexed(t);
    traverseList(childrenLayer, t, true);
    return result;
}

// A change to childrenLayer raises layersChanged and empties layerScratch; a change to children
// drops the cached bounds. Either way the base group then handles the change.
int YvLayer3D::OnFieldChanged(YvField* field) {
    if (field == &childrenLayer) {
        layersChanged = true;
        layerScratch.removeAll();
    } else if (field == &children) {
        childrenBox.SetEmpty();
    }
    return Yv2Group::OnFieldChanged(field);
}
