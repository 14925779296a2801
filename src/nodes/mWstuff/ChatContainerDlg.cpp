/*
 * Implements the program's single chat dialog and routes the chat control's events to chat nodes.
 * Instance makes a function-local static and records it in theDialog, so Find and PollChat can
 * reach it without creating it; the destructor clears that pointer. Create makes the IRC control
 * once and hooks its events to OnEvent. Enter and Forget keep the 1-based node table in step with
 * the control's channel positions, and every channel removal shifts later table entries down one,
 * so entry n always belongs to the channel at position n.
 */
#include "nodes/mWstuff/ChatContainerDlg.h"

#include <vector>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "nodes/mWstuff/mWIrcConnection.h"
#include "vrml/YvNodeRef.h"

namespace {
// Set only by Instance and cleared by the destructor; until the first Instance call Find returns
// null.
ChatContainerDlg* theDialog = nullptr;
}

ChatContainerDlg& ChatContainerDlg::Instance() {
    static ChatContainerDlg dialog;
    theDialog = &dialog;
    return dialog;
}

ChatContainerDlg* ChatContainerDlg::Find() { return theDialog; }

ChatContainerDlg::ChatContainerDlg() = default;

ChatContainerDlg::~ChatContainerDlg() {
    if (theDialog == this) theDialog = nullptr;
}

void ChatContainerDlg::Create(YNodeBrowser* view) {
    // The first view is kept; a later Create from another browser does not replace it unless
    // DetachView has cleared it.
    if (!view_) view_ = view;
    if (!control_) UseControl(CreateIrcChatControl());
}

void ChatContainerDlg::DetachView(YNodeBrowser* view) {
    if (view_ == view) view_ = nullptr;
}

void ChatContainerDlg::UseControl(std::unique_ptr<ChatControl> control) {
    control_ = std::move(control);
    if (control_) {
        // The control is owned by the dialog, so the captured pointer lives as long as the control
        // that calls it.
        control_->onEvent = [this](const ChatEvent& event) { OnEvent(event); };
    } else {
        // Without a control the channel positions mean nothing, so every entry and the view are
        // dropped.
        table_.fill(nullptr);
        view_ = nullptr;
    }
}

bool ChatContainerDlg::Enter(mWIrcConnection* node, const std::string& channelName) {
    if (!control_) return false;
    ChatChannels& channels = control_->Channels();
    // New rooms are always appended: with 3 channels the new one gets position 4 and table entry
    // 4.
    const int32_t position = channels.Count() + 1;
    ChatChannel* channel = channels.Create(position, channelName);
    channel->SetName(channelName);
    // Past position 512 the channel is still created and joined, but no node receives its events
    // and false is returned.
    if (position <= kTableSize) table_[size_t(position)] = node;
    // When not yet connected, the join happens in OnEvent once the state changes to kConnected.
    if (control_->ConnectionState() == ChatControl::kConnected) channel->Join();
    return position <= kTableSize;
}

void ChatContainerDlg::Leave(const std::string& channelName) {
    ChatChannel* channel = control_ ? control_->Channels().Item(channelName) : nullptr;
    if (channel && channel->State() == ChatChannel::kJoined) channel->Leave();
}

bool ChatContainerDlg::Send(const std::string& channelName, const std::string& text) {
    ChatChannel* channel = control_ ? control_->Channels().Item(channelName) : nullptr;
    if (!channel) return false;
    channel->Send(0, text);
    return true;
}

void ChatContainerDlg::Forget(mWIrcConnection* node) {
    ChatChannels* channels = control_ ? &control_->Channels() : nullptr;
    // Walking downward means that the entries shifted down after a removal have already been
    // checked, so none is skipped.
    for (int32_t position = kTableSize; position >= 1; --position) {
        if (table_[size_t(position)] != node) continue;
        table_[size_t(position)] = nullptr;
        ChatChannel* channel = channels ? channels->Item(position) : nullptr;
        if (!channel) continue;
        if (channel->State() == ChatChannel::kLeft) {
            // Never joined: it must not be joined for no one at the next login.
            channels->Remove(position);
            for (int32_t p = position; p < kTableSize; ++p) table_[size_t(p)] = table_[size_t(p + 1)];
            table_[kTableSize] = nullptr;
        } else {
            // The entry is already cleared; the kLeft channel event that follows removes the
            // channel and shifts the table.
            channel->Leave();
        }
    }
}

mWIrcConnection* ChatContainerDlg::Entry(int32_t position) const {
    if (position < 1 || position > kTableSize) return nullptr;
    return table_[size_t(position)];
}

void ChatContainerDlg::Poll() {
    if (control_) control_->Poll();
}

void ChatContainerDlg::AddChatLine(const std::string& text) {
    if (view_) view_->AddChatLine(text.c_str());
}

void ChatContainerDlg::OnEvent(const ChatEvent& event) {
    // Connection-wide events carry no channel and use position 0, which has no node.
    const int32_t position = event.channel ? event.channel->Position() : 0;
    // Held while its eventOuts run routes and scripts that may unload it.
    YvRef<mWIrcConnection> node(event.channel ? Entry(position) : nullptr);
    switch (event.id) {
    case ChatEvent::kStateChanged:
        if (event.number == ChatControl::kConnected) {
            ChatChannels& channels = control_->Channels();
            // Joins every room entered while the login was in progress, and every room kept across
            // a lost connection.
            for (int32_t i = 1; i <= channels.Count(); ++i)
                if (ChatChannel* c = channels.Item(i); c->State() != ChatChannel::kJoined) c->Join();
        }
        break;
    case ChatEvent::kError: {
        // Collects each distinct node once, holding a reference to it, so a node with several
        // rooms gets a single SendError.
        std::vector<YvRef<mWIrcConnection>> nodes;
        for (int32_t i = 1; i <= kTableSize; ++i) {
            mWIrcConnection* n = table_[size_t(i)];
            bool seen = !n;
            for (const auto& known : nodes) seen = seen || known.get() == n;
            if (!seen) nodes.emplace_back(n);
        }
        // A failed or broken connection is told to the user once, whatever
        // the number of rooms waiting on it; the nodes get it as an event.
        if (event.connectionFailed && view_) {
            if (event.extra.empty()) ReportError(view_->GetReporter(), "%s", event.text.c_str());
            else ReportError(view_->GetReporter(), "%s (%s)", event.text.c_str(), event.extra.c_str());
        }
        for (const auto& n : nodes) n->SendError(event.text);
        break;
    }
    case ChatEvent::kChannelState:
        if (event.number == ChatChannel::kLeft) {
            // Later channels move down one position, and their entries with them.
            control_->Channels().Remove(position);
            if (position >= 1 && position <= kTableSize) {
                for (int32_t p = position; p < kTableSize; ++p) table_[size_t(p)] = table_[size_t(p + 1)];
                table_[kTableSize] = nullptr;
            }
        }
        break;
    case ChatEvent::kChannelError:
        if (node) node->SendError(event.text);
        break;
    case ChatEvent::kMemberEntered:
        if (node) node->SendString(node->Member_entered, event.nick);
        break;
    case ChatEvent::kMemberLeft:
    case ChatEvent::kMemberGone:
        if (node) node->SendString(node->Member_gone, event.nick);
        break;
    case ChatEvent::kServerText:
        AddChatLine(event.text);
        break;
    case ChatEvent::kMessage:
        // Events whose text is not marked as a string reach neither the chat bar nor the node.
        if (!event.textIsString) break;
        AddChatLine(event.text);
        if (node) {
            // The sender's nick is sent before the message text.
            node->SendString(node->Message_from, event.nick);
            node->SendString(node->Message_received, event.text);
        }
        break;
    default:
        break;
    }
}

void PollChat() {
    // Uses Find so that polling never creates the dialog and does nothing once it is destroyed.
    if (ChatContainerDlg* dialog = ChatContainerDlg::Find()) dialog->Poll();
}
