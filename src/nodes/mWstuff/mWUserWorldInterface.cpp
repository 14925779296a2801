/*
 * Makes the world's interface node an event node whose field table lists its own chat, focus,
 * GUI-string and key-override entries ahead of the fields it inherits from YvEvent. Each eventIn
 * handler returns 0 for a missing or wrongly typed value and 1 otherwise. The handlers either call
 * the node's browser for chat-bar work or set one of the node's own eventOuts. Every eventOut here
 * except CurrentFocusNode is written with notification switched off and then forwarded, so routes
 * get the value without the node's own change reaction running. When a browser is set, the node
 * registers itself as that browser's event node.
 */
#include "nodes/mWstuff/mWUserWorldInterface.h"

#include "nodes/YNodeBrowser.h"
#include "vrml/YvFieldForward.h"

RT_DEFINE_TYPE(mWUserWorldInterface, YvEvent);

namespace {
// The node's own entries, then the event fields in their order; type is an
// exposedField here.
const YvFieldDecl kUserWorldInterfaceFields[] = {
    {"setIRCBarVisible", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWUserWorldInterface::setIRCBarVisible), &YvSFBool::classType, kYvSFBool},
    {"setIRCMessage", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWUserWorldInterface::setIRCMessage), &YvSFString::classType, kYvSFString},
    {"IRCSendMessage", kYvEventOut, yvFieldOf<&mWUserWorldInterface::IRCSendMessage>},
    {"setFocusNode", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWUserWorldInterface::setFocusNode), &YvSFNode::classType, kYvSFNode},
    {"CurrentFocusNode", kYvEventOut, yvFieldOf<&mWUserWorldInterface::CurrentFocusNode>},
    {"guiMFStringOut", kYvEventOut, yvFieldOf<&mWUserWorldInterface::guiMFStringOut>},
    {"guiStringIn", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWUserWorldInterface::guiStringIn), &YvSFString::classType, kYvSFString},
    {"overrideKeyCode", kYvExposedField, yvFieldOf<&mWUserWorldInterface::overrideKeyCode>},
    {"type", kYvExposedField, yvFieldOf<&YvEvent::type>},
    {"cancelBubble", kYvExposedField, yvFieldOf<&YvEvent::cancelBubble>},
    {"altKey", kYvEventOut, yvFieldOf<&YvEvent::altKey>},
    {"ctrlKey", kYvEventOut, yvFieldOf<&YvEvent::ctrlKey>},
    {"shiftKey", kYvEventOut, yvFieldOf<&YvEvent::shiftKey>},
    {"button", kYvEventOut, yvFieldOf<&YvEvent::button>},
    {"keyCode", kYvEventOut, yvFieldOf<&YvEvent::keyCode>},
    {"client", kYvEventOut, yvFieldOf<&YvEvent::client>},
    {"screen", kYvEventOut, yvFieldOf<&YvEvent::screen>},
    {"position", kYvEventOut, yvFieldOf<&YvEvent::position>},
    {"target", kYvEventOut, yvFieldOf<&YvEvent::target>},
    {"returnValue", kYvExposedField, yvFieldOf<&YvEvent::returnValue>},
};
}  // namespace

// Binds the class's static declaration table once; each instance joins it in the constructor.
YvClassFields mWUserWorldInterface::fields(kUserWorldInterfaceFields);

// Attaching in the constructor binds every declared member of this instance to the shared table
// before any field is read or routed.
mWUserWorldInterface::mWUserWorldInterface() { fields.attach(this); }

YvFieldData* mWUserWorldInterface::getFieldData() { return fields.data(); }

// A world's interface node given a browser becomes the browser's event node.
void mWUserWorldInterface::onBrowserSet() { NodeBrowserOf(this)->SetEventNode(this); }

// A null or non-SFBool value is refused with 0.
int mWUserWorldInterface::setIRCBarVisible(YvField* value) {
    if (!value || !value->IsA(&YvSFBool::classType)) return 0;
    // Without a browser the value is dropped, but the call still counts as handled and returns 1.
    if (YNodeBrowser* browser = NodeBrowserOf(this))
        browser->ShowChatBar(static_cast<const YvSFBool*>(value)->getValue());
    return 1;
}

// The incoming field is ignored entirely, so no type check is needed and the handler always
// returns 1.
int mWUserWorldInterface::setIRCMessage(YvField*) {
    if (YNodeBrowser* browser = NodeBrowserOf(this)) browser->AppendChatEditText();
    return 1;
}

int mWUserWorldInterface::setFocusNode(YvField* value) {
    if (!value || !value->IsA(&YvSFNode::classType)) return 0;
    // Unlike the other outputs, this goes through the normal setter, so the node's own change
    // reaction runs too.
    CurrentFocusNode.setValue(static_cast<const YvSFNode*>(value)->getValue());
    return 1;
}

int mWUserWorldInterface::guiStringIn(YvField* value) {
    if (!value || !value->IsA(&YvSFString::classType)) return 0;
    const char* text = static_cast<const YvSFString*>(value)->getValue();
    // enableNotify returns the previous state, which is restored afterwards so that an outer
    // caller's choice is kept.
    const bool notify = guiMFStringOut.enableNotify(false);
    // The MF field is replaced by a one-element list, so any earlier strings are dropped.
    guiMFStringOut.setValues(1, &text);  // stored without the change reaction
    guiMFStringOut.enableNotify(notify);
    yvForwardChanged(guiMFStringOut);
    return 1;
}

// Called from the window side rather than from a route, with the same quiet-set-then-forward order
// as guiStringIn.
void mWUserWorldInterface::SendIRCMessage(const char* text) {
    const bool notify = IRCSendMessage.enableNotify(false);
    IRCSendMessage.setValue(text);
    IRCSendMessage.enableNotify(notify);
    yvForwardChanged(IRCSendMessage);
}
