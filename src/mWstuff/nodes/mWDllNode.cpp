/*
 * Binds the plug-in node's fields to its members. InterfaceDescription is an exposed field,
 * fromDll an eventOut, and toDll a method eventIn taking an MFString. The toDll handler copies the
 * incoming strings into the node's exchange list.
 */
#include "mWstuff/nodes/mWDllNode.h"

RT_DEFINE_TYPE(mWDllNode, YvNode);

namespace {
const YvFieldDecl kDllNodeFields[] = {
    {"InterfaceDescription", kYvExposedField, yvFieldOf<&mWDllNode::InterfaceDescription>},
    {"fromDll", kYvEventOut, yvFieldOf<&mWDllNode::fromDll>},
    {"toDll", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWDllNode::toDll),
     &YvMFString::classType, kYvMFString},
};
}  // namespace

YvClassFields mWDllNode::fields(kDllNodeFields);

mWDllNode::mWDllNode() { fields.attach(this); }

YvFieldData* mWDllNode::getFieldData() { return fields.data(); }

int mWDllNode::toDll(YvField* value) {
    // A null field, or one that is not an MFString, is refused with 0, and the list is left as it
    // was.
    if (!value || !value->IsA(&YvMFString::classType)) return 0;
    const auto* list = static_cast<const YvMFString*>(value);
    // The list is cleared first, so it holds only the latest event's strings; an empty event
    // leaves it empty.
    exchange_.clear();
    for (int32_t i = 0; i < list->getNum(); ++i) exchange_.emplace_back(list->getString(i));
    return 1;
}
