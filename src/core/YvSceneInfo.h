// The inventory of the browser's current VRML world: the time-dependent nodes
// stepped every frame, the scripts, the viewpoints with their path matrices,
// the lights, the inlines, the first node of each bindable kind and the named
// Info entries. Every list holds one reference per node.
//
// YvSceneInfoCollector fills an inventory by walking a world through its node
// fields (PROTO instances through their bodies), composing the local matrices
// of the nodes that have one on the way down to each viewpoint.
#pragma once

#include <vector>

#include "base/Matrix4.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNodeRef.h"

class YvNode;
class YvInfo;

struct YvSceneInfo {
    YvSceneInfo();
    YvSceneInfo(const YvSceneInfo&) = delete;
    YvSceneInfo& operator=(const YvSceneInfo&) = delete;

    // Releases every list entry and slot.
    void Clear();
    // Copies other's lists, matrices and slots into this one (references taken).
    void CopyFrom(const YvSceneInfo& other);
    // The entries of every list, in one place for the code that walks them all.
    YvMFNode* Lists[11];

    // Unloads loaded inlines that something besides the list still holds and
    // that were loaded before limit (seconds), the oldest first, at most
    // perMille of them, and only when at least minCount qualify; the number
    // unloaded.
    int UnloadOldInlines(double limit, int32_t minCount, int32_t perMille);
    // The Info node named name, or null (only a full rebuild collects them).
    YvInfo* FindInfo(const char* name) const;

    YvMFNode timeSensors;
    YvMFNode audioClips;
    YvMFNode sounds;
    YvMFNode nodes;  // the general list
    YvMFNode movies;
    YvMFNode scripts;
    YvMFNode menuSensors;
    YvMFNode inlines;
    YvMFNode viewpoints;
    std::vector<Matrix4> viewpointMatrices;  // one per viewpoint, in the same order
    YvMFNode lights;
    // One node path per light, from the root to the light's parent, in the
    // same order; the path holds its nodes.
    std::vector<std::vector<YvNodeRef>> lightPaths;
    // The model matrix of light i, composed along its path now (identity
    // without a path).
    Matrix4 LightMatrix(int32_t i) const;
    YvMFNode infos;  // named Info nodes
    // Every texture node: a lost device makes each define itself again.
    YvMFNode textures;

    // First node of each kind.
    YvNodeRef background, fog, navigationInfo, worldInfo, vrml1Material, texture;
    // First self-animating VRML 1.0 node (rotors, shuttles, pendulums, morphs,
    // blinkers, spin groups).
    YvNodeRef animatedNode;
};

class YvSceneInfoCollector {
public:
    // full: also collect the named Info entries.
    YvSceneInfoCollector(YvSceneInfo& info, bool full) : info_(info), full_(full) {}
    // Walks root and everything below it.
    void Collect(YvNode* root);

private:
    void Visit(YvNode* node, const Matrix4& matrix);
    void VisitList(const YvMFNode& list, const Matrix4& matrix);
    void Note(YvNode* node, const Matrix4& matrix);
    // The node being noted sits directly in a grouping node, a Switch, a PROTO
    // instance or a scene.
    bool UnderGroup() const;

    YvSceneInfo& info_;
    bool full_;
    std::vector<YvNode*> path_;  // nodes being visited, against cycles
};
