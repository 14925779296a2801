/*
 * Carries out the chat node's three eventIns through the program's one hidden chat dialog,
 * ChatContainerDlg. enterRoom checks that server, room and alias are set, lets the user's Irc
 * settings replace server and nickname, checks the channel and nickname, creates the dialog and
 * registers it with the browser on first need, then either leaves the channel or logs in (only
 * when not connected) and enters it. sendMessage hands the text to the dialog for the node's
 * channel. Every refusal goes out as a text on Error_occured, and the destructor makes an existing
 * dialog forget the node.
 */
#include "nodes/mWstuff/mWIrcConnection.h"

#include "nodes/YNodeBrowser.h"
#include "nodes/mWstuff/ChatContainerDlg.h"
#include "platform/IrcClient.h"
#include "platform/Settings.h"

RT_DEFINE_TYPE(mWIrcConnection, YvNode);

namespace {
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

mWIrcConnection::~mWIrcConnection() {
    // Only a dialog that Find returns is told; when there is none, the node goes without touching
    // the chat.
    if (ChatContainerDlg* dialog = ChatContainerDlg::Find()) dialog->Forget(this);
}

YvFieldData* mWIrcConnection::getFieldData() { return fields.data(); }

namespace {

// A null text and "" both count as empty, so enterRoom refuses either.
bool IsEmpty(const YvSFString& field) {
    const char* text = field.getValue();
    return !text || !*text;
}

// Stores text without the change reaction and without an event.
void StoreQuietly(YvSFString& field, const std::string& text) {
    // enableNotify hands back the earlier state, which is put back after the store.
    const bool notify = field.enableNotify(false);
    field.setValue(text.c_str());
    field.enableNotify(notify);
}

}  // namespace

// With room_name "lobby" the channel is "#lobby"; a null room gives just "#".
std::string mWIrcConnection::ChannelName() const {
    const char* room = room_name.getValue();
    return std::string("#") + (room ? room : "");
}

// Notification stays on here, unlike in StoreQuietly, so Error_occured and the other eventOuts
// really send.
void mWIrcConnection::SendString(YvSFString& field, const std::string& text) { field.setValue(text.c_str()); }

int mWIrcConnection::enterRoom(YvField* value) {
    YNodeBrowser* view = NodeBrowserOf(this);
    if (!view || !value || !value->IsA(&YvSFBool::classType)) return 0;
    const bool enter = static_cast<const YvSFBool*>(value)->getValue();
    // This is checked before the settings override, so a world must name all three even when the
    // settings would replace server and nickname.
    if (IsEmpty(irc_serverUrl) || IsEmpty(room_name) || IsEmpty(this_participantAlias)) {
        SendError("irc: one or more of irc_serverUrl/room_name/this_participantAlias missing");
        return 0;
    }
    const Settings& settings = AppSettings();
    // The server the world names is reached by the world's rule; one the
    // user's settings put in its place is the user's own.
    const char* world = view->GetWorldUrl();
    // The world's URL goes to Login as the origin; it is cleared below only when the settings
    // supply the server.
    std::string origin = world ? world : "";
    // With the default of 1 the settings apply unless the user sets override to 0.
    if (settings.GetInt("Irc", "override", 1) != 0) {
        // A setting left empty keeps the world's value: there is no server to
        // put in its place.
        const std::string server = settings.GetString("Irc", "server", "");
        // With override on and no nick setting, the alias becomes "myNick".
        const std::string nickSetting = settings.GetString("Irc", "nick", "myNick");
        if (!server.empty()) {
            StoreQuietly(irc_serverUrl, server);
            origin.clear();
        }
        if (!nickSetting.empty()) StoreQuietly(this_participantAlias, nickSetting);
    }
    // Names go into protocol commands as they are: anything that could end
    // or split a command is refused.
    const std::string channel = ChannelName();
    // The channel is checked for leaving too, the nickname only for entering.
    if (!IrcValidName(channel)) {
        SendError("irc: room_name holds characters a chat room name cannot have");
        return 0;
    }
    const std::string nick = this_participantAlias.getValue() ? this_participantAlias.getValue() : "";
    if (enter && !IrcValidName(nick)) {
        SendError("irc: this_participantAlias holds characters a nickname cannot have");
        return 0;
    }
    ChatContainerDlg& dialog = ChatContainerDlg::Instance();
    // A browser without a chat dialog gets the shared one, which is created first when it does not
    // exist yet.
    if (!view->GetChatDialog() || !dialog.Created()) {
        dialog.Create(view);
        view->SetChatDialog(&dialog);
    }
    if (!enter) {
        dialog.Leave(channel);
        return 1;
    }
    ChatControl* control = dialog.Control();
    // An existing connection is reused as it is: a node entering while connected joins without its
    // own server or nickname being used.
    if (control->ConnectionState() != ChatControl::kConnected)
        control->Login(irc_serverUrl.getValue() ? irc_serverUrl.getValue() : "", nick, origin);
    dialog.Enter(this, channel);
    return 1;
}

int mWIrcConnection::roomTopic(YvField*) {
    if (!getBrowser()) return 0;
    SendError("irc: set_roomTopic not implemented yet");
    return 1;
}

int mWIrcConnection::sendMessage(YvField* value) {
    YNodeBrowser* view = NodeBrowserOf(this);
    if (!view || !value || !value->IsA(&YvSFString::classType)) return 0;
    const char* text = static_cast<const YvSFString*>(value)->getValue();
    ChatContainerDlg* dialog = view->GetChatDialog();
    // A missing dialog and a Send that returns false both give "irc: login first" and 0.
    if (!dialog || !dialog->Send(ChannelName(), text ? text : "")) {
        SendError("irc: login first");
        return 0;
    }
    return 1;
}
