// The traversal of the scene optimiser, which rewrites scenes as compact VRML
// 2.0: groups and transforms that nothing needs dissolve, transformations are
// baked into coordinates, geometry becomes IndexedFaceSets inside Shapes, VRML
// 1.0 property and group nodes turn into VRML 2.0 nodes, equal appearances,
// materials, textures and geometry property nodes are shared, and what routes
// or sensors depend on is kept. The per-class rules are in YOptimizeRules.cpp.
//
// Calling order: construct; InitElements, the browser pointer and
// PushDefaultVrmlElements; ApplySettings and the callers' own options; the
// root's Traverse (or TraverseNodes); take the results with TakeResult,
// TakeResults or TakeSingleResult.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "vrml/YTraversal.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNodeRef.h"

class YShell;
class YvSFNode;
class Yv2IndexedFaceSet;
class Yv2Transform;
class YvScene;
struct OptimizerSettings;

class YOptimizeTraversal : public YRenderTraversal {
    RT_DECLARE_TYPE()
public:
    // Result flags.
    static constexpr int32_t kKept = 0x1;
    static constexpr int32_t kGeometry = 0x2;
    static constexpr int32_t kGroup = 0x4;
    static constexpr int32_t kRouted = 0x8;
    static constexpr int32_t kOwnGeometry = 0x10;
    static constexpr int32_t kRootFrame = 0x20;
    static constexpr int32_t kWrapped = 0x40;

    YOptimizeTraversal();

    int Dispatch(YNode* node) override;
    int EndTraversal() override { return -1; }

    // Copies the user's settings into the options and the BSP builder.
    void ApplySettings(const OptimizerSettings& settings);
    // False for the node classes that the compatibility mode drops.
    bool IsKeptInCompatMode(YNode* node) const;
    // True when the node keeps its place because of routes.
    bool IsRouted(const YvNode* node) const;

    // Runs every node of the list; the last result.
    int TraverseNodes(const YvMFNode& nodes);
    // Moves the results into target; returns their flags and resets them.
    int TakeResult(YvMFNode& target);
    // As TakeResult; with buildBsp the BSP candidates become one tree node.
    int TakeResults(YvMFNode& target);
    // One result as it is, several in a new Group, none as null.
    int TakeSingleResult(YvRef<YvNode>& out);
    int TakeSingleResultInto(YvSFNode& field);
    // Runs source into target, keeping the results of the current level.
    int OptimizeChildren(const YvMFNode& source, YvMFNode& target, bool bsp);
    // A new Group of the list's nodes (BSP candidates as one tree with buildBsp);
    // null when nothing is left.
    YvNode* GroupResults(const YvMFNode& list);
    // Appends a result, wrapped with the sensors and anchor of the level unless
    // flags holds kWrapped; the flags with those the wrapping added.
    int32_t AddResult(YvNode* node, int32_t flags);
    // As AddResult, first wrapped in a Transform of the current model matrix
    // when that is not the identity and the node is not in the root frame.
    void AddResultUnderMatrix(YvNode* node, int32_t flags);
    // Converted geometry: assembled by the Shape being optimised, or put in a
    // new Shape of the VRML 1.0 state.
    void EmitGeometry(YvNode* geometry, int32_t flags);
    // The first pooled appearance equal to appearance (true), else appearance
    // pooled (false).
    bool ShareAppearance(YvNode* appearance, YvRef<YvNode>& out);
    // Replaces the face set's coord, texCoord, normal and color by equal pooled
    // nodes; only with shareNodes. True when the option is set.
    bool ShareGeometryNodes(Yv2IndexedFaceSet* set);
    // Wraps a Group or Shape result in the anchor and sensors of the level.
    YvNode* AttachSensors(YvNode* node, int32_t& flags);
    // Results that a BSP tree sorts: Shapes.
    static bool IsBspCandidate(YvNode* node);
    // The material pool's first VRML 2.0 material equal to the given one.
    YvNode* FindPooledMaterial(YvNode* material);
    // The texture pool's first image texture with equal url list and repeat flags.
    YvNode* FindPooledTexture(YvNode* texture);
    // Snaps the shell's vertices to the grid of intScale.
    void QuantizeShell(YShell& shell) const;

    // Options.
    uint8_t ignoreRoutes = 0;
    uint8_t removeNames = 0;
    uint8_t keepInlines = 1;
    uint8_t applyTransforms = 1;
    uint8_t expandLods = 0;
    uint8_t buildBsp = 0;
    uint8_t keepPrimitives = 0;
    uint8_t expandFaces = 0;
    uint8_t compressIfs = 1;
    uint8_t removeDegenerateFaces = 1;
    uint8_t expandFaceColors = 0;
    uint8_t compatMode = 0;
    uint8_t convertVrml1 = 0;
    uint8_t roundCoordinates = 0;
    double intScale = 0.001;
    uint8_t shareNodes = 0;

    // Results of the current level (the entries of `results` from
    // resultsStart on) and the or of their flags. A rule that collects results
    // of its own marks the end of the list as the new start and later restores
    // the enclosing level's start and flags.
    YvMFNode results;
    int32_t resultsStart = 0;
    int32_t resultFlags = 0;
    struct ResultMark {
        int32_t start, flags;
    };
    ResultMark SaveResults();
    void RestoreResults(const ResultMark& mark);
    int ResultCount() const { return results.getNum() - resultsStart; }
    YvNode* Result(int i) const { return results.get1Value(resultsStart + i); }

    YvMFNode appearancePool;
    YvMFNode materialPool;
    YvMFNode texturePool;
    YvMFNode coordinatePool;
    YvMFNode texCoordPool;
    YvMFNode normalPool;
    YvMFNode colorPool;
    YvMFNode routedTransforms;

private:
    // The entries of the geometry pools by a hash of their values, each bucket
    // in pool order, so that the first equal entry of a pool is found without
    // walking the pool.
    using PoolIndex = std::unordered_map<uint64_t, std::vector<YvNode*>>;
    PoolIndex coordinateIndex_, texCoordIndex_, normalIndex_, colorIndex_;
};

// The whole-world optimisation with a prepared traversal: the compatibility mode
// empties the world's protos (else the VRML primitives are kept), ignoring
// routes empties its routes, and the results of the world's children replace
// them.
void OptimizeSceneChildren(YvScene& world, YOptimizeTraversal& t);

// Coordinate rounding of the optimiser: each coordinate c becomes
// s * trunc(c / s), truncated toward zero, in single precision.
void QuantizePoint(Point3& p, double s);

// Marks translation, rotation, scale, scaleOrientation and center default where
// they hold their default values; true when all five do.
bool MarkTransformDefaults(Yv2Transform& transform);
