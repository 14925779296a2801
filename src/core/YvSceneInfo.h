// The inventory of the browser's current VRML world: the time-dependent nodes
// stepped every frame, the scripts, the viewpoints with their path matrices,
// the lights with their node paths, the inlines, the first node of each kind
// the browser binds or asks about, and the named Info entries. Every list and
// every slot holds one reference per node, so that a node the browser may bind
// later cannot be freed under it (an inline unloaded, a node removed).
//
// YYvSceneInfoTraversal (render/YYvSceneInfoTraversal.h) fills an inventory by
// walking a world once; add records each node it meets.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Matrix4.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"

class YNode;
class YTraversal;
class YvNode;
class YvInfo;

struct YvSceneInfo {
    YvSceneInfo();
    YvSceneInfo(const YvSceneInfo&) = delete;
    YvSceneInfo& operator=(const YvSceneInfo&) = delete;

    // Node count 0, every slot and list emptied (references released); the
    // collect switches stay.
    void Clear();
    // Copies other's lists, matrices, paths and slots into this one
    // (references taken).
    void CopyFrom(const YvSceneInfo& other);

    // Records a node met by traversal t: counts it, hands it t's browser, fills
    // the empty first-of-kind slots it belongs to and lists it. False for a node
    // that is not a VRML node: the walk does not enter it.
    bool add(YTraversal& t, YNode* node);

    // The per-frame steps. Each skips the nodes that only its list still holds
    // and drops them from the list afterwards. updateTimeSensors answers 1
    // when it stepped a sensor; updateMovies and updateSounds the
    // results combined with OR (updateSounds also prunes the audio clips).
    int updateTimeSensors(double time);
    int updateMovies(double time);
    int updateSounds(double time);
    // Stops every sound; 0.
    int stopSounds();

    // Unloads the loaded inlines that something besides the list still holds
    // and that were last used before cutOff (seconds), the oldest first, only
    // when at least minCount qualify. amount limits them: below 0 to
    // -amount / 1000 inlines, above 0 to amount per mille of them, 0 not at all.
    // Inlines only the list holds leave it. The number unloaded.
    int unloadOldInlines(double cutOff, int32_t minCount, int32_t amount);
    // The Info node of one of the names in kInfoNames, or null.
    YvInfo* FindInfo(const char* name) const;

    // The names of the Info slots, in slot order.
    static constexpr int kInfoCount = 8;
    static const char* const kInfoNames[kInfoCount];

    int32_t nodeCount = 0;  // VRML nodes recorded since the last clear
    // While set, add fills the first-of-kind slots.
    uint8_t collectFirst = 1;
    // While set, add also fills the Info slots (the browser's full rebuild).
    uint8_t collectInfo = 1;

    // The entries of every list, in one place for the code that walks them all.
    YvMFNode* Lists[11];
    YvMFNode timeSensors;
    YvMFNode audioClips;
    YvMFNode sounds;
    YvMFNode nodes;  // the general list; the walk leaves it to the browser
    YvMFNode movies;
    YvMFNode scripts;
    YvMFNode menuSensors;
    YvMFNode inlines;
    // Every texture node: a lost device makes each define itself again.
    YvMFNode textures;
    // Viewpoints and cameras met directly under a grouping node, a Switch or a
    // PROTO instance; after the first only those with a name or description.
    YvMFNode viewpoints;
    std::vector<Matrix4> viewpointMatrices;  // one per viewpoint, in the same order
    // Lights met directly under a grouping node, a Switch or a PROTO instance.
    YvMFNode lights;
    // One node path per light, the grouping nodes from the top of the world
    // down to the light's parent, in the same order; the path holds its
    // nodes.
    std::vector<std::vector<YvNodeRef>> lightPaths;
    // The model matrix of light i, composed along its path now (identity
    // without a path).
    Matrix4 LightMatrix(int32_t i) const;

    // The first VRML node of any kind met: for the browser's walk the world
    // itself. The browser lets it go before it releases the world, so that
    // the slot never keeps a released world alive.
    YvNodeRef firstNode;
    // First node of each kind.
    YvNodeRef background, fog, navigationInfo, worldInfo, vrml1Material, texture;
    // First self-animating VRML 1.0 node (rotors, shuttles, pendulums, morphs,
    // blinkers, spin groups).
    YvNodeRef animatedNode;
    YvNodeRef viewpoint;  // the first listed viewpoint or camera
    YvNodeRef light, pointLight, spotLight;  // the first listed of each
    YvNodeRef nodeShell;  // the first geometry node drawn through a shell
    YvNodeRef shellObject;  // the first mesh object (YShell) met
    YvNodeRef wwwInline, wwwAnchor, wwwRegionAnchor;
    YvNodeRef camerasSwitch;  // the first VRML 1.0 Switch named "Cameras"
    YvNodeRef morph;
    YvNodeRef infos[kInfoCount];  // named Info nodes, in kInfoNames order

private:
    void FillSlots(YvNode* node);
};
