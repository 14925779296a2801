/*
 * Implements the channel collection and an IRC-backed chat control. ChatChannels keeps channels in
 * a vector whose 1-based positions are renumbered after each insert or erase, and ChatChannel
 * forwards join, leave and send to its control. IrcChatControl drives an IrcClient: Login only
 * records the parameters, the next Poll connects, and server lines reach OnMessage, which updates
 * connection, channel and member state and queues ChatEvents. Events are queued rather than raised
 * directly; Poll drains the queue after polling the client, dropping events whose channel has been
 * removed. The connection state starts at kClosed, goes through kConnecting and kLoggingIn to
 * kConnected, and returns to kClosed when the link fails or ends.
 */
#include "nodes/mWstuff/ChatControl.h"

#include <algorithm>
#include <cstring>

#include "platform/IrcClient.h"

void ChatChannel::Join() { control_.JoinChannel(*this); }

void ChatChannel::Leave() { control_.LeaveChannel(*this); }

void ChatChannel::Send(int32_t type, const std::string& message) { control_.SendToChannel(*this, type, message); }

// Positions are 1-based; anything outside 1..Count() gives null.
ChatChannel* ChatChannels::Item(int32_t position) const {
    if (position < 1 || position > Count()) return nullptr;
    return channels_[size_t(position - 1)].get();
}

// Names compare with IrcSameName; the lowest position wins when several match.
ChatChannel* ChatChannels::Item(const std::string& name) const {
    for (const auto& channel : channels_)
        if (IrcSameName(channel->Name(), name)) return channel.get();
    return nullptr;
}

// Compares pointers only, so it can test a channel that has already been removed without touching
// it.
bool ChatChannels::Contains(const ChatChannel* channel) const {
    for (const auto& c : channels_)
        if (c.get() == channel) return true;
    return false;
}

ChatChannel* ChatChannels::Create(int32_t position, const std::string& name) {
    // Out-of-range positions are clamped: with 3 channels, 0 becomes 1 and 7 becomes 4 (append).
    position = std::clamp(position, 1, Count() + 1);
    auto channel = std::make_unique<ChatChannel>(control_, position);
    channel->SetName(name);
    ChatChannel* made = channel.get();
    channels_.insert(channels_.begin() + (position - 1), std::move(channel));
    // The insert shifts later channels, so all of them are renumbered.
    for (size_t i = 0; i < channels_.size(); ++i) channels_[i]->SetPosition(int32_t(i + 1));
    return made;
}

void ChatChannels::Remove(int32_t position) {
    if (position < 1 || position > Count()) return;
    channels_.erase(channels_.begin() + (position - 1));
    // Later channels move down one position; ChatContainerDlg shifts its node table the same way.
    for (size_t i = 0; i < channels_.size(); ++i) channels_[i]->SetPosition(int32_t(i + 1));
}

namespace {

// Numerics about one channel, the channel being the second parameter.
bool IsChannelError(int numeric) {
    switch (numeric) {
    case 403: case 404: case 405: case 437: case 442: case 471: case 473: case 474: case 475: case 476: case 477:
    case 482:
        return true;
    default:
        return false;
    }
}

// Channel errors that answer a JOIN: the channel was not entered.
bool IsJoinRefusal(int numeric) {
    // 404, 442 and 482 are channel errors that leave a joining channel's state unchanged.
    switch (numeric) {
    case 403: case 405: case 437: case 471: case 473: case 474: case 475: case 476: case 477:
        return true;
    default:
        return false;
    }
}

void AddMember(ChatChannel& channel, const std::string& nick) {
    // Duplicates under IrcSameName are not added twice.
    for (const std::string& m : channel.members)
        if (IrcSameName(m, nick)) return;
    channel.members.push_back(nick);
}

// Removes only the first match; the result tells QUIT and NICK handling whether the nick was
// listed.
bool RemoveMember(ChatChannel& channel, const std::string& nick) {
    auto& m = channel.members;
    auto it = std::find_if(m.begin(), m.end(), [&](const std::string& n) { return IrcSameName(n, nick); });
    if (it == m.end()) return false;
    m.erase(it);
    return true;
}

// Room the server needs before our text in a relayed line: ":nick!user@host "
// with the longest user and host names servers give.
constexpr size_t kRelayPrefixRoom = 1 + 1 + 10 + 1 + 64 + 1;

class IrcChatControl : public ChatControl {
public:
    IrcChatControl() {
        // Lines parsed by the client arrive here during client_.Poll.
        client_.onMessage = [this](const IrcMessage& m) { OnMessage(m); };
    }

    int32_t ConnectionState() const override { return state_; }

    void Login(const std::string& server, const std::string& nick, const std::string& origin) override {
        // Ignored unless closed; the connection itself is opened by the next Poll.
        if (state_ != kClosed) return;
        server_ = server;
        nick_ = nick;
        origin_ = origin;
        loginPending_ = true;
        SetState(kConnecting);
    }

    void Poll() override {
        if (loginPending_) StartLogin();
        if (client_.GetState() != IrcClient::State::Closed) {
            // False means the link ended; an empty ClosedReason queues no error event.
            if (!client_.Poll()) {
                ConnectionEnded(client_.ClosedReason());
            } else if (client_.GetState() == IrcClient::State::Registering && state_ < kLoggingIn) {
                SetState(kLoggingIn);
            }
        }
        // Handlers may call the control again and queue more; a channel that
        // went away meanwhile gets no further events.
        for (int rounds = 0; !queue_.empty() && rounds < 64; ++rounds) {
            std::vector<ChatEvent> events;
            events.swap(queue_);
            for (const ChatEvent& e : events)
                if (!e.channel || Channels().Contains(e.channel)) Raise(e);
        }
    }

    void JoinChannel(ChatChannel& channel) override {
        // Before the connection is up this does nothing; the dialog joins all rooms on kConnected.
        if (state_ != kConnected || channel.State() == ChatChannel::kJoined) return;
        if (!IrcValidName(channel.Name())) {
            Queue(ChatEvent::kChannelError, &channel, 0, {}, "invalid room name");
            return;
        }
        client_.SendLine("JOIN " + channel.Name());
        // The channel stays kJoining until the server echoes a JOIN from our own nick.
        channel.SetState(ChatChannel::kJoining);
    }

    void LeaveChannel(ChatChannel& channel) override {
        if (channel.State() == ChatChannel::kLeft) return;
        // When connected, PART is sent and the channel waits for the echo; otherwise it is left at
        // once and the kLeft event lets the dialog remove it.
        if (state_ == kConnected && IrcValidName(channel.Name())) {
            client_.SendLine("PART " + channel.Name());
            channel.SetState(ChatChannel::kLeaving);
        } else {
            channel.SetState(ChatChannel::kLeft);
            Queue(ChatEvent::kChannelState, &channel, ChatChannel::kLeft);
        }
    }

    // A plain message and an action go as PRIVMSG (the action framed as
    // CTCP ACTION), a notice as NOTICE, which nobody answers automatically.
    void SendToChannel(ChatChannel& channel, int32_t type, const std::string& message) override {
        if (state_ != kConnected || channel.State() != ChatChannel::kJoined) {
            Queue(ChatEvent::kChannelError, &channel, 0, {}, "not in room " + channel.Name());
            return;
        }
        const char* verb = "PRIVMSG ";
        const char* open = "";
        const char* close = "";
        std::string text = IrcSafeText(message);
        switch (type) {
            case ChatChannel::kPlainMessage: break;
            case ChatChannel::kNoticeMessage: verb = "NOTICE "; break;
            case ChatChannel::kActionMessage:
                // The framing byte inside the text would end the action early.
                std::erase(text, '\x01');
                open = "\x01" "ACTION ";
                close = "\x01";
                break;
            default:
                Queue(ChatEvent::kChannelError, &channel, 0, {}, "unknown message type " + std::to_string(type));
                return;
        }
        const std::string command = verb + channel.Name() + " :";
        // The overhead is the command, the framing, 2 line-end bytes, 78 bytes of relay prefix and
        // our nick: "PRIVMSG #room :" plain from nick "bob" uses 15 + 2 + 78 + 3 = 98.
        const size_t used =
            command.size() + std::strlen(open) + std::strlen(close) + 2 + kRelayPrefixRoom + client_.Nick().size();
        // Each piece gets at least 4 bytes, even when the overhead nearly fills a line.
        const size_t room = IrcClient::kMaxLine > used + 4 ? IrcClient::kMaxLine - used : 4;
        // Every piece goes as its own line with the full command and framing.
        for (const std::string& piece : IrcSplitText(text, room)) client_.SendLine(command + open + piece + close);
    }

private:
    void Queue(int32_t id, ChatChannel* channel, int32_t number = 0, const std::string& nick = {},
               const std::string& text = {}, const std::string& extra = {}) {
        ChatEvent e;
        e.id = id;
        e.channel = channel;
        e.number = number;
        e.nick = nick;
        e.text = text;
        e.extra = extra;
        queue_.push_back(std::move(e));
    }

    void SetState(int32_t state) {
        // A repeated state queues no event.
        if (state_ == state) return;
        state_ = state;
        Queue(ChatEvent::kStateChanged, nullptr, state);
    }

    // Our own join or leave confirmed: the member list starts afresh.
    void SetChannelState(ChatChannel& channel, int32_t state) {
        if (channel.State() == state) return;
        channel.SetState(state);
        // The list is cleared on both join and leave; after a join the names reply fills it again.
        channel.members.clear();
        Queue(ChatEvent::kChannelState, &channel, state);
    }

    void StartLogin() {
        loginPending_ = false;
        std::string error;
        // An empty server fails without connecting: an error event, then kClosed.
        if (server_.empty()) {
            error = "no chat server set";
        } else if (client_.Connect(server_, nick_, error, origin_)) {
            return;
        }
        QueueConnectionFailure(error);
        SetState(kClosed);
    }

    void QueueConnectionFailure(const std::string& reason) {
        Queue(ChatEvent::kError, nullptr, 0, {}, "irc: " + reason, server_);
        // This flag makes the dialog report the failure to the user, not only to the nodes.
        queue_.back().connectionFailed = true;
    }

    void ConnectionEnded(const std::string& reason) {
        // An empty reason means no error is reported to the user or the nodes.
        if (!reason.empty()) QueueConnectionFailure(reason);
        SetState(kClosed);
        // Rooms being left are gone; the others wait for the next login.
        for (int32_t i = 1; i <= Channels().Count(); ++i) {
            ChatChannel* c = Channels().Item(i);
            const bool leaving = c->State() == ChatChannel::kLeaving;
            c->SetState(ChatChannel::kLeft);
            c->members.clear();
            if (leaving) Queue(ChatEvent::kChannelState, c, ChatChannel::kLeft);
        }
    }

    // The channels of that name in state state.
    std::vector<ChatChannel*> Named(const std::string& name, int32_t state) {
        std::vector<ChatChannel*> found;
        for (int32_t i = 1; i <= Channels().Count(); ++i) {
            ChatChannel* c = Channels().Item(i);
            // A state of -1 matches every state.
            if (IrcSameName(c->Name(), name) && (state < 0 || c->State() == state)) found.push_back(c);
        }
        return found;
    }

    void OnMessage(const IrcMessage& m) {
        const int numeric = m.Numeric();
        const std::string nick = IrcStripControls(m.UserNick());
        const std::string& me = client_.Nick();
        const bool fromMe = !nick.empty() && IrcSameName(nick, me);
        // The server's welcome, numeric 001, marks the login complete.
        if (numeric == 1) {
            SetState(kConnected);
        } else if (m.command == "JOIN" && !nick.empty()) {
            // Our own JOIN confirms a channel of that name in any state; someone else's counts
            // only in joined channels.
            for (ChatChannel* c : Named(m.Param(0), fromMe ? -1 : ChatChannel::kJoined)) {
                if (fromMe) {
                    SetChannelState(*c, ChatChannel::kJoined);
                } else {
                    AddMember(*c, nick);
                    Queue(ChatEvent::kMemberEntered, c, 0, nick);
                }
            }
        } else if (m.command == "PART" && !nick.empty()) {
            for (ChatChannel* c : Named(m.Param(0), fromMe ? -1 : ChatChannel::kJoined)) {
                if (fromMe) {
                    SetChannelState(*c, ChatChannel::kLeft);
                } else {
                    RemoveMember(*c, nick);
                    Queue(ChatEvent::kMemberLeft, c, 0, nick);
                }
            }
        } else if (m.command == "QUIT" && !nick.empty() && !fromMe) {
            // The quit message travels as the event text, and an event is queued only where the
            // nick was listed.
            for (int32_t i = 1; i <= Channels().Count(); ++i) {
                ChatChannel* c = Channels().Item(i);
                if (c->State() == ChatChannel::kJoined && RemoveMember(*c, nick))
                    Queue(ChatEvent::kMemberGone, c, 0, nick, IrcStripControls(m.Param(0)));
            }
        } else if (m.command == "KICK" && !nick.empty()) {
            const std::string victim = IrcStripControls(m.Param(1));
            // A kick naming an invalid nick is ignored.
            if (!IrcValidName(victim)) return;
            const bool meKicked = IrcSameName(victim, me);
            for (ChatChannel* c : Named(m.Param(0), ChatChannel::kJoined)) {
                RemoveMember(*c, victim);
                // The kick reason is the text and the kicker is the extra; when we are the one
                // kicked, the channel also becomes kLeft with its own event after this one.
                Queue(ChatEvent::kMemberGone, c, 0, victim, IrcStripControls(m.Param(2)), nick);
                if (meKicked) SetChannelState(*c, ChatChannel::kLeft);
            }
        } else if (m.command == "NICK" && !nick.empty()) {
            const std::string renamed = IrcStripControls(m.Param(0));
            for (int32_t i = 1; i <= Channels().Count(); ++i) {
                ChatChannel* c = Channels().Item(i);
                // The renamed member stays in place only with a valid new name; no event is
                // queued.
                if (RemoveMember(*c, nick) && IrcValidName(renamed)) AddMember(*c, renamed);
            }
        } else if (m.command == "PRIVMSG" && !nick.empty()) {
            // Only rooms; private messages and CTCP requests are never answered.
            for (ChatChannel* c : Named(m.Param(0), ChatChannel::kJoined))
                Queue(ChatEvent::kMessage, c, 0, nick, IrcStripControls(m.Param(1)), m.Param(0));
        } else if (m.command == "NOTICE" && m.prefix.find('!') == std::string::npos) {
            Queue(ChatEvent::kServerText, nullptr, 0, {}, IrcStripControls(m.Param(m.params.size() - 1)));
        } else if (numeric == 372 || numeric == 375 || numeric == 376 || numeric == 422) {
            Queue(ChatEvent::kServerText, nullptr, numeric, {}, IrcStripControls(m.Param(m.params.size() - 1)));
        } else if (numeric == 353) {
            // The names reply gives the channel as parameter 2 and space-separated nicks as
            // parameter 3: "@alice +bob" adds alice and bob, each with a kMemberEntered event.
            for (ChatChannel* c : Named(m.Param(2), ChatChannel::kJoined)) {
                const std::string& names = m.Param(3);
                size_t pos = 0;
                while (pos < names.size()) {
                    size_t end = names.find(' ', pos);
                    if (end == std::string::npos) end = names.size();
                    std::string member = IrcStripControls(names.substr(pos, end - pos));
                    pos = end + 1;
                    // Status prefixes are stripped; a token made only of prefixes becomes empty.
                    member.erase(0, member.find_first_not_of("@+%&~!"));
                    // Our own nick is never listed as a member.
                    if (!IrcValidName(member) || IrcSameName(member, me)) continue;
                    AddMember(*c, member);
                    Queue(ChatEvent::kMemberEntered, c, 0, member);
                }
            }
        } else if (m.command == "ERROR") {
            // Not flagged as a connection failure, so the dialog passes it to the nodes without
            // telling the user.
            Queue(ChatEvent::kError, nullptr, 0, {}, IrcStripControls(m.Param(0)));
        } else if (numeric >= 400 && numeric < 600) {
            const std::string description = IrcStripControls(m.Param(m.params.size() - 1));
            std::vector<ChatChannel*> channels;
            // A channel error names its channel in parameter 1 and matches it in any state.
            if (IsChannelError(numeric)) channels = Named(m.Param(1), -1);
            for (ChatChannel* c : channels) {
                // The refused join is set to kLeft directly, so no kChannelState event is queued
                // for it.
                if (IsJoinRefusal(numeric) && c->State() == ChatChannel::kJoining) c->SetState(ChatChannel::kLeft);
                Queue(ChatEvent::kChannelError, c, numeric, {}, description);
            }
            // Errors that match no channel become connection-wide, with parameter 1 as the extra.
            if (channels.empty())
                Queue(ChatEvent::kError, nullptr, numeric, {}, description, IrcStripControls(m.Param(1)));
        }
    }

    IrcClient client_;
    int32_t state_ = kClosed;
    bool loginPending_ = false;
    std::string server_, nick_, origin_;
    std::vector<ChatEvent> queue_;
};

}  // namespace

// ChatContainerDlg::Create installs the control made here.
std::unique_ptr<ChatControl> CreateIrcChatControl() { return std::make_unique<IrcChatControl>(); }
