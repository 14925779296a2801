#include "edit/YOptimizeTraversal.h"

#include <cmath>
#include <unordered_set>

#include "core/geometry/YShell.h"
#include "edit/OptimizerSettings.h"
#include "interaction/YvGeometrySensor.h"
#include "interaction/YvInterpolator.h"
#include "media/YvMovieTexture.h"
#include "media/YvPixelTexture.h"
#include "script/YvScript.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvAnchor.h"
#include "vrml/YvElement.h"
#include "vrml/YvExternProto.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "vrml/nodes/geometry/Yv2IndexedFaceSet.h"
#include "vrml/nodes/geometry/YvCoordinate3.h"
#include "vrml/nodes/geometry/YvMaterial.h"
#include "vrml/nodes/geometry/YvShape.h"
#include "vrml/nodes/grouping/Yv2Transform.h"
#include "vrml/nodes/grouping/YvBspBuild.h"
#include "vrml/nodes/grouping/YvBspTree.h"
#include "vrml/nodes/grouping/YvGroup.h"
#include "vrml/nodes/grouping/YvLight.h"
#include "vrml/nodes/grouping/YvTextureTransform.h"
#include "interaction/YvSensor.h"

RT_DEFINE_TYPE(YOptimizeTraversal, YRenderTraversal);

void QuantizePoint(Point3& p, double s) {
    const float step = float(s);
    const float scale = float(1.0 / s);
    p.Set(step * std::trunc(p.x * scale), step * std::trunc(p.y * scale), step * std::trunc(p.z * scale));
}

YOptimizeTraversal::YOptimizeTraversal() {
    // Inlines met with keepInlines are loaded on the spot.
    loadInlines = 2;
    currentAppearance = nullptr;
    currentShape = nullptr;
    currentMaterial = nullptr;
    currentTexture = nullptr;
    currentTextureTransform = nullptr;
    for (YvMFNode* list : {&results, &appearancePool, &materialPool, &texturePool, &coordinatePool, &texCoordPool,
                           &normalPool, &colorPool, &routedTransforms}) {
        list->allocValues(0);
        list->setGrowing(true);
    }
}

int YOptimizeTraversal::Dispatch(YNode* node) {
    if (compatMode && !IsKeptInCompatMode(node)) return 0;
    return node->Do(*this);
}

void YOptimizeTraversal::ApplySettings(const OptimizerSettings& s) {
    buildBsp = s.buildBspTree;
    expandFaces = s.expandFaces;
    keepInlines = s.keepInlines;
    ignoreRoutes = s.ignoreRoutes;
    expandLods = !s.keepLods;
    applyTransforms = s.applyTransforms;
    compressIfs = s.compressIfs;
    removeNames = s.removeNodeNames;
    expandFaceColors = s.expandFaceColors;
    intScale = double(s.intScale);
    keepPrimitives = s.keepPrimitives;
    roundCoordinates = s.roundCoordinates;
    shareNodes = s.shareNodes;
    if (s.compatMode) {
        compatMode = 1;
        removeDegenerateFaces = 1;
        expandFaceColors = 1;
        buildBsp = 0;
        keepPrimitives = 0;
    }
    bspBuildSettings.maximumDepth = s.maxBspLevel;
    bspBuildSettings.searchLimit = s.searchLimit;
    resetBspStatistics();
    const int heuristic = BspHeuristicOfText(s.heuristic);
    if (heuristic >= 0) bspBuildSettings.heuristic = heuristic;
}

bool YOptimizeTraversal::IsKeptInCompatMode(YNode* node) const {
    static const RtType* const dropped[] = {
        &YvScript::classType,     &YvNormalInterpolator::classType, &YvNormal::classType,
        &Yv2Normal::classType,    &Yv2TextureTransform::classType,  &YvPointLight::classType,
        &YvSpotLight::classType,  &YvBspGroup::classType,           &YvBspTree::classType,
        &YvProto::classType,      &YvExternProto::classType,        &YvPixelTexture::classType,
        &YvMovieTexture::classType};
    for (const RtType* type : dropped)
        if (node->IsA(type)) return false;
    return !(ignoreRoutes && node->IsA(&YvSensor::classType));
}

bool YOptimizeTraversal::IsRouted(const YvNode* node) const {
    return !ignoreRoutes && node->hasFlag(YvNode::kRouteSource | YvNode::kRouteTarget);
}

int YOptimizeTraversal::TraverseNodes(const YvMFNode& nodes) {
    int result = 0;
    // The list may change while it is walked (a node replaced in its parent).
    YvMFNode list;
    list = nodes;
    for (int i = 0; i < list.getNum(); ++i)
        if (YvNode* node = list.get1Value(i)) result = node->Traverse(this);
    return result;
}

YOptimizeTraversal::ResultMark YOptimizeTraversal::SaveResults() {
    const ResultMark mark{resultsStart, resultFlags};
    resultsStart = results.getNum();
    resultFlags = 0;
    return mark;
}

void YOptimizeTraversal::RestoreResults(const ResultMark& mark) {
    if (results.getNum() > resultsStart) results.setNum(resultsStart);
    resultsStart = mark.start;
    resultFlags = mark.flags;
}

namespace {

// YvMFNode::add of every node of list from `first` on (nodes already in
// target skipped, lights to the front), with a set so that long lists stay
// linear.
void AddAll(YvMFNode& target, const YvMFNode& list, int first) {
    std::unordered_set<const YvNode*> present;
    for (int i = 0; i < target.getNum(); ++i) present.insert(target.get1Value(i));
    for (int i = first; i < list.getNum(); ++i) {
        YvNode* node = list.get1Value(i);
        if (!node || !present.insert(node).second) continue;
        if (node->IsA(&YvLight::classType)) target.insert(0, node);
        else target.append(node);
    }
}

}  // namespace

int YOptimizeTraversal::TakeResult(YvMFNode& target) {
    AddAll(target, results, resultsStart);
    if (results.getNum() > resultsStart) results.setNum(resultsStart);
    const int32_t flags = resultFlags;
    resultFlags = 0;
    return flags;
}

bool YOptimizeTraversal::IsBspCandidate(YvNode* node) { return node && node->IsA(&YvShape::classType); }

int YOptimizeTraversal::TakeResults(YvMFNode& target) {
    if (!buildBsp) return TakeResult(target);
    YvMFNode candidates, others;
    candidates.allocValues(0);
    others.allocValues(0);
    for (int i = 0; i < ResultCount(); ++i) {
        YvNode* node = Result(i);
        (IsBspCandidate(node) ? candidates : others).append(node);
    }
    if (candidates.getNum() > 0)
        if (YvNode* tree = buildBspTree(candidates)) others.append(tree);
    AddAll(target, others, 0);
    if (results.getNum() > resultsStart) results.setNum(resultsStart);
    const int32_t flags = resultFlags;
    resultFlags = 0;
    return flags;
}

YvNode* YOptimizeTraversal::GroupResults(const YvMFNode& list) {
    auto* group = new Yv2Group();
    group->children.allocValues(0);
    if (!buildBsp) {
        AddAll(group->children, list, 0);
        return group;
    }
    YvMFNode candidates;
    candidates.allocValues(0);
    for (int i = 0; i < list.getNum(); ++i) {
        YvNode* node = list.get1Value(i);
        if (IsBspCandidate(node)) candidates.append(node);
        else if (node) group->children.append(node);
    }
    if (candidates.getNum() > 0)
        if (YvNode* tree = buildBspTree(candidates)) group->children.append(tree);
    if (group->children.getNum() == 0) {
        YvRef<YvNode> drop(group);
        return nullptr;
    }
    return group;
}

int YOptimizeTraversal::TakeSingleResult(YvRef<YvNode>& out) {
    int32_t flags = resultFlags;
    if (ResultCount() == 1) {
        out = Result(0);
    } else if (ResultCount() > 1) {
        YvMFNode list;
        list.allocValues(0);
        for (int i = 0; i < ResultCount(); ++i) list.append(Result(i));
        out = GroupResults(list);
        flags |= kGroup;
    } else {
        out = nullptr;
    }
    if (results.getNum() > resultsStart) results.setNum(resultsStart);
    resultFlags = 0;
    return flags;
}

int YOptimizeTraversal::TakeSingleResultInto(YvSFNode& field) {
    YvRef<YvNode> node;
    const int flags = TakeSingleResult(node);
    field.setValue(node.get());
    if (!node) field.setDefault(true);
    return flags;
}

int YOptimizeTraversal::OptimizeChildren(const YvMFNode& source, YvMFNode& target, bool bsp) {
    const ResultMark mark = SaveResults();
    TraverseNodes(source);
    const int flags = bsp ? TakeResults(target) : TakeResult(target);
    RestoreResults(mark);
    return flags;
}

YvNode* YOptimizeTraversal::AttachSensors(YvNode* node, int32_t& flags) {
    if (!node->IsA(&Yv2Group::classType) && !node->IsA(&YvGroup::classType) && !node->IsA(&YvShape::classType))
        return node;
    auto* current = static_cast<YvWWWAnchorElement*>(GetElement(YvWWWAnchorElement::Kind()));
    if (!current) return node;
    Yv2Anchor* anchor = nullptr;
    YvMFNode sensors;
    sensors.allocValues(0);
    for (YStackableAttribute* e = current; e && e->level == current->level; e = e->previous) {
        if (!e->IsA(&YvWWWAnchorElement::classType)) break;
        YvNode* recorded = static_cast<YvWWWAnchorElement*>(e)->node;
        if (!recorded) continue;
        if (recorded->IsA(&Yv2Anchor::classType)) anchor = static_cast<Yv2Anchor*>(recorded);
        else if (!compatMode || recorded->IsA(&YvTouchSensor::classType)) sensors.append(recorded);
    }
    Yv2Group* wrapper = nullptr;
    if (anchor) {
        auto* copy = new Yv2Anchor();
        copy->description.setValue(anchor->description.getValue());
        copy->parameter.copyFrom(anchor->parameter);
        copy->url.copyFrom(anchor->url);
        copy->anchorBaseUrl = anchor->anchorBaseUrl;
        copy->baseUrlCaptured = anchor->baseUrlCaptured;
        wrapper = copy;
    } else if (sensors.getNum() > 0) {
        wrapper = new Yv2Group();
    }
    if (!wrapper) return node;
    flags |= kWrapped;
    wrapper->children.allocValues(0);
    for (int i = 0; i < sensors.getNum(); ++i) wrapper->children.append(sensors.get1Value(i));
    wrapper->children.append(node);
    return wrapper;
}

int32_t YOptimizeTraversal::AddResult(YvNode* node, int32_t flags) {
    if (!node) return flags;
    YvRef<YvNode> keep(node);
    if (!(flags & kWrapped)) node = AttachSensors(node, flags);
    results.append(node);
    resultFlags |= flags;
    return flags;
}

namespace {

bool IsIdentity(const Matrix4& m) {
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

void YOptimizeTraversal::AddResultUnderMatrix(YvNode* node, int32_t flags) {
    if (!node) return;
    YvRef<YvNode> keep(node);
    auto* m = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    if (!(flags & kRootFrame) && m && !IsIdentity(m->matrix)) {
        auto* transform = new Yv2Transform();
        transform->setMatrix(m->matrix);
        MarkTransformDefaults(*transform);
        transform->children.allocValues(0);
        transform->children.append(node);
        flags |= kRootFrame;
        node = transform;
    }
    AddResult(node, flags);
}

bool YOptimizeTraversal::ShareAppearance(YvNode* appearance, YvRef<YvNode>& out) {
    auto* a = static_cast<YvAppearance*>(appearance);
    for (int i = 0; i < appearancePool.getNum(); ++i) {
        auto* p = static_cast<YvAppearance*>(appearancePool.get1Value(i));
        if (p == a || (p->material.getValue() == a->material.getValue() &&
                       p->texture.getValue() == a->texture.getValue() &&
                       p->textureTransform.getValue() == a->textureTransform.getValue())) {
            out = p;
            return true;
        }
    }
    appearancePool.append(a);
    out = a;
    return false;
}

namespace {

bool SameMaterial(Yv2Material& a, Yv2Material& b) {
    auto same = [](const YvSFColor& x, const YvSFColor& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    };
    return a.ambientIntensity.getValue() == b.ambientIntensity.getValue() && same(a.diffuseColor, b.diffuseColor) &&
           same(a.specularColor, b.specularColor) && same(a.emissiveColor, b.emissiveColor) &&
           a.shininess.getValue() == b.shininess.getValue() && a.transparency.getValue() == b.transparency.getValue();
}

}  // namespace

YvNode* YOptimizeTraversal::FindPooledMaterial(YvNode* material) {
    auto* m = static_cast<Yv2Material*>(material);
    for (int i = 0; i < materialPool.getNum(); ++i) {
        YvNode* p = materialPool.get1Value(i);
        if (p == m || (p->IsA(&Yv2Material::classType) && SameMaterial(*static_cast<Yv2Material*>(p), *m))) return p;
    }
    return nullptr;
}

YvNode* YOptimizeTraversal::FindPooledTexture(YvNode* texture) {
    auto* t = static_cast<YvImageTexture*>(texture);
    for (int i = 0; i < texturePool.getNum(); ++i) {
        YvNode* p = texturePool.get1Value(i);
        if (p == t) return p;
        if (!p->IsA(&YvImageTexture::classType)) continue;
        auto* q = static_cast<YvImageTexture*>(p);
        if (q->url.equals(t->url) && q->repeatS.getValue() == t->repeatS.getValue() &&
            q->repeatT.getValue() == t->repeatT.getValue())
            return p;
    }
    return nullptr;
}

void YOptimizeTraversal::QuantizeShell(YShell& shell) const {
    shell.vertices.MakeOwned();
    for (Point3& p : shell.vertices) QuantizePoint(p, intScale);
    shell.changed |= YShell::kChangedVertices;
}

void OptimizeSceneChildren(YvScene& world, YOptimizeTraversal& t) {
    if (t.compatMode) world.protos.allocValues(0);
    else t.keepPrimitives = 1;
    if (t.ignoreRoutes) world.routes.allocValues(0);
    YvMFNode children;
    children = world.children;
    t.TraverseNodes(children);
    world.children.allocValues(0);
    t.TakeResult(world.children);
}
