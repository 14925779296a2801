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
constexpr int kModeWalk = 32781;
constexpr int kModeMove = 32778;
constexpr int kModeRotate = 32779;
constexpr int kModeFly = 32837;
constexpr int kModeRoll = 32787;
constexpr int kModeZoom = 32777;
constexpr int kModeTurn = 32780;
constexpr int kModeJump = 32915;
constexpr int kSpin = 32786;
constexpr int kAutoSpin = 32819;
constexpr int kRelativeMove = 32872;
constexpr int kAnimateViewpoints = 32891;
constexpr int kNextViewpoint = 32894;
constexpr int kPrevViewpoint = 32895;
constexpr int kViewpoints = 32835;
// The right-button menu's own commands: seek and follow the object under the
// pointer, the scene's first 20 viewpoints and the device's first 10 drivers.
constexpr int kSeekToObject = 32898;
constexpr int kFollowObject = 32903;
constexpr int kPopupViewpoint1 = 32920;
constexpr int kPopupViewpointCount = 20;
constexpr int kPopupDriver1 = 32950;
constexpr int kPopupDriverCount = 10;

// Draw styles (0..6 in this order) and render options.
constexpr int kStyleVertices = 32789;
constexpr int kStyleBoxes = 32834;
constexpr int kStyleWireframe = 32782;
constexpr int kStyleSolid = 32783;
constexpr int kStyleUnlit = 32838;
constexpr int kStyleFlat = 32784;
constexpr int kStyleSmooth = 32785;
constexpr int kLightedWireframe = 32790;
constexpr int kShowNormals = 32791;
constexpr int kVertexColors = 32798;
constexpr int kTexturing = 32796;
constexpr int kTransparency = 32840;
constexpr int kBackfaceCulling = 32792;
constexpr int kReverseCulling = 32803;
constexpr int kTwoSidedLighting = 32793;
constexpr int kLocalViewer = 32794;
constexpr int kAntialiasedLines = 32795;
constexpr int kDrawingStyle = 32816;

// Scene and texture tool dialogs.
constexpr int kEditMaterial = 32800;
constexpr int kLoadMaterial = 32801;
constexpr int kBackgroundColor = 32802;
constexpr int kBackgroundImage = 32884;
constexpr int kLoadTexture = 32797;
constexpr int kResetBackgroundImage = 32887;
constexpr int kFogOptions = 32814;
constexpr int kTextureOptions = 32805;
constexpr int kParametrization = 32815;
constexpr int kTimeDialog = 32829;
constexpr int kAnimate = 32844;

// World switches and world commands.
constexpr int kHeadlight = 32901;
constexpr int kCollision = 32904;
constexpr int kGravity = 32919;
constexpr int kSound = 32916;
constexpr int kShowAvatar = 32918;
constexpr int kLoadAllInlines = 32836;
constexpr int kOptimize = 32914;
constexpr int kConvertToVrml = 32978;

// Tool windows.
constexpr int kTreeEditor = 32849;
constexpr int kLibrary = 32974;
constexpr int kTransform = 32899;

// Object creation and geometry commands.
constexpr int kNewObject = 57600;
constexpr int kNewFontLogo = 32827;
constexpr int kSphereDeformer = 32810;
constexpr int kDisableDeformers = 32812;
constexpr int kMorph = 32830;
constexpr int kCombineObjects = 32825;
constexpr int kTriangulate = 32826;
constexpr int kFlipNormals = 32822;

// Options and dialogs.
constexpr int kPreferences = 32977;
constexpr int kDirect3D = 32888;
constexpr int kConfig = 32811;
constexpr int kWwwOptions = 32833;
constexpr int kFullScreen = 32890;
constexpr int kRegisterFileTypes = 32842;
constexpr int kObjectInfo = 32828;
constexpr int kRenderToImage = 32878;
constexpr int kRenderToFile = 32883;
constexpr int kSaveSession = 57603;
// The console has no command of its own in the resources; this one reopens it.
constexpr int kConsole = 32983;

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
// down to 1000 on, the control ids below 1000 stay as they are. Every menu,
// popup, toolbar button and accelerator gets its id through ToWxId, and every
// command event goes back through FromWxId.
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
