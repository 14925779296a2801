#include "core/YvSceneInfo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "interaction/YvAreaSensors.h"
#include "interaction/YvSensor.h"
#include "media/YvMovieTexture.h"
#include "media/YvSound.h"
#include "media/YvTexture.h"
#include "script/YvScript.h"
#include "vrml/Yv2Inline.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvProto.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"
#include "vrml/YvSFNode.h"
#include "vrml/nodes/geometry/YvMaterial.h"
#include "vrml/YvUnknownNode.h"
#include "vrml/nodes/grouping/Yv2Group.h"
#include "vrml/nodes/grouping/YvBindable.h"
#include "vrml/nodes/grouping/YvGroup.h"
#include "vrml/nodes/grouping/YvLight.h"
#include "vrml/nodes/grouping/YvMorph.h"
#include "vrml/nodes/grouping/YvRotor.h"
#include "vrml/nodes/grouping/YvSpinGroup.h"
#include "vrml/nodes/grouping/YvSwitch.h"
#include "vrml/nodes/grouping/YvTextureTransform.h"
#include "vrml/nodes/grouping/YvViewpoint.h"

YvSceneInfo::YvSceneInfo()
    : Lists{&timeSensors, &audioClips, &sounds, &nodes, &movies, &scripts, &menuSensors, &inlines, &viewpoints, &lights,
            &textures} {
    for (YvMFNode* list : Lists) list->allocValues(0);
    infos.allocValues(0);
}

void YvSceneInfo::Clear() {
    for (YvMFNode* list : Lists) list->removeAll();
    infos.removeAll();
    viewpointMatrices.clear();
    lightPaths.clear();
    for (YvNodeRef* slot : {&background, &fog, &navigationInfo, &worldInfo, &vrml1Material, &texture, &animatedNode})
        slot->release();
}

void YvSceneInfo::CopyFrom(const YvSceneInfo& other) {
    for (size_t i = 0; i < std::size(Lists); ++i) *Lists[i] = *other.Lists[i];
    infos = other.infos;
    viewpointMatrices = other.viewpointMatrices;
    lightPaths = other.lightPaths;
    background = other.background;
    fog = other.fog;
    navigationInfo = other.navigationInfo;
    worldInfo = other.worldInfo;
    vrml1Material = other.vrml1Material;
    texture = other.texture;
    animatedNode = other.animatedNode;
}

Matrix4 YvSceneInfo::LightMatrix(int32_t i) const {
    Matrix4 m;
    m.SetIdentity();
    if (i < 0 || size_t(i) >= lightPaths.size()) return m;
    for (const YvNodeRef& node : lightPaths[size_t(i)]) {
        Matrix4 local;
        if (node && node->getMatrix(local)) m.PreMultiply(local);
    }
    return m;
}

YvInfo* YvSceneInfo::FindInfo(const char* name) const {
    YvNode* node = infos.findByName(YvAtom(name));
    return static_cast<YvInfo*>(node);
}

void YvSceneInfoCollector::Collect(YvNode* root) {
    Matrix4 identity;
    identity.SetIdentity();
    if (root) Visit(root, identity);
}

namespace {

bool Is(YvNode* node, const RtType& type) { return node->IsA(&type); }

void AppendOnce(YvMFNode& list, YvNode* node) {
    if (list.find(node) < 0) list.append(node);
}

bool IsSelfAnimating(YvNode* node) {
    for (const RtType* type : {&YvTextureRotor::classType, &YvRotor::classType, &YvPendulum::classType,
                               &YvShuttle::classType, &YvTextureShuttle::classType, &YvMorph::classType,
                               &YvBlinker::classType, &YvSpinGroup::classType})
        if (node->IsA(type)) return true;
    return false;
}

void SetFirst(YvNodeRef& slot, YvNode* node) {
    if (!slot) slot = node;
}

// The first self-animating node in the child lists of VRML 1.0 groups below
// group, which are no fields and so not reached through them. A node of an
// unknown type keeps its children out of every walk.
YvNode* FirstAnimatedBelow(YvGroup* group, std::vector<YvNode*>& path) {
    if (group->IsA(&YvUnknownNode::classType)) return nullptr;
    if (std::find(path.begin(), path.end(), group) != path.end()) return nullptr;
    path.push_back(group);
    YvNode* found = nullptr;
    for (int i = 0; i < group->getNumChildren() && !found; ++i) {
        YvNode* child = group->getChild(i);
        if (!child) continue;
        if (IsSelfAnimating(child)) found = child;
        else if (child->IsA(&YvGroup::classType)) found = FirstAnimatedBelow(static_cast<YvGroup*>(child), path);
    }
    path.pop_back();
    return found;
}

}  // namespace

void YvSceneInfoCollector::Note(YvNode* node, const Matrix4& matrix) {
    if (Is(node, YvTimeSensor::classType)) AppendOnce(info_.timeSensors, node);
    else if (Is(node, YvMenuSensor::classType)) AppendOnce(info_.menuSensors, node);
    else if (Is(node, YvAudioClip::classType)) AppendOnce(info_.audioClips, node);
    else if (Is(node, YvSound::classType)) AppendOnce(info_.sounds, node);
    else if (Is(node, YvScript::classType)) AppendOnce(info_.scripts, node);
    else if (Is(node, Yv2Inline::classType)) AppendOnce(info_.inlines, node);
    else if (Is(node, YvViewpoint::classType)) {
        // After the first, a viewpoint without a name or description is not
        // offered: nothing could tell it apart in the viewpoint list.
        auto* vp = static_cast<YvViewpoint*>(node);
        const bool named = *node->getName().getString() || *vp->description.getValue();
        if (UnderGroup() && (info_.viewpoints.getNum() == 0 || named) && info_.viewpoints.find(node) < 0) {
            info_.viewpoints.append(node);
            info_.viewpointMatrices.push_back(matrix);
        }
    } else if (Is(node, YvLight::classType)) {
        // Only a light placed directly in a grouping node lights the scene.
        if (UnderGroup() && info_.lights.find(node) < 0) {
            info_.lights.append(node);
            info_.lightPaths.emplace_back(path_.begin(), path_.end());
            static_cast<YvLight*>(node)->collected = true;
        }
    }
    else if (Is(node, YvBackground::classType)) SetFirst(info_.background, node);
    else if (Is(node, YvFog::classType)) SetFirst(info_.fog, node);
    else if (Is(node, YvNavigationInfo::classType)) SetFirst(info_.navigationInfo, node);
    else if (Is(node, YvWorldInfo::classType)) SetFirst(info_.worldInfo, node);
    else if (Is(node, YvMaterial::classType)) SetFirst(info_.vrml1Material, node);
    else if (Is(node, YvInfo::classType)) {
        if (full_ && *node->getName().getString()) AppendOnce(info_.infos, node);
    }
    if (Is(node, YvMovieTexture::classType)) AppendOnce(info_.movies, node);
    if (Is(node, YvTexture::classType)) {
        SetFirst(info_.texture, node);
        AppendOnce(info_.textures, node);
    }
    if (IsSelfAnimating(node)) SetFirst(info_.animatedNode, node);
    if (!info_.animatedNode && node->IsA(&YvGroup::classType)) {
        std::vector<YvNode*> path;
        if (YvNode* animated = FirstAnimatedBelow(static_cast<YvGroup*>(node), path)) info_.animatedNode = animated;
    }
}

bool YvSceneInfoCollector::UnderGroup() const {
    if (path_.empty()) return true;
    YvNode* parent = path_.back();
    for (const RtType* type : {&Yv2Group::classType, &Yv2Switch::classType, &YvProtoInstance::classType,
                               &YvGroup::classType, &YvScene::classType})
        if (parent->IsA(type)) return true;
    return false;
}

void YvSceneInfoCollector::VisitList(const YvMFNode& list, const Matrix4& matrix) {
    for (int32_t i = 0; i < list.getNum(); ++i)
        if (YvNode* child = list.get1Value(i)) Visit(child, matrix);
}

void YvSceneInfoCollector::Visit(YvNode* node, const Matrix4& matrix) {
    // PROTO definitions and routes hold no instances.
    if (Is(node, YvProto::classType) || Is(node, YvRoute::classType)) return;
    if (std::find(path_.begin(), path_.end(), node) != path_.end()) return;
    Note(node, matrix);
    path_.push_back(node);
    Matrix4 below = matrix;
    Matrix4 local;
    if (node->getMatrix(local)) below.PreMultiply(local);
    // A scene (the world or a loaded inline) holds its instances in children;
    // its other lists only index them.
    if (Is(node, YvScene::classType)) {
        VisitList(static_cast<YvScene*>(node)->children, below);
        path_.pop_back();
        return;
    }
    if (Is(node, YvProtoInstance::classType)) {
        auto* instance = static_cast<YvProtoInstance*>(node);
        // An instance builds its body on its first walk; the inventory is one.
        if (!instance->isInstantiated()) instance->instantiate(nullptr);
        VisitList(instance->body, below);
    }
    const int count = node->getNumFields();
    for (int i = 0; i < count; ++i) {
        YvField* field = node->getField(i);
        if (!field) continue;
        if (field->getType() == kYvSFNode) {
            if (YvNode* child = static_cast<YvSFNode*>(field)->getValue()) Visit(child, below);
        } else if (field->getType() == kYvMFNode) {
            VisitList(*static_cast<YvMFNode*>(field), below);
        }
    }
    path_.pop_back();
}

int YvSceneInfo::UnloadOldInlines(double limit, int32_t minCount, int32_t perMille) {
    std::vector<Yv2Inline*> old;
    for (int32_t i = 0; i < inlines.getNum(); ++i) {
        auto* node = static_cast<Yv2Inline*>(inlines.get1Value(i));
        if (node && node->loaded() && node->getRefCount() > 1 && double(node->getLoadTime()) < limit) old.push_back(node);
    }
    if (int32_t(old.size()) < minCount) return 0;
    std::stable_sort(old.begin(), old.end(),
                     [](const Yv2Inline* a, const Yv2Inline* b) { return a->getLoadTime() < b->getLoadTime(); });
    const size_t share = size_t(old.size()) * size_t(std::max(perMille, 0)) / 1000;
    int unloaded = 0;
    for (size_t i = 0; i < share && i < old.size(); ++i) unloaded += old[i]->unload();
    return unloaded;
}
