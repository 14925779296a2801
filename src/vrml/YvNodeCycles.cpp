#include "vrml/YvNodeCycles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/Reporter.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeMessages.h"
#include "vrml/YvProto.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"

namespace YvNodeCycles {

bool holdsReferencesOnly(const YvNode* node) {
    static const RtType* const script = RtType::FindByName("YvScript");
    return node && script && node->IsA(script);
}

bool contains(YvNode* node, const YvNode* target) {
    if (!node || !target) return false;
    std::vector<YvNode*> pending{node};
    YvPtrDict seen;
    auto push = [&pending](YvNode* held) {
        if (held) pending.push_back(held);
    };
    auto pushList = [&push](const YvMFNode& list) {
        for (int32_t k = 0; k < list.getNum(); ++k) push(list.get1Value(k));
    };
    while (!pending.empty()) {
        YvNode* current = pending.back();
        pending.pop_back();
        if (current == target) return true;
        if (seen.contains(current)) continue;
        seen.insert(current);
        if (holdsReferencesOnly(current)) continue;
        const int count = current->getNumFields();
        for (int i = 0; i < count; ++i) {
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
    if (!container || !nodes || holdsReferencesOnly(container)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!contains(nodes[i], container)) continue;
        const YvAtom& name = container->getName();
        const int index = container->getFieldIndex(&field);
        const YvFieldEntry* entry = index >= 0 ? container->getFieldEntry(index) : nullptr;
        ReportWarning(theReporter, YvNodeMsg::kContainsItself,
                      name.isEmpty() ? container->getTypeName() : name.getString(),
                      entry ? entry->name.getString() : "");
        return true;
    }
    return false;
}

namespace {
constexpr int32_t kCheckedDepth = 64;
// The depth of the node walks open on this thread, and past kCheckedDepth the
// walks themselves.
thread_local int32_t gDepth = 0;
thread_local std::vector<std::pair<const YTraversal*, const YvNode*>> gDeepWalks;
}  // namespace

OpenWalk::OpenWalk(const YTraversal* traversal, const YvNode* node) {
    if (++gDepth <= kCheckedDepth) return;
    const std::pair<const YTraversal*, const YvNode*> walk(traversal, node);
    cycle = std::find(gDeepWalks.begin(), gDeepWalks.end(), walk) != gDeepWalks.end();
    if (cycle) return;
    gDeepWalks.push_back(walk);
    listed_ = true;
}

OpenWalk::~OpenWalk() {
    --gDepth;
    if (listed_) gDeepWalks.pop_back();
}

}  // namespace YvNodeCycles
