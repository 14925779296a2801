/*
 * Binds set_PropRequest, an MFString method eventIn, to propRequest, and exposes propVal as the
 * node's eventOut. The handler ignores its request and returns 0.
 */
#include "mWstuff/nodes/mWPropReadNode.h"

RT_DEFINE_TYPE(mWPropReadNode, YvNode);

namespace {
const YvFieldDecl kPropReadNodeFields[] = {
    {"set_PropRequest", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWPropReadNode::propRequest), &YvMFString::classType, kYvMFString},
    {"propVal", kYvEventOut, yvFieldOf<&mWPropReadNode::propVal>},
};
}  // namespace

YvClassFields mWPropReadNode::fields(kPropReadNodeFields);

mWPropReadNode::mWPropReadNode() { fields.attach(this); }

YvFieldData* mWPropReadNode::getFieldData() { return fields.data(); }

// propVal is never written here.
int mWPropReadNode::propRequest(YvField*) { return 0; }
