// The input event node that also carries the window's own events into the
// world: the URL bar's text as guiMFStringOut, the chat bar's text as
// IRCSendMessage, a focus node passed around, and a flag that lets the next key
// press bypass the view's own key handling. A world declares one under the DEF
// name "mWUserWorldInterface" at its top level.
#pragma once

#include "nodes/interaction/YvEvent.h"
#include "vrml/YvMFString.h"

class mWUserWorldInterface : public YvEvent {
    RT_DECLARE_TYPE()
public:
    mWUserWorldInterface();
    YvFieldData* getFieldData() override;
    void onBrowserSet() override;

    // Handlers. setIRCBarVisible shows or hides the main frame's chat bar at
    // once; setIRCMessage appends the text standing in the chat bar's edit
    // field (not the event's) to the bar's list. Both reach the window through
    // the browser's host and do nothing without one.
    int setIRCBarVisible(YvField* value);
    int setIRCMessage(YvField* value);
    // CurrentFocusNode = the node received (the ordinary setter, sent).
    int setFocusNode(YvField* value);
    // guiMFStringOut = [the string], marked changed and sent to its routes.
    int guiStringIn(YvField* value);
    // Talk!: IRCSendMessage = text, marked changed and sent to its routes.
    void SendIRCMessage(const char* text);

    YvSFString IRCSendMessage;
    YvSFNode CurrentFocusNode;
    YvMFString guiMFStringOut;
    YvSFBool overrideKeyCode{false};

    static YvClassFields fields;
};
