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

// A search index over one pool list. Entries are chained by a hash of the
// values a pool compares them by, each chain in pool order, and found by node
// too, so a search gives what walking the list would: the first entry that is
// the node itself or equal to it. Entries appended to the list since the last
// search are indexed first, so the pools stay plain lists.
class PoolIndex {
public:
    // The hash of the values an entry is compared by; false for an entry of
    // another class, which is found by node only.
    using HashOf = bool (*)(YvNode* node, uint64_t& hash);
    // Whether a pooled entry equals the probe; both hash alike when they do.
    using Equal = bool (*)(YvNode* pooled, YvNode* probe);

    PoolIndex(HashOf hashOf, Equal equal) : hashOf_(hashOf), equal_(equal) {}
    // The first entry of pool that is self or equals probe; null when none.
    YvNode* Find(const YvMFNode& pool, const YvNode* self, YvNode* probe);

private:
    void CatchUp(const YvMFNode& pool);

    // An open-addressing table from a 64-bit key to the first and last entry
    // of a chain, flat so that a search touches few cache lines.
    class Table {
    public:
        struct Slot {
            uint64_t key;
            int32_t first, last;  // first < 0: an empty slot
        };
        // The slot of key, or null.
        Slot* Find(uint64_t key);
        // The slot of key, made empty-chained (first < 0) when new.
        Slot& Insert(uint64_t key);
        void Clear();

    private:
        size_t SlotOf(uint64_t key) const;
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    HashOf hashOf_;
    Equal equal_;
    int32_t indexed_ = 0;
    Table chains_;               // value hash -> chain of entries
    Table positions_;            // node address -> its first entry
    std::vector<int32_t> next_;  // per entry, the next entry of its chain
};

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

    YOptimizeTraversal();

    int Dispatch(YNode* node) override;
    // The rule of the node's class (YOptimizeRules.cpp); the generic slot without one.
    int DefaultSlot(YNode& node) override;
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
    // Appends a result; the flags.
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
    // Results that a BSP tree sorts: Shapes.
    static bool IsBspCandidate(YvNode* node);
    // The material pool's first VRML 2.0 material equal to the given one.
    YvNode* FindPooledMaterial(YvNode* material);
    // The texture pool's first image texture with equal url list and repeat flags.
    YvNode* FindPooledTexture(YvNode* texture);
    // The appearance pool's first entry that is self or has the material,
    // texture and textureTransform nodes of probe.
    YvNode* FindPooledAppearance(const YvNode* self, YvNode* probe);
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
    // The index in the current level of the first result that is a Shape whose
    // appearance is `appearance` or has its texture (when that is not null);
    // -1 when there is none or `appearance` is null.
    int FindShapeSharingAppearance(YvNode* appearance);
    // Inserts node into the results at index i of the current level.
    void InsertResult(int i, YvNode* node);

    YvMFNode appearancePool;
    YvMFNode materialPool;
    YvMFNode texturePool;
    YvMFNode coordinatePool;
    YvMFNode texCoordPool;
    YvMFNode normalPool;
    YvMFNode colorPool;
    YvMFNode routedTransforms;

private:
    // Shortens the results to length entries.
    void TruncateResults(int32_t length);

    // What the searches for Shapes sharing an appearance found, so that the
    // Shapes of a long level are not walked again for every Shape: the first
    // matching result (at `at`, the node `shape`) and that none of
    // [checkedFrom, at) matches. Shortening the results forgets the memos past
    // the new end; an insertion moves them. Appearance and Shape are held, so
    // their addresses stay theirs.
    struct SharingMemo {
        YvRef<YvNode> appearance, shape;
        int32_t at, checkedFrom;
    };
    std::unordered_map<const YvNode*, SharingMemo> sharingMemo_;
    int32_t sharingMemoEnd_ = 0;  // above every memo's `at`

    PoolIndex appearanceIndex_, materialIndex_, textureIndex_, coordinateIndex_, texCoordIndex_, normalIndex_,
        colorIndex_;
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
bool MarkDefaultsIsIdentity(Yv2Transform& transform);
