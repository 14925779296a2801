// Reversible editing records and the history that holds them. A child position
// is (node, field, index) in an MFNode field, an SFNode field (position 0 only)
// or, when the field is neither, the child list of a VRML 1.0 group. Records
// hold references on the nodes they name, so undoing can bring back nodes that
// have left the scene. Child changes mark fields changed and send no events;
// field value records send the field's event.
#pragma once

#include <cstdint>

#include "vrml/YvNodeRef.h"

class YvField;
class YvNode;

// Child access by position.
YvNode* yvGetChildAt(YvNode* node, YvField* field, int32_t index);
bool yvRemoveChildAt(YvNode* node, YvField* field, int32_t index);
// As remove, with the removed node put into holder first.
bool yvTakeChildAt(YvNode* node, YvField* field, int32_t index, YvNodeRef& holder);
bool yvInsertChildAt(YvNode* node, YvField* field, int32_t index, YvNode* child);
// The target index counts positions after the removal from the source.
bool yvMoveChildAt(YvNode* sourceNode, YvField* sourceField, int32_t sourceIndex, YvNode* targetNode,
                   YvField* targetField, int32_t targetIndex);

class YvNodeCommand {
public:
    explicit YvNodeCommand(YvNode* n) : node(n) {}
    YvNodeCommand(const YvNodeCommand&) = delete;
    YvNodeCommand& operator=(const YvNodeCommand&) = delete;
    virtual ~YvNodeCommand() = default;

    virtual bool execute() = 0;
    // The record that reverses this one, made from the state before execute.
    virtual YvNodeCommand* makeInverse() = 0;

    YvNodeCommand* next = nullptr;
    YvNodeRef node;
};

class YvMoveNodeCommand : public YvNodeCommand {
public:
    YvMoveNodeCommand(YvNode* source, YvField* sf, int32_t si, YvNode* target, YvField* tf, int32_t ti)
        : YvNodeCommand(source), sourceField(sf), sourceIndex(si), targetNode(target), targetField(tf),
          targetIndex(ti) {}
    bool execute() override;
    YvNodeCommand* makeInverse() override;

    YvField* sourceField;
    int32_t sourceIndex;
    YvNodeRef targetNode;
    YvField* targetField;
    int32_t targetIndex;
};

class YvInsertNodeCommand : public YvNodeCommand {
public:
    YvInsertNodeCommand(YvNode* n, YvField* f, int32_t i, YvNode* c)
        : YvNodeCommand(n), field(f), index(i), child(c) {}
    bool execute() override;
    YvNodeCommand* makeInverse() override;

    YvField* field;
    int32_t index;
    YvNodeRef child;
};

class YvRemoveNodeCommand : public YvNodeCommand {
public:
    YvRemoveNodeCommand(YvNode* n, YvField* f, int32_t i) : YvNodeCommand(n), field(f), index(i) {}
    bool execute() override;
    YvNodeCommand* makeInverse() override;

    YvField* field;
    int32_t index;
};

class YvFieldValueCommand : public YvNodeCommand {
public:
    // Takes ownership of snapshot.
    YvFieldValueCommand(YvNode* n, YvField* f, YvField* snapshot);
    ~YvFieldValueCommand() override;
    bool execute() override;
    YvNodeCommand* makeInverse() override;

    YvField* field;
    YvField* snapshot;
};

class YvCommandHistory {
public:
    YvCommandHistory() = default;
    YvCommandHistory(const YvCommandHistory&) = delete;
    YvCommandHistory& operator=(const YvCommandHistory&) = delete;
    ~YvCommandHistory();

    bool undo();
    bool redo();
    bool insertChild(YvNode* node, YvField* field, int32_t index, YvNode* child);
    bool pasteChild(YvNode* node, YvField* field, int32_t index);
    bool moveChild(YvNode* sourceNode, YvField* sourceField, int32_t sourceIndex, YvNode* targetNode,
                   YvField* targetField, int32_t targetIndex);
    bool setFieldFromText(YvNode* node, YvField* field, const char* text);
    bool removeChild(YvNode* node, YvField* field, int32_t index);
    bool cutChild(YvNode* node, YvField* field, int32_t index);
    void copyFieldValue(YvField* field);
    bool pasteFieldValue(YvField* field);

    YvNode* getNodeClipboard() const { return nodeClipboard.get(); }
    const YvField* getFieldClipboard() const { return fieldClipboard; }
    bool canUndo() const { return undoList != nullptr; }
    bool canRedo() const { return redoList != nullptr; }

private:
    static void push(YvNodeCommand*& list, YvNodeCommand* command);
    static void clearList(YvNodeCommand*& list);
    bool step(YvNodeCommand*& from, YvNodeCommand*& to);

    YvNodeCommand* undoList = nullptr;
    YvNodeCommand* redoList = nullptr;
    YvNodeRef nodeClipboard;
    YvField* fieldClipboard = nullptr;
};
