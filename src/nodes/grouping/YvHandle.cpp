/*
 * Handle and BoxHandle share the grouping fields bboxSize, bboxCenter, children, addChildren and
 * removeChildren; Handle marks itself as not a standard node, and BoxHandle does so through its
 * base.
 */
#include "nodes/grouping/YvHandle.h"

RT_DEFINE_TYPE(YvHandle, Yv2Group);
RT_DEFINE_TYPE(YvBoxHandle, YvHandle);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kHandleFields[] = {kBboxSize, kBboxCenter, kChildren, kAddChildren, kRemoveChildren};
}  // namespace

YvClassFields YvHandle::fields(kHandleFields);
YvClassFields YvBoxHandle::fields(kHandleFields);

YvHandle::YvHandle() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvHandle::getFieldData() { return fields.data(); }

YvBoxHandle::YvBoxHandle() { fields.attach(this); }
YvFieldData* YvBoxHandle::getFieldData() { return fields.data(); }
