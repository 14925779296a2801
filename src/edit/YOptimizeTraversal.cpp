/*
 * Implements the optimiser traversal's bookkeeping: a result list split into nesting levels, pools
 * with hash indexes that let equal appearances, materials, textures and geometry property nodes be
 * shared, and a memo that speeds up searches for Shapes sharing an appearance. Rules append to
 * `results` through AddResult or AddResultUnderMatrix. Enclosing rules bracket a level with
 * SaveResults and RestoreResults (or OptimizeChildren) and collect it with TakeResult, TakeResults
 * or TakeSingleResult, each of which truncates the list back to the level's start. Each pool is a
 * plain YvMFNode list whose PoolIndex indexes newly appended entries before answering a search.
 * Truncation and insertion move or drop memos so their positions keep matching the list.
 */
#include "edit/YOptimizeTraversal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "geometry/YShell.h"
#include "edit/OptimizerSettings.h"
#include "nodes/interaction/YvGeometrySensor.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvPixelTexture.h"
#include "script/YvScript.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvElement.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvCoordinate3.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBspBuild.h"
#include "nodes/grouping/YvBspTree.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvTextureTransform.h"
#include "nodes/interaction/YvSensor.h"

RT_DEFINE_TYPE(YOptimizeTraversal, YRenderTraversal);

void QuantizePoint(Point3& p, double s) {
    const float step = float(s);
    const float scale = float(1.0 / s);
    p.Set(step * std::trunc(p.x * scale), step * std::trunc(p.y * scale), step * std::trunc(p.z * scale));
}

// The mask is valid because the slot count is a power of two: Insert starts at 16 and doubles.
// Find and Insert both make sure the table is not empty before they call this.
size_t PoolIndex::Table::SlotOf(uint64_t key) const {
    // Fibonacci hashing spreads keys such as node addresses over the slots.
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

// Linear probing from the key's home slot stops at the key or at an empty slot. The loop ends
// because Insert keeps at most half the slots used, so an empty slot always exists.
PoolIndex::Table::Slot* PoolIndex::Table::Find(uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = SlotOf(key);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.first < 0) return nullptr;
        if (slot.key == key) return &slot;
    }
}

// Grows before adding when one more key would fill more than half the slots. For example, with 16
// slots and 8 used, 2 * 9 = 18 > 16, so the table doubles to 32. The check counts the key as new
// even when it is already present.
PoolIndex::Table::Slot& PoolIndex::Table::Insert(uint64_t key) {
    if (2 * (used_ + 1) > slots_.size()) {
        // Grown to keep at most half of the slots in use.
        std::vector<Slot> old(std::max<size_t>(16, 2 * slots_.size()), Slot{0, -1, -1});
        // After the swap, `old` holds the previous slots, and each used one is rehashed into its
        // home in the larger table.
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.first >= 0) {
                size_t i = SlotOf(slot.key);
                while (slots_[i].first >= 0) i = (i + 1) & (slots_.size() - 1);
                slots_[i] = slot;
            }
    }
    // Probes to the key's slot or the first empty one. A new key gets a slot whose chain is still
    // empty, and the caller fills it in.
    size_t i = SlotOf(key);
    while (slots_[i].first >= 0 && slots_[i].key != key) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i].first < 0) {
        slots_[i].key = key;
        ++used_;
    }
    return slots_[i];
}

void PoolIndex::Table::Clear() {
    slots_.clear();
    used_ = 0;
}

// Indexes pool entries from indexed_ to the end of the list. Only a shorter list is detected as a
// change, and it causes a full reindex.
void PoolIndex::CatchUp(const YvMFNode& pool) {
    if (pool.getNum() < indexed_) {
        // The list lost entries: index it afresh.
        indexed_ = 0;
        chains_.Clear();
        positions_.Clear();
        next_.clear();
    }
    for (; indexed_ < pool.getNum(); ++indexed_) {
        YvNode* node = pool.get1Value(indexed_);
        // next_ gets an entry for every pool position, null ones included, so it stays indexed by
        // position.
        next_.push_back(-1);
        if (!node) continue;
        Table::Slot& position = positions_.Insert(uint64_t(reinterpret_cast<uintptr_t>(node)));
        // Only the node's first position is kept; later duplicates of the same node leave it
        // unchanged.
        if (position.first < 0) position.first = position.last = indexed_;
        uint64_t hash;
        // An entry that the pool does not hash gets no chain and can be found only by its address.
        if (!hashOf_(node, hash)) continue;
        Table::Slot& chain = chains_.Insert(hash);
        // The entry is appended after chain.last, so each chain runs in pool order; Find relies on
        // that to stop at the first match.
        if (chain.first < 0) chain.first = indexed_;
        else next_[size_t(chain.last)] = indexed_;
        chain.last = indexed_;
    }
}

// The answer is the earlier of two candidates: self's first position, or the first chain entry
// before it that equals probe. For example, if self is at 7 and an equal entry is at 3, the result
// is 3; if the only equal entry is at 9, the result is self at 7.
YvNode* PoolIndex::Find(const YvMFNode& pool, const YvNode* self, YvNode* probe) {
    CatchUp(pool);
    // INT32_MAX stands for nothing found, and the chain walk stops at best because later entries
    // cannot win.
    int32_t best = INT32_MAX;
    if (const Table::Slot* position = positions_.Find(uint64_t(reinterpret_cast<uintptr_t>(self))))
        best = position->first;
    uint64_t hash;
    if (probe && hashOf_(probe, hash))
        if (const Table::Slot* chain = chains_.Find(hash))
            for (int32_t i = chain->first; i >= 0 && i < best; i = next_[size_t(i)])
                if (equal_(pool.get1Value(i), probe)) {
                    best = i;
                    break;
                }
    return best == INT32_MAX ? nullptr : pool.get1Value(best);
}

namespace {

// FNV-1a over the values; zeros of either sign hash alike, as they compare equal.
uint64_t HashFloats(const float* values, int64_t n, uint64_t h = 1469598103934665603ull) {
    for (int64_t i = 0; i < n; ++i) {
        // -0.0 compares equal to 0.0, so the test maps it to +0.0 before its bit pattern is taken.
        const float v = values[i] == 0.0f ? 0.0f : values[i];
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    }
    return h;
}

uint64_t HashBytes(const void* data, size_t n, uint64_t h) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Exact float comparison with no tolerance.
bool SameColor(const YvSFColor& x, const YvSFColor& y) {
    return x.red == y.red && x.green == y.green && x.blue == y.blue;
}

// Compares exactly the twelve values that HashMaterial hashes, so materials that compare equal
// always hash alike.
bool SameMaterial(Yv2Material& a, Yv2Material& b) {
    return a.ambientIntensity.getValue() == b.ambientIntensity.getValue() && SameColor(a.diffuseColor, b.diffuseColor) &&
           SameColor(a.specularColor, b.specularColor) && SameColor(a.emissiveColor, b.emissiveColor) &&
           a.shininess.getValue() == b.shininess.getValue() && a.transparency.getValue() == b.transparency.getValue();
}

bool HashMaterial(YvNode* node, uint64_t& hash) {
    // Materials of other classes get no hash, so the pool finds them only by address.
    if (!node->IsA(&Yv2Material::classType)) return false;
    auto* m = static_cast<Yv2Material*>(node);
    const float values[] = {m->ambientIntensity.getValue(), m->diffuseColor.red,  m->diffuseColor.green,
                            m->diffuseColor.blue,          m->specularColor.red, m->specularColor.green,
                            m->specularColor.blue,         m->emissiveColor.red, m->emissiveColor.green,
                            m->emissiveColor.blue,         m->shininess.getValue(), m->transparency.getValue()};
    hash = HashFloats(values, 12);
    return true;
}

bool EqualMaterial(YvNode* pooled, YvNode* probe) {
    // The casts hold because PoolIndex compares only chain entries, which all passed HashMaterial,
    // against a probe that also passed it.
    return SameMaterial(*static_cast<Yv2Material*>(pooled), *static_cast<Yv2Material*>(probe));
}

bool HashTexture(YvNode* node, uint64_t& hash) {
    if (!node->IsA(&YvImageTexture::classType)) return false;
    auto* t = static_cast<YvImageTexture*>(node);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < t->url.getNum(); ++i) {
        const char* text = t->url.getString(i);
        // Each url is hashed with its terminating null, so the lists {"ab", "c"} and {"a", "bc"}
        // feed different bytes.
        h = HashBytes(text, std::strlen(text) + 1, h);
    }
    const unsigned char repeat[] = {t->repeatS.getValue(), t->repeatT.getValue()};
    hash = HashBytes(repeat, sizeof repeat, h);
    return true;
}

bool EqualTexture(YvNode* pooled, YvNode* probe) {
    auto* p = static_cast<YvImageTexture*>(pooled);
    auto* t = static_cast<YvImageTexture*>(probe);
    return p->url.equals(t->url) && p->repeatS.getValue() == t->repeatS.getValue() &&
           p->repeatT.getValue() == t->repeatT.getValue();
}

bool HashAppearance(YvNode* node, uint64_t& hash) {
    // Hashes the addresses of the three child nodes rather than their contents, so two appearances
    // match only when they reference the very same nodes. Null children hash as null, so two
    // appearances without children match each other.
    auto* a = static_cast<YvAppearance*>(node);
    const void* parts[] = {a->material.getValue(), a->texture.getValue(), a->textureTransform.getValue()};
    hash = HashBytes(parts, sizeof parts, 1469598103934665603ull);
    return true;
}

bool EqualAppearance(YvNode* pooled, YvNode* probe) {
    auto* p = static_cast<YvAppearance*>(pooled);
    auto* a = static_cast<YvAppearance*>(probe);
    return p->material.getValue() == a->material.getValue() && p->texture.getValue() == a->texture.getValue() &&
           p->textureTransform.getValue() == a->textureTransform.getValue();
}

// The geometry property nodes compare by one list of values, of `n` floats
// per entry: Coordinate points, TextureCoordinate points (x and y), Normal
// vectors, Color colours.
template <class Member>
struct MemberOf;
// Extracts the owning class from a pointer-to-member type, so HashList and EqualList need only the
// field as a template argument.
template <class Node, class List>
struct MemberOf<List Node::*> {
    using NodeType = Node;
};

template <auto field, int n>
bool HashList(YvNode* node, uint64_t& hash) {
    using Node = typename MemberOf<decltype(field)>::NodeType;
    const auto& list = static_cast<Node*>(node)->*field;
    // The list's values are read as a flat float array of n per entry. For example, four
    // Coordinate points hash 12 floats.
    hash = HashFloats(reinterpret_cast<const float*>(list.getValues()), n * int64_t(list.getNum()));
    return true;
}

template <auto field>
bool EqualList(YvNode* pooled, YvNode* probe) {
    using Node = typename MemberOf<decltype(field)>::NodeType;
    return (static_cast<Node*>(pooled)->*field).equals(static_cast<Node*>(probe)->*field);
}

}  // namespace

YOptimizeTraversal::YOptimizeTraversal()
    : appearanceIndex_(HashAppearance, EqualAppearance),
      materialIndex_(HashMaterial, EqualMaterial),
      textureIndex_(HashTexture, EqualTexture),
      coordinateIndex_(HashList<&YvCoordinate::point, 3>, EqualList<&YvCoordinate::point>),
      texCoordIndex_(HashList<&YvTextureCoordinate::point, 2>, EqualList<&YvTextureCoordinate::point>),
      normalIndex_(HashList<&Yv2Normal::vector, 3>, EqualList<&Yv2Normal::vector>),
      colorIndex_(HashList<&YvColor::color, 3>, EqualList<&YvColor::color>) {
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
    // In compatibility mode, dropped classes return 0 without running their rule, so they produce
    // no result.
    if (compatMode && !IsKeptInCompatMode(node)) return 0;
    return node->DoOptimize(*this);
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
    // Compatibility mode overrides the copied user choices, so these lines must come after the
    // plain copies.
    if (s.compatMode) {
        compatMode = 1;
        removeDegenerateFaces = 1;
        expandFaceColors = 1;
        buildBsp = 0;
        keepPrimitives = 0;
    }
    bspBuildSettings.maximumDepth = s.maxBspLevel;
    bspBuildSettings.searchLimit = s.searchLimit;
    bspBuildSettings.splitFaces = s.splitFaces;
    resetBspStatistics();
    // A negative value means the name was not recognised, and the builder keeps its current
    // heuristic.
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
    // Sensors are dropped only when routes are ignored.
    return !(ignoreRoutes && node->IsA(&YvSensor::classType));
}

bool YOptimizeTraversal::IsRouted(const YvNode* node) const {
    // Never true when routes are ignored; otherwise either route flag is enough.
    return !ignoreRoutes && node->hasFlag(YvNode::kRouteSource | YvNode::kRouteTarget);
}

int YOptimizeTraversal::TraverseNodes(const YvMFNode& nodes) {
    int result = 0;
    // The list may change while it is walked (a node replaced in its parent).
    YvMFNode list;
    list = nodes;
    for (int i = 0; i < list.getNum(); ++i)
        if (YvNode* node = list.get1Value(i)) result = node->Traverse(this);
    // 0 when the list is empty or holds only nulls.
    return result;
}

void YOptimizeTraversal::TruncateResults(int32_t length) {
    if (results.getNum() <= length) return;
    results.setNum(length);
    // When no memo lies at or past length, there is nothing to forget.
    if (length >= sharingMemoEnd_) return;
    sharingMemoEnd_ = 0;
    // Memos at or past the new length refer to removed entries and are erased, and the bound is
    // rebuilt from the rest. For example, with memos at 3 and 9, truncating to 5 erases the one at
    // 9 and the bound becomes 4.
    for (auto it = sharingMemo_.begin(); it != sharingMemo_.end();) {
        if (it->second.at >= length) {
            it = sharingMemo_.erase(it);
            continue;
        }
        sharingMemoEnd_ = std::max(sharingMemoEnd_, it->second.at + 1);
        ++it;
    }
}

namespace {

// Whether node is a Shape whose appearance is `appearance` or has `texture`
// (when that is not null).
bool SharesAppearance(YvNode* node, YvNode* appearance, YvNode* texture) {
    if (!node || !node->IsA(&YvShape::classType)) return false;
    auto* other = static_cast<YvAppearance*>(static_cast<YvShape*>(node)->appearance.getValue());
    return other && (other == appearance || (texture && other->texture.getValue() == texture));
}

}  // namespace

int YOptimizeTraversal::FindShapeSharingAppearance(YvNode* appearance) {
    if (!appearance) return -1;
    YvNode* texture = static_cast<YvAppearance*>(appearance)->texture.getValue();
    const int32_t start = resultsStart, end = results.getNum();
    // A memo that lies in this level and covers its start answers at once.
    if (auto it = sharingMemo_.find(appearance); it != sharingMemo_.end()) {
        const SharingMemo& m = it->second;
        // A memo answers only if its checked range began at or before this level's start and its
        // shape still sits at `at` inside the level. The returned index is relative to the level,
        // so start 10 and a match at 13 give 3.
        if (m.checkedFrom <= start && m.at >= start && m.at < end && results.get1Value(m.at) == m.shape.get())
            return m.at - start;
    }
    // A miss scans the level and records the first hit as a memo checked from this level's start.
    for (int32_t i = start; i < end; ++i) {
        YvNode* node = results.get1Value(i);
        if (!SharesAppearance(node, appearance, texture)) continue;
        SharingMemo& m = sharingMemo_[appearance];
        m.appearance = appearance;
        m.shape = node;
        m.at = i;
        m.checkedFrom = start;
        sharingMemoEnd_ = std::max(sharingMemoEnd_, i + 1);
        return i - start;
    }
    return -1;
}

void YOptimizeTraversal::InsertResult(int i, YvNode* node) {
    const int32_t at = resultsStart + i;
    results.insert(at, node);
    // No memo lies at or past the insertion point, so none needs to move.
    if (at >= sharingMemoEnd_) return;
    for (auto& [key, m] : sharingMemo_) {
        if (m.at < at) continue;
        // An inserted node that shares the memo's appearance sits before the old match, so it
        // becomes the first match. Otherwise the memo shifts up by one. For example, a memo at 5
        // checked from 2, given a non-matching insert at 3, becomes at 6, still checked from 2; a
        // matching insert at 3 makes it at 3.
        if (SharesAppearance(node, m.appearance.get(),
                             static_cast<YvAppearance*>(m.appearance.get())->texture.getValue())) {
            m.shape = node;
            m.checkedFrom = std::min(m.checkedFrom, at);
            m.at = at;
            continue;
        }
        if (m.checkedFrom > at) ++m.checkedFrom;
        ++m.at;
    }
    sharingMemoEnd_ = 0;
    for (const auto& [key, m] : sharingMemo_) sharingMemoEnd_ = std::max(sharingMemoEnd_, m.at + 1);
}

YOptimizeTraversal::ResultMark YOptimizeTraversal::SaveResults() {
    const ResultMark mark{resultsStart, resultFlags};
    // The new level starts at the current end with no flags; the enclosing level is returned so it
    // can be restored.
    resultsStart = results.getNum();
    resultFlags = 0;
    return mark;
}

void YOptimizeTraversal::RestoreResults(const ResultMark& mark) {
    // Discards whatever the inner level left, so its results must be taken before this call.
    TruncateResults(resultsStart);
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
        // Each light is put at the front, so lights L1 then L2 end up in the order L2, L1.
        if (node->IsA(&YvLight::classType)) target.insert(0, node);
        else target.append(node);
    }
}

}  // namespace

int YOptimizeTraversal::TakeResult(YvMFNode& target) {
    AddAll(target, results, resultsStart);
    // The level is emptied but its start stays in place; the flags are returned and cleared.
    TruncateResults(resultsStart);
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
    // Shapes are gathered for the BSP builder; the tree, when one is built, goes after the other
    // results.
    if (candidates.getNum() > 0)
        if (YvNode* tree = buildBspTree(candidates)) others.append(tree);
    AddAll(target, others, 0);
    TruncateResults(resultsStart);
    const int32_t flags = resultFlags;
    resultFlags = 0;
    return flags;
}

YvNode* YOptimizeTraversal::GroupResults(const YvMFNode& list) {
    auto* group = new Yv2Group();
    group->children.allocValues(0);
    // Without BSP, AddAll drops nulls and duplicates and puts lights first. With BSP, the
    // non-Shapes are appended in order without those checks.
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
        // The empty group is handed to a YvRef that goes out of scope at once, and null is
        // returned.
        YvRef<YvNode> drop(group);
        return nullptr;
    }
    return group;
}

int YOptimizeTraversal::TakeSingleResult(YvRef<YvNode>& out) {
    // Flags are read before grouping, and kGroup is added only when several results were wrapped;
    // for example, three results become one new Group.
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
    TruncateResults(resultsStart);
    resultFlags = 0;
    return flags;
}

int YOptimizeTraversal::TakeSingleResultInto(YvSFNode& field) {
    YvRef<YvNode> node;
    const int flags = TakeSingleResult(node);
    field.setValue(node.get());
    // No result leaves the field null and marks it default.
    if (!node) field.setDefault(true);
    return flags;
}

int YOptimizeTraversal::OptimizeChildren(const YvMFNode& source, YvMFNode& target, bool bsp) {
    // The order is required: the level is opened, filled, taken into target and then closed, and
    // taking it after RestoreResults would lose it.
    const ResultMark mark = SaveResults();
    TraverseNodes(source);
    const int flags = bsp ? TakeResults(target) : TakeResult(target);
    RestoreResults(mark);
    return flags;
}

int32_t YOptimizeTraversal::AddResult(YvNode* node, int32_t flags) {
    // A null node is skipped and its flags are returned without being merged into resultFlags.
    if (!node) return flags;
    YvRef<YvNode> keep(node);
    results.append(node);
    resultFlags |= flags;
    return flags;
}

namespace {

bool IsIdentity(const Matrix4& m) {
    // The matrix is stored as 16 floats, and i % 5 == 0 picks the diagonal indices 0, 5, 10 and
    // 15; comparison is exact.
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

void YOptimizeTraversal::AddResultUnderMatrix(YvNode* node, int32_t flags) {
    if (!node) return;
    YvRef<YvNode> keep(node);
    auto* m = static_cast<YMatrixStack*>(GetElement(YMatrixStack::Kind()));
    // A node already in the root frame, or a missing or identity matrix, adds the node as it is.
    // Otherwise the node is wrapped in a new Transform of the matrix and flagged kRootFrame.
    if (!(flags & kRootFrame) && m && !IsIdentity(m->matrix)) {
        auto* transform = new Yv2Transform();
        transform->setMatrix(m->matrix);
        MarkDefaultsIsIdentity(*transform);
        transform->children.allocValues(0);
        transform->children.append(node);
        flags |= kRootFrame;
        node = transform;
    }
    AddResult(node, flags);
}

bool YOptimizeTraversal::ShareAppearance(YvNode* appearance, YvRef<YvNode>& out) {
    // Self and probe are the same node, so an appearance already pooled finds its own entry or an
    // earlier equal one, and either counts as found.
    if (YvNode* found = FindPooledAppearance(appearance, appearance)) {
        out = found;
        return true;
    }
    appearancePool.append(appearance);
    out = appearance;
    return false;
}

YvNode* YOptimizeTraversal::FindPooledAppearance(const YvNode* self, YvNode* probe) {
    return appearanceIndex_.Find(appearancePool, self, probe);
}

YvNode* YOptimizeTraversal::FindPooledMaterial(YvNode* material) {
    return materialIndex_.Find(materialPool, material, material);
}

YvNode* YOptimizeTraversal::FindPooledTexture(YvNode* texture) {
    return textureIndex_.Find(texturePool, texture, texture);
}

namespace {

// The node in the field replaced by the first pooled node equal to it, or
// pooled itself.
void ShareNode(YvSFNode& field, YvMFNode& pool, PoolIndex& index) {
    YvNode* node = field.getValue();
    if (!node) return;
    // `found` is either an earlier equal entry or the node's own entry. Only the first case
    // changes the field, and in neither case is the node appended again.
    if (YvNode* found = index.Find(pool, node, node)) {
        if (found != node) field.setValue(found);
        return;
    }
    pool.append(node);
}

}  // namespace

bool YOptimizeTraversal::ShareGeometryNodes(Yv2IndexedFaceSet* set) {
    if (!shareNodes) return false;
    // Each field is pooled independently, and null fields are left alone.
    ShareNode(set->coord, coordinatePool, coordinateIndex_);
    ShareNode(set->texCoord, texCoordPool, texCoordIndex_);
    ShareNode(set->normal, normalPool, normalIndex_);
    ShareNode(set->color, colorPool, colorIndex_);
    return true;
}

void YOptimizeTraversal::QuantizeShell(YShell& shell) const {
    shell.vertices.MakeOwned();
    // The vertices are made owned before being overwritten, and the changed flag for vertices is
    // set afterwards.
    for (Point3& p : shell.vertices) QuantizePoint(p, intScale);
    shell.changed |= YShell::kChangedVertices;
}

void OptimizeSceneChildren(YvScene& world, YOptimizeTraversal& t) {
    // Without compatibility mode, the primitives are kept regardless of the user's setting.
    if (t.compatMode) world.protos.allocValues(0);
    else t.keepPrimitives = 1;
    if (t.ignoreRoutes) world.routes.allocValues(0);
    YvMFNode children;
    // The children are copied before the world's list is emptied; TakeResult then refills it with
    // the level's results, dropping duplicates and putting lights first.
    children = world.children;
    t.TraverseNodes(children);
    world.children.allocValues(0);
    t.TakeResult(world.children);
}
