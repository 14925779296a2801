/*
 * Holds the menu-bar titles and the table of menu entries that the main frame builds its menus
 * from, plus a lookup of an entry by command id.
 */
#include "app/Commands.h"

// Indexed by MenuId, so the titles must stay in the enum's order.
const char* const kMenuTitles[static_cast<size_t>(MenuId::Count)] = {
    "&File", "&View", "&Options", "&Camera", "&Render", "&World", "&Tools", "&?"};

// Rows go in menu order. Ids without a row here, such as cmd::kAppAbout, get no menu entry, and
// FindCommand returns null for them.
const CommandEntry kCommands[] = {
    {cmd::kFileOpen, MenuId::File, "&Open...\tCtrl+O", "Open an existing document", false, false},
    {cmd::kReadFile, MenuId::File, "&Read file...", "Read a 3D Object file", false, false},
    {cmd::kSaveAs, MenuId::File, "Save &As...", "Write object to 3D file", false, false},
    {cmd::kAppExit, MenuId::File, "E&xit\tAlt+F4", "Quit the application", false, true},
    {cmd::kOpenUrl, MenuId::View, "Open &Url...", "Open a WWW url", false, false},
    {cmd::kReload, MenuId::View, "Re&load", "Reload the current the current url", false, false},
    {cmd::kAbort, MenuId::View, "&Abort", "Abort Load in Progress", false, false},
    {cmd::kUrlBar, MenuId::View, "Url &Bar", "mW Dialog Bar einblenden oder ausblenden", true, true},
    {cmd::kChatBar, MenuId::View, "&IRC Bar", "Shows or hides the chat bar", true, false},
    {cmd::kResetCamera, MenuId::Camera, "&Reset", "Reset Camera to default view (xy-plane)", false, false},
    {cmd::kModeNone, MenuId::Camera, "&None", "Mouse Drags activates Sensors and Anchors only", true, true},
    {cmd::kModeMove, MenuId::Camera, "&Move", "Move the camera with the mouse left/right and up/down", true,
     false},
    {cmd::kModeWalk, MenuId::Camera, "&Walk", "Walk with the mouse: up/down walks in/out, left/right turns",
     true, false},
    {cmd::kAbout, MenuId::Help, "About", "Display program information, version number and copyright", false,
     false},
};
// The count follows the initializer, so adding a row needs no other change.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// A linear scan that returns the first row with the id.
const CommandEntry* FindCommand(int id) {
    for (const CommandEntry& e : kCommands)
        if (e.id == id) return &e;
    return nullptr;
}
