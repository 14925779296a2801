// The chat node: logs in to a chat server with a nickname, enters and leaves a
// room, sends messages to it and turns the chat control's events into eventOuts.
#pragma once

#include <string>

#include "vrml/YvFieldData.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class mWIrcConnection : public YvNode {
    RT_DECLARE_TYPE()
public:
    mWIrcConnection();
    // Clears the node's entries of the chat dialog's table and leaves its rooms.
    ~mWIrcConnection() override;
    YvFieldData* getFieldData() override;

    // Handlers of set_enterRoom, set_roomTopic and set_sendMessage. They act
    // through the program's hidden chat dialog (ChatContainerDlg) and do
    // nothing for a node without a browser.
    int enterRoom(YvField* value);
    int roomTopic(YvField* value);
    int sendMessage(YvField* value);

    // Sets an eventOut through its ordinary setter: the event goes once.
    void SendString(YvSFString& field, const std::string& text);
    void SendError(const std::string& text) { SendString(Error_occured, text); }
    // "#" + room_name.
    std::string ChannelName() const;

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
