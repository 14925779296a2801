// The chat control that the hidden chat dialog drives. Its properties,
// methods and events keep the control's dispatch numbers, given beside each:
// the control (connection state 40, channel collection 46, login 92), the
// channel collection (item 0, count 30, create 80, remove 81) and a channel
// (position 10, state 11, name 12, join 61, leave 62, send 63). Events carry
// their numbers 110 to 130. Events are raised only from Poll, never from
// inside a call of the dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChatControl;

// One channel of the collection.
class ChatChannel {
public:
    enum : int32_t { kLeft = 0, kJoining = 1, kJoined = 2, kLeaving = 3 };

    ChatChannel(ChatControl& control, int32_t position) : control_(control), position_(position) {}

    int32_t Position() const { return position_; }  // 10, from 1
    int32_t State() const { return state_; }        // 11
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }  // 12
    void Join();                                             // 61
    void Leave();                                            // 62
    // 63: the message types; another type is refused with a channel error.
    enum : int32_t { kPlainMessage = 0, kNoticeMessage = 1, kActionMessage = 2 };
    void Send(int32_t type, const std::string& message);

    // The control's side.
    void SetState(int32_t state) { state_ = state; }
    void SetPosition(int32_t position) { position_ = position; }
    std::vector<std::string> members;  // nicknames seen in the channel

private:
    ChatControl& control_;
    int32_t position_;
    int32_t state_ = kLeft;
    std::string name_;
};

// The channel collection (46).
class ChatChannels {
public:
    explicit ChatChannels(ChatControl& control) : control_(control) {}
    int32_t Count() const { return int32_t(channels_.size()); }  // 30
    // 0: by position from 1, or by name; null when there is none.
    ChatChannel* Item(int32_t position) const;
    ChatChannel* Item(const std::string& name) const;
    bool Contains(const ChatChannel* channel) const;
    // 80: a new channel at position (1 .. Count + 1; later ones move up).
    ChatChannel* Create(int32_t position, const std::string& name);
    // 81: removes the channel at position; later ones move down.
    void Remove(int32_t position);

private:
    ChatControl& control_;
    std::vector<std::unique_ptr<ChatChannel>> channels_;
};

// An event of the control: its number and the arguments it carries.
struct ChatEvent {
    enum : int32_t {
        kStateChanged = 110,    // number: the new connection state
        kError = 111,           // number: code; text: description; extra (a failed connection: its server)
        kChannelState = 112,    // channel; number: its new state
        kChannelError = 113,    // channel; number: code; text: description
        kMemberEntered = 116,   // channel; nick
        kMemberLeft = 117,      // channel; nick
        kMemberGone = 122,      // channel; nick (quit or kicked); text: reason; extra: who kicked
        kServerText = 129,      // number; text
        kMessage = 130,         // channel; nick: sender; number: type; text; extra: recipients
    };
    int32_t id = 0;
    ChatChannel* channel = nullptr;
    int32_t number = 0;
    std::string nick, text, extra;
    bool textIsString = true;  // 130: the message arrived as a string
    bool connectionFailed = false;  // 111: the login could not connect, or the connection broke
};

class ChatControl {
public:
    enum : int32_t { kClosed = 0, kConnecting = 1, kLoggingIn = 3, kConnected = 4 };

    ChatControl() : channels_(*this) {}
    virtual ~ChatControl() = default;
    ChatControl(const ChatControl&) = delete;
    ChatControl& operator=(const ChatControl&) = delete;

    virtual int32_t ConnectionState() const = 0;  // 40
    ChatChannels& Channels() { return channels_; }  // 46
    // 92: starts logging in; while a login runs or the control is connected,
    // nothing happens. origin names the world that asked (empty for the
    // user's own server): its address rule holds for the connection.
    virtual void Login(const std::string& server, const std::string& nick, const std::string& origin) = 0;
    // Runs the control: reads and writes the connection and raises events.
    virtual void Poll() = 0;

    // What the channels ask for (61, 62, 63).
    virtual void JoinChannel(ChatChannel& channel) = 0;
    virtual void LeaveChannel(ChatChannel& channel) = 0;
    virtual void SendToChannel(ChatChannel& channel, int32_t type, const std::string& message) = 0;

    // The event sink.
    std::function<void(const ChatEvent&)> onEvent;

protected:
    void Raise(const ChatEvent& event) {
        if (onEvent) onEvent(event);
    }

private:
    ChatChannels channels_;
};

// The control on our own IRC client.
std::unique_ptr<ChatControl> CreateIrcChatControl();
