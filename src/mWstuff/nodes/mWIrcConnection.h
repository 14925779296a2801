// The chat node: logs in to a chat server with a nickname, enters and leaves a
// room, sends messages to it and turns the chat control's events into eventOuts.
#pragma once

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class mWIrcConnection : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWIrcConnection();
    YvFieldData* getFieldData() override;

    // Handlers of set_enterRoom, set_roomTopic and set_sendMessage. They act
    // through the hidden chat dialog, which this build does not have yet: the
    // events are accepted and change nothing.
    int enterRoom(YvField* value);
    int roomTopic(YvField* value);
    int sendMessage(YvField* value);

    YvSFString irc_serverUrl;  // host:port
    YvSFString room_name;
    YvSFString this_participantAlias;
    YvSFInt32 State_changed{0};
    YvSFString Error_occured;
    YvSFString Roomtopic_changed;
    YvSFString Member_entered;
    YvSFString Member_gone;
    YvSFString Message_received;
    YvSFString Message_from;

    static YvClassFields fields;
};
