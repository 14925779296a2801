/*
 * Carries out child edits by position over three kinds of container, and builds undo and redo on
 * top of them. Each editing method of the history makes its change first and pushes a reversing
 * record onto the undo list only when that change succeeds. Undo and redo share one step: pop the
 * newest record, push its inverse onto the other list, then execute the popped record and delete
 * it. The inverse is made before execute because some inverses read state that execute changes.
 * Both lists are singly linked through next, with the newest record first.
 */
#include "vrml/YvCommandHistory.h"

#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFNode.h"

namespace {

// Null for a null field or any field that is not an MFNode, so callers fall through to the next
// kind of container.
YvMFNode* asList(YvField* field) {
    return field && field->IsA(&YvMFNode::classType) ? static_cast<YvMFNode*>(field) : nullptr;
}
YvSFNode* asSingle(YvField* field) {
    return field && field->IsA(&YvSFNode::classType) ? static_cast<YvSFNode*>(field) : nullptr;
}

// Sets an SFNode value keeping the parent lists in step, without an event.
void setQuietly(YvSFNode* field, YvNode* node) {
    // enableNotify returns the previous state, and it is restored rather than set to true, so a
    // field that was already quiet stays quiet.
    bool was = field->enableNotify(false);
    field->setValue(node);
    field->enableNotify(was);
}

}  // namespace

// An SFNode field ignores index. Only the group child list is bounds-checked here; an MFNode list
// checks its own index.
YvNode* yvGetChildAt(YvNode* node, YvField* field, int32_t index) {
    if (YvMFNode* list = asList(field)) return list->get1Value(index);
    if (YvSFNode* single = asSingle(field)) return single->getValue();
    // The child list of a VRML 1.0 group.
    if (node) return index >= 0 && index < node->getNumChildren() ? node->getChild(index) : nullptr;
    return nullptr;
}

bool yvRemoveChildAt(YvNode* node, YvField* field, int32_t index) {
    if (YvMFNode* list = asList(field)) return list->removeAt(index);
    if (YvSFNode* single = asSingle(field)) {
        // Any index below 1, negative ones included, clears the single field.
        if (index >= 1) return false;
        setQuietly(single, nullptr);
        return true;
    }
    return node && node->removeChild(index) >= 0;
}

bool yvTakeChildAt(YvNode* node, YvField* field, int32_t index, YvNodeRef& holder) {
    if (YvMFNode* list = asList(field)) {
        // The node goes into holder before it is removed, so holder's reference keeps it alive
        // once the list drops it.
        holder = list->get1Value(index);
        list->removeAt(index);
        return true;
    }
    if (YvSFNode* single = asSingle(field)) {
        holder = single->getValue();
        setQuietly(single, nullptr);
        return true;
    }
    // The group child is read only after a bounds check, because getChild is called before
    // removeChild can report a bad index.
    if (!node || index < 0 || index >= node->getNumChildren()) return false;
    holder = node->getChild(index);
    return node->removeChild(index) >= 0;
}

bool yvInsertChildAt(YvNode* node, YvField* field, int32_t index, YvNode* child) {
    // insert reports how many nodes went in, so success means exactly one.
    if (YvMFNode* list = asList(field)) return list->insert(index, child) == 1;
    if (YvSFNode* single = asSingle(field)) {
        if (index >= 1) return false;
        setQuietly(single, child);
        return true;
    }
    return node && node->insertChild(index, child) >= 0;
}

bool yvMoveChildAt(YvNode* sourceNode, YvField* sourceField, int32_t sourceIndex, YvNode* targetNode,
                   YvField* targetField, int32_t targetIndex) {
    // moved holds the node while it sits in neither container.
    YvNodeRef moved;
    if (!yvTakeChildAt(sourceNode, sourceField, sourceIndex, moved)) return false;
    return yvInsertChildAt(targetNode, targetField, targetIndex, moved.get());
}

// ---------------------------------------------------------------------------
// Records.

bool YvMoveNodeCommand::execute() {
    return yvMoveChildAt(node.get(), sourceField, sourceIndex, targetNode.get(), targetField, targetIndex);
}

YvNodeCommand* YvMoveNodeCommand::makeInverse() {
    // The inverse swaps the ends. A move from (A, f, 2) to (B, g, 0) is undone by a move from (B,
    // g, 0) to (A, f, 2); the target index counts positions after the removal.
    return new YvMoveNodeCommand(targetNode.get(), targetField, targetIndex, node.get(), sourceField, sourceIndex);
}

bool YvInsertNodeCommand::execute() { return yvInsertChildAt(node.get(), field, index, child.get()); }

YvNodeCommand* YvInsertNodeCommand::makeInverse() { return new YvRemoveNodeCommand(node.get(), field, index); }

bool YvRemoveNodeCommand::execute() { return yvRemoveChildAt(node.get(), field, index); }

YvNodeCommand* YvRemoveNodeCommand::makeInverse() {
    // This reads the child still at index, so it must run before execute removes it, as step does.
    return new YvInsertNodeCommand(node.get(), field, index, yvGetChildAt(node.get(), field, index));
}

YvFieldValueCommand::YvFieldValueCommand(YvNode* n, YvField* f, YvField* s)
    : YvNodeCommand(n), field(f), snapshot(s) {}

// The record owns snapshot; field is not owned.
YvFieldValueCommand::~YvFieldValueCommand() { delete snapshot; }

bool YvFieldValueCommand::execute() {
    if (!field || !snapshot) return false;
    field->assign(*snapshot);
    return true;
}

YvNodeCommand* YvFieldValueCommand::makeInverse() {
    // Clones the current value before execute overwrites it, so the inverse restores what was
    // there. A null field gives a record whose execute fails.
    return new YvFieldValueCommand(node.get(), field, field ? field->clone() : nullptr);
}

// ---------------------------------------------------------------------------
// History.

YvCommandHistory::~YvCommandHistory() {
    clearList(undoList);
    clearList(redoList);
    delete fieldClipboard;
}

// Prepends, so the list head is always the newest record.
void YvCommandHistory::push(YvNodeCommand*& list, YvNodeCommand* command) {
    command->next = list;
    list = command;
}

void YvCommandHistory::clearList(YvNodeCommand*& list) {
    while (YvNodeCommand* c = list) {
        list = c->next;
        delete c;
    }
}

bool YvCommandHistory::step(YvNodeCommand*& from, YvNodeCommand*& to) {
    YvNodeCommand* command = from;
    if (!command) return false;
    from = command->next;
    // The inverse is pushed even when execute then fails. The executed record is deleted in either
    // case.
    push(to, command->makeInverse());
    bool result = command->execute();
    delete command;
    return result;
}

bool YvCommandHistory::undo() { return step(undoList, redoList); }
bool YvCommandHistory::redo() { return step(redoList, undoList); }

bool YvCommandHistory::insertChild(YvNode* node, YvField* field, int32_t index, YvNode* child) {
    if (!yvInsertChildAt(node, field, index, child)) return false;
    // The reversing record removes at the same position the child was inserted at.
    push(undoList, new YvRemoveNodeCommand(node, field, index));
    return true;
}

bool YvCommandHistory::pasteChild(YvNode* node, YvField* field, int32_t index) {
    // Inserts the node that cutChild stored. An empty clipboard passes a null child.
    return insertChild(node, field, index, nodeClipboard.get());
}

bool YvCommandHistory::moveChild(YvNode* sourceNode, YvField* sourceField, int32_t sourceIndex,
                                 YvNode* targetNode, YvField* targetField, int32_t targetIndex) {
    if (!yvMoveChildAt(sourceNode, sourceField, sourceIndex, targetNode, targetField, targetIndex)) return false;
    push(undoList,
         new YvMoveNodeCommand(targetNode, targetField, targetIndex, sourceNode, sourceField, sourceIndex));
    return true;
}

bool YvCommandHistory::setFieldFromText(YvNode* node, YvField* field, const char* text) {
    // The copy is taken before set, so undo brings back the old value. The result of set is not
    // checked, and this always returns true.
    YvField* copy = field->clone();
    field->set(text);
    push(undoList, new YvFieldValueCommand(node, field, copy));
    return true;
}

bool YvCommandHistory::removeChild(YvNode* node, YvField* field, int32_t index) {
    YvNodeRef taken;
    if (!yvTakeChildAt(node, field, index, taken)) return false;
    // taken keeps the node alive between its removal and the record taking its own reference.
    push(undoList, new YvInsertNodeCommand(node, field, index, taken.get()));
    return true;
}

bool YvCommandHistory::cutChild(YvNode* node, YvField* field, int32_t index) {
    // The clipboard and the undo record both reference the cut node.
    if (!yvTakeChildAt(node, field, index, nodeClipboard)) return false;
    push(undoList, new YvInsertNodeCommand(node, field, index, nodeClipboard.get()));
    return true;
}

void YvCommandHistory::copyFieldValue(YvField* field) {
    // The previous clipboard value is freed. A null field leaves the clipboard empty, and
    // pasteFieldValue then fails.
    delete fieldClipboard;
    fieldClipboard = field ? field->clone() : nullptr;
}

bool YvCommandHistory::pasteFieldValue(YvField* field) {
    if (!fieldClipboard || !field) return false;
    // The undo record is pushed before assign runs, so it exists even when assign fails. Its node
    // is the field's container.
    push(undoList, new YvFieldValueCommand(field->getContainer(), field, field->clone()));
    return field->assign(*fieldClipboard) != 0;
}
