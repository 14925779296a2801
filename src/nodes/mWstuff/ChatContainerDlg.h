// The program's one hidden chat dialog: it holds the chat control, made when
// the first chat node enters a room, and the node table that maps a channel's
// position in the control's collection to the chat node that entered it, so
// that the control's events reach the right node. Server texts and room
// messages also go to the chat bar of the browser that made the control.
// The table entries are weak: a chat node clears its own when it goes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "nodes/mWstuff/ChatControl.h"

class YNodeBrowser;
class mWIrcConnection;

class ChatContainerDlg {
public:
    static constexpr int32_t kTableSize = 512;

    // The program's dialog, made on first call and destroyed at exit.
    static ChatContainerDlg& Instance();
    // The program's dialog, or null once it is destroyed (at exit).
    static ChatContainerDlg* Find();

    ChatContainerDlg();
    ~ChatContainerDlg();
    ChatContainerDlg(const ChatContainerDlg&) = delete;
    ChatContainerDlg& operator=(const ChatContainerDlg&) = delete;

    // Makes the control on first call (the dialog's window) for view, which
    // then shows the chat bar's lines.
    void Create(YNodeBrowser* view);
    bool Created() const { return control_ != nullptr; }
    ChatControl* Control() const { return control_.get(); }
    // The browser that goes away no longer gets chat bar lines.
    void DetachView(YNodeBrowser* view);

    // The node's room at the next free position n + 1 with table entry n + 1;
    // joined at once when connected, else when the login completes. False
    // when the table is full.
    bool Enter(mWIrcConnection* node, const std::string& channelName);
    // Leaves the room of that name when it is joined.
    void Leave(const std::string& channelName);
    // Sends text to the room of that name; false when there is no such room.
    bool Send(const std::string& channelName, const std::string& text);

    // A node goes away: its entries are cleared and its rooms left.
    void Forget(mWIrcConnection* node);
    // The node at a channel position; null when empty or outside the table.
    mWIrcConnection* Entry(int32_t position) const;

    // Runs the control (user-interface thread): its events reach the nodes.
    void Poll();
    // Tests: puts a control in place of the one Create would make, or with
    // null drops the control, the table and the view.
    void UseControl(std::unique_ptr<ChatControl> control);

private:
    void OnEvent(const ChatEvent& event);
    void AddChatLine(const std::string& text);

    std::unique_ptr<ChatControl> control_;
    YNodeBrowser* view_ = nullptr;
    std::array<mWIrcConnection*, kTableSize + 1> table_{};  // entry 0 unused
};

// The view's poll step for the chat connection: runs the program's dialog
// when it has a control.
void PollChat();
