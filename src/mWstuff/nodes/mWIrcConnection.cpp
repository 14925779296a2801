/*
 * Binds the chat node's fields to its members. Three exposed fields hold the connection settings,
 * and three method eventIns are routed to handlers. Six eventOuts report state, errors, the topic,
 * members and messages, and Message_from is an exposed field. The three handlers ignore their
 * value, change no field and return 0.
 */
#include "mWstuff/nodes/mWIrcConnection.h"

RT_DEFINE_TYPE(mWIrcConnection, YvNode);

namespace {
// Each method eventIn entry names its handler and the field type it accepts. set_enterRoom takes
// an SFBool; set_roomTopic and set_sendMessage take an SFString.
const YvFieldDecl kIrcConnectionFields[] = {
    {"irc_serverUrl", kYvExposedField, yvFieldOf<&mWIrcConnection::irc_serverUrl>},
    {"room_name", kYvExposedField, yvFieldOf<&mWIrcConnection::room_name>},
    {"this_participantAlias", kYvExposedField, yvFieldOf<&mWIrcConnection::this_participantAlias>},
    {"set_enterRoom", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWIrcConnection::enterRoom),
     &YvSFBool::classType, kYvSFBool},
    {"set_roomTopic", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWIrcConnection::roomTopic),
     &YvSFString::classType, kYvSFString},
    {"set_sendMessage", kYvMethodEventIn, nullptr, nullptr,
     static_cast<YvEventHandler>(&mWIrcConnection::sendMessage), &YvSFString::classType, kYvSFString},
    {"State_changed", kYvEventOut, yvFieldOf<&mWIrcConnection::State_changed>},
    {"Error_occured", kYvEventOut, yvFieldOf<&mWIrcConnection::Error_occured>},
    {"Roomtopic_changed", kYvEventOut, yvFieldOf<&mWIrcConnection::Roomtopic_changed>},
    {"Member_entered", kYvEventOut, yvFieldOf<&mWIrcConnection::Member_entered>},
    {"Member_gone", kYvEventOut, yvFieldOf<&mWIrcConnection::Member_gone>},
    {"Message_received", kYvEventOut, yvFieldOf<&mWIrcConnection::Message_received>},
    {"Message_from", kYvExposedField, yvFieldOf<&mWIrcConnection::Message_from>},
};
}  // namespace

YvClassFields mWIrcConnection::fields(kIrcConnectionFields);

mWIrcConnection::mWIrcConnection() { fields.attach(this); }

YvFieldData* mWIrcConnection::getFieldData() { return fields.data(); }

// Each handler returns 0 and sends out no event.
int mWIrcConnection::enterRoom(YvField*) { return 0; }

int mWIrcConnection::roomTopic(YvField*) { return 0; }

int mWIrcConnection::sendMessage(YvField*) { return 0; }
