// The program's view: it owns the browser object and hosts it (YViewHost),
// keeps the status line, reads and writes the settings, loads the start world
// on the first draw with its ".bak" rule, opens files and URLs through load
// requests, drives the idle-time frame loop and keeps the URL list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "app/ObjectCreation.h"
#include "app/OpenUrlValues.h"
#include "app/ReporterView.h"
#include "app/UrlAutoComplete.h"
#include "app/ViewHost.h"
#include "app/ViewSettings.h"
#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "platform/MessageQueue.h"

class CMainFrame;
class ViewCanvas;
class DConsoleDialog;
class DCreateObjectDialog;
class DFontLogoDialog;
class DMorphDialog;
class DSphereDeformerDialog;
class DOpenUrlDialog;
class DFogDialog;
class DMaterialDialog;
class DParametrizationDialog;
class DTextureOptionsDialog;
class DTimeDialog;
class DTransformSheet;
class DViewpointsDialog;
class DTreeEditor;
class YNodeClipboard;
struct RenderToFileValues;
struct WwwOptions;
struct PreferencesValues;
struct OptionsValues;
struct Direct3DOptions;
class Settings;
class YParameter;
class wxDialog;
struct YTreeEditorFollower;

class CRulkView : public ReporterViewHost, public YViewHost {
public:
    CRulkView(CMainFrame* frame, ViewCanvas* canvas, Settings& settings);
    ~CRulkView() override;
    CRulkView(const CRulkView&) = delete;
    CRulkView& operator=(const CRulkView&) = delete;

    // Creation: the browser with this view as its host, the settings read and
    // the message window.
    int OnCreate();
    // Once, after the frame is shown: the message sink, the device on the
    // canvas once the canvas is on screen, and the initial settings. False
    // when graphics cannot start (the warning is given; the caller ends the
    // program with -1).
    bool OnInitialUpdate();
    // The first call loads the start world; later calls draw a frame. Nothing
    // is drawn or loaded before the initial update has made the device.
    void OnDraw();
    // One idle step; true while more idle calls are wanted.
    bool OnIdleStep(int count);
    void AutoSpinStep();
    // A click, key or command of the user: AutoSpin waits its quiet time
    // again from now.
    void NoteUserAction();
    // After a new world's first frame: texturing on for a world with textures
    // or a background, as Vrml/initialTextureMode says.
    void OfferTexturesForNewWorld();
    void CreateNavigationPanel();
    // The canvas's new size in pixels.
    void OnSize(int width, int height);
    // Window closing: settings, saved world, entries.txt, history; then the browser goes.
    void OnDestroy();

    // Loading. ReadFile opens a path, OpenUrl a URL (reload: newest version).
    // userStarted marks loads a person asked for: only those may hand content
    // of no known type to the desktop's opener. Results: 1 stored as the start
    // world, -1 loader busy, YFile::kPending while a download runs, else the
    // browser's read result (0 when nothing was read). origin names the world
    // that named the URL (a script's loadURL, an Anchor): its rules for local
    // files and private addresses hold for the load. clicked marks a load a
    // person's click on a link of that world asked for (an Anchor): it may hand
    // a page to the web browser, which a script's load never may.
    int ReadFile(const std::string& path, bool userStarted = true);
    int OpenUrl(const std::string& url, int reload, bool userStarted = true, const std::string& origin = {},
                bool clicked = false);
    // Message 0x464: a download for this window finished. Always 1.
    int OnReadFileCompleted(intptr_t status, YFile* file);
    // The URL bar's text to the world's "mWUserWorldInterface" node (its
    // guiStringIn), then to the URL list when the list does not hold it.
    void SendToWorldInterface(const std::string& text);
    // Go!, Enter and a pick from the URL bar's list: the text goes to the
    // world's interface node when the world has one; otherwise the bar opens
    // it as Open Url does. Either way the text joins the URL list.
    void OpenFromUrlBar(const std::string& text);
    // An address the user typed (URL bar, Open Url): a local path, "~/..." or
    // "file:" opens the user's own file as File > Open does; anything else
    // opens as a URL, relative ones against the world shown.
    int OpenTypedAddress(const std::string& text);
    // Appends text to the URL list (and the bar's list) unless it is there.
    void RememberUrl(const std::string& text);
    // Talk!: the chat bar's text as that node's IRCSendMessage.
    void SendChatToWorldInterface(const std::string& text);
    void ShowOpenUrlDialog();
    void ResetView();
    void Abort();
    void Reload();

    // The view's menu commands (ViewCommands.cpp). OnCommand: true when the
    // view handled id. UpdateCommand: false when the view has no rule for id;
    // else enabled and check (-1: no check mark) say how to show it.
    bool OnCommand(int id);
    bool UpdateCommand(int id, bool& enabled, int& check);
    // The world switches of the World menu and the spin commands.
    void ToggleHeadlight();
    void ToggleCollision();
    void ToggleGravity();
    void ToggleSpin();
    void ToggleAutoSpin();
    void ToggleViewpointTour();
    void LoadAllInlines();
    // The object information dialog, the console shown again, render to image.
    void OnObjectInfo();
    void ShowConsole();
    void OnRenderToImage();
    // "Render scene to image file": the file chooser at the last name, then
    // RenderThroughDialog.
    void OnRenderToFile();
    // The render-to-file dialog for the picture's size, then the picture into
    // path; as RenderToFile, -1 also when the dialog is cancelled.
    int RenderThroughDialog(const std::string& path);
    // The "Drawing Style" sheet; each applied page redraws.
    void OnRenderingStyle();
    // Draws the world at the values' size into their file as a 24-bit BMP;
    // failures are reported. 0, or -1 when nothing was written.
    int RenderToFile(const RenderToFileValues& values);

    // The option dialogs of the view (ViewOptionCommands.cpp): each fills its
    // values, runs its dialog and applies the values on OK.
    WwwOptions GetWwwOptions() const;
    void SetWwwOptions(const WwwOptions& values);
    void OnWwwOptions();
    // Every view setting to the profile at once.
    void WriteSettingsNow();
    // The preference sheet: filled, run, and applied on OK. The Themes page's
    // "Clear to Original" deletes the stored theme's saved world; the cache
    // page's "Empty Cache now ..." asks and empties a valid, marked cache.
    OptionsValues FillOptions() const;
    void ApplyOptions(const OptionsValues& values);
    void OnConfig();
    Direct3DOptions FillDirect3DOptions() const;
    void ApplyDirect3DOptions(const Direct3DOptions& values);
    void OnDirect3DOptions();
    PreferencesValues FillPreferences() const;
    void ApplyPreferences(const PreferencesValues& values);
    void OnPreferences();
    void ClearSavedSession();
    void EmptyCacheNow();

    // The current world to the theme's saved.wrl; where it came from to the settings.
    void SaveSession();
    // After the session file was read as the start world: it is named by the
    // address the world came from (URL bar, world URL).
    void ShowRestoredSession(const std::string& sessionPath);
    // Where the view's file dialogs start, as the window's own do.
    wxString FileDialogFolder() const;
    // A single object shown as the world becomes the VRML 1.0 scene it stands
    // for, shown in its place; false when there was no object to turn.
    bool TurnObjectIntoScene();
    // Save As after its file dialog: by the extension of path. 0, or -1 when
    // nothing was written.
    int SaveAs(const std::string& path);
    // The current world as a VRML file at path; false when there is no world
    // or the file cannot be written (the old file then stays as it was).
    // netOrigin: the address of a world from the net, recorded in the file
    // for the session's next start (SessionNetOrigin).
    bool WriteWorld(const std::string& path, const std::string& netOrigin = {});
    // write (given a temporary file name beside path) and then the move over
    // path; false, reported, when either fails (path is then left as it was).
    bool WriteThroughTemporary(const std::string& path, const std::function<bool(const char*)>& write);

    // Clears the status line when it still shows text: the progress text of
    // work that is over, which no later message replaced.
    void EndStatusText(const char* text);

    // YViewHost (and the sink's host: SetStatusText).
    void SetStatusText(const char* text, int level) override;
    void Trace(const char* text) override;
    void AddChatLine(const char* text) override;
    // The level of the text the status line shows: 0 once the reporter's
    // status text (SetFrameStatusText) has replaced the view's own, so that
    // clearing a hint or "Collision !" by its level never wipes a newer text.
    int GetStatusLevel() override;
    const char* GetStatusText() override { return status.text.c_str(); }
    Reporter* GetReporter() override;
    void Invalidate() override;
    // An armed drag mode gives the cursor back (cursor 0) and is disarmed.
    void RestoreCursor() override;
    // The hand over a link of a web page on a texture, else the arrow.
    void SetLinkCursor(bool on) override;
    // The mode, shown on the navigation panel as well.
    int SetNavigationMode(int mode) override;
    int SetNavigationModeByName(const char* name) override;
    const char* GetNavigationModeName() override { return nav.GetNavigationModeName(); }
    int LoadUrl(const char* description, const YvMFString& url, const YvMFString& parameter,
                const char* baseUrl) override;
    bool ReadRegistryInt(const char* name, int* value) override;
    bool ReadRegistryString(const char* name, std::string* value) override;
    void ShowChatBar(bool show) override;
    void AppendChatEditText() override;

    // ReporterViewHost.
    void SetFrameStatusText(const char* text) override;
    bool AppendToConsole(const char* text) override;

    // Set while the start world waits for the first draw (one per process).
    static bool startPending;
    static std::string startWorldPath;
    // The command line's file or URL, opened after the start world.
    std::string pendingArgument;

    YvRef<YView> browser;
    NavigationState nav;
    StatusState status;
    ViewSettings viewSettings;
    BrowserSettings browserSettings;
    // The URL bar's completion, watching its combo box from the first draw on;
    // its urls are the URL bar's list, kept in entries.txt.
    UrlAutoComplete urlCompletion;
    std::unique_ptr<ReporterView> reporterView;
    Reporter* savedReporter = nullptr;
    DOpenUrlDialog* openUrlDialog = nullptr;
    DConsoleDialog* consoleDialog = nullptr;  // made by the initial update, kept for the view's life
    WindowHandle completionWindow = 0;
    YFileRef loadRequest;  // the world load in progress
    float frameSeconds = 0;
    float lastActivityTime = 0;
    float spinStartTime = 0;
    float slowFrameLimit = 5.0f;
    float autoSpinDelay = 3.0f;
    int slowFrame = 0;
    // Updates per second reported on the status line (a key switches it):
    // frames counted since the last report and when that was (milliseconds).
    int showUpdateRate = 0;
    int updateCount = 0;
    int64_t updateRateTime = 0;
    int spinning = 0;
    int autoSpinAllowed = 1;
    int relativeMove = 0;  // camera moves relative to the view direction
    bool invalidated = false;  // a repaint was asked for
    bool deviceMade = false;   // the initial update made the browser's device
    // A world read joins the recent files; not the start world (the theme's
    // world or the saved session), which is the program's, not the user's.
    bool addToRecentFiles = true;
    // How long the initial update waits for the canvas to come on screen
    // before the first attempt at the device, and before the second.
    int firstWaitMs = 20000, secondWaitMs = 20000;

    // ---- Scene and texture tool dialogs (RulkViewSceneDialogs.cpp) ----
    // Modeless, made on first use. The viewpoints and time dialogs go when
    // they close themselves; all go with CloseSceneDialogs.
    void OnViewpoints();
    void OnEditMaterial();
    // The file chooser, then LoadMaterialFrom; true when a file was read.
    bool LoadMaterialFile();
    // A material file into the default material; a file that is not one is
    // reported and changes nothing.
    bool LoadMaterialFrom(const std::string& path);
    void OnEditBackgroundColor();
    // The Background Options dialog: OK and Apply redraw, nothing else.
    void OnBackgroundOptions();
    void OnResetBackgroundImage();
    // The file chooser (starting at the current background picture), then
    // LoadBackgroundImageFrom; true when a picture was chosen.
    bool LoadBackgroundImageFile();
    // The picture at path becomes the background behind the world.
    bool LoadBackgroundImageFrom(const std::string& path);
    // The file chooser (starting in the current texture's folder), then
    // LoadTextureFrom; true when a picture was chosen and read.
    bool LoadTextureFile();
    // The picture at path becomes the texture of single objects, and
    // texturing goes on; a file that cannot be read is reported.
    bool LoadTextureFrom(const std::string& path);
    void OnFogOptions();
    void OnTimeDialog();
    void OnAnimate();
    // The Animate menu item is ticked while the clock runs and is not paused.
    bool IsAnimateChecked() const;
    void OnTextureOptions();
    void OnParametrization();
    void ApplyMaterialDialog(const DMaterialDialog& dialog);
    void ApplyFog(const DFogDialog& dialog);
    void FillTextureOptions(DTextureOptionsDialog& dialog);
    void ApplyTextureOptions(const DTextureOptionsDialog& dialog);
    // The browser's texture-coordinate generator, made on first use.
    YParameter& Parameter();
    void FillParametrization(DParametrizationDialog& dialog);
    void ApplyParametrization(const DParametrizationDialog& dialog);
    // A viewpoints or time dialog closed itself: destroyed after the event.
    void OnSceneDialogClosed(wxDialog* dialog);
    // The navigation's move speed (1 while the canvas has no input).
    float GetMoveSpeed() const;
    void SetMoveSpeed(float speed);
    // Destroys the scene dialogs (before a world load and at the end).
    void CloseSceneDialogs();
    DViewpointsDialog* viewpointsDialog = nullptr;
    DMaterialDialog* materialDialog = nullptr;
    DFogDialog* fogDialog = nullptr;
    DTimeDialog* timeDialog = nullptr;
    DTextureOptionsDialog* textureOptionsDialog = nullptr;
    DParametrizationDialog* parameterDialog = nullptr;
    std::unique_ptr<YParameter> parameter;
    bool parameterInUse = false;
    std::string lastMaterialPath;  // this run's last material file

    // ---- Scene editing (ViewCommands.cpp) ----
    // F7: the world's tree editor, made and filled on first use, afterwards
    // only shown again (not refilled).
    void OnTreeEditor();
    // "Open Library": the object library's tree editor (flat groups).
    void OnLibrary();
    // The editors go before the browser does.
    void CloseTreeEditors();
    std::unique_ptr<YNodeClipboard> clipboard;  // made with the window, one per view
    DTreeEditor* treeEditor = nullptr;
    DTreeEditor* libraryEditor = nullptr;

    // ---- The transform tool sheet (RulkViewTransformSheet.cpp) ----
    // Re-shows the view's sheet, or makes one with pages (DTransformSheet's
    // page bits: F8 all five, the tree editor's "Transform it" the first three).
    void ShowTransformSheet(int pages);
    // Message 0x465: the closed sheet is destroyed.
    void OnTransformSheetClosed(void* sheet);
    // Destroys the sheet at once, its handler taken back first.
    void CloseTransformSheet();
    // What the sheet's handlers tell an open tree editor.
    YTreeEditorFollower TreeEditorFollower();
    DTransformSheet* transformSheet = nullptr;

    // ---- Object creation and geometry commands (RulkViewGeometryCommands.cpp) ----
    // The frame's entries: HandleGeometryCommand runs id when it is one of these
    // commands; UpdateGeometryCommand gives its state (check -1: no mark).
    bool HandleGeometryCommand(int id);
    bool UpdateGeometryCommand(int id, bool& enabled, int& check) const;
    // Create Object: the dialog, then CreateObjectFromDialog on OK.
    void OnNewObject();
    // The shape of createObjectValues as the world, the height field through
    // its file chooser; unknown types and shapes not built are named in a box.
    void CreateObjectFromDialog();
    // The made shell joins the world shown (Append ticked).
    void AppendObject(YShell& shell);
    // The height-field scene of the image at path becomes the world.
    void CreateHeightField(const std::string& path);
    // Font logo: the dialog, the font chooser when no font is set, then BuildFontLogo.
    void OnNewFontLogo();
    // The logo of fontLogoValues as the world; false (reported) when no font opens.
    bool BuildFontLogo();
    void OnSphereDeformer();
    void OnDisableDeformers();
    // The deformer dialog's values were applied: Drag makes dragging move the deformer.
    void OnSphereDeformerChanged();
    // The world's first Morph node in the Morph dialog; a single object is put
    // under a new one first, and a world without one may be combined.
    void OnMorph();
    // "Enable animation now ?" while the animation clock stands.
    void AskToStartAnimation();
    void OnCombineObjects();
    void OnTriangulate();
    void OnFlipNormals();
    // The time, viewpoints and tree-editor dialogs that exist show the new world.
    void ReloadWorldDialogs();
    // An open Viewpoints dialog shows the camera as it is now.
    void RefreshViewpointsDialog();
    // Destroys the deformer and Morph dialogs (keepMorph: the Morph dialog stays).
    void CloseGeometryDialogs(bool keepMorph);
    CreateObjectValues createObjectValues;
    FontLogoValues fontLogoValues;
    DCreateObjectDialog* createObjectDialog = nullptr;
    DFontLogoDialog* fontLogoDialog = nullptr;
    DSphereDeformerDialog* sphereDeformerDialog = nullptr;
    DMorphDialog* morphDialog = nullptr;
    std::string lastHeightFieldPath;  // this run's last height-field image

private:
    enum class LoadKind { File, Url };
    // The shared steps of ReadFile and OpenUrl.
    // The browser's Initialize on the canvas once it is on screen, made again
    // once when the first attempt fails; true when the device came up.
    bool InitializeOnCanvas();
    int Load(LoadKind kind, const std::string& name, int reload, bool userStarted, const std::string& origin = {},
             bool clicked = false);
    // A request whose file is at hand: the browser reads it. The read result,
    // 0 when the content went elsewhere.
    int ReadLoaded(LoadKind kind, YFile* request, const std::string& name);
    // The session file at path, holding the world from the net at netOrigin,
    // read as that world: under its address and its rules. As ReadFile.
    int ReadSession(const std::string& path, const std::string& netOrigin);
    void OnMessage(const PostedMessage& message);
    // Before a world load: the tool windows go; the console is only hidden.
    void CloseModelessDialogs();
    // Optimise / Convert to VRML (commands 32914 and 32978).
    void OptimizeWorld();

    CMainFrame* frame_;
    ViewCanvas* canvas_;
    Settings& settings_;
};
