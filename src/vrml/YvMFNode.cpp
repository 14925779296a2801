/*
 * Holds a list of node pointers, one reference per non-null slot, and every reference change goes
 * through store. allocValues sizes the array and keeps the slots between num_ and capacity_ null,
 * so a list grown within its capacity shows null entries. Value setters such as setValues,
 * setValue and set1Value call YvNodeCycles::refuse first and end with valueChanged. The children
 * operations (append, insert, add and the removals) end with markChanged instead. Reading gets
 * each node through yvReaderHooks.readNodeValue, so without that hook no element can be read.
 */
#include "vrml/YvMFNode.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeCycles.h"
#include "vrml/YvNodeReader.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvScene.h"
#include "vrml/YvTokenReader.h"

RT_DEFINE_TYPE(YvMFNode, YvMField);

YvMFNode::~YvMFNode() { allocValues(0); }

const RtType* YvMFNode::getElementType() const { return &YvSFNode::classType; }

// The slot takes the new node before the old one is unreferenced, so a destructor reached through
// unref already sees the list in its new state.
void YvMFNode::store(int32_t index, YvNode* node) {
    YvNode* old = values[index];
    if (old == node) return;
    if (node) node->ref();
    values[index] = node;
    if (old) old->unref();
}

// Slots past num_ are released to null on every shrink, and growth uses calloc. This keeps spare
// capacity null, which later growth within capacity relies on.
void YvMFNode::allocValues(int32_t n) {
    if (n <= 0) {
        // Released from the end; a node's destructor may look at the list.
        for (int32_t i = num_ - 1; i >= 0; --i) store(i, nullptr);
        std::free(values);
        values = nullptr;
        num_ = capacity_ = n;
        return;
    }
    if (n <= capacity_) {
        for (int32_t i = num_ - 1; i >= n; --i) store(i, nullptr);
        num_ = n;
        return;
    }
    // The kept pointers move as they are, with their references; num_ = 3 and n = 10 copies three
    // pointers and leaves the rest zeroed.
    const int32_t size = grownCapacity(n);
    auto* grown = static_cast<YvNode**>(std::calloc(size_t(size), sizeof(YvNode*)));
    if (!grown) throw std::bad_alloc();
    int32_t keep = num_ > 0 ? (num_ < n ? num_ : n) : 0;
    if (keep > 0) std::memcpy(grown, values, sizeof(YvNode*) * size_t(keep));
    std::free(values);
    values = grown;
    num_ = n;
    capacity_ = size;
}

// The hook hands over a node with reference count 0; store takes the list's reference. On failure
// the half-read node goes to releaseFailedNode and the slot is cleared.
bool YvMFNode::read1Value(YvTokenReader& reader, int32_t index) {
    YvNode* node = nullptr;
    bool ok = yvReaderHooks.readNodeValue && yvReaderHooks.readNodeValue(reader, node);
    if (ok) {
        store(index, node);
        // The statements after the node are not part of it: one that fails
        // has been reported, and the list reader meets what it left.
        YvNodeReader::readStatements(reader);
        return true;
    }
    YvNodeReader::releaseFailedNode(reader, node);
    store(index, nullptr);
    return false;
}

// A fresh single-value field holding the element's pointer; null when index is out of range.
YvField* YvMFNode::get1Field(int32_t index) const {
    if (index < 0 || index >= num_) return nullptr;
    auto* field = new YvSFNode();
    field->setValue(values[index]);
    return field;
}

// The text "[]" empties the list and keeps the default mark without parsing. Other text is parsed
// as VRML 2.0 into a temporary scene that carries the container's browser. valueChanged runs even
// when parsing fails.
int YvMFNode::set(const char* text) {
    setNum(0);
    if (text && std::strcmp(text, "[]") == 0) {
        setDefault(true);
        sendChanged();
        return 1;
    }
    YvTokenReader reader;
    reader.setBuffer(text ? text : "", false);
    reader.setVrml2(true);
    reader.setVersion(2.0f);
    YvRef<YvScene> scene(new YvScene());
    if (YvNode* container = getContainer()) scene->setBrowser(container->getBrowser());
    reader.setScene(scene.get());
    bool result = readValue(reader);
    reader.setScene(nullptr);
    scene.release();
    valueChanged();
    return result ? 1 : 0;
}

// Yields the result of the last non-null node traversed, or 0 for an empty list.
int YvMFNode::Traverse(YTraversal* traversal) {
    int result = 0;
    for (int32_t i = 0; i < num_; ++i)
        if (values[i]) result = values[i]->Traverse(traversal);
    return result;
}

int YvMFNode::copyFrom(const YvField& other) {
    const auto& o = static_cast<const YvMFNode&>(other);
    setValues(o.num_, o.values);
    return 1;
}

// Passing the list's own array only re-announces the value.
bool YvMFNode::setValues(int32_t n, YvNode* const* nodes) {
    if (nodes == values) {
        valueChanged();
        return n > 0;
    }
    if (YvNodeCycles::refuse(*this, nodes, n)) return false;
    // The new nodes are held first, in case the old ones are all that keeps them.
    int32_t count = n > 0 ? n : 0;
    YvNode** held = count ? static_cast<YvNode**>(std::calloc(size_t(count), sizeof(YvNode*))) : nullptr;
    if (count && !held) throw std::bad_alloc();
    for (int32_t i = 0; i < count; ++i) {
        held[i] = nodes ? nodes[i] : nullptr;
        if (held[i]) held[i]->ref();
    }
    setNum(0);
    allocValues(n);
    // Direct assignment: store would add a second reference to each node.
    for (int32_t i = 0; i < count; ++i) values[i] = held[i];  // the references move in
    std::free(held);
    valueChanged();
    return n > 0;
}

// Leaves alone a node that already has a browser, and does nothing without a container.
void YvMFNode::giveContainerBrowser(YvNode* node) {
    YvNode* container = getContainer();
    if (node && !node->getBrowser() && container) node->setBrowser(container->getBrowser());
}

// When the node is refused, the list stays as it was and its old count is returned.
int YvMFNode::setValue(YvNode* node) {
    if (YvNodeCycles::refuse(*this, &node, 1)) return num_;
    setNum(1);
    store(0, node);
    giveContainerBrowser(node);
    valueChanged();
    return num_;
}

bool YvMFNode::set1Value(int32_t index, YvNode* node) {
    if (index < 0 || index >= num_ || YvNodeCycles::refuse(*this, &node, 1)) return false;
    store(index, node);
    giveContainerBrowser(node);
    valueChanged();
    return true;
}

bool YvMFNode::set1Value(int32_t index, const YvSFNode& node) { return set1Value(index, node.getValue()); }

int32_t YvMFNode::find(const YvNode* node) const {
    for (int32_t i = 0; i < num_; ++i)
        if (values[i] == node) return i;
    return -1;
}

YvNode* YvMFNode::findByName(const YvAtom& name) const {
    for (int32_t i = 0; i < num_; ++i)
        if (values[i] && values[i]->getName() == name) return values[i];
    return nullptr;
}

YvNode* YvMFNode::findByType(const RtType* type) const {
    for (int32_t i = 0; i < num_; ++i)
        if (values[i] && values[i]->IsA(type)) return values[i];
    return nullptr;
}

// A container listed in its own list is judged by its flag and not recursed into. Every other node
// is visited even after a match.
bool YvMFNode::anyNeedsInstanceCopy(YvPtrDict& visited) {
    bool any = false;
    YvNode* container = getContainer();
    for (int32_t i = 0; i < num_; ++i) {
        YvNode* node = values[i];
        if (!node) continue;
        if (node == container) any = any || node->hasFlag(YvNode::kInstanceCopy);
        else if (node->needsInstanceCopy(visited)) any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------
// Children operations.

void YvMFNode::append(YvNode* node) {
    // Checks for neither cycles nor duplicates, unlike add.
    setNum(num_ + 1);
    store(num_ - 1, node);
    setDefault(false);
    markChanged();
}

// An index equal to num_ appends. With num_ 3 and index 1, setNum makes 4 and two pointers move
// up.
int YvMFNode::insert(int32_t index, YvNode* node) {
    if (index < 0 || index > num_) return 0;
    setNum(num_ + 1);
    // Moving pointers up one slot leaves every count as it was.
    std::memmove(values + index + 1, values + index, sizeof(YvNode*) * size_t(num_ - 1 - index));
    // Cleared so that store does not unreference the node that just moved up a slot.
    values[index] = nullptr;
    store(index, node);
    markChanged();
    return 1;
}

namespace {

// Lights go to the front of a list, so that they shine on every sibling.
bool isLight(const YvNode* node) {
    // Looked up by name once; if no such type is registered, no node counts as a light.
    static const RtType* const light = RtType::FindByName("YvLight");
    return light && node->IsA(light);
}

// Lights to the front, other nodes to the end.
void addInOrder(YvMFNode& list, YvNode* node) {
    if (isLight(node)) list.insert(0, node);
    else list.append(node);
}

}  // namespace

// Fails for null, for a node already present, or for a node that would make a cycle.
bool YvMFNode::add(YvNode* node) {
    if (!node || find(node) >= 0 || YvNodeCycles::refuse(*this, &node, 1)) return false;
    addInOrder(*this, node);
    return true;
}

void YvMFNode::add(const YvMFNode& list) {
    // One refused node rejects the whole list. Lights are inserted at the front one at a time, so
    // L1 then L2 end up as L2, L1.
    if (YvNodeCycles::refuse(*this, list.values, list.num_)) return;
    for (int32_t i = 0; i < list.num_; ++i)
        if (list.values[i] && find(list.values[i]) < 0) addInOrder(*this, list.values[i]);
}

bool YvMFNode::removeAt(int32_t index) {
    if (index < 0 || index >= num_) return false;
    // Keeps the node alive until the slots are shifted and num_ is lowered.
    YvNodeRef old(values[index]);  // released after the list is consistent again
    store(index, nullptr);
    std::memmove(values + index, values + index + 1, sizeof(YvNode*) * size_t(num_ - 1 - index));
    values[num_ - 1] = nullptr;
    setNum(num_ - 1);
    markChanged();
    return true;
}

int YvMFNode::remove(YvNode* node) {
    int32_t index = find(node);
    return index >= 0 && removeAt(index) ? 1 : 0;
}

void YvMFNode::remove(const YvMFNode& list) {
    // Removes only the first occurrence of each listed node.
    for (int32_t i = 0; i < list.num_; ++i) remove(list.values[i]);
}

// The last node fills the hole, so [A,B,C,D] minus index 1 becomes [A,D,C].
bool YvMFNode::removeAtUnordered(int32_t index) {
    if (index < 0 || index >= num_) return false;
    YvNodeRef old(values[index]);
    store(index, nullptr);
    values[index] = values[num_ - 1];
    values[num_ - 1] = nullptr;
    setNum(num_ - 1);
    markChanged();
    return true;
}

// Walks backwards so removals do not shift slots still to be checked. Null slots are removed too,
// and the list's own reference is part of each count.
int32_t YvMFNode::removeUnreferenced(int32_t maxRef) {
    int32_t removed = 0;
    for (int32_t i = num_ - 1; i >= 0; --i) {
        if (!values[i] || values[i]->getRefCount() <= maxRef) {
            removeAt(i);
            ++removed;
        }
    }
    return removed;
}

namespace {

bool movesToFront(const YvNode* node) {
    static const RtType* const proximity = RtType::FindByName("YvProximitySensor");
    static const RtType* const visibility = RtType::FindByName("YvVisibilitySensor");
    if (!node) return false;
    return isLight(node) || (proximity && node->IsA(proximity)) ||
           (visibility && node->IsA(visibility));
}

}  // namespace

// Each match moves to slot 0 in turn, reversing the matches' order: [X,L1,Y,L2] becomes
// [L2,L1,X,Y]. Pointers only move, so reference counts are untouched.
bool YvMFNode::moveLightsAndSensorsFirst() {
    bool moved = false;
    for (int32_t i = 1; i < num_; ++i) {
        if (!movesToFront(values[i])) continue;
        YvNode* node = values[i];
        std::memmove(values + 1, values, sizeof(YvNode*) * size_t(i));
        values[0] = node;
        moved = true;
    }
    if (moved) markChanged();
    return moved;
}

// Returns -1 for a negative count or a refused node, and 0 otherwise. Null nodes empties the list.
int YvMFNode::setEventValue(int32_t count, YvNode* const* nodes) {
    if (count < 0) return -1;
    if (YvNodeCycles::refuse(*this, nodes, count)) return -1;
    if (!nodes) {
        setNum(0);
        valueChanged();
        return 0;
    }
    setNum(count);
    for (int32_t i = 0; i < count; ++i) store(i, nodes[i]);
    valueChanged();
    return 0;
}

int YvMFNode::set1EventValue(int32_t index, YvNode* node) {
    if (index < 0 || YvNodeCycles::refuse(*this, &node, 1)) return -1;
    // An index past the end grows the list, and the slots in between stay null.
    if (index >= num_) setNum(index + 1);
    store(index, node);
    giveContainerBrowser(node);
    valueChanged();
    return 0;
}
