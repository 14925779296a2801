#include "vrml/YvNodeCycles.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvProto.h"
#include "vrml/YvSFNode.h"
#include "vrml/YTraversal.h"

namespace YvNodeCycles {

bool holdsReferencesOnly(const YvNode* node) {
    static const RtType* const script = RtType::FindByName("YvScript");
    return node && script && node->IsA(script);
}

bool contains(YvNode* const* nodes, int32_t count, const YvNode* target) {
    if (!nodes || !target) return false;
    // One walk from all the nodes at once: a node below several of them (the
    // same group given a thousand times) is gone through once, since a node
    // seen before holds no target below it or the walk would have ended.
    std::vector<YvNode*> pending;
    std::unordered_set<const YvNode*> seen;
    auto push = [&pending](YvNode* held) {
        if (held) pending.push_back(held);
    };
    auto pushList = [&push](const YvMFNode& list) {
        for (int32_t k = 0; k < list.getNum(); ++k) push(list.get1Value(k));
    };
    for (int32_t i = count - 1; i >= 0; --i) push(nodes[i]);
    while (!pending.empty()) {
        YvNode* current = pending.back();
        pending.pop_back();
        if (current == target) return true;
        if (!seen.insert(current).second) continue;
        if (holdsReferencesOnly(current)) continue;
        const int fields = current->getNumFields();
        for (int i = 0; i < fields; ++i) {
            YvField* field = current->getField(i);
            if (field && field->getType() == kYvMFNode) pushList(*static_cast<YvMFNode*>(field));
            else if (field && field->getType() == kYvSFNode) push(static_cast<YvSFNode*>(field)->getValue());
        }
        for (int k = 0; k < current->getNumChildren(); ++k) push(current->getChild(k));
        if (current->IsA(&YvProtoInstance::classType)) pushList(static_cast<YvProtoInstance*>(current)->body);
    }
    return false;
}

bool refuse(YvField& field, YvNode* const* nodes, int32_t count) {
    YvNode* container = field.getContainer();
    if (!container || !nodes || holdsReferencesOnly(container) || !contains(nodes, count, container)) return false;
    const YvAtom& name = container->getName();
    const int index = container->getFieldIndex(&field);
    const YvFieldEntry* entry = index >= 0 ? container->getFieldEntry(index) : nullptr;
    ReportWarning(theReporter, YvNodeMsg::kContainsItself, name.isEmpty() ? container->getTypeName() : name.getString(),
                  entry ? entry->name.getString() : "");
    return true;
}

namespace {

// Calls f for each node a walk from node goes on to: the values of node
// fields (not a Script's), VRML 1.0 children and a PROTO instance's body, or
// before the instance is built the definition it will be built from. A
// definition goes on to its body.
template <class F>
void forEachWalked(YvNode* node, F&& f) {
    if (node->IsA(&YvProto::classType)) {
        const YvMFNode& body = static_cast<YvProto*>(node)->body;
        for (int32_t k = 0; k < body.getNum(); ++k) f(body.get1Value(k));
        return;
    }
    // A definition held in a field (a scene's list of them) is no part of a walk.
    auto walked = [&f](YvNode* next) {
        if (next && !next->IsA(&YvProto::classType)) f(next);
    };
    auto list = [&walked](const YvMFNode& nodes) {
        for (int32_t k = 0; k < nodes.getNum(); ++k) walked(nodes.get1Value(k));
    };
    if (!holdsReferencesOnly(node)) {
        const int count = node->getNumFields();
        for (int i = 0; i < count; ++i) {
            YvField* field = node->getField(i);
            if (field && field->getType() == kYvMFNode) list(*static_cast<YvMFNode*>(field));
            else if (field && field->getType() == kYvSFNode) walked(static_cast<YvSFNode*>(field)->getValue());
        }
    }
    for (int k = 0; k < node->getNumChildren(); ++k) walked(node->getChild(k));
    if (node->IsA(&YvProtoInstance::classType)) {
        auto* instance = static_cast<YvProtoInstance*>(node);
        if (instance->isInstantiated()) list(instance->body);
        else if (YvProto* declared = instance->getProtoNode()) f(declared->getProto());
    }
}

}  // namespace

bool WalkCounter::open(YvNode* node, const YvNode* root) {
    last_ = 0;
    if (!node) return false;
    // Only nodes that can be met more than once (held more than once, and
    // definitions) keep their count; a node held once is met once.
    const bool definition = node->IsA(&YvProto::classType);
    const bool kept = definition || node == root || node->getRefCount() > 1;
    if (kept) {
        auto [at, fresh] = counts_.try_emplace(node, -1);
        if (!fresh) {
            last_ = at->second < 0 ? 0 : at->second;
            return false;
        }
    }
    const size_t begin = held_.size();
    forEachWalked(node, [this](YvNode* next) {
        if (next) held_.push_back(next);
    });
    frames_.push_back(Frame{node, begin, begin, held_.size(), definition ? 0 : 1, kept});
    return true;
}

int64_t WalkCounter::count(YvNode* root) {
    // A depth-first walk with a stack of its own: each open node has a frame,
    // and the nodes it goes on to wait in held_ above those of the frame below.
    if (!open(root, root)) return last_;
    while (!frames_.empty()) {
        Frame& top = frames_.back();
        if (top.next < top.end) {
            YvNode* next = held_[top.next++];
            // open may move the frames: the top one is found again.
            if (!open(next, root)) frames_.back().total = add(frames_.back().total, last_);
            continue;
        }
        const Frame done = top;
        frames_.pop_back();
        held_.resize(done.begin);
        last_ = done.total;
        if (done.kept) counts_[done.node] = last_;
        if (!frames_.empty()) frames_.back().total = add(frames_.back().total, last_);
    }
    return last_;
}

namespace {
// The depth of the node walks open on this thread, and past kCheckedDepth the
// walks themselves, each (traversal, node) pair once: a set, so that each
// node of a deep world is looked up in constant time.
thread_local int32_t gDepth = 0;
struct WalkHash {
    size_t operator()(const std::pair<const YTraversal*, const YvNode*>& walk) const {
        return std::hash<const void*>()(walk.first) * 31 + std::hash<const void*>()(walk.second);
    }
};
thread_local std::unordered_set<std::pair<const YTraversal*, const YvNode*>, WalkHash> gDeepWalks;
// The nodes of the open walks on this thread, outermost first, as deep as
// kPathKept.
constexpr int32_t kPathKept = 256;
thread_local const YvNode* gPath[kPathKept];

// The walk has passed one of its bounds: the first node left alone is named,
// and the open nodes above it are marked with `flag`, so that the next walk
// cut below one of them (the next frame, another kind of walk of the same
// world) says nothing more.
template <class... Args>
void reportCut(uint32_t flag, const YvNode* node, int32_t depth, const char* message, Args... bound) {
    const int32_t kept = std::min(depth + 1, kPathKept);
    for (int32_t i = 0; i < kept; ++i)
        if (gPath[i]->hasFlag(flag)) return;
    for (int32_t i = 0; i < kept; ++i) const_cast<YvNode*>(gPath[i])->setFlag(flag, true);
    const YvAtom& name = node->getName();
    ReportWarning(theReporter, message, bound..., name.isEmpty() ? node->getTypeName() : name.getString());
}
}  // namespace

OpenWalk::OpenWalk(YTraversal* traversal, const YvNode* node) {
    const int32_t depth = gDepth++;
    if (depth < kPathKept) gPath[depth] = node;
    if (depth >= YTraversal::kMaxDepth) {
        reportCut(YvNode::kDepthCut, node, depth, YvNodeMsg::kWalkTooDeep, int(YTraversal::kMaxDepth));
        cycle = true;
        return;
    }
    if (++traversal->visits > traversal->maxVisits) {
        if (traversal->visits == traversal->maxVisits + 1)
            reportCut(YvNode::kWalkCut, node, depth, YvNodeMsg::kWalkCut, (long long)traversal->maxVisits);
        cycle = true;
        return;
    }
    if (gDepth <= kCheckedDepth) return;
    cycle = !gDeepWalks.emplace(traversal, node).second;
    if (!cycle) listed_ = {traversal, node};
}

OpenWalk::~OpenWalk() {
    --gDepth;
    if (listed_.second) gDeepWalks.erase(listed_);
}

}  // namespace YvNodeCycles
