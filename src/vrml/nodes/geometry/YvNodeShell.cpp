#include "vrml/nodes/geometry/YvNodeShell.h"

#include "base/Plane3.h"
#include "core/geometry/YShell.h"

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
    shell_.release();
    return YvNode::OnFieldChanged(field);
}

YvNode* YvNodeShell::convertTo(const RtType*, int) { return nullptr; }

bool YvNodeShell::isOutsideBBox(const Point3& point) { return shell_ && shell_->IsOutsideBBox(point) != 0; }

bool YvNodeShell::isPlanar() {
    Plane3 plane;
    return shell_ && shell_->GetPlane(plane) == 1;
}

bool YvNodeShell::isClosed() { return shell_ && (shell_->props & YShell::kClosed) != 0; }

bool YvNodeShell::isConvex() { return shell_ && shell_->IsConvex(); }

int YvNodeShell::BuildShell(YTraversal&) { return 0; }

void YvNodeShell::setShell(YShell* shell) {
    shell_.assign(shell);
    if (shell_) shell_->UpdateAndStrip();
}
