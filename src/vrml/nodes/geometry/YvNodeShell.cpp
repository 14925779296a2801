/*
 * Implements the shell base. The cached shell is held through a reference, released on destruction
 * and on any field change, and replaced through setShell.
 */
#include "vrml/nodes/geometry/YvNodeShell.h"

RT_DEFINE_TYPE(YvNodeShell, YvNode);

YvClassFields YvNodeShell::fields(nullptr);

YvNodeShell::YvNodeShell() {
    fields.attach(this);
    setFlag(kStandardNode, true);
    partShapes.allocValues(0);
}

YvNodeShell::~YvNodeShell() { shell_.release(); }

YvFieldData* YvNodeShell::getFieldData() { return fields.data(); }

int YvNodeShell::OnFieldChanged(YvField* field) {
    // The shell is released before the cascade runs, so anything the cascade reaches finds no
    // shell built from the old values.
    shell_.release();
    return YvNode::OnFieldChanged(field);
}

YvNode* YvNodeShell::convertTo(const RtType*, int) { return nullptr; }

bool YvNodeShell::isOutsideBBox(const Point3&) { return false; }
bool YvNodeShell::isPlanar() { return false; }
bool YvNodeShell::isClosed() { return false; }
bool YvNodeShell::isConvex() { return false; }

int YvNodeShell::BuildShell(YTraversal&) { return 0; }

void YvNodeShell::setShell(YvNode* shell) { shell_.assign(shell); }
