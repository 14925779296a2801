/*
 * Builds BSP trees over lists of scene nodes. buildBspTree wraps each node that has a non-empty
 * effect box in a BspObject. buildBspNode then repeatedly picks a split plane, partitions the
 * objects into front, overlap and back lists, and makes a BspTree node with one subtree per list.
 * It ends in a Yv2Group leaf when no plane is found or the depth limit is reached. Candidate
 * planes are scored by balance and crossings, and convex hulls for pair planes are computed lazily
 * on first use. Settings, statistics and progress counters are globals shared by every build.
 */
#include "nodes/grouping/YvBspBuild.h"

#include <algorithm>
#include <cmath>

#include "base/Reporter.h"
#include "geometry/ConvexHull.h"
#include "geometry/YShell.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvMFNode.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvPolygon.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvBspTree.h"

BspBuildSettings bspBuildSettings;
BspBuildStatistics bspBuildStatistics;

namespace {

// Marks a plane that splits nothing. It is also the starting best cost, so any real score beats
// it.
constexpr float kNoCost = 1e30f;

// Progress of the current build for the status line.
int placedObjects = 0;
// Starts at 1 so the progress percentage never divides by zero.
int processedObjects = 1;

// Exact float comparison: a plane with normal (0,0,-1) and d -2 does not equal one with normal
// (0,0,1) and d 2, though both are the same plane.
bool samePlane(const Plane3& a, const Plane3& b) {
    return a.normal.x == b.normal.x && a.normal.y == b.normal.y && a.normal.z == b.normal.z && a.d == b.d;
}

// The node that stands for the geometry: a Shape's geometry, a one-child
// Anchor's child; any other node itself.
YvNode* descend(YvNode* node) {
    // Loops, so an Anchor around a Shape around a Polygon reaches the Polygon. A Shape without
    // geometry yields null, and an Anchor with two or more children stops the descent.
    while (node) {
        if (node->IsA(&YvShape::classType)) node = static_cast<YvShape*>(node)->geometry.getValue();
        else if (node->IsA(&Yv2Anchor::classType) && static_cast<Yv2Anchor*>(node)->children.getNum() == 1)
            node = static_cast<Yv2Anchor*>(node)->children.get1Value(0);
        else break;
    }
    return node;
}

YShell* builtShellOf(YvNode* node) {
    if (!node || !node->IsA(&YvNodeShell::classType)) return nullptr;
    return static_cast<YvNodeShell*>(node)->getShell();
}

void freeObjects(BspObjectList& objects) {
    for (BspObject* o : objects) delete o;
    objects.clear();
}

float boxVolume(const Box3& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z); }

}  // namespace

void resetBspStatistics() { bspBuildStatistics = BspBuildStatistics{}; }

// A Polygon recomputes only its stale box or plane caches before its coefficients are read; a
// shell counts as planar only when GetPlane returns 1.
bool getNodePlane(YvNode* node, Plane3& plane) {
    node = descend(node);
    if (!node) return false;
    if (node->IsA(&YvPolygon::classType)) {
        auto* polygon = static_cast<YvPolygon*>(node);
        const bool boxStale = !(polygon->cacheFlags & YvPolygon::kBoxValid);
        const bool planeStale = !(polygon->cacheFlags & YvPolygon::kPlaneValid);
        if (boxStale || planeStale) polygon->updateBoxAndPlane(boxStale, planeStale);
        plane = Plane3(polygon->plane[0], polygon->plane[1], polygon->plane[2], polygon->plane[3]);
        return true;
    }
    if (YShell* shell = builtShellOf(node)) return shell->GetPlane(plane) == 1;
    return false;
}

int classifyNodePlane(YvNode* node, const Plane3& plane) {
    if (!node) return 0;
    node = descend(node);
    if (!node) return 0;
    if (YShell* shell = builtShellOf(node)) return ClassifyPointArrayPlane(shell->GetVertices(), plane);
    Box3 box;
    box.SetEmpty();
    // A node with no box, or an empty one, is reported as straddling, so partitioning puts it in
    // overlap.
    if (!node->getBBox(box) || box.IsEmpty()) return 3;
    return ClassifyBoxPlane(box, plane);
}

// A failed effect-box query leaves the box empty, and buildBspTree then keeps the node beside the
// tree instead of inside it.
void BspObject::setNode(YvNode* n) {
    node = n;
    planar = getNodePlane(n, plane);
    // The box the node acts in: its bounding box, or for lights and sensors
    // the space they reach.
    box.SetEmpty();
    if (n && !n->getEffectBBox(box)) box.SetEmpty();
}

void BspObject::computeHull() {
    // Set first, so a node without a built shell is not tried again.
    hullAttempted = true;
    YShell* shell = builtShellOf(descend(node.get()));
    if (!shell) return;
    const PointArray& vertices = shell->GetVertices();
    points.count = 0;
    // The vertices are kept even when no hull results, so classify can still test them.
    for (int i = 0; i < vertices.count; ++i) points.Append(vertices.data[i]);
    hullFaces.clear();
    hullFaceCount = 0;
    if (points.count > 0) ComputeConvexHull(points.count, points.data, hullFaceCount, hullFaces);
    hullValid = hullFaceCount > 0;
}

// The box test is cheap and decides most cases. Only a straddling box (3) falls back to the
// vertices or the node: a box that crosses the plane while all its vertices lie on side 1 reports
// 1.
int BspObject::classify(const Plane3& p) const {
    const int side = ClassifyBoxPlane(box, p);
    if (side != 3) return side;
    if (points.count > 0) return ClassifyPointArrayPlane(points, p);
    return classifyNodePlane(node.get(), p);
}

// counts is indexed by side code 0 to 3. Example: 10 objects, 4 front, 3 back, 2 crossing and 1 on
// the plane cost |4-3| + 1.5*2 = 4.
float scoreBspSplitPlane(const BspObjectList& objects, const Plane3& plane, float limit) {
    int counts[4] = {};
    for (const BspObject* o : objects) {
        ++counts[o->classify(plane)];
        // Once the crossing term alone reaches the limit, the final cost cannot be below it, so
        // callers that compare against limit reject it without the rest being classified.
        if (1.5f * float(counts[3]) >= limit) break;
    }
    const int n = int(objects.size());
    const int f = counts[1], b = counts[2], s = counts[3];
    // Objects lying on the plane count toward none of the three sides.
    if (f == n || b == n || s == n) return kNoCost;
    return float(std::abs(f - b)) + 1.5f * float(s);
}

// Tries, in order, a plane between the two convex hulls, an axis plane between the two boxes, then
// a's own plane, then b's own plane.
bool findBspPairPlane(BspObject& a, BspObject& b, Plane3& plane) {
    if (!a.hullAttempted) a.computeHull();
    if (!b.hullAttempted) b.computeHull();
    if (a.hullValid && b.hullValid &&
        FindSeparatingPlane(a.points.data, a.hullFaceCount, a.hullFaces.data(), b.points.data, b.hullFaceCount,
                            b.hullFaces.data(), plane))
        return true;
    int sideA, sideB;
    if (FindSeparatingPlane(a.box, b.box, plane, sideA, sideB)) return true;
    if (a.planar) return plane = a.plane, true;
    if (b.planar) return plane = b.plane, true;
    return false;
}

namespace {

// The fallback of every heuristic: for two objects the axis plane between
// their boxes, else the first or second object's own plane.
bool fallbackPlane(const BspObjectList& objects, Plane3& plane, BspObject*& splitter) {
    // Only for exactly two objects; with three or more this fails and buildBspNode makes a leaf.
    if (objects.size() != 2) return false;
    int sideA, sideB;
    if (FindSeparatingPlane(objects[0]->box, objects[1]->box, plane, sideA, sideB)) return true;
    for (BspObject* o : objects) {
        if (o->planar) {
            plane = o->plane;
            splitter = o;
            return true;
        }
    }
    return false;
}

// Each planar object's own plane is tried first, and if it improves the best cost, that object's
// pair loop is skipped. Otherwise each later object contributes its own plane, or else a pair
// plane. A pair-loop winner clears splitterIndex, even when it is b's own plane.
bool chooseSeparationPlane(const BspObjectList& objects, const Plane3& parentPlane, Plane3& plane,
                           BspObject*& splitter) {
    const int n = int(objects.size());
    float bestCost = kNoCost;
    bool taken = false;
    int splitterIndex = -1;
    int budget = bspBuildSettings.searchLimit;
    for (int i = 0; i < n; ++i) {
        BspObject& a = *objects[size_t(i)];
        if (a.planar) {
            const float cost = scoreBspSplitPlane(objects, a.plane, bestCost);
            if (cost < bestCost) {
                bestCost = cost, plane = a.plane, splitterIndex = i, taken = true;
                continue;
            }
        }
        for (int j = i + 1; j < n; ++j) {
            BspObject& b = *objects[size_t(j)];
            Plane3 candidate;
            float cost = kNoCost;
            if (b.planar && (cost = scoreBspSplitPlane(objects, b.plane, bestCost)) < bestCost) {
                candidate = b.plane;
            } else {
                if (!findBspPairPlane(a, b, candidate)) continue;
                cost = scoreBspSplitPlane(objects, candidate, bestCost);
            }
            // Only pair-loop candidates are checked against the parent plane.
            if (!samePlane(candidate, parentPlane) && cost < bestCost) {
                bestCost = cost, plane = candidate, splitterIndex = -1, taken = true;
            }
            // Costs are integers plus multiples of 1.5, so 0.5 or less means exactly 0: a balanced
            // split with nothing crossing.
            if (bestCost <= 0.5f) break;
            // Counts only pairs that produced a candidate; the search stops once a plane is held
            // and the count drops below zero.
            --budget;
        }
        if (bestCost <= 0.5f || (taken && budget < 0)) break;
    }
    // The middle plane of the common box is tried when nothing was found or the best cost is at
    // least 0.4 n. For example, with 10 objects a best cost of 4 triggers it. It replaces the best
    // only by scoring lower.
    if (!taken || bestCost >= 0.4f * float(n)) {
        Box3 all;
        all.SetEmpty();
        for (const BspObject* o : objects) all.ExtendBy(o->box);
        Plane3 middle;
        if (FindSplitPlane(all, middle) && !samePlane(middle, parentPlane)) {
            const float cost = scoreBspSplitPlane(objects, middle, bestCost);
            if (cost < bestCost) {
                plane = middle;
                splitter = nullptr;
                return true;
            }
        }
    }
    if (!taken) return false;
    splitter = splitterIndex >= 0 ? objects[size_t(splitterIndex)] : nullptr;
    return true;
}

}  // namespace

bool chooseBspSplitPlane(const BspObjectList& objects, const Plane3& parentPlane, Plane3& plane,
                         BspObject*& splitter) {
    splitter = nullptr;
    const int heuristic = bspBuildSettings.heuristic;
    // Heuristic values other than 0, 1 and 3 go straight to fallbackPlane.
    if (heuristic == 3) {
        if (chooseSeparationPlane(objects, parentPlane, plane, splitter)) return true;
    } else if (heuristic == 0 || heuristic == 1) {
        // Only the first searchLimit objects are examined; a negative limit examines none.
        const size_t searched = std::min(objects.size(), size_t(std::max(0, bspBuildSettings.searchLimit)));
        BspObject* chosen = nullptr;
        for (size_t i = 0; i < searched; ++i) {
            BspObject* o = objects[i];
            if (!o->planar) continue;
            if (heuristic == 0) {
                chosen = o;
                break;
            }
            // On equal volumes the earlier object is kept.
            if (!chosen || boxVolume(o->box) > boxVolume(chosen->box)) chosen = o;
        }
        if (chosen) {
            plane = chosen->plane;
            splitter = chosen;
            return true;
        }
    }
    return fallbackPlane(objects, plane, splitter);
}

// The splitter and every object with side 0 or 3 go to overlap. Each slot is nulled and the list
// cleared, so each object ends up owned by exactly one of the three lists.
void partitionBspObjects(BspObjectList& objects, const Plane3& plane, const BspObject* splitter,
                         BspObjectList& front, BspObjectList& overlap, BspObjectList& back) {
    for (BspObject*& o : objects) {
        if (!o) continue;
        const int side = o == splitter ? 0 : o->classify(plane);
        (side == 1 ? front : side == 2 ? back : overlap).push_back(o);
        o = nullptr;
    }
    objects.clear();
}

namespace {

// Builds one subtree into a field, which keeps its default flag when the
// subtree is empty; returns the size of the list placed.
int buildInto(YvSFNode& field, const Plane3& plane, BspObjectList& objects) {
    // The size is read first because buildBspNode empties the list.
    const int size = int(objects.size());
    YvNode* node = buildBspNode(plane, objects);
    if (node) {
        field.setValue(node);
        field.setDefault(false);
    } else {
        field.setDefault(true);
    }
    return size;
}

}  // namespace

YvNode* buildBspNode(const Plane3& parentPlane, BspObjectList& objects) {
    const int n = int(objects.size());
    if (n == 0) return nullptr;
    if (n == 1) {
        YvNode* node = objects[0]->node.get();
        // The object's reference goes; the node must outlive it until the
        // caller stores it.
        YvHold<YvNode> keep(node);
        freeObjects(objects);
        return node;
    }
    // The status line is updated only for lists of more than three objects.
    if (n > 3) ReportStatus(theReporter, "Building Bsp Tree %f ...", double(placedObjects) * 100.0 / processedObjects);
    BspBuildStatistics& stats = bspBuildStatistics;
    Plane3 plane;
    BspObject* splitter = nullptr;
    // At maximumDepth no plane is sought and the list becomes a leaf.
    if (stats.currentDepth < bspBuildSettings.maximumDepth &&
        chooseBspSplitPlane(objects, parentPlane, plane, splitter)) {
        BspObjectList front, overlap, back;
        partitionBspObjects(objects, plane, splitter, front, overlap, back);
        ++stats.currentDepth;
        processedObjects += n;
        stats.maximumDepth = std::max(stats.maximumDepth, stats.currentDepth);
        auto* tree = new YvBspTree;
        YvHold<YvBspTree> hold(tree);
        ++stats.treeNodes;
        tree->plane.setValue(plane.normal.x, plane.normal.y, plane.normal.z, plane.d);
        tree->plane.setDefault(false);
        tree->plane.sendChanged();
        ++stats.overlapSets;
        stats.overlapObjects += int(overlap.size());
        // The three subtrees get this plane as their parent plane, so their pair searches skip it.
        placedObjects += buildInto(tree->overlap, plane, overlap);
        placedObjects += buildInto(tree->front, plane, front);
        placedObjects += buildInto(tree->back, plane, back);
        --stats.currentDepth;
        return tree;
    }
    // The leaf holds every remaining node in list order; the objects are freed only after their
    // nodes are appended.
    auto* leaf = new Yv2Group;
    YvHold<Yv2Group> hold(leaf);
    for (BspObject* o : objects) leaf->children.append(o->node.get());
    leaf->children.setDefault(false);
    freeObjects(objects);
    return leaf;
}

// The progress counters are reset per build. A single node is returned as it is, without its box
// being checked.
YvNode* buildBspTree(const YvMFNode& list) {
    placedObjects = 0;
    processedObjects = 1;
    const int n = list.getNum();
    if (n == 0) return nullptr;
    if (n == 1) return list.get1Value(0);
    BspObjectList objects;
    std::vector<YvNode*> rest;
    for (int i = 0; i < n; ++i) {
        YvNode* node = list.get1Value(i);
        auto* object = new BspObject;
        object->setNode(node);
        if (!object->box.IsEmpty()) {
            objects.push_back(object);
        } else {
            rest.push_back(node);
            delete object;
        }
    }
    bspBuildStatistics.objects += int(objects.size());
    // The root's parent plane is all zero, which no candidate with a nonzero normal equals.
    YvNode* tree = buildBspNode(Plane3(0, 0, 0, 0), objects);
    YvHold<YvNode> holdTree(tree);
    if (rest.empty()) return tree;
    // Nodes without a box come first, and the tree is appended last.
    auto* group = new Yv2Group;
    YvHold<Yv2Group> holdGroup(group);
    for (YvNode* node : rest) group->children.append(node);
    if (tree) group->children.append(tree);
    group->children.setDefault(false);
    return group;
}
