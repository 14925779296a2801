// Command ids of the program's menus, bars and accelerators, and the one table
// from which the main frame builds its menus. The numbers are the program's
// resource ids; keep every id here.
#pragma once

#include <cstddef>

namespace cmd {

// Application and framework commands.
constexpr int kAppAbout = 57664;
constexpr int kAppExit = 57665;
constexpr int kFileOpen = 57601;
constexpr int kRecentFile1 = 57616;  // the four recent files: 57616..57619

// File commands of the view.
constexpr int kReadFile = 32820;
constexpr int kSaveAs = 32818;

// World loading.
constexpr int kOpenUrl = 32831;
constexpr int kReload = 32843;
constexpr int kAbort = 32832;

// Bars.
constexpr int kUrlBar = 178;
constexpr int kChatBar = 195;

// Camera and navigation modes.
constexpr int kResetCamera = 32773;
constexpr int kModeNone = 32900;
constexpr int kModeMove = 32778;
constexpr int kModeWalk = 32781;

constexpr int kAbout = 32982;

// Keys of the frame: Enter in a bar, Ctrl+K.
constexpr int kEnterInBar = 32981;
constexpr int kSendVemka = 32979;

// Controls of the URL bar and the chat bar.
constexpr int kUrlGo = 417;
constexpr int kUrlHome = 418;
constexpr int kUrlCombo = 420;
constexpr int kChatTalk = 422;
constexpr int kChatCombo = 425;

// The window system takes ids below 0x7fff only: ids from 32768 on are moved
// down to 1000 on, the control ids below 1000 stay as they are.
constexpr int ToWxId(int id) { return id >= 32768 ? id - 31768 : id; }
constexpr int FromWxId(int id) { return id >= 1000 ? id + 31768 : id; }

}  // namespace cmd

// Top-level menus, in menu-bar order.
enum class MenuId { File, View, Options, Camera, Render, World, Tools, Help, Count };

struct CommandEntry {
    int id;
    MenuId menu;         // the menu that holds the entry
    const char* label;   // menu text; '&' marks the mnemonic, '\t' the accelerator
    const char* prompt;  // status-bar help text (the string table's prompt)
    bool check;          // shows a check mark
    bool separatorBefore;
};

// Menu-bar titles by MenuId.
extern const char* const kMenuTitles[static_cast<size_t>(MenuId::Count)];
// The menu entries in menu order; kCommandCount entries.
extern const CommandEntry kCommands[];
extern const size_t kCommandCount;
// The entry of id, or null.
const CommandEntry* FindCommand(int id);
