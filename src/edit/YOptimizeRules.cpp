// The optimiser's rule per node class: each rule consumes the node into the
// traversal state, drops it, emits it unchanged, emits a converted
// replacement, or dissolves it into its children, whose results then land in
// the enclosing level. Rules are chosen from one ordered table, most specific
// class first, and cached per class.
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/FaceList.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YShell.h"
#include "geometry/YShellI.h"
#include "geometry/YPolyShells.h"
#include "nodes/geometry/ShellToVrml.h"
#include "edit/YOptimizeTraversal.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "nodes/interaction/YvKeyframeNodes.h"
#include "nodes/interaction/YvSensor.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "nodes/mWstuff/mWLayer.h"
#include "render/RenderRecords.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvElement.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvUnknownNode.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvCoordinate3.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvNurbsSurfaceInventor.h"
#include "nodes/geometry/YvPolygon.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/geometry/YvTrimmedSurface.h"
#include "nodes/grouping/Yv2Billboard.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvBspTree.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvHandle.h"
#include "nodes/grouping/YvLOD.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvMetaverse.h"
#include "nodes/grouping/YvMorph.h"
#include "nodes/grouping/YvOcclusion.h"
#include "nodes/grouping/YvRotor.h"
#include "nodes/grouping/YvShapeHints.h"
#include "nodes/grouping/YvSpinGroup.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvTextureTransform.h"
#include "nodes/grouping/YvTransform.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

using Opt = YOptimizeTraversal;
using Rule = int (*)(YvNode& node, Opt& t);

// With no matrix element in the state, the identity is returned, so callers always get a usable
// matrix.
Matrix4 CurrentMatrix(Opt& t) {
    auto* m = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()));
    if (m) return m->matrix;
    Matrix4 identity;
    identity.SetIdentity();
    return identity;
}

Matrix4 CurrentTextureMatrix(Opt& t) {
    auto* m = static_cast<YTextureMatrixStack*>(t.GetElement(YTextureMatrixStack::Kind()));
    if (m) return m->matrix;
    Matrix4 identity;
    identity.SetIdentity();
    return identity;
}

// Installs a model matrix for the rest of the level.
void InstallMatrix(Opt& t, const Matrix4& m) {
    // A freshly made element takes the place of the current one under the same kind.
    YMatrixStack* e = YMatrixStack::New();
    e->matrix = m;
    t.ReplaceElement(YMatrixStack::Kind(), e);
}

// The node of a VRML state element, or null.
YvNode* ElementNodeOf(Opt& t, int kind) {
    // Null when the state holds no element of that kind.
    auto* e = static_cast<YvElement*>(t.GetElement(kind));
    return e ? e->node : nullptr;
}

// Enters a level for the life of a scope.
struct Level {
    // LeaveLevel runs only when EnterLevel reported a level entered, so a refused enter cannot
    // unbalance the levels. Rules declare the Level before any SavedResults, so at scope end the
    // results are restored before the level is left.
    explicit Level(Opt& traversal) : t(traversal) { entered = t.EnterLevel() > 0; }
    ~Level() {
        if (entered) t.LeaveLevel();
    }
    Opt& t;
    bool entered;
};

// Keeps the results and flags of the enclosing level aside for the life of a
// scope, so that the rule can collect its own.
struct SavedResults {
    // Restore is idempotent. Rules call it themselves just before adding their own result, so that
    // the result lands among the enclosing level's results; the destructor covers the early
    // returns.
    explicit SavedResults(Opt& traversal) : t(traversal), mark(t.SaveResults()) {}
    ~SavedResults() { Restore(); }
    void Restore() {
        if (restored) return;
        t.RestoreResults(mark);
        restored = true;
    }
    Opt& t;
    Opt::ResultMark mark;
    bool restored = false;
};

// A new list holding nothing.
void Clear(YvMFNode& list) { list.allocValues(0); }

// Null children are skipped. Each child's results go into the current level's results.
void RunChildren(Opt& t, const YvMFNode& children) {
    for (int i = 0; i < children.getNum(); ++i)
        if (YvNode* child = children.get1Value(i)) child->Traverse(&t);
}

// ---------------------------------------------------------------- shells

// Drops degenerate faces from the shell's face list.
void DropDegenerateFaces(YShell& shell) {
    // The face list is copied, filtered and then handed back to the shell in full.
    IntArray list;
    list.AppendRange(shell.faces.count, shell.faces.data);
    RemoveDegenerateFaces(list);
    shell.SetFaceList(std::move(list));
}

// Fields of the converted face set that every geometry rule sets alike; the
// set then goes to AddResult or EmitGeometry.
void FinishFaceSet(Opt& t, Yv2IndexedFaceSet& set, bool solid) {
    // solid is written only when false; otherwise the set keeps the value it was made with.
    // Geometry nodes are shared across the output before the optional BSP shell is built.
    if (!solid) set.solid.setValue(false);
    t.ShareGeometryNodes(&set);
    if (t.buildBsp) set.BuildShell(t);
}

// The matrices converted geometry is written with: the model and texture
// matrices with applyTransforms, else none.
struct Frames {
    // The matrices are copied into members, so the pointers stay valid for as long as the Frames
    // lives. Null pointers make converted geometry be written untransformed.
    explicit Frames(Opt& t) : m(CurrentMatrix(t)), tm(CurrentTextureMatrix(t)) {
        matrix = t.applyTransforms ? &m : nullptr;
        textureMatrix = t.applyTransforms ? &tm : nullptr;
    }
    Matrix4 m, tm;
    const Matrix4* matrix;
    const Matrix4* textureMatrix;
};

// kRootFrame marks results whose coordinates were written with the model matrix already applied.
int GeometryFlags(const Opt& t) { return t.applyTransforms ? Opt::kGeometry | Opt::kRootFrame : Opt::kGeometry; }

// The shell of a geometry node, built first when it has none.
YShell* ShellOf(YvNodeShell& node, Opt& t) {
    // It can still be null when building fails; every caller checks.
    if (!node.getShell()) node.BuildShell(t);
    return node.getShell();
}

// ---------------------------------------------------------------- rules

// The routed check shared by most rules: a routed node stays as it is (with
// its subtree), added with flags, under the model matrix when asked.
bool KeptForRoutes(YvNode& node, Opt& t, int32_t flags, bool underMatrix = false) {
    // When true, the node itself has been added as the result, and the caller returns without
    // converting it, so its subtree stays untouched.
    if (!t.IsRouted(&node)) return false;
    if (underMatrix) t.AddResultUnderMatrix(&node, flags);
    else t.AddResult(&node, flags);
    return true;
}

// Nodes that are not VRML nodes get the traversal's generic handling.
int YNodeRule(YvNode& node, Opt& t) { return node.Do(static_cast<YTraversal&>(t)); }

// The name is removed only when removeNames is set, the name is not empty, and either routes are
// ignored or the node is neither a route source nor a target. That keeps the names that routes
// refer to. The node itself is kept unchanged.
int DefaultRule(YvNode& node, Opt& t) {
    if (t.removeNames && node.getName().getString()[0] &&
        (t.ignoreRoutes || !node.hasFlag(YvNode::kRouteSource | YvNode::kRouteTarget)))
        node.setName(YvAtom(""), true);
    t.AddResult(&node, Opt::kKept);
    return 0;
}

// A VRML 1.0 property changes the traversal state that later geometry reads; it adds no result of
// its own.
int PropertyRule(YvNode& node, Opt& t) {
    node.Do(static_cast<YTraversal&>(t));
    return 0;
}

// With convertVrml1, an Info becomes a WorldInfo holding its single string and keeping its name.
// Otherwise it is kept as it is.
int InfoRule(YvNode& node, Opt& t) {
    if (!t.convertVrml1) return DefaultRule(node, t);
    auto* info = new YvWorldInfo();
    const char* text = static_cast<YvInfo&>(node).string.getValue();
    info->info.setValues(1, &text);
    info->setName(node.getName(), true);
    t.AddResultUnderMatrix(info, 0);
    return 1;
}

// No Level is entered, so state set by the children stays in effect for the group's later
// siblings, as a VRML 1.0 Group requires. The result is the last child's, or 1 for an empty group.
int Vrml1GroupRule(YvNode& node, Opt& t) {
    auto& group = static_cast<YvGroup&>(node);
    int result = 1;
    for (int i = 0; i < group.getNumChildren(); ++i)
        if (YvNode* child = group.getChild(i)) result = child->Traverse(&t);
    return result;
}

// The Level scopes the state the children set. Without conversion the separator dissolves: its
// children's results join the enclosing level. With conversion they are collected into a new Group
// carrying the separator's name, and the results are restored first so that the Group joins the
// outer level.
int SeparatorRule(YvNode& node, Opt& t) {
    auto& separator = static_cast<YvGroup&>(node);
    Level level(t);
    if (!t.convertVrml1) {
        for (int i = 0; i < separator.getNumChildren(); ++i)
            if (YvNode* child = separator.getChild(i)) child->Traverse(&t);
        return 1;
    }
    SavedResults saved(t);
    for (int i = 0; i < separator.getNumChildren(); ++i)
        if (YvNode* child = separator.getChild(i)) child->Traverse(&t);
    auto* group = new Yv2Group();
    Clear(group->children);
    group->setName(node.getName(), true);
    t.TakeResults(group->children);
    saved.Restore();
    t.AddResult(group, Opt::kGroup);
    return 1;
}

// keep holds the new anchor during the children's traversal. The fields map as follows:
// description to description, target to parameter, and the VRML 1.0 name to url. The captured base
// URL is carried over unchanged.
int Vrml1AnchorRule(YvNode& node, Opt& t) {
    auto& anchor = static_cast<YvWWWAnchor&>(node);
    Level level(t);
    SavedResults saved(t);
    auto* copy = new Yv2Anchor();
    YvRef<YvNode> keep(copy);
    Clear(copy->children);
    for (int i = 0; i < anchor.getNumChildren(); ++i)
        if (YvNode* child = anchor.getChild(i)) child->Traverse(&t);
    t.TakeResults(copy->children);
    saved.Restore();
    copy->description.setValue(anchor.description.getValue());
    const char* target = anchor.target.getValue();
    copy->parameter.setValues(1, &target);
    const char* name = anchor.name.getValue();
    copy->url.setValues(1, &name);
    copy->anchorBaseUrl = anchor.anchorBaseUrl;
    copy->baseUrlCaptured = anchor.baseUrlCaptured;
    t.AddResult(copy, Opt::kGroup);
    return 1;
}

// A pointing-device sensor stays beside the geometry it served: the group
// rules keep the results of a group that holds one in one Group with it. The
// compatible form keeps TouchSensors only.
bool KeepsPointingSensor(const YvNode& node, const Opt& t) {
    if (t.ignoreRoutes || !node.IsA(&YvGeometrySensor::classType)) return false;
    return !t.compatMode || node.IsA(&YvTouchSensor::classType);
}

// Sensors not kept are dropped. A kept one is flagged routed, which makes the enclosing transform
// rule group its content.
int PointingSensorRule(YvNode& node, Opt& t) {
    if (!KeepsPointingSensor(node, t)) return 0;
    t.AddResult(&node, Opt::kRouted);
    return 1;
}

// A TimeSensor survives only as a route end with routes honoured; otherwise it is dropped, since
// nothing else uses it.
int TimeSensorRule(YvNode& node, Opt& t) {
    if (t.ignoreRoutes || !node.hasFlag(YvNode::kRouteSource | YvNode::kRouteTarget)) return 0;
    t.AddResult(&node, Opt::kRouted);
    return 1;
}

// A routed instance is kept whole, except in compatible mode or with keepInlines. Otherwise it is
// instantiated when needed and its body dissolves into the current level, traversed from a copy of
// the body list.
int ProtoInstanceRule(YvNode& node, Opt& t) {
    auto& instance = static_cast<YvProtoInstance&>(node);
    if (!t.compatMode && !t.keepInlines && t.IsRouted(&node)) {
        t.AddResultUnderMatrix(&node, Opt::kRouted);
        return 1;
    }
    if (!instance.isInstantiated()) instance.instantiate(&t);
    YvMFNode body;
    Clear(body);
    body = instance.body;
    RunChildren(t, body);
    return 1;
}

// Runs the children into a new Group added as one result.
void KeepAsGroup(Opt& t, const YvMFNode& children) {
    YvMFNode list;
    Clear(list);
    t.OptimizeChildren(children, list, true);
    if (YvNode* group = t.GroupResults(list)) t.AddResult(group, Opt::kGroup);
}

// Whether a pointing-device sensor that stays is among the children: it acts
// on all the geometry under their parent, and on nothing beside it.
bool HoldsPointingSensor(const YvMFNode& children, const Opt& t) {
    // Only sensors that KeepsPointingSensor keeps count here, so ignored routes or compatible mode
    // can make a sensor not bind its siblings.
    for (int i = 0; i < children.getNum(); ++i)
        if (YvNode* child = children.get1Value(i); child && KeepsPointingSensor(*child, t)) return true;
    return false;
}

// The children of a group that would dissolve into the enclosing level: with a
// pointing-device sensor among them they are kept together in one Group, the
// sensor included, so that it fires on their geometry only.
void RunChildrenKeepingSensors(Opt& t, const YvMFNode& children) {
    if (HoldsPointingSensor(children, t)) KeepAsGroup(t, children);
    else RunChildren(t, children);
}

// Handles VRML 2.0 groups and the scene root alike. An empty group is dropped. A geometry sensor
// or DirectionalLight among the children affects only its siblings in VRML, so such children are
// kept together in one Group. Any other group dissolves into the enclosing level.
int GroupRule(YvNode& node, Opt& t) {
    YvMFNode* children = nullptr;
    Yv2Group* group = node.IsA(&Yv2Group::classType) ? static_cast<Yv2Group*>(&node) : nullptr;
    if (group) children = &group->children;
    else children = &static_cast<YvScene&>(node).children;
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    if (children->getNum() == 0) return 1;
    Level level(t);
    bool binding = false;
    for (int i = 0; i < children->getNum() && !binding; ++i) {
        YvNode* child = children->get1Value(i);
        binding = child && (child->IsA(&YvGeometrySensor::classType) || child->IsA(&YvDirectionalLight::classType));
    }
    if (binding) KeepAsGroup(t, *children);
    else RunChildren(t, *children);
    return 1;
}

// Only the last level, the lowest detail in VRML LOD order, is kept in the LOD's place.
int LodRule(YvNode& node, Opt& t) {
    auto& lod = static_cast<Yv2LOD&>(node);
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    if (YvNode* last = lod.level.get1Value(lod.level.getNum() - 1)) last->Traverse(&t);
    return 1;
}

// whichChoice -3 keeps every choice. A valid index keeps that choice only: with three choices, 2
// keeps the third. Any other value, -1 for one, keeps nothing, and the Switch is dropped.
int SwitchRule(YvNode& node, Opt& t) {
    auto& sw = static_cast<Yv2Switch&>(node);
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    const int which = sw.whichChoice.getValue();
    if (which == -3) RunChildren(t, sw.choice);
    else if (which >= 0 && which < sw.choice.getNum())
        if (YvNode* choice = sw.choice.get1Value(which)) choice->Traverse(&t);
    return 1;
}

// Billboards, HUDs and Viewpoints are kept whole under the model matrix, their content unchanged.
int KeepRule(YvNode& node, Opt& t) {
    t.AddResultUnderMatrix(&node, Opt::kGroup);
    return 1;
}

// The tree itself dissolves; its front, overlap and back parts are traversed in that order into
// the current level.
int BspTreeRule(YvNode& node, Opt& t) {
    auto& tree = static_cast<YvBspTree&>(node);
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    for (YvSFNode* part : {&tree.front, &tree.overlap, &tree.back})
        if (YvNode* n = part->getValue()) n->Traverse(&t);
    return 1;
}

// Adds a result as the Shape rule does: a Shape goes next to the first Shape
// of the level that shares its appearance, anything else to the end.
void AddBesideItsAppearance(Opt& t, YvNode* node, int32_t flags) {
    // Only a Shape has an appearance to match; for anything else the lookup gets null. An inserted
    // result does not go through AddResult, so its flags are merged by hand.
    YvNode* appearance =
        node && node->IsA(&YvShape::classType) ? static_cast<YvShape*>(node)->appearance.getValue() : nullptr;
    const int at = t.FindShapeSharingAppearance(appearance);
    if (at < 0) {
        t.AddResult(node, flags);
        return;
    }
    t.InsertResult(at + 1, node);
    t.resultFlags |= flags;
}

// The content of a dissolved transform. With something among it kept for its
// routes, that content, and only it, is kept in one Group, so that the routed
// nodes keep one parent; what the level held before stays where it was (a
// pointing sensor among it goes on serving all the shapes beside it).
// Otherwise the content joins the level as it would have without the
// transform.
void RunChildrenGroupingRouted(Opt& t, const YvMFNode& children) {
    // The content is held by references before the results are restored, so the nodes outlive the
    // result list they came from. The flags of the content alone decide whether it is grouped.
    // Example: one routed Shape among the content makes the whole content one Group, while the
    // results already at this level stay where they were.
    SavedResults saved(t);
    RunChildren(t, children);
    std::vector<YvRef<YvNode>> content;
    for (int i = 0; i < t.ResultCount(); ++i) content.emplace_back(t.Result(i));
    const int32_t flags = t.resultFlags;
    saved.Restore();
    if (flags & Opt::kRouted) {
        auto* group = new Yv2Group();
        Clear(group->children);
        for (const YvRef<YvNode>& node : content) group->children.append(node.get());
        t.AddResult(group, Opt::kGroup);
        return;
    }
    for (const YvRef<YvNode>& node : content) AddBesideItsAppearance(t, node.get(), 0);
    t.resultFlags |= flags;
}

// A copy of a transform receives its children, which are emitted relative to
// the copy (identity model matrix inside), and is placed under the matrix of
// its surroundings, so its own matrix applies once.
void CopyTransform(Opt& t, Yv2Group& copy, const YvMFNode& children, const Matrix4& outer) {
    // keep holds the copy, which makeCopy hands over freshly made. With the identity installed,
    // the children are written relative to the copy; reinstalling outer places the copy in its
    // surroundings, so the copy's own matrix applies once and is not baked into its children as
    // well.
    YvRef<YvNode> keep(&copy);
    Matrix4 identity;
    identity.SetIdentity();
    InstallMatrix(t, identity);
    Clear(copy.children);
    t.OptimizeChildren(children, copy.children, true);
    InstallMatrix(t, outer);
    t.AddResultUnderMatrix(&copy, Opt::kGroup);
}

// The Transform and MatrixTransform rules: the node's matrix joins the model
// matrix; the node dissolves when its matrix is the identity or transforms are
// applied, else a copy (made by makeCopy) receives the children.
template <class Node, class MakeCopy>
int TransformLikeRule(Node& transform, Opt& t, bool identity, MakeCopy makeCopy) {
    // A routed transform is recorded in routedTransforms and kept whole. An empty transform is
    // dropped. Otherwise its matrix is multiplied onto the model matrix for this level. With an
    // identity matrix, or with applyTransforms, the transform dissolves and its matrix ends up
    // baked into the emitted geometry; otherwise a copy keeps the matrix.
    if (t.IsRouted(&transform)) {
        t.routedTransforms.append(&transform);
        t.AddResultUnderMatrix(&transform, Opt::kGroup | Opt::kRouted);
        return 0;
    }
    if (transform.children.getNum() == 0) return 1;
    Level level(t);
    const Matrix4 outer = CurrentMatrix(t);
    Matrix4 local;
    transform.getMatrix(local);
    InstallMatrix(t, MatrixProduct(local, outer));
    if (identity || t.applyTransforms) {
        if (HoldsPointingSensor(transform.children, t)) {
            KeepAsGroup(t, transform.children);
            return 1;
        }
        RunChildrenGroupingRouted(t, transform.children);
        return 1;
    }
    CopyTransform(t, *makeCopy(), transform.children, outer);
    return 1;
}

int TransformRule(YvNode& node, Opt& t) {
    auto& transform = static_cast<Yv2Transform&>(node);
    // The identity test also marks every field that holds its identity value as default on the
    // original, even when the test fails.
    const bool identity = !t.IsRouted(&node) && MarkDefaultsIsIdentity(transform);
    return TransformLikeRule(transform, t, identity, [&transform] {
        // The copy takes every field value of the original, and its identity-valued fields are
        // marked default the same way.
        auto* copy = new Yv2Transform();
        copy->translation.setValue(transform.translation.x, transform.translation.y, transform.translation.z);
        copy->rotation.copyFrom(transform.rotation);
        copy->scale.setValue(transform.scale.x, transform.scale.y, transform.scale.z);
        copy->scaleOrientation.copyFrom(transform.scaleOrientation);
        copy->center.setValue(transform.center.x, transform.center.y, transform.center.z);
        MarkDefaultsIsIdentity(*copy);
        return copy;
    });
}

int MatrixTransformRule(YvNode& node, Opt& t) {
    auto& transform = static_cast<Yv2MatrixTransform&>(node);
    // A MatrixTransform is never treated as an identity, so it is kept as a copy unless transforms
    // are applied.
    return TransformLikeRule(transform, t, false, [&transform] {
        auto* copy = new Yv2MatrixTransform();
        copy->matrix.copyFrom(transform.matrix);
        return copy;
    });
}

// In compatible mode the children are only grouped, before any route check. A Collision with
// collide off, or with a proxy, must stay: the copy keeps collide and the optimised proxy.
// Otherwise it dissolves, its pointing sensors still kept with their siblings.
int CollisionRule(YvNode& node, Opt& t) {
    auto& collision = static_cast<Yv2Collision&>(node);
    if (collision.children.getNum() == 0) return 1;
    if (t.compatMode) {
        KeepAsGroup(t, collision.children);
        return 1;
    }
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    Level level(t);
    if (!collision.collide.getValue() || collision.proxy.getValue()) {
        auto* copy = new Yv2Collision();
        YvRef<YvNode> keep(copy);
        copy->collide.setValue(collision.collide.getValue());
        if (YvNode* proxy = collision.proxy.getValue()) {
            SavedResults saved(t);
            proxy->Traverse(&t);
            t.TakeSingleResultInto(copy->proxy);
            saved.Restore();
        }
        Clear(copy->children);
        t.OptimizeChildren(collision.children, copy->children, true);
        t.AddResult(copy, Opt::kGroup);
    } else {
        RunChildrenKeepingSensors(t, collision.children);
    }
    return 1;
}

// With keepInlines, the content is loaded when missing. A loaded inline with keepInlines dissolves
// into the enclosing level; in every other case the Inline node itself is kept.
int InlineRule(YvNode& node, Opt& t) {
    auto& in = static_cast<Yv2Inline&>(node);
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    if (t.keepInlines && !in.loaded()) in.loadStep(&t);
    if (!t.keepInlines || !in.loaded()) {
        // Without its content at hand the Inline stays as it is.
        t.AddResultUnderMatrix(&node, Opt::kGroup);
        return 1;
    }
    // The inline's content dissolves into the enclosing level, except that
    // its pointing sensors keep to the inline's own shapes.
    Level level(t);
    RunChildrenKeepingSensors(t, in.children);
    return 1;
}

// An anchor always stays, since its children are what a click on it acts on; an empty one is
// dropped. The base URL is captured from the traversal once, the first time the anchor is met, and
// the copy is marked captured so that it never takes the base URL again.
int AnchorRule(YvNode& node, Opt& t) {
    auto& anchor = static_cast<Yv2Anchor&>(node);
    if (KeptForRoutes(node, t, Opt::kGroup | Opt::kRouted, true)) return 0;
    if (anchor.children.getNum() == 0) return 1;
    Level level(t);
    if (!anchor.baseUrlCaptured) {
        if (const char* base = t.GetBaseUrl()) anchor.anchorBaseUrl = base;
        anchor.baseUrlCaptured = true;
    }
    // The copy holds the children, its sensors among them: they are not
    // wrapped in the anchor again.
    auto* copy = new Yv2Anchor();
    YvRef<YvNode> keep(copy);
    copy->description.setValue(anchor.description.getValue());
    copy->parameter.copyFrom(anchor.parameter);
    copy->url.copyFrom(anchor.url);
    copy->anchorBaseUrl = anchor.anchorBaseUrl;
    copy->baseUrlCaptured = true;
    // The children keep the model matrix of the anchor's surroundings.
    Clear(copy->children);
    t.OptimizeChildren(anchor.children, copy->children, true);
    t.AddResult(copy, Opt::kGroup);
    return 1;
}

// A routed Shape is kept whole. A Shape without geometry is dropped and gives 0. currentShape
// makes EmitGeometry add bare geometry, which this rule then wraps itself; the outer value is put
// back at the end, so nested shapes restore properly.
int ShapeRule(YvNode& node, Opt& t) {
    auto& shape = static_cast<YvShape&>(node);
    if (KeptForRoutes(node, t, Opt::kRouted)) return 1;
    if (!shape.geometry.getValue()) return 0;
    Level level(t);
    YvNode* const outerShape = t.currentShape;
    t.currentShape = &shape;
    int result = 1;
    SavedResults saved(t);
    // The appearance on its own, as one node.
    YvRef<YvNode> appearance;
    // The appearance is traversed on its own results, so that its optimised form, most likely
    // pooled, comes back as one node.
    if (YvNode* a = shape.appearance.getValue()) {
        a->Traverse(&t);
        t.TakeSingleResult(appearance);
    }
    // With expandFaces, the geometry may produce several nodes. Each one that is not already a
    // Shape is wrapped with the same appearance, and only kRootFrame passes on from the geometry's
    // flags. The result is 0 when nothing was produced.
    if (t.expandFaces) {
        shape.geometry.getValue()->Traverse(&t);
        YvMFNode produced;
        Clear(produced);
        const int32_t geometryFlags = t.TakeResult(produced);
        saved.Restore();
        for (int i = 0; i < produced.getNum(); ++i) {
            YvNode* n = produced.get1Value(i);
            if (!n->IsA(&YvShape::classType)) {
                auto* wrapped = new YvShape();
                wrapped->appearance.setValue(appearance.get());
                wrapped->geometry.setValue(n);
                n = wrapped;
            }
            t.AddResult(n, Opt::kGeometry | (geometryFlags & Opt::kRootFrame));
        }
        result = produced.getNum() > 0 ? 1 : 0;
    } else {
        shape.geometry.getValue()->Traverse(&t);
        YvRef<YvNode> geometry;
        const int32_t geometryFlags = t.TakeSingleResult(geometry);
        saved.Restore();
        // A shell geometry gets a new Shape, inserted right after the first Shape at this level
        // with the same appearance, so that equal appearances sit together. A result of any other
        // kind is added as it came.
        if (geometry && geometry->IsA(&YvNodeShell::classType)) {
            auto* copy = new YvShape();
            YvRef<YvNode> keep(copy);
            copy->appearance.setValue(appearance.get());
            // With no appearance, the field is marked default.
            if (!appearance) copy->appearance.setDefault(true);
            copy->geometry.setValue(geometry.get());
            const int at = t.FindShapeSharingAppearance(appearance.get());
            if (at >= 0) {
                t.InsertResult(at + 1, copy);
                t.resultFlags |= Opt::kGeometry;
            } else {
                t.AddResult(copy, Opt::kGeometry | (geometryFlags & Opt::kRootFrame));
            }
        } else if (geometry) {
            t.AddResult(geometry.get(), geometryFlags);
        }
    }
    t.currentShape = outerShape;
    return result;
}

// The current appearance, material, texture and texture transform are updated only when this
// Appearance differs from the current one. Empty part fields of the original are marked default
// before the route check, so a routed Appearance is also marked.
int AppearanceRule(YvNode& node, Opt& t) {
    auto& appearance = static_cast<YvAppearance&>(node);
    if (t.currentAppearance != &appearance) {
        t.currentAppearance = &appearance;
        t.currentMaterial = appearance.material.getValue();
        t.currentTexture = appearance.texture.getValue();
        t.currentTextureTransform = appearance.textureTransform.getValue();
    }
    for (YvSFNode* f : {&appearance.material, &appearance.texture, &appearance.textureTransform})
        if (!f->getValue()) f->setDefault(true);
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kRootFrame)) return 0;
    auto* copy = new YvAppearance();
    YvRef<YvNode> keep(copy);
    // Each part is optimised on its own results and its single result is put into the copy; an
    // absent part stays default.
    for (auto [from, to] : {std::pair{&appearance.material, &copy->material},
                            std::pair{&appearance.texture, &copy->texture},
                            std::pair{&appearance.textureTransform, &copy->textureTransform}}) {
        if (YvNode* part = from->getValue()) {
            SavedResults saved(t);
            part->Traverse(&t);
            t.TakeSingleResultInto(*to);
            saved.Restore();
        } else {
            to->setDefault(true);
        }
    }
    // The texture transform is dropped when transforms are applied, since TextureTransformRule
    // then bakes it into the texture matrix, and in compatible mode.
    if (t.applyTransforms || t.compatMode) {
        copy->textureTransform.setValue(nullptr);
        copy->textureTransform.setDefault(true);
    }
    // An equal pooled Appearance is reused, and the copy then goes unused. Otherwise the copy is
    // pooled and becomes the current appearance, so later shapes can match it.
    if (YvNode* pooled = t.FindPooledAppearance(&appearance, copy)) {
        t.AddResult(pooled, Opt::kRootFrame);
        return 1;
    }
    t.appearancePool.append(copy);
    t.AddResult(copy, Opt::kRootFrame);
    t.currentAppearance = copy;
    return 1;
}

// The equal node found in a pool, else node, pooled now.
YvNode* Pooled(YvMFNode& pool, YvNode* node, YvNode* found) {
    if (found) return found;
    pool.append(node);
    return node;
}

// The comparison is exact, with no tolerance.
bool ColorIs(const YvSFColor& c, float r, float g, float b) { return c.red == r && c.green == g && c.blue == b; }

// Compatible mode rewrites the node itself: ambientIntensity 0.2, black specular and emissive
// colours, shininess 0.2, all marked default. A 0.8 grey diffuse colour and a transparency of 0
// are marked default too. Otherwise MarkMaterialDefaults marks the defaults. A routed material is
// kept unpooled.
int MaterialRule(YvNode& node, Opt& t) {
    auto& material = static_cast<Yv2Material&>(node);
    if (t.compatMode) {
        material.ambientIntensity.setValue(0.2f);
        material.specularColor.setValue(0, 0, 0);
        material.emissiveColor.setValue(0, 0, 0);
        material.shininess.setValue(0.2f);
        material.ambientIntensity.setDefault(true);
        material.specularColor.setDefault(true);
        material.emissiveColor.setDefault(true);
        material.shininess.setDefault(true);
        if (ColorIs(material.diffuseColor, 0.8f, 0.8f, 0.8f)) material.diffuseColor.setDefault(true);
        if (material.transparency.getValue() == 0) material.transparency.setDefault(true);
    } else {
        MarkMaterialDefaults(material);
    }
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kRootFrame)) return 1;
    // The device record is made again for the rebuilt scene at its next apply.
    ReleaseMaterialRef(material.materialRecord);
    // An equal pooled material replaces this one; otherwise this one is pooled.
    t.AddResult(Pooled(t.materialPool, &material, t.FindPooledMaterial(&material)), 0);
    return 1;
}

// Compatible mode forces both repeat flags on; any repeat that is on is marked default before
// pooling.
int ImageTextureRule(YvNode& node, Opt& t) {
    auto& texture = static_cast<YvImageTexture&>(node);
    if (KeptForRoutes(node, t, Opt::kRouted)) return 1;
    for (YvSFBool* repeat : {&texture.repeatS, &texture.repeatT}) {
        if (t.compatMode) repeat->setValue(true);
        if (repeat->getValue()) repeat->setDefault(true);
    }
    t.AddResult(Pooled(t.texturePool, &texture, t.FindPooledTexture(&texture)), 0);
    return 1;
}

// Outside compatible mode, a routed transform is kept, and without applyTransforms it is kept as
// it is. Otherwise its matrix is computed once, cached on the node, and multiplied onto the
// current texture matrix. An element already belonging to this level is updated and applied again
// in place; otherwise a new element takes over. The node itself adds no result.
int TextureTransformRule(YvNode& node, Opt& t) {
    auto& transform = static_cast<Yv2TextureTransform&>(node);
    if (!t.compatMode) {
        if (KeptForRoutes(node, t, Opt::kRouted | Opt::kOwnGeometry)) return 0;
        if (!t.applyTransforms) {
            t.AddResult(&node, 0);
            return 0;
        }
    }
    if (!transform.cachedMatrixValid) {
        transform.computeMatrix(transform.cachedMatrix);
        transform.cachedMatrixValid = true;
    }
    const Matrix4& m = transform.cachedMatrix;
    auto* current = static_cast<YTextureMatrixStack*>(t.GetElement(YTextureMatrixStack::Kind()));
    const Matrix4 product = current ? MatrixProduct(m, current->matrix) : m;
    if (current && current->level == t.level) {
        current->matrix = product;
        current->Apply(t);
    } else {
        YTextureMatrixStack* e = YTextureMatrixStack::New();
        e->matrix = product;
        t.ReplaceElement(YTextureMatrixStack::Kind(), e);
    }
    return 1;
}

// A VRML 1.0 material as a pooled VRML 2.0 material.
YvNode* ConvertVrml1Material(Opt& t, YvMaterial& m) {
    // Each colour and value takes the list's first entry, else the VRML 1.0 default given here.
    auto first = [](const YvMFColor& list, Point3 otherwise) {
        return list.getNum() > 0 ? list.get1Value(0) : otherwise;
    };
    const Point3 ambient = first(m.ambientColor, Point3(0.2f, 0.2f, 0.2f));
    const Point3 diffuse = first(m.diffuseColor, Point3(0.8f, 0.8f, 0.8f));
    const Point3 specular = first(m.specularColor, Point3(0, 0, 0));
    const Point3 emissive = first(m.emissiveColor, Point3(0, 0, 0));
    const float shininess = m.shininess.getNum() > 0 ? m.shininess.getValues()[0] : 0.03f;
    const float transparency = m.transparency.getNum() > 0 ? m.transparency.getValues()[0] : 0.0f;
    // ambientIntensity is the ratio of ambient to diffuse in the first channel with a positive
    // diffuse. Example: ambient 0.2 over diffuse 0.8 gives 0.25. A black diffuse colour gives 0.
    float intensity = 0;
    for (int i = 0; i < 3; ++i)
        if (diffuse[i] > 0) {
            intensity = ambient[i] / diffuse[i];
            break;
        }
    auto* material = new Yv2Material();
    YvRef<YvNode> keep(material);
    material->ambientIntensity.setValue(intensity);
    material->diffuseColor.setValue(diffuse.x, diffuse.y, diffuse.z);
    material->specularColor.setValue(specular.x, specular.y, specular.z);
    material->emissiveColor.setValue(emissive.x, emissive.y, emissive.z);
    material->shininess.setValue(shininess);
    material->transparency.setValue(transparency);
    // The pool is searched before the defaults are marked; only a material new to the pool gets
    // marked and pooled.
    if (YvNode* pooled = t.FindPooledMaterial(material)) return pooled;
    MarkMaterialDefaults(*material);
    return Pooled(t.materialPool, material, nullptr);
}

// A VRML 1.0 texture as a pooled ImageTexture.
YvNode* ConvertVrml1Texture(Opt& t, YvTexture2& from) {
    // The VRML 1.0 filename becomes the single url. Only a clamp wrap turns repeat off; other wrap
    // values keep the ImageTexture default.
    auto* texture = new YvImageTexture();
    YvRef<YvNode> keep(texture);
    const char* file = from.filename.getValue();
    texture->url.setValues(1, &file);
    if (from.wrapS.getValue() == YvTexture2::kClamp) texture->repeatS.setValue(false);
    if (from.wrapT.getValue() == YvTexture2::kClamp) texture->repeatT.setValue(false);
    return Pooled(t.texturePool, texture, t.FindPooledTexture(texture));
}

}  // namespace

// Inside a Shape rule, the geometry is added bare, and ShapeRule gives it its Shape. Outside one,
// it gets a new Shape. The appearance is the current one or, failing that, one built from the VRML
// 1.0 material and texture elements of the state, with applied transforms leaving out any texture
// transform. ShareAppearance then gives an appearance for the Shape to use.
void YOptimizeTraversal::EmitGeometry(YvNode* geometry, int32_t flags) {
    if (currentShape) {
        AddResultUnderMatrix(geometry, flags | kGeometry);
        return;
    }
    YvRef<YvNode> keepGeometry(geometry);
    YvRef<YvNode> appearance(currentAppearance);
    if (!appearance) {
        auto* a = new YvAppearance();
        appearance = a;
        if (applyTransforms) {
            a->textureTransform.setValue(nullptr);
            a->textureTransform.setDefault(true);
        }
        if (YvNode* m = ElementNodeOf(*this, YvMaterialElement::Kind()); m && m->IsA(&YvMaterial::classType))
            a->material.setValue(ConvertVrml1Material(*this, *static_cast<YvMaterial*>(m)));
        else
            a->material.setDefault(true);
        if (YvNode* tx = ElementNodeOf(*this, YvTexture2Element::Kind()); tx && tx->IsA(&YvTexture2::classType))
            a->texture.setValue(ConvertVrml1Texture(*this, *static_cast<YvTexture2*>(tx)));
        else
            a->texture.setDefault(true);
    }
    YvRef<YvNode> shared;
    ShareAppearance(appearance.get(), shared);
    auto* shape = new YvShape();
    shape->appearance.setValue(shared.get());
    shape->geometry.setValue(geometry);
    AddResultUnderMatrix(shape, flags | kGeometry);
}

namespace {

// The fallback for any shell geometry without a rule of its own. The face order is reversed when
// the state's clockwise flag is set. Degenerate faces are removed only from shells without face
// colours. A shell of a derived class is first converted to a plain YShell when the conversion
// succeeds; otherwise the original is used. The set then goes through EmitGeometry, so outside a
// Shape it is wrapped in one.
int GeometryRule(YvNode& node, Opt& t) {
    auto& geometry = static_cast<YvNodeShell&>(node);
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kOwnGeometry)) return 0;
    YShell* shell = ShellOf(geometry, t);
    if (!shell) return 0;
    const Frames frames(t);
    const Matrix4* matrix = frames.matrix;
    const Matrix4* textureMatrix = frames.textureMatrix;
    const bool reverse = t.clockwise != 0;
    Yv2IndexedFaceSet* set = nullptr;
    if (shell->IsA(&YShellI::classType)) {
        auto* indexed = static_cast<YShellI*>(shell);
        if (t.removeDegenerateFaces && indexed->faceColors.count == 0) DropDegenerateFaces(*indexed);
        set = ShellIToIndexedFaceSet(*indexed, reverse, matrix, textureMatrix, true, false);
    } else {
        YvRef<YvNode> plain;
        YShell* source = shell;
        if (shell->GetType().Get() != &YShell::classType) {
            plain = shell->convertTo(&YShell::classType, 1);
            if (plain) source = static_cast<YShell*>(plain.get());
        }
        if (t.removeDegenerateFaces && source->faceColors.count == 0) DropDegenerateFaces(*source);
        set = ShellToIndexedFaceSet(*source, reverse, matrix, textureMatrix, true);
    }
    YvRef<YvNode> keep(set);
    FinishFaceSet(t, *set, t.solid != 0);
    t.EmitGeometry(set, GeometryFlags(t));
    return 1;
}

// The IndexedFaceSet and Polygon rules share everything but the face-colour
// step and the node's fields.
int FaceSetRule(YvNodeShell& node, Opt& t, int coordIndexCount, bool ccw, bool solid, bool faceColorStep) {
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kOwnGeometry)) return 0;
    if (coordIndexCount < 2) return 0;
    YShell* shell = ShellOf(node, t);
    if (!shell) return 0;
    const Frames frames(t);
    const Matrix4* matrix = frames.matrix;
    const Matrix4* textureMatrix = frames.textureMatrix;
    const bool reverse = !ccw;
    if (t.expandFaces) {
        ShellToFaceSets(t, *shell, reverse, solid, matrix, textureMatrix, t.results);
        t.resultFlags |= GeometryFlags(t);
        return 1;
    }
    Yv2IndexedFaceSet* set = nullptr;
    if (shell->IsA(&YShellI::classType)) {
        YvRef<YShellI> indexed(static_cast<YShellI*>(shell));
        if (t.removeDegenerateFaces && indexed->faceColors.count == 0) DropDegenerateFaces(*indexed);
        if (t.roundCoordinates) t.QuantizeShell(*indexed);
        // Splitting into one Shape per face colour needs per-face colours, expandFaceColors and
        // colorPerVertex off. Only IndexedFaceSetRule asks for it, so the cast to
        // Yv2IndexedFaceSet holds. Vertex colours are cleared before splitting. The new Shapes
        // take the current material, texture and texture transform.
        if (faceColorStep && indexed->faceColors.count > 0 && t.expandFaceColors &&
            !static_cast<Yv2IndexedFaceSet&>(node).colorPerVertex.getValue()) {
            indexed->vertexColors.SetLength(0);
            YvMFNode shapes;
            Clear(shapes);
            ShellToShapesByColor(*indexed, t.currentMaterial, t.currentTexture, t.currentTextureTransform, solid,
                                 reverse, indexed->IsA(&YPolylineI::classType), shapes);
            for (int i = 0; i < shapes.getNum(); ++i) t.results.append(shapes.get1Value(i));
            t.resultFlags |= GeometryFlags(t);
            return 1;
        }
        // The compacted shell replaces the node's own, so later users of the node see the
        // compacted form.
        if (t.compressIfs) {
            indexed = YShellI::Compact(*indexed, nullptr, true, t.roundCoordinates != 0);
            node.setShell(indexed.get());
        }
        set = ShellIToIndexedFaceSet(*indexed, reverse, matrix, textureMatrix, solid, t.compatMode != 0);
    } else {
        if (t.roundCoordinates) t.QuantizeShell(*shell);
        if (t.removeDegenerateFaces && shell->faceColors.count == 0) DropDegenerateFaces(*shell);
        set = ShellToIndexedFaceSet(*shell, reverse, matrix, textureMatrix, true);
    }
    YvRef<YvNode> keep(set);
    FinishFaceSet(t, *set, solid);
    t.AddResult(set, GeometryFlags(t));
    return 1;
}

int IndexedFaceSetRule(YvNode& node, Opt& t) {
    auto& set = static_cast<Yv2IndexedFaceSet&>(node);
    return FaceSetRule(set, t, set.coordIndex.getNum(), set.ccw.getValue(), set.solid.getValue(), true);
}

int PolygonRule(YvNode& node, Opt& t) {
    auto& polygon = static_cast<YvPolygon&>(node);
    return FaceSetRule(polygon, t, polygon.coordIndex.getNum(), polygon.ccw.getValue(), polygon.solid.getValue(),
                       false);
}

// With keepPrimitives the surface itself is emitted. A surface with at most one control point is
// dropped. Otherwise it is tessellated if stale and converted like any face set.
int NurbsSurfaceRule(YvNode& node, Opt& t) {
    auto& surface = static_cast<YvNurbsSurface&>(node);
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kOwnGeometry)) return 0;
    if (t.keepPrimitives) {
        t.EmitGeometry(&node, Opt::kOwnGeometry);
        return 1;
    }
    if (surface.controlPoint.getNum() <= 1) return 0;
    YShell* shell = ShellOf(surface, t);
    if (!shell) return 0;
    // A surface never drawn, or changed since, has no current mesh yet.
    if (shell->IsA(&YNurbsShell::classType)) static_cast<YNurbsShell*>(shell)->TessellateIfStale();
    const Frames frames(t);
    const Matrix4* matrix = frames.matrix;
    const Matrix4* textureMatrix = frames.textureMatrix;
    const bool reverse = !surface.ccw.getValue();
    const bool solid = surface.solid.getValue();
    if (t.expandFaces) {
        ShellToFaceSets(t, *shell, reverse, solid, matrix, textureMatrix, t.results);
        t.resultFlags |= GeometryFlags(t);
        return 1;
    }
    Yv2IndexedFaceSet* set = shell->IsA(&YShellI::classType)
                                 ? ShellIToIndexedFaceSet(*static_cast<YShellI*>(shell), reverse, matrix,
                                                          textureMatrix, true, false)
                                 : ShellToIndexedFaceSet(*shell, reverse, matrix, textureMatrix, true);
    YvRef<YvNode> keep(set);
    FinishFaceSet(t, *set, solid);
    t.AddResult(set, GeometryFlags(t));
    return 1;
}

// A trimmed surface is emitted itself when it has a shell; without one it adds nothing, but it
// still returns 1.
int TrimmedSurfaceRule(YvNode& node, Opt& t) {
    auto& surface = static_cast<YvTrimmedSurface&>(node);
    if (KeptForRoutes(node, t, Opt::kRouted | Opt::kOwnGeometry)) return 0;
    if (surface.getShell()) t.EmitGeometry(&node, Opt::kOwnGeometry);
    return 1;
}

// The rule table, most specific classes first.
const std::vector<std::pair<const RtType*, Rule>>& RuleTable() {
    // FindRule takes the first entry whose class the node is, so order matters. Separators and
    // anchors come before the VRML 1.0 Group they derive from, and YvNodeShell comes last to catch
    // any geometry without a rule of its own. VRML 1.0 textures are properties: EmitGeometry later
    // finds them through the texture element.
    static const std::vector<std::pair<const RtType*, Rule>> table = {
        // VRML 1.0 properties apply to the state.
        {&YvCoordinate3::classType, PropertyRule}, {&YvCoordinate4::classType, PropertyRule},
        {&YvTransform::classType, PropertyRule}, {&YvMatrixTransform::classType, PropertyRule},
        {&YvRotation::classType, PropertyRule}, {&YvRotationXYZ::classType, PropertyRule},
        {&YvScale::classType, PropertyRule}, {&YvTranslation::classType, PropertyRule},
        {&YvMaterial::classType, PropertyRule}, {&YvMaterialBinding::classType, PropertyRule},
        {&YvNormal::classType, PropertyRule}, {&YvNormalBinding::classType, PropertyRule},
        {&YvTextureCoordinate2::classType, PropertyRule}, {&YvTextureCoordinateBinding::classType, PropertyRule},
        {&YvShapeHints::classType, PropertyRule}, {&YvNurbsProfile::classType, PropertyRule},
        {&YvLinearProfile::classType, PropertyRule}, {&YvProfileCoordinate2::classType, PropertyRule},
        {&YvProfileCoordinate3::classType, PropertyRule}, {&YvTexture2::classType, PropertyRule},
        {&YvInfo::classType, InfoRule},
        // VRML 1.0 groups; anchors and separators before the groups they derive from.
        {&YvWWWAnchor::classType, Vrml1AnchorRule}, {&YvSeparator::classType, SeparatorRule},
        {&YvGroup::classType, Vrml1GroupRule},
        {&YvGeometrySensor::classType, PointingSensorRule}, {&YvTimeSensor::classType, TimeSensorRule},
        {&YvProtoInstance::classType, ProtoInstanceRule},
        // VRML 2.0 groups.
        {&Yv2Billboard::classType, KeepRule}, {&YvHUD::classType, KeepRule}, {&YvViewpoint::classType, KeepRule},
        {&Yv2Transform::classType, TransformRule}, {&Yv2MatrixTransform::classType, MatrixTransformRule},
        {&Yv2Collision::classType, CollisionRule}, {&Yv2Anchor::classType, AnchorRule},
        {&Yv2Inline::classType, InlineRule}, {&Yv2Group::classType, GroupRule}, {&YvScene::classType, GroupRule},
        {&Yv2LOD::classType, LodRule}, {&Yv2Switch::classType, SwitchRule}, {&YvBspTree::classType, BspTreeRule},
        // Appearance.
        {&YvShape::classType, ShapeRule}, {&YvAppearance::classType, AppearanceRule},
        {&Yv2Material::classType, MaterialRule}, {&YvImageTexture::classType, ImageTextureRule},
        {&Yv2TextureTransform::classType, TextureTransformRule},
        // Geometry.
        {&Yv2IndexedFaceSet::classType, IndexedFaceSetRule}, {&YvPolygon::classType, PolygonRule},
        {&YvNurbsSurface::classType, NurbsSurfaceRule}, {&YvTrimmedSurface::classType, TrimmedSurfaceRule},
        {&YvNodeShell::classType, GeometryRule},
    };
    return table;
}

// The rule is cached per runtime type, so the table is scanned once per class. Objects that are
// not VRML nodes always get YNodeRule. VRML nodes that match no entry get DefaultRule.
Rule FindRule(const YNode& node) {
    static std::unordered_map<const RtType*, Rule> cache;
    const RtType* type = node.GetType().Get();
    if (auto it = cache.find(type); it != cache.end()) return it->second;
    Rule rule = node.IsA(&YvNode::classType) ? DefaultRule : YNodeRule;
    if (rule == DefaultRule)
        for (const auto& [ruleType, r] : RuleTable())
            if (node.IsA(ruleType)) {
                rule = r;
                break;
            }
    cache.emplace(type, rule);
    return rule;
}

}  // namespace

// All five checks run, with no short-circuit, so every field at its identity value is marked
// default even when another is not. Example: translation (0,0,0) and scale (2,2,2) mark the
// translation and give false. Only the axis (0,0,1) with angle 0 counts as no rotation.
bool MarkDefaultsIsIdentity(Yv2Transform& transform) {
    auto vecIs = [](YvSFVec3f& v, float x, float y, float z) {
        const bool is = v.x == x && v.y == y && v.z == z;
        if (is) v.setDefault(true);
        return is;
    };
    auto rotationIsNone = [](YvSFRotation& r) {
        const bool is = r.x == 0 && r.y == 0 && r.z == 1 && r.angle == 0;
        if (is) r.setDefault(true);
        return is;
    };
    const bool translation = vecIs(transform.translation, 0, 0, 0);
    const bool rotation = rotationIsNone(transform.rotation);
    const bool scale = vecIs(transform.scale, 1, 1, 1);
    const bool orientation = rotationIsNone(transform.scaleOrientation);
    const bool center = vecIs(transform.center, 0, 0, 0);
    return translation && rotation && scale && orientation && center;
}

// Only VRML nodes are ever given a rule other than YNodeRule, so the cast to YvNode holds for
// every rule called here.
int YOptimizeTraversal::DefaultSlot(YNode& node) {
    Rule rule = FindRule(node);
    if (rule == YNodeRule) return node.Do(static_cast<YTraversal&>(*this));
    return rule(static_cast<YvNode&>(node), *this);
}
