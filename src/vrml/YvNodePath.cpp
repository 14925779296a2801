/*
 * Holds a root-first chain of entries whose nodes are kept by reference. Paths are filled from
 * traversal frame chains, fold the local matrices along their entries, and can splice a new
 * Transform into both scene and path. The MFNode bounding box is computed here as well.
 */
#include "vrml/YvNodePath.h"

#include <vector>

#include "base/Matrix4.h"
#include "vrml/YTraversal.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"

void YvNodePath::clear() {
    // Assigning a default entry drops each node's reference, while the storage stays.
    for (int i = 0; i < count; ++i) data[i] = YvNodePathEntry();
    count = 0;
}

void YvNodePath::truncate(int n) {
    // A negative n, or an n at or past count, leaves the path as it is.
    if (n < 0 || n >= count) return;
    for (int i = n; i < count; ++i) data[i] = YvNodePathEntry();
    count = n;
}

int YvNodePath::append(YvNode* node, YvField* field, int32_t index, int32_t extra) {
    YvNodePathEntry entry;
    entry.node = node;
    entry.field = field;
    entry.index = index;
    entry.extra = extra;
    return Append(entry);
}

int YvNodePath::append(const YPathFrame& frame) {
    return append(static_cast<YvNode*>(frame.node), frame.field, frame.index, frame.extra);
}

void YvNodePath::setFromTraversalPath(const YPathFrame* innermost) {
    clear();
    std::vector<const YPathFrame*> frames;
    // Frames link from inner to outer. For A<-B<-C with C innermost, this collects C, B, A, and
    // the reverse walk appends A first. Frames without a VRML node are skipped.
    for (const YPathFrame* f = innermost; f; f = f->previous) frames.push_back(f);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it)->node && (*it)->node->IsA(&YvNode::classType)) append(**it);
}

bool YvNodePath::getMatrixTo(Matrix4& m, int n) const {
    m.SetIdentity();
    bool any = false;
    for (int i = 0; i <= n && i < count; ++i) {
        YvNode* node = data[i].node.get();
        if (!node) continue;
        Matrix4 local;
        bool has = node->getMatrix(local);
        // A node without a matrix of its own may still give one for the child at the entry's
        // index.
        if (!has && data[i].index >= 0) has = node->getChildMatrix(local, data[i].index);
        if (has) {
            m.PreMultiply(local);
            any = true;
        }
    }
    return any;
}

bool YvNodePath::insertTransform(int index) {
    // Entry 0 has no parent field to rewire.
    if (index < 1 || index >= count) return false;
    const RtType* type = RtType::FindByName("Yv2Transform");
    YvField* parentField = data[index - 1].field;
    if (!type || !parentField) return false;
    bool single = parentField->IsA(&YvSFNode::classType);
    if (!single && !parentField->IsA(&YvMFNode::classType)) return false;
    YvNodeRef transform(static_cast<YvNode*>(type->CreateInstance()));
    YvNodeRef node = data[index].node;
    auto* children = transform ? dynamic_cast<YvMFNode*>(transform->getField("children")) : nullptr;
    if (!children) return false;
    // Take the path [Root, Group, Shape] with index 2. Shape goes under the Transform, the Group's
    // field slot takes the Transform, and the path becomes [Root, Group, Transform, Shape].
    children->append(node.get());
    if (single) {
        static_cast<YvSFNode*>(parentField)->setValue(transform.get());
    } else if (!static_cast<YvMFNode*>(parentField)->set1Value(data[index - 1].index, transform.get())) {
        return false;
    }
    YvNodePathEntry entry;
    entry.node = transform;
    entry.field = children;
    entry.index = 0;
    // Grows the path by one default entry, then shifts the entries from index on one place toward
    // the tail.
    Append(YvNodePathEntry());
    for (int i = count - 1; i > index; --i) data[i] = data[i - 1];
    data[index] = entry;
    return true;
}

bool YvMFNode::getBBox(Box3& box) {
    YBBoxTraversal walk;
    walk.PushDefaultVrmlElements();
    walk.InitElements();
    for (int32_t i = 0; i < num_; ++i)
        if (values[i]) values[i]->Traverse(&walk);
    box = walk.box;
    // Returns false when the box comes out with max.x below min.x.
    return box.max.x >= box.min.x;
}
