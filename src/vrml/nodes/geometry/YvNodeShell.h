// YvNodeShell: the base of every node that draws through a polygon mesh. A
// derived node turns its fields into a shell in BuildShell; the base keeps that
// shell, drops it whenever a field changes and builds it again when a traversal
// next needs it. As a concrete class of its own ("NodeShell") it holds a shell
// handed to it through setShell and never builds one.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodeRef.h"

class Point3;

class YvNodeShell : public YvNode {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YvNodeShell();
    ~YvNodeShell() override;

    YvFieldData* getFieldData() override;
    // Drops the cached shell, then runs the event cascade of the node.
    int OnFieldChanged(YvField* field) override;
    // A geometry node is never itself a shell: null for every class.
    YvNode* convertTo(const RtType* type, int flag) override;

    // Shell questions; all false without a shell.
    virtual bool isOutsideBBox(const Point3& point);
    virtual bool isPlanar();
    virtual bool isClosed();
    virtual bool isConvex();
    // Builds the shell from the fields; the base builds nothing and returns 0.
    virtual int BuildShell(YTraversal& t);

    // Holds shell (one reference) in place of the current one; null drops it.
    void setShell(YvNode* shell);
    YvNode* getShell() const { return shell_.get(); }

    // Shape nodes standing in for the shell when a builder split it by face colour.
    YvMFNode partShapes;

    static YvClassFields fields;

private:
    YvRef<YvNode> shell_;
};
