// Building BSP trees over whole scene objects: split planes come from planar
// objects, from planes separating pairs of objects or from the middle of
// their common box; every object lands whole in one leaf.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Box3.h"
#include "base/Plane3.h"
#include "base/PointArray.h"
#include "vrml/YvNode.h"

class YvNode;
class YvMFNode;

// Process-wide build settings (set from the optimiser's settings).
struct BspBuildSettings {
    // 0 first planar object, 1 largest planar object, 2 split along the largest
    // dimension, 3 separation planes.
    int heuristic = 3;
    int maximumDepth = 33;  // a list reached at this depth becomes a leaf
    int searchLimit = 66;   // bounds the search for a split plane
    bool splitFaces = false;  // the optimiser's "split faces" choice; the builder splits no faces
};
extern BspBuildSettings bspBuildSettings;

// Process-wide build statistics, zeroed by resetBspStatistics.
struct BspBuildStatistics {
    int objects = 0;         // nodes that entered a build with a valid box
    int treeNodes = 0;       // BspTree nodes created
    int overlapSets = 0;     // one per created tree node
    int overlapObjects = 0;  // sum of the overlap list sizes
    int maximumDepth = 0;    // deepest level reached
    int currentDepth = 0;
};
extern BspBuildStatistics bspBuildStatistics;

void resetBspStatistics();

// True with the plane when the node is planar (a Polygon, a planar shell, a
// Shape or one-child Anchor around one).
bool getNodePlane(YvNode* node, Plane3& plane);
// 0 on the plane, 1 negative side, 2 positive side, 3 both; 0 for null.
int classifyNodePlane(YvNode* node, const Plane3& plane);

// One input node while a tree is built.
struct BspObject {
    Box3 box;
    bool planar = false;
    Plane3 plane{0, 0, 0, 0};
    bool hullValid = false;
    bool hullAttempted = false;
    PointArray points;
    int hullFaceCount = 0;
    std::vector<int32_t> hullFaces;
    YvNodeRef node;

    BspObject() { box.SetEmpty(); }
    void setNode(YvNode* n);
    void computeHull();
    // The side code of the object against a plane: its box, and when that
    // straddles, its points or its node.
    int classify(const Plane3& p) const;
};

using BspObjectList = std::vector<BspObject*>;

// The root of a tree over the nodes of the list, not referenced by the call;
// the node itself for a single node, null for an empty list. Nodes without a
// box are kept beside the tree in a group that ends with the tree.
YvNode* buildBspTree(const YvMFNode& list);
// The recursive step; takes ownership of the objects.
YvNode* buildBspNode(const Plane3& parentPlane, BspObjectList& objects);
// True when a plane was found; splitter is the object whose own plane was
// chosen, or null.
bool chooseBspSplitPlane(const BspObjectList& objects, const Plane3& parentPlane, Plane3& plane,
                         BspObject*& splitter);
// |front - back| + 1.5 x crossing, or 1e30 when the plane splits nothing.
float scoreBspSplitPlane(const BspObjectList& objects, const Plane3& plane, float limit);
bool findBspPairPlane(BspObject& a, BspObject& b, Plane3& plane);
void partitionBspObjects(BspObjectList& objects, const Plane3& plane, const BspObject* splitter,
                         BspObjectList& front, BspObjectList& overlap, BspObjectList& back);
