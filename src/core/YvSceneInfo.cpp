/*
 * Keeps an inventory of a VRML scene as a traversal visits it, and drives the scene's per-frame
 * work from it. add is called for each visited node: it counts the node, records the first node of
 * many kinds in reference slots, stores lights with their ancestor paths and viewpoints with their
 * transform, and sorts time sensors, sounds, movies, scripts, inlines and textures into lists. The
 * update methods then step the listed nodes each frame and prune those that nothing but the
 * inventory still holds, judged by reference counts. lights and lightPaths are kept index for
 * index, as are viewpoints and viewpointMatrices, and Clear and CopyFrom reset or copy all of it
 * together.
 */
#include "core/YvSceneInfo.h"

#include <algorithm>
#include <cstring>

#include "nodes/interaction/YvAreaSensors.h"
#include "nodes/interaction/YvSensor.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvSound.h"
#include "nodes/media/YvTexture.h"
#include "script/YvScript.h"
#include "nodes/grouping/Yv2Inline.h"
#include "geometry/YShell.h"
#include "vrml/YTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvFieldData.h"
#include "nodes/grouping/YvWWWInline.h"
#include "nodes/geometry/YvNodeShell.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvMorph.h"
#include "nodes/grouping/YvRotor.h"
#include "nodes/grouping/YvSpinGroup.h"
#include "nodes/grouping/YvSwitch.h"
#include "nodes/grouping/YvTextureTransform.h"
#include "nodes/grouping/YvViewpoint.h"

// Indexed in step with infos: FillSlots and FindInfo match a name against these entries to pick
// the info slot.
const char* const YvSceneInfo::kInfoNames[kInfoCount] = {"Viewer",          "ViewerSpeed",     "SceneInfo",
                                                           "Title",           "BackgroundColor", "BackgroundImage",
                                                           "RenderMode",      "AnimateViewpoints"};

YvSceneInfo::YvSceneInfo()
    : Lists{&timeSensors, &audioClips, &sounds, &nodes, &movies, &scripts, &menuSensors, &inlines, &viewpoints, &lights,
            &textures} {
    for (YvMFNode* list : Lists) list->allocValues(0);
}

namespace {

// Every first-of-kind slot but the Info slots.
YvNodeRef YvSceneInfo::* const kSlots[] = {
    &YvSceneInfo::firstNode,     &YvSceneInfo::background,    &YvSceneInfo::fog,           &YvSceneInfo::navigationInfo,
    &YvSceneInfo::worldInfo,     &YvSceneInfo::vrml1Material, &YvSceneInfo::texture,
    &YvSceneInfo::animatedNode,  &YvSceneInfo::viewpoint,     &YvSceneInfo::light,
    &YvSceneInfo::pointLight,    &YvSceneInfo::spotLight,     &YvSceneInfo::nodeShell,
    &YvSceneInfo::shellObject,   &YvSceneInfo::wwwInline,     &YvSceneInfo::wwwAnchor,
    &YvSceneInfo::wwwRegionAnchor, &YvSceneInfo::camerasSwitch, &YvSceneInfo::morph,
};

}  // namespace

// Empties everything add collected and releases the holds kept by the slots and info slots, so a
// fresh traversal starts from nothing; the Lists pointers keep pointing at this object's members.
void YvSceneInfo::Clear() {
    nodeCount = 0;
    for (YvMFNode* list : Lists) list->removeAll();
    viewpointMatrices.clear();
    lightPaths.clear();
    for (YvNodeRef YvSceneInfo::*slot : kSlots) (this->*slot).release();
    for (YvNodeRef& info : infos) info.release();
}

void YvSceneInfo::CopyFrom(const YvSceneInfo& other) {
    nodeCount = other.nodeCount;
    // Copies list contents through the pointer table; the table itself is not copied, so this
    // object's Lists still point at its own members.
    for (size_t i = 0; i < std::size(Lists); ++i) *Lists[i] = *other.Lists[i];
    viewpointMatrices = other.viewpointMatrices;
    lightPaths = other.lightPaths;
    for (YvNodeRef YvSceneInfo::*slot : kSlots) this->*slot = other.*slot;
    for (int i = 0; i < kInfoCount; ++i) infos[i] = other.infos[i];
}

Matrix4 YvSceneInfo::LightMatrix(int32_t i) const {
    Matrix4 m;
    m.SetIdentity();
    // An index outside lightPaths yields the identity matrix.
    if (i < 0 || size_t(i) >= lightPaths.size()) return m;
    for (const YvNodeRef& node : lightPaths[size_t(i)]) {
        Matrix4 local;
        // Path entries run from the outermost ancestor inward; a null entry, or one whose
        // getMatrix returns false, contributes nothing.
        if (node && node->getMatrix(local)) m.PreMultiply(local);
    }
    return m;
}

// Returns null for a name not in kInfoNames, or when no Info node of that name was collected,
// which happens only with collectInfo set.
YvInfo* YvSceneInfo::FindInfo(const char* name) const {
    for (int i = 0; i < kInfoCount; ++i)
        if (std::strcmp(kInfoNames[i], name) == 0) return static_cast<YvInfo*>(infos[i].get());
    return nullptr;
}

namespace {

bool Is(const YvNode* node, const RtType& type) { return node->IsA(&type); }

bool IsSelfAnimating(const YvNode* node) {
    for (const RtType* type : {&YvTextureRotor::classType, &YvRotor::classType, &YvPendulum::classType,
                               &YvShuttle::classType, &YvTextureShuttle::classType, &YvMorph::classType,
                               &YvBlinker::classType, &YvSpinGroup::classType})
        if (node->IsA(type)) return true;
    return false;
}

bool IsViewpoint(const YvNode* node) {
    return Is(node, YvViewpoint::classType) || Is(node, YvPerspectiveCamera::classType) ||
           Is(node, YvOrthographicCamera::classType);
}

void SetFirst(YvNodeRef& slot, YvNode* node) {
    // Keeps the first node offered and ignores later ones, which is how each slot ends up holding
    // the first node of its kind in traversal order.
    if (!slot) slot = node;
}

// Lights and viewpoints count only directly under a grouping node, a Switch,
// a PROTO instance, or at the top of the world or of an inline.
bool UnderGroup(const YTraversal& t) {
    const YPathFrame* frame = t.pathFrame;
    // With no enclosing frame or frame node, the node sits at the top level, which counts as
    // allowed.
    if (!frame || !frame->node) return true;
    for (const RtType* type : {&Yv2Group::classType, &Yv2Switch::classType, &YvProtoInstance::classType,
                               &YvGroup::classType, &YvScene::classType})
        if (frame->node->IsA(type)) return true;
    return false;
}

// holds is the number of references the caller accounts for; a count at or below it means nothing
// outside those holds keeps the node.
bool HeldOnlyByList(const YvNode* node, int32_t holds) { return node->getRefCount() <= holds; }

}  // namespace

void YvSceneInfo::FillSlots(YvNode* node) {
    SetFirst(firstNode, node);
    // This chain is exclusive, so a node fills at most one of these slots; the checks after it are
    // independent and may fill several slots for one node.
    if (Is(node, YvBackground::classType)) SetFirst(background, node);
    else if (Is(node, YvFog::classType)) SetFirst(fog, node);
    else if (Is(node, YvNavigationInfo::classType)) SetFirst(navigationInfo, node);
    else if (Is(node, YvWorldInfo::classType)) SetFirst(worldInfo, node);
    else if (Is(node, YvMaterial::classType)) SetFirst(vrml1Material, node);
    else if (Is(node, YvNodeShell::classType)) SetFirst(nodeShell, node);
    else if (Is(node, YShell::classType)) SetFirst(shellObject, node);
    else if (Is(node, YvInfo::classType) && collectInfo) {
        const char* name = node->getName().getString();
        for (int i = 0; i < kInfoCount; ++i)
            if (std::strcmp(kInfoNames[i], name) == 0) SetFirst(infos[i], node);
    }
    if (Is(node, YvTexture::classType)) SetFirst(texture, node);
    if (IsSelfAnimating(node)) SetFirst(animatedNode, node);
    if (Is(node, YvMorph::classType)) SetFirst(morph, node);
    if (Is(node, YvWWWInline::classType)) SetFirst(wwwInline, node);
    // Region anchors are tested first, so one fills wwwRegionAnchor and never wwwAnchor.
    if (Is(node, YvWWWRegionAnchor::classType)) SetFirst(wwwRegionAnchor, node);
    else if (Is(node, YvWWWAnchor::classType)) SetFirst(wwwAnchor, node);
    // Only a Switch named exactly Cameras fills this slot.
    if (Is(node, YvSwitch::classType) && std::strcmp(node->getName().getString(), "Cameras") == 0)
        SetFirst(camerasSwitch, node);
}

bool YvSceneInfo::add(YTraversal& t, YNode* visited) {
    // Returns false only for a null or non-YvNode visit; every YvNode is counted, even when no
    // list takes it.
    if (!visited || !visited->IsA(&YvNode::classType)) return false;
    auto* node = static_cast<YvNode*>(visited);
    ++nodeCount;
    if (t.browser) node->setBrowser(t.browser);
    if (collectFirst) FillSlots(node);
    // Nodes met while a PROTO instance walks the nodes of its fields are
    // walked again where its body places them.
    if (t.fieldNodePass == 0) {
        if (Is(node, YvLight::classType)) {
            auto* lightNode = static_cast<YvLight*>(node);
            // Marked collected before the placement and duplicate checks, so a light that is then
            // rejected is still marked.
            lightNode->collected = true;
            if (!UnderGroup(t) || lights.find(node) >= 0) return true;
            lights.append(node);
            std::vector<YvNodeRef>& path = lightPaths.emplace_back();
            std::vector<YvNode*> nodesOut;
            // The frame chain runs from the innermost frame outward; the loop gathers the YvNode
            // frames, and the reversed assign stores them outermost first, the order LightMatrix
            // composes them in.
            for (const YPathFrame* f = t.pathFrame; f; f = f->previous)
                if (f->node && f->node->IsA(&YvNode::classType)) nodesOut.push_back(static_cast<YvNode*>(f->node));
            path.assign(nodesOut.rbegin(), nodesOut.rend());
            if (collectFirst) {
                SetFirst(light, node);
                if (Is(node, YvPointLight::classType)) SetFirst(pointLight, node);
                if (Is(node, YvSpotLight::classType)) SetFirst(spotLight, node);
            }
            // Lights return here, so they never reach the per-kind lists below.
            return true;
        }
        if (IsViewpoint(node)) {
            const bool isViewpoint = Is(node, YvViewpoint::classType);
            if (isViewpoint) static_cast<YvViewpoint*>(node)->collected = true;
            // After the first, a viewpoint without a name or description is
            // not offered: nothing could tell it apart in the viewpoint list.
            const bool named = *node->getName().getString() ||
                               (isViewpoint && *static_cast<YvViewpoint*>(node)->description.getValue());
            // Example: with viewpoints already listed, a camera with no node name, or a Viewpoint
            // with neither a name nor a description, is skipped; the first viewpoint met is always
            // taken.
            if (!UnderGroup(t) || (viewpoints.getNum() > 0 && !named) || viewpoints.find(node) >= 0) return true;
            viewpoints.append(node);
            Matrix4 m;
            m.SetIdentity();
            // The matrix stack element gives the viewpoint's transform at this point of the walk;
            // without one it stays identity, and viewpointMatrices stays at the same index as
            // viewpoints.
            if (auto* element = static_cast<YMatrixStack*>(t.GetElement(YMatrixStack::Kind()))) m = element->matrix;
            viewpointMatrices.push_back(m);
            if (collectFirst) SetFirst(viewpoint, node);
            return true;
        }
    }
    // Reached by every node outside the light and viewpoint branches, and by all nodes during a
    // field-node pass; at most one of these lists takes a node.
    if (Is(node, YvTimeSensor::classType)) timeSensors.add(node);
    else if (Is(node, YvAudioClip::classType)) audioClips.add(node);
    else if (Is(node, YvSound::classType)) sounds.add(node);
    else if (Is(node, YvMovieTexture::classType)) movies.add(node);
    else if (Is(node, YvMenuSensor::classType)) menuSensors.add(node);
    else if (Is(node, YvScript::classType)) scripts.add(node);
    else if (Is(node, Yv2Inline::classType)) {
        inlines.add(node);
        static_cast<Yv2Inline*>(node)->registered = true;
    }
    // Independent of the chain above, so a movie texture lands in both movies and textures.
    if (Is(node, YvTexture::classType)) textures.add(node);
    return true;
}

// ---------------------------------------------------------------------------
// Per-frame steps. Each list is walked over a copy, so that a step that
// changes the world (and with it the inventory) cannot pull a node away under
// the walk; the copy's reference is the second hold.

namespace {

// Calls step on every node of list that something besides the list (and the
// walk's copy) holds; extraHolds(node) counts further holds of the inventory.
template <class Node, class Step, class Holds>
void StepHeld(const YvMFNode& list, Step step, Holds extraHolds) {
    // The copy adds one reference to each node, hence the threshold of 2 plus extras: with no
    // extras, a node at refcount 2 is held only by the list and the copy and is skipped, while at
    // 3 it is stepped.
    YvMFNode copy;
    copy = list;
    for (int32_t i = 0; i < copy.getNum(); ++i) {
        auto* node = static_cast<Node*>(copy.get1Value(i));
        if (!HeldOnlyByList(node, 2 + extraHolds(node))) step(node);
    }
}

int NoHolds(const YvNode*) { return 0; }

}  // namespace

int YvSceneInfo::updateTimeSensors(double time) {
    // A world that only its first-node slot still holds has been let go: the
    // slot lets it go too, so that the nodes it alone kept leave the lists.
    if (firstNode && HeldOnlyByList(firstNode.get(), 1)) firstNode.release();
    int result = 0;
    // result becomes 1 once any sensor was stepped, whatever updateTime did.
    StepHeld<YvTimeSensor>(timeSensors, [&](YvTimeSensor* sensor) { sensor->updateTime(time), result = 1; }, NoHolds);
    // Pruning happens after the walk, once the copy and its holds are gone.
    timeSensors.removeUnreferenced(1);
    return result;
}

int YvSceneInfo::updateMovies(double time) {
    int result = 0;
    auto inventoryHolds = [this](const YvNode* movie) {
        // Example: a movie in movies, in textures and in the texture slot has inventoryHolds 2;
        // during the walk it needs a refcount above 4 to be stepped, and in the removal loop a
        // refcount of 3 or less removes it.
        return int(texture == movie) + int(textures.find(movie) >= 0);
    };
    StepHeld<YvMovieTexture>(movies, [&](YvMovieTexture* movie) { result |= movie->OnTimeChange(time); },
                             inventoryHolds);
    // A movie is also in the texture list and may fill the texture slot; held
    // by nothing else, it leaves all three.
    for (int32_t i = movies.getNum() - 1; i >= 0; --i) {
        YvNode* movie = movies.get1Value(i);
        if (!HeldOnlyByList(movie, 1 + inventoryHolds(movie))) continue;
        if (texture == movie) texture.release();
        textures.remove(movie);
        movies.removeAt(i);
    }
    return result;
}

int YvSceneInfo::updateSounds(double time) {
    int result = 0;
    // result is 1 if any held sound's timeStep returned true.
    StepHeld<YvSound>(sounds, [&](YvSound* sound) { result |= int(sound->timeStep(time)); }, NoHolds);
    sounds.removeUnreferenced(1);
    // Audio clips are never stepped here, only pruned alongside the sounds.
    audioClips.removeUnreferenced(1);
    return result;
}

int YvSceneInfo::stopSounds() {
    // Walks the live list without a copy, and the sounds stay listed; the return value is always
    // 0.
    for (int32_t i = 0; i < sounds.getNum(); ++i) static_cast<YvSound*>(sounds.get1Value(i))->releaseEmitter();
    return 0;
}

// Unloads loaded inlines whose last use is older than cutOff, oldest first, and returns the sum of
// what unload reports.
int YvSceneInfo::unloadOldInlines(double cutOff, int32_t minCount, int32_t amount) {
    std::vector<YvNodeRef> old;
    bool unheld = false;
    for (int32_t i = 0; i < inlines.getNum(); ++i) {
        auto* node = static_cast<Yv2Inline*>(inlines.get1Value(i));
        // Inlines held only by the list are neither unloaded nor removed inside the loop; the flag
        // defers pruning until after it.
        if (HeldOnlyByList(node, 1)) {
            unheld = true;
            continue;
        }
        // old holds YvNodeRefs, which keeps each candidate alive while unload runs.
        if (node->loaded() && node->getLastUseTime() < cutOff) old.emplace_back(node);
    }
    int unloaded = 0;
    // Nothing is unloaded unless at least minCount inlines qualify, and at least one must qualify
    // even when minCount is zero or below.
    if (!old.empty() && int32_t(old.size()) >= minCount) {
        // Sorted by last use time, oldest first; the stable sort keeps list order for equal times.
        std::stable_sort(old.begin(), old.end(), [](const YvNodeRef& a, const YvNodeRef& b) {
            return static_cast<Yv2Inline*>(a.get())->getLastUseTime() <
                   static_cast<Yv2Inline*>(b.get())->getLastUseTime();
        });
        size_t limit = old.size();
        // amount 0 unloads every candidate. A negative amount gives a count in thousandths, so
        // -5000 unloads 5 and -500 unloads none. A positive amount is a per-mille share, so 250
        // with 8 candidates gives 250*8/1000 = 2.
        if (amount < 0) limit = size_t(-int64_t(amount)) / 1000;
        else if (amount > 0) limit = size_t(int64_t(amount) * int64_t(old.size()) / 1000);
        // The loop also stops at the end of old, so a limit above its size is harmless.
        for (size_t i = 0; i < limit && i < old.size(); ++i)
            unloaded += static_cast<Yv2Inline*>(old[i].get())->unload();
    }
    if (unheld) inlines.removeUnreferenced(1);
    return unloaded;
}
