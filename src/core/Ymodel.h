// The browser object behind a view: one YView per view window. It owns the
// current world and its inventory, the cameras, the render state, the loading
// image and the animation clock, and reaches its window only through the host
// interface YViewHost. It is itself a VRML node, "Browser", whose fields are the
// browser's state as a node: the automation interface and the browser's own
// routes reach them by name and index, so their order is fixed.
//
// Besides that it serves what the nodes below it ask of their browser: the
// registry of files read for EXTERNPROTO declarations, the declarations still
// loading, registration in the inventory, the per-frame load counters,
// createVrmlFromURL and the browser time.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Box3.h"
#include "base/Matrix4.h"
#include "vrml/YCamera.h"
#include "core/YFuzzyLogic.h"
#include "core/YViewScriptOps.h"
#include "nodes/grouping/YViewpointState.h"
#include "core/YvSceneInfo.h"
#include "geometry/YObject.h"
#include "media/YFile.h"
#include "platform/MessageQueue.h"
#include "nodes/YNodeBrowser.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvMFields.h"
#include "vrml/YvNode.h"
#include "vrml/YvNodePath.h"
#include "vrml/YvNodeRef.h"
#include "vrml/YvSFImage.h"
#include "vrml/YvSFNode.h"
#include "vrml/YvSFields.h"

class DxSystem;
struct RenderLight;
class RenderState;
class RenderWindow;
class Reporter;
class Settings;
class YD3Device;
class YSoundDevice;
class YEventHandler;
class YRayHit;
struct YRay;
class YRaySelectTraversal;
class YShell;
class CollisionVolume;
class RapidContext;
class YSphereDeformer;
class YWorld;
class YParameter;
class YTraversal;
class YYvglRenderTraversal;
class YViewHost;
class YvProto;
class YShell;
class YvScene;
class NavigationPanel;
class Yv2Inline;
namespace yvcom {
class BrowserObserver;
}
class WebBrowserContainerDlg;
class ChatContainerDlg;

// Deletes the sound device (YViewSound.cpp), so that this header needs only
// its name.
struct YSoundDeviceDeleter {
    void operator()(YSoundDevice* device) const;
};

// Deletes a hidden web page (YViewPages.cpp), so that this header needs only
// its name.
struct YHtmlPageDeleter {
    void operator()(WebBrowserContainerDlg* page) const;
};

// What the view asks of the device at start-up, from its Direct3D settings.
struct YDeviceRequest {
    std::string driverName;   // Direct3D/driver; empty for none
    std::string displayMode;  // Direct3D/fullscreenMode
    bool hardwareAllowed = true;
    bool rgb = false;  // "RGB Emulation" instead of "Ramp Emulation"
    bool systemMemoryOnly = false;
    bool emulationOnly = false;
};

// The drawn camera's matrices, kept for the pickers and the traversals.
struct YViewMatrices {
    Box3 box;
    Matrix4 viewProjection, inverseViewProjection, view, inverseView;

    // Conversions between world, device and view coordinates; each answers 1.
    int WorldToNdc(const Point3& p, Point3& out) const {
        out = TransformPoint(viewProjection, p);
        return 1;
    }
    int NdcToWorld(const Point3& p, Point3& out) const {
        out = TransformPoint(inverseViewProjection, p);
        return 1;
    }
    // To view coordinates with x and y negated.
    int WorldToViewMirrored(const Point3& p, Point3& out) const {
        out = TransformPoint(view, p);
        out.x = -out.x;
        out.y = -out.y;
        return 1;
    }
    int ViewToWorld(const Point3& p, Point3& out) const {
        out = TransformPoint(inverseView, p);
        return 1;
    }
};

// Statistics of one frame: the frame number, the NURBS surfaces drawn, three
// words the render traversal fills and the frame's length in seconds.
struct YFrameStats {
    int32_t frameNumber = 0;
    int32_t nurbsDrawn = 0;
    int32_t words[3] = {};
    float seconds = 0;
};

// The animation clock: kept together and copied as one unit into the time
// element of traversals.
struct YAnimationClock {
    float animationTime = 0;  // seconds
    float timeStep = 0.1f;
    float timeStart = 0;
    float timeStop = 10;
    int32_t animating = 0;  // 0: the clock does not run
    uint8_t animationPaused = 0;
    uint8_t timeWrap = 1;
    int32_t loopCount = 0;

    // Moves the clock on by step seconds. Forward (step above 0) past timeStop
    // it wraps to timeStart, or stops without timeWrap; a step of 0 or less
    // before timeStart wraps to timeStop, or stops likewise. A wrap counts a loop.
    void Advance(float step);
};

class YView : public YvNode, public YNodeBrowser, public YScriptBrowser {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    YView();
    ~YView() override;

    YvFieldData* getFieldData() override;
    // The Browser node's traversal entry: gives the traversal this browser and
    // the default appearance nodes, then walks the current world; 0 without one.
    int Traverse(YTraversal* traversal) override;

    // Shutdown from the view before it deletes the browser: stops the window's
    // loads, releases the world, the bindings, the inventory and the device.
    void Term();

    // Host pass-throughs; each is a no-op (or the default) without a host.
    void SetStatusText(const char* text, int level) override;
    void Trace(const char* text);
    int GetStatusLevel() const;
    // A line for the list of the window's chat bar.
    void AddChatLine(const char* text) override;
    // Shows or hides the window's chat bar; moves the chat edit text into its list.
    void ShowChatBar(bool show) override;
    void AppendChatEditText() override;
    // The host's message sink, else the global one.
    Reporter* GetReporter() const override;
    int Invalidate() override;

    // What the traversals and nodes ask of their browser: the drawing
    // settings below, the verbose flag of the message sink and the redraw mark.
    bool MaterialsEnabled() const override { return useMaterials != 0; }
    bool LightsEnabled() const override { return sceneLights != 0; }
    // Vrml/spotlights: SpotLight nodes light the scene.
    bool SpotLightsEnabled() const override { return sceneSpotLights != 0; }
    bool ShapeHintsEnabled() const override { return useShapeHints != 0; }
    bool TexturesEnabled() const override { return useTextures != 0; }
    bool Verbose() const override;
    void MarkRedraw() override { sceneChanged = 1; }
    bool IsRedrawMarked() const override { return sceneChanged != 0; }
    const double* WorldTime() const override { return &time; }
    WindowHandle RequestWindow() const override { return hwnd; }
    YFile* WorldRequest() const override { return worldFile.get(); }
    YCamera* GetDisplayCamera() override { return displayCamera.get(); }
    YCamera* GetWalkCamera() override {
        return thirdPersonActive && thirdPersonCamera ? thirdPersonCamera.get() : displayCamera.get();
    }
    int TraverseWorld(YTraversal* traversal) override { return Traverse(traversal); }
    void SetEventNode(YvNode* node) override { event.setValue(node); }
    ChatContainerDlg* GetChatDialog() const override { return chatDialog; }
    void SetChatDialog(ChatContainerDlg* dialog) override { chatDialog = dialog; }
    const YvSFImage& GetLoadImage() const override { return loadImage; }
    // The load counters and limits.
    void CountFileParsed() override {
        ++filesParsed;
        ++structureChanges;
        ++loadsCompleted;
    }
    void CountLoadFailed() override { ++loadsFailed; }
    void CountStructureChange() override { ++structureChanges; }
    void CountMediaLoad(bool failed) override {
        ++loadsCompleted;
        ++mediaLoaded;
        if (failed) ++loadsFailed;
    }
    void CountSoundLoad() override {
        ++loadsCompleted;
        ++soundsLoaded;
    }
    bool MediaLoadLimitReached() const override { return mediaLoaded >= maxMediaLoaded; }
    bool FileParseLimitReached() const override { return structureChanges >= maxFilesParsed; }
    int32_t StructureChanges() const override { return structureChanges; }
    int32_t FilesParsed() const override { return filesParsed; }
    int32_t InlineDepthLimit() const override { return inlineDepthLimit; }
    bool ReportInlineErrors() const override { return reportInlineErrors != 0; }

    // Script getters.
    bool GetHeadlight() const { return headlight != 0; }
    bool GetCollisionDetection() const { return collisionEnabled != 0; }
    bool GetGravity() const { return gravityEnabled != 0; }
    bool GetViewpointAnimation() const { return viewpointAnimationOn != 0; }
    float GetVisibilityLimit() const { return visibilityLimit; }
    float GetCollisionDistance() const { return collisionDistance; }
    float GetAvatarHeight() const { return avatarHeight; }
    float GetStepOverSize() const { return stepOverSize; }
    float GetZNear() const { return displayCamera ? displayCamera->znear : 0; }
    float GetZFar() const { return displayCamera ? displayCamera->zfar : 0; }

    // ---- Start-up, size and frame ----
    // Opens the device on window and prepares the render state, the default
    // nodes, the overlay scene and, when no world is set yet, the start world.
    // 0, or -1 when no device could be made (errorText then says why).
    int Initialize(RenderWindow* window, const char* driverName, std::string* errorText);
    // Window size in pixels; ignored unless both are above 0.
    void Resize(int width, int height);
    // Resize from a size record, and to the client area of a window.
    struct SizeRecord {
        int width = 0, height = 0;
    };
    void ResizeFromRecord(const SizeRecord& size) { Resize(size.width, size.height); }
    void ResizeToWindow(const RenderWindow& window);
    // The window size and aspect the Browser node last sent.
    double GetWindowSizeX() const { return windowSize.x; }
    double GetWindowSizeY() const { return windowSize.y; }
    float GetWindowAspect() const { return windowAspect.getValue(); }
    // Reads the Performance settings (textures, movies, background, texture
    // size limit) again and applies them, as Initialize does.
    void ReadPerformanceSettings();
    // Walks node as Traverse walks the world: the browser's defaults, the node
    // held during the walk, currentTraversal set meanwhile.
    int TraverseNode(YvNode* node, YTraversal* traversal);
    // Draws one frame and presents it (see the source for its steps).
    void Redraw();
    // Says, once for the world shown, that a frame's walk stopped at its bound
    // of shapes drawn, and once that it left out uses of a shape at the bound
    // of the window they may cover.
    void SayShapeBoundReached(const YYvglRenderTraversal& t);
    uint8_t shapeBoundSaid = 0;
    uint8_t fillBoundSaid = 0;
    // The Browser node's reaction to a changed child: a bound node marks its
    // change flag. 0.
    int OnChildChanged(YvNode* child) override;
    void ExpireVisibilitySensors();
    void ExpireZones();

    // ---- The device ----
    // 1 when a device was made, trying the software drivers after a failure.
    int InitDevice(RenderWindow* window, RenderWindow* mainWindow, const char* driverText,
                   const YDeviceRequest& request);
    int OnDeviceReady(int width, int height);
    int OnDeviceRelease();
    int InitView();
    void ReleaseDeviceObjects();
    void ReloadTextures();
    // Every texture node of the inventory drops its device texture and
    // defines itself again when next drawn.
    void ReleaseTextureNodes();
    void ReportDeviceError();
    // The device's message box: the formatted text with "\r\n", shown with the
    // device paused; Pause(0)'s result.
    int DeviceMessageBox(const char* format, ...);
    bool DeviceReady() const;
    // Applies a draw style; a change releases what the old style built.
    void ApplyDrawStyle(int style);
    // Blending and alpha testing off, as every world and frame starts.
    void SwitchOffBlending();

    // ---- World loading ----
    int ReadUrl(YFile* request);
    int ReadFile(const char* path);
    int ReadModel(const char* path, int fileType, YFile* request);
    int ReadGeometryFile(const char* path, int fileType);
    // A DXF drawing: read into a group database kept as `yworld` (what Save As
    // writes as a world file) and shown as the object of all its shells. 1
    // when shown, -1 when the file cannot be opened or holds no geometry.
    int ReadDxfFile(const char* path);
    int ReadImageFile(const char* path, int fileType);
    int ReleaseScene();
    // Makes a single object the world in place of any scene (null leaves no
    // world): bindings, inventory, clock and box are reset; with fit the
    // camera frames the object and its box becomes the scene box. 0, or -1
    // without an object.
    int SetObject(YObject* newObject, bool fit);
    void DeleteObjectShell();
    int SetSceneNode(YvNode* node, bool resetView);
    void BindInitialNodes();
    void ResetNavigationValues();
    bool IsVrml2Scene() const;
    // The program's folder with a trailing separator (programDir when set).
    std::string GetProgramDir() const;
    void SetViewpointMatrix(const Matrix4& m);
    void ClearViewpointMatrix();
    void CopyCameraToDisplay();

    // ---- Viewpoints and transitions (YViewViewpoint.cpp) ----
    // The browser time now, without sending it.
    double Now() const { return ClockTime(); }
    // The path from the world root to node; false when node is not reached.
    bool FindNodePath(YvNode* node, YvNodePath& path) override;
    // Transitions of 1.2 s from the display camera to a viewpoint node seen
    // through matrix (null: its own space), or through the matrix of path
    // re-read every step so that a moving viewpoint is followed. Unbind the
    // viewpoint; 1.
    int StartViewpointAnimation(YvNode* node, const Matrix4* matrix);
    int StartViewpointAnimationOnPath(YvNode* node, const YvNodePath& path);
    // A transition of `seconds` from the display camera to the camera looking
    // from eye at target (its up kept), with a square view window of `size`
    // (the window kept when size is 0) and its near plane at znear. Unbinds
    // the viewpoint; 0 without cameras, else 1.
    int StartCameraTransition(const Point3& eye, const Point3& target, float size, float znear,
                              double seconds) override;
    // One step of the running transition (the idle step calls it): 1 while it
    // runs, 2 when it finished (a tour then goes on to its next stop); 0
    // without a transition.
    int AnimateViewpoint();
    void StopViewpointTour();
    // Near and far planes fitted to the scene box while no visibility limit holds.
    void UpdateZRange();
    // Unbinds the viewpoint and moves in 0.2 s to a view of the whole world.
    void ResetView();
    // Whether the view still shows the opening view that ResetView gave `box`:
    // no viewpoint, and the camera on (or on its way to) that pose, so the user
    // has not moved since the world opened. True for an empty box.
    bool ShowsOpeningView(const Box3& box) const;
    // A VRML 1.0 camera placed while the world was empty (a world of inlines)
    // is placed again once content gives the world a box, unless the viewer
    // moved meanwhile.
    void ReplaceCameraOnArrivedContent(const Box3& before);
    // Places the world camera on a viewpoint node (animated: a transition).
    // 0, 1 for a started transition, -1 for a node of another kind.
    int SetViewpoint(YvNode* node, Matrix4* matrix, bool animated);
    // The first entry of the viewpoint list whose DEF name, else whose
    // description, is name (null: entry 0). 1 when found.
    int GoToViewpoint(const char* name, bool animated);
    int SelectViewpoint(int index, bool animated);
    int SetViewpointIndex(int index);
    int NextViewpoint(bool animated);
    int PrevViewpoint(bool animated);
    void StartViewpointTour();
    // A stop of the tour and of Next/PrevViewpoint: a referenced node, and for
    // a Viewpoint one with a description.
    bool IsTourStop(YvNode* node) const;
    // A new viewpoint at the world camera ("Viewpoint%d" when name is null). 1.
    int AddViewpoint(const char* name);
    // The world camera into an existing viewpoint node's fields; 0 for other nodes.
    int UpdateViewpointFromCamera(YvNode* node);
    void ClearViewpoints();
    const char* GetViewpointDescription();

    // ---- View options and degraded rendering (YViewOptions.cpp) ----
    // Each setter stores its option and, where the device holds the state,
    // passes it on at once (only when the value changes). Setters return the
    // value now in force unless said otherwise; a toggle flips the option and
    // returns the new value.
    //
    // SetDrawStyle: 0 vertices, 1 boxes, 2 wireframe, 3 solid, 4 non-lighted,
    // 5 flat, 6 smooth; a change releases what the old style built. 0.
    int SetDrawStyle(int style);
    // Lower-cased and looked up by name; the host repaints. The style, -1 for
    // an unknown name (then stored without effect).
    int SetDrawStyleByName(const char* name);
    // The navigation values set from outside (scripts, automation): each sets
    // the value and its working copy. The headlight redraws when it changed; a
    // visibility limit of 0 or less and a negative walk speed are ignored.
    void SetHeadlight(bool on);
    // Full window size for drawing (resolution mode 1): 1 when it switched,
    // 0 when already there or without a render state.
    int UseFullResolution();
    // Restores lost device surfaces and then reloads the textures: 0 when the
    // surfaces cannot be restored, else 1.
    int RestoreDevice();
    // Called by the preferences after the device settings changed; nothing to do.
    void OnPreferencesApplied() {}
    void SetAvatarHeight(float value);
    void SetCollisionDistance(float value);
    void SetVisibilityLimit(float value);
    void SetWalkSpeed(float value);
    int GetDrawStyle() const;
    int SetTexturing(int on);
    int ToggleTexturing() { return SetTexturing(!GetTexturing()); }
    bool GetTexturing() const;
    void SetUseTextures(int on);
    void SetUseMovies(int on);
    // SetTextureFiltering: 1 "Linear", other modes "Nearest", for both
    // filters; SetTextureMipMap (only with a device) chooses the filters from
    // that mode and the device's mip-mapping; dithering and antialiasing
    // (sort-independent) go to the device when they change.
    int SetTextureFiltering(int mode);
    int SetTextureMipMap(int on);
    bool IsMipMapping() const;
    int SetDithering(int on);
    bool GetDithering() const;
    bool SetAntiAlias(int on);
    bool IsAntiAlias() const;
    int SetBackfaceCulling(int on);
    int ToggleBackfaceCulling() { return SetBackfaceCulling(!GetBackfaceCulling()); }
    bool GetBackfaceCulling() const;
    int SetReverseCulling(int on);
    int ToggleReverseCulling() { return SetReverseCulling(!GetReverseCulling()); }
    bool GetReverseCulling() const;
    int SetVertexColors(int on);
    int ToggleVertexColors() { return SetVertexColors(!GetVertexColors()); }
    bool GetVertexColors() const;
    // Stored for the render state only.
    int SetTwoSidedLighting(int on);
    int ToggleTwoSidedLighting() { return SetTwoSidedLighting(!GetTwoSidedLighting()); }
    bool GetTwoSidedLighting() const;
    int SetLocalViewer(int on);
    int ToggleLocalViewer() { return SetLocalViewer(!GetLocalViewer()); }
    bool GetLocalViewer() const;
    int SetAntialiasedLines(int on);
    int ToggleAntialiasedLines() { return SetAntialiasedLines(!GetAntialiasedLines()); }
    bool GetAntialiasedLines() const;
    // Lighting in the wireframe and vertex styles; the style is applied again.
    int SetLightedWireframe(int on);
    int ToggleLightedWireframe() { return SetLightedWireframe(!lightedWireframe); }
    bool GetLightedWireframe() const { return lightedWireframe != 0; }
    int SetShowNormals(int on);
    int ToggleShowNormals() { return SetShowNormals(!showNormals); }
    bool GetShowNormals() const { return showNormals != 0; }
    int SetTransparency(int on);
    int ToggleTransparency() { return SetTransparency(!transparency); }
    bool GetTransparency() const { return transparency != 0; }
    // Depth test and writes off (zBufferMode 1) or back on (2).
    int SetZBufferOff(int on);
    // Triangle strips for the shells drawn from now on.
    int SetTriStrips(int on);
    int ToggleTriStrips() { return SetTriStrips(!GetTriStrips()); }
    bool GetTriStrips() const;
    // Scale of every light's intensity; 1.
    int SetLightScale(float factor);
    float GetLightScale() const { return lightScale; }
    // Textures at most 2^(n-1) texels wide and high (n 0: the device's
    // largest); a limit beyond the device's largest size is that size.
    int SetTextureSizeLimit(int n);
    // The far plane at factor x visibilityLimit; ignored at 0.001 or below.
    void SetVisibilityScale(float factor);
    // The frame budget's target: the controller's answer kept within 10..80.
    float SetTargetFrameRate(float fps);
    int SetBackgroundColor(float red, float green, float blue);
    void GetBackgroundColor(float& red, float& green, float& blue) const;
    // As SetBackgroundColor, and the colour "%f %f %f" kept in the world's
    // "BackgroundColor" Info node (made when missing). 1.
    int SetBackgroundColorInfo(float red, float green, float blue);
    // "%g %g %g %g" (missing: 0, 0, 0 and alpha 1). 1.
    int SetAmbientLightString(const char* text);
    std::string GetAmbientLightString() const;
    // Colours are red, green, blue triples; the alpha goes into all four. 1.
    int SetMaterial(const float ambient[3], const float diffuse[3], const float specular[3],
                    const float emissive[3], float power, float alpha);
    int GetMaterial(float ambient[3], float diffuse[3], float specular[3], float emissive[3], float& power,
                    float& alpha) const;
    int SetSecondMaterial(const float ambient[3], const float diffuse[3], const float specular[3],
                          const float emissive[3], float power, float alpha);
    int GetSecondMaterial(float ambient[3], float diffuse[3], float specular[3], float emissive[3],
                          float& power, float& alpha) const;
    // The texture of single objects from an image file (load flags 0: the
    // render state's); an empty name drops it. The loader's result, 0 for an
    // empty name.
    int SetDefaultTexture(const char* path, uint32_t loadFlags);
    int ClearDefaultTexture() { return SetDefaultTexture("", 0); }
    // Degraded rendering: OnNavigationStart (the view's navigating press)
    // asks the next frame for the degraded options (returns degradePending);
    // BeginDegradedRendering (the frame) puts them in force and keeps the
    // user's; EndDegradedRendering (release or double click) restores them
    // (returns degradeActive as it was).
    int OnNavigationStart();
    void BeginDegradedRendering();
    int EndDegradedRendering();
    void ResetDegradedSettings();
    // Avatar movement: a change sends the current time to the avatar's
    // begin or end eventIn while the avatar follows the viewer.
    void SetMoving(bool on);
    void SetColliding(bool on);
    void SetFlying(bool on);

    // ---- Services for scripts (YViewScriptServices.cpp) ----
    // What the Browser object of scripts reaches. Requests that could replace
    // the running world (ReplaceWorld, LoadUrl) only wait for the idle step.
    const char* GetName() const { return name.getValue(); }
    const char* GetVersion() const { return version.getValue(); }
    float GetCurrentSpeed() const { return navigationSpeed; }
    // 1000 / frameTimeMs; 0 before the first measured frame.
    float GetCurrentFrameRate() const;
    const char* GetWorldUrlField() const { return worldUrl.getValue(); }
    // The text as the host's plain status text.
    void SetDescription(const char* text);
    // A new scene of the nodes with the current world's URLs, made the world
    // by the next idle step.
    void ReplaceWorld(const YvMFNode& nodes);
    // The nodes of the text (VRML 2.0, no header) in the current world's
    // scope, their inlines started; a new list, or null without a world or
    // when the text does not parse.
    YvMFNode* CreateVrmlFromString(const char* text, YvNode* script);
    void LoadInlinesOf(YvScene* newScene);
    // A route by names; nothing without a world or a node.
    void AddRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn);
    void DeleteRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn);
    // Stores the load for the idle step with the base URL of its caller (the
    // script's own when it has one). "OnEvent" urls and "target=" parameters
    // only replace a load that already waits. A later call replaces the load.
    void LoadUrl(const YvMFString& url, const YvMFString& parameter, YvNode* script);
    // The base URL of requests: the script's own base when it has one, else
    // the current world's URL, else its load request's.
    std::string RequestBaseUrl(YvNode* script) const;
    // Eye and (axis, angle) of the camera mode picks: 1 the display camera,
    // 2 the third-person camera while active (else the display camera), any
    // other the world camera. 1.
    int GetViewpointByValue(Point3& position, float orientation[4], int mode);
    // The reverse: puts the eye of the camera mode picks at position, looking
    // along orientation (axis, angle) from the default view, keeping its
    // eye-target distance and window. 1.
    int SetViewpointByValue(const Point3& position, const float orientation[4], int mode);
    // The key table the view keeps from its key messages.
    bool IsKeyPressed(int keyCode) const;
    void SetKeyState(int keyCode, bool down);
    // Capabilities 1-23 of the device and the machine; 0 for others.
    int GetCap(int index);
    // "dithering": result "TRUE" or "FALSE" and the setting; others 0.
    int GetOption(const char* optionName, std::string& result);
    // "NurbsTesselationScale", "NurbsTargetFps", "NurbsTessellationMode"
    // (1 when set) and "dithering" (the new setting); 0 otherwise.
    int SetOption(const char* optionName, const char* value);
    int SetNavigationModeName(const char* modeName);
    const char* GetNavigationModeName();
    // Script loads reach the host at most once in this many seconds; a load
    // asked for sooner waits (a later one replacing it) until the time is up.
    static constexpr double kScriptLoadInterval = 3.0;

    // ---- Automation interface (YViewAutomation.cpp) ----
    // The observer registered through the automation interface (one
    // reference held) and its event mask; bit 0x4 asks for viewpoint changes.
    yvcom::BrowserObserver* scriptSink = nullptr;
    uint32_t scriptSinkMask = 0;
    uint8_t scriptSinkFresh = 1;
    // Releases the observer and clears the mask.
    void ReleaseScriptSink();
    // The frame's call after the viewpoint fields changed.
    void NotifyViewpointChanged();

    // ---- Full screen and window events (YViewFullScreen.cpp) ----
    // The device's full-screen state; 0 without a device.
    int IsFullScreen() const;
    // Switches the device to full screen in the view's window (its frame
    // covers the screen) or back; the state afterwards, 0 when entering failed
    // or without a device. Failures go to the device message box.
    int SetFullScreen(bool on);
    int ToggleFullScreen() { return SetFullScreen(!IsFullScreen()); }
    // The view's size, move and activation messages, passed to the device.
    void OnSize(int sizeType, int width, int height);
    void OnMove(int x, int y);
    void OnActivate();

    // Draws one frame of the world at width x height (the device's buffers
    // sized to it for the frame, then given back) without the navigation
    // panel, and keeps the picture in offscreenImage: rows from the top, 3
    // bytes (R, G, B) a pixel for 24 bits per pixel, else 4 (R, G, B, A).
    // 0, or -1 with offscreenError saying why.
    int RenderOffscreen(int width, int height, int bitsPerPixel);
    std::vector<uint8_t> offscreenImage;
    std::string offscreenError;

    // Creates the default VRML 2.0 Appearance and Material and the VRML 1.0
    // Material handed to every traversal.
    void InitDefaultAppearance();

    // The current world's URLs; null without a world.
    const char* GetWorldUrl() const override;
    const char* GetBaseUrl() const override;

    // Makes scene the current world (null releases it): the old world, its
    // inventory and its pending EXTERNPROTO declarations go; the files read
    // for EXTERNPROTOs stay, so that a file is read once per browser. A new
    // world resets the clock and rebuilds the inventory fully.
    int SetScene(YvScene* newScene, bool bindInitialNodes = false, bool resetView = false);
    YvScene* GetScene() const { return scene.get(); }

    // EXTERNPROTO registry. FindProto: the PROTO named name (the first one for
    // an empty name) of the first EXTERNPROTO file read from url, else of the
    // current world when its URL is url or url is empty; null otherwise.
    YvProto* FindProto(const char* url, const char* name) override;
    bool AddProtoScene(YvScene* protoScene) override;
    bool AddPendingExternProto(YvNode* node) override;
    bool RemovePendingExternProto(YvNode* node) override;

    // ---- Binding (YViewBind.cpp) ----
    // set_bind of a node of each kind. TRUE: the bound node of the kind, when
    // another one, goes onto the stack and node is bound; TRUE to the bound
    // node changes nothing. FALSE to the bound node binds the top of the
    // stack (nothing when it is empty); FALSE to another node takes it off
    // the stack without an event. A redraw is asked for. A Viewpoint with
    // jump FALSE is reached by a transition while transitions are on.
    void OnNavigationInfoSetBind(YvNode* node, bool value) override;
    void OnBackgroundSetBind(YvNode* node, bool value) override;
    void OnFogSetBind(YvNode* node, bool value) override;
    void OnViewpointSetBind(YvNode* node, bool value) override;
    // Binding proper: the old node gets isBound FALSE, node leaves the stack,
    // is applied and gets isBound TRUE; null binds nothing (no fog then).
    // BindViewpoint also takes the viewpoint's path matrix; null keeps the
    // view where the display camera is.
    void BindViewpoint(YvNode* node);
    void BindNavigationInfo(YvNode* node);
    void BindBackground(YvNode* node);
    void BindFog(YvNode* node);
    // ---- Background scene (YViewBackground.cpp) ----
    // Turns Background node into the background scene: sky and ground domes
    // and the panorama squares in a layer of their own, with the last sky
    // colour as the clear colour. 1 when a scene was made, 0 when the
    // Background needs none (only a colour).
    int BuildBackgroundScene(YvNode* node);
    // Installs a prepared background scene (held) without a rotation node and
    // clears backgroundImageUrl; whether node is not null.
    bool SetBackgroundScene(YvNode* node);
    // Drops the background scene and its rotation and clears
    // backgroundImageUrl; 0.
    int ClearBackgroundScene();
    // Shows the picture of path fixed behind the world and keeps path in
    // backgroundImageUrl; an empty path only clears. 1 when a scene was made.
    int SetBackgroundImage(const char* path);
    // Turns the background scene against the viewer's orientation (axis,
    // angle) and gives its camera the viewer's field of view and aspect.
    void UpdateBackgroundCamera(Point3 axis, float angle);
    // A sphere zone of n segments and m rings (m + 1 rows of vertices at the
    // polar angles 0 and angles[0 .. m-1], mirrored for the ground) around
    // (cx, 0, cz), coloured by row from colours; filled into shell when given,
    // else a new indexed shell.
    static YShell* BuildDome(bool sky, int n, float cx, float cz, float r, int m, const float* angles, int k,
                             const Point3* colours, YShell* shell = nullptr);

    // The bound Fog's values to the render state; fog off without one of
    // positive visibilityRange or on a device without fog.
    void ApplyFog();
    // The bound NavigationInfo's values: collision sizes, visibility, speed,
    // headlight and the navigation mode by its first type.
    void ApplyNavigationInfo();
    // The NavigationInfo values in world units, through the viewpoint matrix.
    void UpdateNavigationValues();
    // Every binding and stack released, as when a world goes.
    void ClearBindings();

    // ---- Pointer input (YViewInput.cpp) ----
    // A pick through window pixel (x, y) and what it does by action: 0 pick
    // only, 1 hover, 2 double click, 3 press, 4 seek, 5 follow. 0 without a
    // hit, else 1 ORed with the sensors' results (3 sensor, 5 anchor, 19 a
    // sensor asking for hit events).
    int OnMouse(int x, int y, uint32_t keyFlags, int action);
    int HandleSensorEvent(int action, int x, int y, uint32_t keyFlags, YRayHit& hit, YvNode* sensor,
                          std::string& status, YvRef<YEventHandler>& handler);
    YEventHandler* SetEventHandler(YEventHandler* handler);
    // activeHandler, handed over with its reference.
    YEventHandler* TakeEventHandler();
    // Releases activeHandler and clears it.
    void ReleaseEventHandler();
    void WindowToNdc(int x, int y, Point3& out, float z) const;
    // The inverse of WindowToNdc: the window pixel of a point in device coordinates.
    void NdcToWindow(const Point3& ndc, int& x, int& y) const;
    void ComputePickRay(const Point3& ndc, YRay& ray);
    // The raw event to the event node; true when the world cancelled it.
    bool SendMouseEvent(uint32_t mask, const char* type, float x, float y, uint32_t keyFlags);
    bool SendKeyEvent(uint32_t mask, const char* type, int keyCode, uint32_t modifiers);
    // SendMouseEvent that also fills the event's screen position.
    bool SendScreenEvent(uint32_t mask, const char* type, float x, float y, float screenX, float screenY,
                         uint32_t keyFlags);
    // The event with its position in device coordinates given directly.
    bool SendPositionEvent(uint32_t mask, const char* type, float ndcX, float ndcY, uint32_t keyFlags);
    // Only the event's type, then its routes.
    bool SendEventType(uint32_t mask, const char* type);
    // Builds the drag handler of one sensor under a press in place of the
    // sensor drag handler, when set.
    std::function<YEventHandler*(YView& view, YvNode* sensor, const YRayHit& hit, const Point3& ndc)>
        sensorHandlerFactory;

    // ---- Collision and gravity (YViewCollision.cpp) ----
    // Whether the move p0 -> p1 (viewpoint space) runs into the world: 1 with
    // the allowed eye q and the surface normal n, else 0.
    int CollisionDetect(const Point3& p0, const Point3& p1, Point3& q, Point3& n);
    // The ground under eye e: 0 none, 1 lifted to the avatar height, 2 lowered.
    int GroundDetect(const Point3& e, Point3& q, Point3& g, Point3& n);
    int TraverseWithoutAvatar(YTraversal* traversal);

    // Inventory. UpdateSceneInfo rebuilds it (full: also the named Info
    // entries); GetSceneInfo rebuilds it first when asked for or missing.
    int UpdateSceneInfo(bool full);
    YvSceneInfo* GetSceneInfo();
    void RequestSceneInfo() { sceneInfoState = 1; }
    void RequestSceneInfoWithScripts() override { sceneInfoState = 2; }
    // Registration of nodes that appear outside a rebuild. Each adds the node
    // to its list and marks it; nothing without an inventory (viewpoints and
    // lights only raise sceneInfoState and work without one).
    void RegisterTimeSensor(YvNode* node) override;
    void RegisterAudioClip(YvNode* node) override;
    void RegisterSound(YvNode* node) override;
    void RegisterMovieTexture(YvNode* node) override;
    void RegisterMenuSensor(YvNode* node) override;
    void RegisterInline(Yv2Inline* node) override;
    // Portal nodes (Occlusion, Inclusion) join activeZones when the viewer
    // enters them; ExpireZones keeps the ones drawn in the frame, deactivates
    // (isActive FALSE, exitTime sent) the active ones that were not drawn,
    // and drops the inactive ones and those nobody else holds.
    void AddActivePortal(YvNode* node) override { activeZones.append(node); }
    void AddActiveVisibilitySensor(YvNode* node) override { activeVisibilitySensors.append(node); }
    void RegisterScript(YvNode* node) override;
    void RegisterViewpoint(YvNode* node) override;
    void RegisterLight(YvNode* node) override;
    void RegisterNode(YvNode* node);
    // A node made by a PROTO instance, registered by its kind.
    void RegisterProtoNode(YvNode* node) override;
    int RegisterNodes(const YvMFNode& nodes);
    // Unloads the inlines left longest without use while there are more than
    // inlineUnloadThreshold; the number unloaded.
    int UnloadOldInlines();
    // Loads the world's inlines (forceInlines) and media (loadMedia).
    int LoadAllInlines(bool baseUrlFlag, bool forceInlines, bool loadMedia);
    // Starts the loads of nodes; the highest request state among them.
    int PrefetchNodes(const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines, bool loadMedia);
    int UpdateSceneBox();
    bool HasTexturesOrBackground() const;
    // A Script's downloaded file compiled: the next rebuild starts it.
    void SetScriptLoaded(YvNode* script, const char* url);

    // The time step: the browser time, time sensors, movies, sounds and the
    // pending scripts; true when something time-dependent changed.
    bool UpdateTime();
    // The browser time alone (event time stamps); the new time.
    double UpdateTimeOnly();
    void ClearPendingScripts() { pendingScripts.removeAll(); }
    void ProcessPendingScripts();
    // The idle step's share of script requests: a replaceWorld left waiting
    // makes its scene the world; a loadURL left waiting goes to the host's
    // LoadUrl with the current world's URL as base. True when one was done.
    bool ProcessPendingRequests();
    // ---- Script save hooks (YViewEditing.cpp) ----
    // Around writing the world: the presave and postsave functions of the
    // running scripts of the inventory; nothing without an inventory.
    void PrepareScriptsForSave();
    void RestoreScriptsAfterSave();

    // Browser.createVrmlFromURL: loads the first usable URL of url and sends
    // its nodes to node's eventIn; at once when the file is at hand, else when
    // its download completes (CompleteCreateVrmlFromUrls). Relative urls
    // resolve against the calling script's own base when it has one (a script
    // in an inline or an EXTERNPROTO file), else the world's.
    void CreateVrmlFromUrl(const YvMFString& url, YvNode* node, const char* eventIn, YvNode* script = nullptr);
    // Finishes the pending createVrmlFromURL requests of the world whose load
    // ended; true when one was finished.
    bool CompleteCreateVrmlFromUrls();
    // Registers a time element carrying the animation clock with t.
    void RegisterClock(YTraversal& t) const;
    // Sets up a load-inlines traversal like the frame's.
    void SetupLoadTraversal(YTraversal& t) const;

    // A ray-select traversal as pointer input and collision set it up.
    void SetupRaySelect(YRaySelectTraversal& t) override;

    // ---- Avatar and third-person view (YViewAvatar.cpp) ----
    // Makes node the avatar: wrapped in a Transform when it cannot take the
    // viewer's position and rotation itself, in a Switch when it cannot be
    // hidden, put into the world and told it entered; null removes the avatar.
    void BindAvatar(YvNode* node);
    // -1 without a VRML world; else asks for the avatar file (url, then the
    // default avatar URL when that setting is not empty) for set_myAvatarNodes. 1.
    int LoadMyAvatar(const char* url);
    void RequestMyAvatar(const char* url);
    // The bound avatar leaves the world (leaveWorld, out of the top-level
    // nodes, its gesture route gone); its nodes stay known.
    void UnbindAvatarFromScene();
    // The Browser's avatar eventIns.
    int OnSetMyAvatarNodes(YvField* value);
    int OnSetMyAvatarURL(YvField* value);
    int OnSetMyAvatarName(YvField* value);
    int OnSetShowMyAvatar(YvField* value);
    int OnSetMyAvatarGesture(YvField* value);
    // The script Browser's setMyAvatar: node (or none) becomes myAvatar, and
    // the bound avatar while one is shown.
    void SetMyAvatar(YvNode* node);
    // Shows the avatar (the one delivered, else loaded from myAvatarURL) or
    // removes it; returns avatarFollowsViewer.
    bool SetShowMyAvatar(bool on);
    bool GetShowMyAvatar() const { return avatarFollowsViewer != 0; }
    // The third-person camera on or off; returns thirdPersonActive.
    bool SetThirdPersonMode(bool on);
    // One step of the follow camera (every frame while thirdPersonActive):
    // 0.5 s moves towards the place the mode picks; a new move starts when
    // the viewer moved. True.
    bool UpdateFollowCamera(bool viewerMoved);
    // The frame's avatar step: the viewer's orientation and position to the
    // avatar that follows it.
    void MoveAvatarWithViewer();
    bool FollowPickedPoint(YvNode* node, const Point3& point);
    void StopFollowingPoint();
    // time_changed to eventIn index of node when both are valid.
    void SendTimeToAvatar(YvNode* node, int32_t index);
    // The avatar event eventIns, in the order of avatarEventIns.
    enum AvatarEvent : int {
        kEnterWorld, kLeaveWorld, kBeginMove, kEndMove, kBeginCollision, kEndCollision,
        kBeginFly, kEndFly, kBeginJump, kEndJump, kBeginClick, kAvatarEventCount
    };
    void SendAvatarEvent(AvatarEvent event);

    // ---- Scene built from a single object (YViewObjectScene.cpp) ----
    // A new scene (reference count 0) showing the object as the view shows
    // it: background, default texture and material, the camera as the start
    // viewpoint, the geometry and the Browser's viewpoints; VRML 2.0 or 1.0.
    YvScene* BuildSceneFromObject(bool vrml2);

    // ---- World editing services (YViewEditing.cpp) ----
    // The world merged into one shell that becomes the world; 1, or -1 when
    // there is nothing to convert.
    int BuildShellFromScene();
    // The same shell as a new object (reference count 0), the world kept;
    // null without a world or a shell object.
    YShell* BuildShell();
    // The material file into the default material, read or not; the
    // reader's result (0 on failure).
    int LoadMaterialFile(const char* path);
    // The object library: read once ("tovelLib.wrl" from the current
    // directory unless LoadObjectLibrary named another file).
    bool LoadObjectLibrary(const char* path);
    YvScene* GetObjectLibraryScene();
    // The children of the library's "Objects" group; null without one.
    YvMFNode* GetObjectLibrary();

    // Sound set-up (YViewSound.cpp). GetSoundDevice makes the device on first
    // need while sound is on: RSX first when useRsx is set, else (or when it
    // fails) the mixer device; when both fail sound is not tried again and
    // "Initialization of Sound device failed" is reported once.
    bool InitSound();
    YSoundDevice* GetSoundDevice() override;
    bool EnableSound(bool on);
    bool GetSoundEnabled() const { return soundEnabled != 0; }
    void RestartSound();
    // A sound file opened as a world: the device's background sound.
    bool PlaySoundFile(const char* path);
    // The section Sound of settings: enableSound, numSounds, useRsx and
    // quality; -1 (or a missing key) keeps the current value.
    void ReadSoundSettings(const Settings& settings);
    // The frame's sound steps: the device's commit after the time update, and
    // the listener moved to camera followed by a new ranking of the voices.
    void UpdateSoundDevice();
    // The listener at the camera, at the frame's start time (milliseconds of the sound clock).
    void MoveSoundListener(const YCamera& camera, uint32_t frameStartMs);

    // ---- Page pool (YViewPages.cpp) ----
    // Five hidden web pages lent to web textures by a 16-bit holder id; made
    // on first use. NewHtmlPageId: the next id (16-bit, wraps to 0).
    // GetHtmlPage: the page holding id, else one lent by AllocHtmlPage (null
    // when every page is busy). FindHtmlPage: the page holding id (null for 0).
    // IsHtmlPageBusy: the ready flag of the page holding id. AllocHtmlPage:
    // the first free page (use count up), else the not-busy page of highest
    // use count (use count down); it then holds id.
    static constexpr int kHtmlPageCount = 5;
    uint16_t NewHtmlPageId() override;
    WebBrowserContainerDlg* GetHtmlPage(uint16_t id) override;
    WebBrowserContainerDlg* FindHtmlPage(uint16_t id) override;
    int IsHtmlPageBusy(uint16_t id);
    WebBrowserContainerDlg* AllocHtmlPage(uint16_t id);
    WebBrowserContainerDlg* HtmlPage(int index);
    // State 3 shows the link cursor over a page and marks it; others clear it. 0.
    int SetPageCursorState(int state);
    void SetLinkCursor(int kind) override { SetPageCursorState(kind); }
    // The world was read from a local file (not from the net).
    bool IsWorldFromLocalFile() const override;
    std::unique_ptr<WebBrowserContainerDlg, YHtmlPageDeleter> htmlPages[kHtmlPageCount];
    uint16_t lastHtmlPageId = 0;
    // The program's chat dialog once a chat node of this browser entered a
    // room (not owned).
    ChatContainerDlg* chatDialog = nullptr;
    uint8_t linkCursor = 0;

    // The script services behind the Browser object of scripts: scriptOps
    // when set (not owned), else the view's own.
    YScriptBrowserOps& ScriptOps() override;
    YScriptBrowserOps* scriptOps = nullptr;
    YViewScriptOps ownScriptOps{*this};

    // Browser fields, in the order of the field table.
    YvMFNode viewpoints;
    YvSFNode boundViewpoint;
    YvMFNode boundViewpointStack;
    YvSFNode boundNavigationInfo;
    YvMFNode boundNavigationInfoStack;
    YvSFNode boundFog;
    YvMFNode boundFogStack;
    YvSFNode boundBackground;
    YvMFNode boundBackgroundStack;
    YvSFString name{"tovel"};
    YvSFString version{"2.05"};
    YvSFString worldUrl;
    YvMFNode overTouchSensors;
    YvMFNode activeTouchSensors;
    YvMFNode activeVisibilitySensors;
    YvMFNode activeZones;
    YvMFNode protoScenes;
    YvSFNode sharedZone;
    YvSFInt32 myAvatarGesture{0};
    YvSFString myAvatarURL;
    YvSFNode boundAvatar;
    YvSFNode myAvatar;
    YvSFString myAvatarName;
    YvMFFloat myAvatarAvatarSize{0};
    YvSFVec3f followDolly{0, 0.3f, -3};
    YvSFVec3f followOrbit{0, 0, 0};
    YvSFVec3f followPan{0, -0.1f, 0};
    YvSFInt32 thirdPersonMode{1};
    YvSFTime time_changed{-1};
    YvSFVec3f viewpointPosition{0, 0, 0};
    YvSFRotation viewpointOrientation{0, 0, 1, 0};
    YvSFVec2f windowSize{0, 0};
    YvSFFloat windowAspect{0};
    YvSFNode event;
    YvSFInt32 eventMask{65535};
    YvMFNode foreground;

    // World and its inventory.
    YFileRef worldFile;
    YvRef<YvScene> scene;
    // A single geometric object shown as the world instead of a scene, and
    // the object built from it for drawing; both go whenever the world changes.
    YvRef<YObject> object;
    YvRef<YObject> objectShell;
    // The sphere deformer of the editing commands: while it exists, each frame
    // draws a single object with its points pushed by it (and puts them back).
    std::unique_ptr<YSphereDeformer> objectDeformer;
    // A group database shown as the world (an imported drawing), or none; it
    // goes whenever the world changes.
    std::unique_ptr<YWorld> yworld;
    // The texture parametrisation of the Parametrization dialog: while enabled,
    // the frame writes the single object's texture coordinates with it (again
    // each frame for the mappings that follow the eye).
    std::unique_ptr<YParameter> objectParameter;
    std::unique_ptr<YvSceneInfo> sceneInfo;
    int32_t sceneInfoState = 0;  // 0 nothing to do, 1 rebuild, 2 rebuild and initialise scripts
    Box3 sceneBox{{FLT_MAX, 0, 0}, {FLT_MIN, 0, 0}};  // empty
    int32_t sceneBoxPending = 0;
    uint8_t sceneReset = 1;
    uint8_t sceneChanged = 0;  // another frame is wanted
    YvMFNode pendingScripts;
    YvMFNode pendingExternProtos;
    YvSFNode pendingWorld;
    uint8_t replacePending = 0;
    uint8_t loadUrlPending = 0;
    YvMFString pendingLoadUrl;
    YvMFString pendingLoadParameter;
    // The base URL worked out when the script asked, and when a script load
    // last reached the host (wall-clock seconds).
    std::string pendingLoadBaseUrl;
    double lastScriptLoadTime = -1e9;
    // Keys held down, by virtual-key code.
    uint8_t keyState[256] = {};

    // Devices and drawing.
    std::unique_ptr<YD3Device> device;
    // The panel drawn over the picture at the end of each frame; its surfaces
    // live on the device and go with the device's other objects.
    std::unique_ptr<NavigationPanel> navigationPanel;
    // The render state comes with the device (abstract here: its device level is
    // chosen at start-up).
    std::unique_ptr<RenderState> renderState;
    std::unique_ptr<YCamera> camera, displayCamera, thirdPersonCamera;
    YCamera savedCamera;
    // The VRML 1.0 camera last placed, when it was placed while the scene box
    // was empty (its distance and view then came from a box of size 1), and
    // the matrix it was placed with.
    YvSFNode cameraOnEmptyBox;
    Matrix4 cameraOnEmptyBoxMatrix;
    Matrix4 viewpointMatrix, viewpointMatrixInverse;
    uint8_t viewpointMatrixIsIdentity = 1;
    uint8_t useBackground = 1;
    // The bound Background as a scene of its own drawn behind the world, the
    // rotation node in it that turns against the viewer, and the picture
    // shown as the window's background.
    YvNodeRef backgroundScene, backgroundTransform;
    std::string backgroundImageUrl;
    uint8_t playSoundUsed = 0;
    YFuzzyLogic fuzzy;
    std::mutex lock;  // created and destroyed with the browser; no operation takes it
    YTraversal* currentTraversal = nullptr;
    YvSFNode defaultAppearance, defaultMaterial, defaultTexture, defaultVrml1Material;

    // Host and window.
    YViewHost* host = nullptr;
    WindowHandle hwnd = 0;  // requester window of the loads
    uint8_t terminating = 0;

    // Time.
    double time = 0;
    uint8_t realTime = 1;  // 1: browser time is the wall clock; 0: startTime + animationTime
    double startTime = 0;
    YAnimationClock clock;
    uint8_t autoPlay = 1;  // registering a time-dependent node starts the clock
    uint8_t timeTicked = 0;
    uint32_t frameTimeMs = 0;

    // Navigation parameters.
    uint8_t headlight = 1;
    uint8_t collisionEnabled = 1, gravityEnabled = 0;
    uint8_t collisionDefault = 1, gravityDefault = 0;
    uint8_t navigationAllowed = 1;
    float navigationSpeed = 1.0f, navigationSpeedDefault = 1.0f;
    Point3 downDirection{0, -1, 0}, downDirectionDefault{0, -1, 0};
    float nearDistance = 0.125f, nearDistanceDefault = 0.125f;
    float visibilityLimit = 0, visibilityLimitDefault = 0;
    float collisionDistance = 0.25f, collisionDistanceDefault = 0.25f;
    float avatarHeight = 1.6f, avatarHeightDefault = 1.6f;
    float stepOverSize = 0.75f, stepOverSizeDefault = 0.75f;
    uint8_t noVisibilityLimit = 1;
    uint8_t bindFirstViewpoint = 1;
    uint8_t viewpointAnimationOn = 1;
    int32_t viewpointIndex = -1;
    uint8_t tourActive = 0;
    int32_t tourFirst = -1, tourLast = -1;
    uint8_t thirdPersonActive = 0;
    uint8_t avatarFollowsViewer = 0;
    // The avatar file asked for by RequestMyAvatar until its answer comes.
    std::string avatarRequest;
    // SetShowMyAvatar asked for the avatar: it is bound when it arrives.
    uint8_t avatarShownOnArrival = 0;
    uint8_t reapplyViewpoint = 0, navigationInfoChanged = 0, fogChanged = 0, backgroundChanged = 0;
    uint8_t degraded = 0;
    // General/exactCollision: collision sweeps a box around the viewer
    // instead of casting a ray.
    uint8_t exactCollision = 0;

    // Transitions and the tour.
    std::unique_ptr<YViewpointAnimation> viewpointAnimation;
    YvSFNode viewpointAnimationNode;
    YvNodePath viewpointAnimationPath;
    YvNodePath boundViewpointPath, boundNavigationInfoPath, boundFogPath, boundBackgroundPath;
    // Following a picked object.
    uint8_t followActive = 0;
    YvNodePath followPath;
    Point3 followPoint{0, 0, 0}, followLastPoint{0, 0, 0};

    // Pointer input.
    YvRef<YEventHandler> activeHandler;
    std::unique_ptr<YRayHit> lastHit;
    YvNodeRef pendingAnchor;
    uint8_t statusTextTaken = 0;

    // What the box sweep of collision reuses.
    YvRef<YShell> avatarBoxShell, avatarBoxShellCopy;
    std::unique_ptr<RapidContext> collisionContext;
    std::unique_ptr<CollisionVolume> avatarVolume;
    // The avatar's wrapper that can hide it (the avatar or a Switch) and its
    // set_whichChoice.
    YvNodeRef avatarSwitch;
    int32_t avatarWhichChoiceIn = -1;

    // The avatar (YViewAvatar.cpp): the node that takes the viewer's
    // position and orientation (the avatar or its Transform) with its
    // eventIns, the avatar itself for events and gestures, the gesture
    // eventIns set_gesture1, set_gesture2, ... in order, the avatar's
    // avatarSize eventOut and the route of its gestures to myAvatarGesture.
    YvNodeRef avatarNode;
    int32_t avatarPositionIn = -1, avatarOrientationIn = -1, avatarScaleIn = -1;
    YvNodeRef avatarEventNode;
    int32_t avatarEventIns[kAvatarEventCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    YvNodeRef avatarGestureNode;
    int32_t setGestureIn = -1;
    std::vector<int32_t> gestureTable;
    int32_t avatarSizeOut = -1;
    YvNodeRef avatarRoute;
    // The follow camera's move: from, to, where it stands, and how far (1: arrived).
    YViewpointState followFrom, followTo, followCurrent;
    float followFraction = 1;

    // The object library (YViewEditing.cpp): the scene read and whether the
    // file was read (it is not read again).
    YvSFNode objectLibrary;
    uint8_t objectLibraryLoaded = 0;

    // Drawing settings of the section Vrml, copied in by the view's settings
    // read: the world's VRML 1.0 materials (materials), its lights (lights),
    // its shape hints (shapehints) and textures at all (textures).
    uint8_t useMaterials = 1;
    uint8_t sceneLights = 1;
    uint8_t sceneSpotLights = 1;
    uint8_t useShapeHints = 1;
    uint8_t useTextures = 1;

    // Frame.
    YFrameStats frameStats, lastFrameStats;
    uint32_t frameCount = 0;
    int32_t cameraChangeCount = 0;
    uint8_t transparency = 0;  // two passes with blending
    uint8_t texturing = 1;
    uint8_t frustumCulling = 1;
    // Order of BSP tree visits in drawing and in inline loading (0 plain order,
    // 2 near side first, other values far side first).
    int32_t bspMode = 0, bspLoadingMode = 0;
    int32_t inlineMode = 2, textureMode = 2, movieMode = 2;
    uint8_t useMovies = 1;
    uint32_t requestFlags = 1;
    int32_t zBufferMode = 2;
    float visibilityScale = 1;
    uint8_t inlinesPending = 0;
    uint8_t renderCachesInvalid = 0;
    int32_t maxLightIndex = -1;
    int32_t textureSizeLimit = 0, textureFilter = 0;
    // Vrml/maxTextureSize: the render state's largest texture width and
    // height, set whenever the device's capabilities are read again; never
    // above the device's own largest size. 0 keeps the device's.
    int32_t maxTextureSize = 0;
    RenderLight* headlightLight = nullptr;
    YViewMatrices viewMatrices;

    // ---- View option and degraded-rendering state (YViewOptions.cpp) ----
    uint8_t lightedWireframe = 0;
    uint8_t showNormals = 0;
    uint8_t zBufferOff = 0;
    uint8_t useGlCache = 0;  // stored by the configuration dialog only
    float lightScale = 1.0f;
    std::string textureFile;  // the default texture's image file
    int32_t degrade = 1;
    int32_t degradeStyle = 1;
    uint8_t degradeTexturing = 0, degradeTransparency = 0, degradeLightedWireframe = 0;
    uint8_t degradePending = 0, degradeActive = 0;
    // The user's options while the degraded ones are in force.
    struct SavedOptions {
        int32_t drawStyle = 2;
        uint8_t texturing = 0, transparency = 0, lightedWireframe = 0;
        int32_t drawKinds[5] = {};
    } savedOptions;
    uint8_t colliding = 0, flying = 0;

    // Device start-up: the view window, the machine the device opens on (the
    // default machine when null), the request built from the settings, and the
    // program folder (the executable's when empty).
    RenderWindow* renderWindow = nullptr;
    DxSystem* dxSystem = nullptr;
    YDeviceRequest deviceRequest;
    std::string programDir;
    // Seed of the random choices of the built-in start world.
    uint32_t startWorldSeed = 1;

    // Loading image of the theme: 64 x 64 pixels of 4 bytes over loadImagePixels.
    std::unique_ptr<unsigned char[]> loadImagePixels;
    YvSFImage loadImage;
    uint8_t loadImageRead = 0;

    // Loading work of this frame and its limit. URL loads finished (either
    // way) and failed; VRML and script files read; textures and images, sound
    // clips and script files loaded; and the structure changes (files read,
    // PROTO instances built) that grouping nodes watch around their children.
    int32_t loadsCompleted = 0;
    int32_t loadsFailed = 0;
    int32_t filesParsed = 0;
    int32_t maxFilesParsed = 30;
    int32_t mediaLoaded = 0, soundsLoaded = 0, scriptsLoaded = 0;
    int32_t structureChanges = 0;
    int32_t maxMediaLoaded = 100;
    // Load settings handed to the load traversals.
    int32_t inlineUnloadThreshold = 200;
    float inlineUnloadShare = 0.01f;
    int32_t inlineDepthLimit = 16;
    int32_t loadLevel = 2;
    uint8_t soundEnabled = 1;
    // Sound device and its settings (Sound/useRsx, quality, numSounds).
    std::unique_ptr<YSoundDevice, YSoundDeviceDeleter> soundDevice;
    uint8_t soundAvailable = 1;
    uint8_t useRsx = 0;
    uint8_t rsxInUse = 0;
    int32_t soundQuality = 3;
    uint8_t doppler = 0;  // Sound/doppler, kept and written back
    int32_t maxVoices = 8;
    int32_t soundMode = 2;  // 2 while sound is on, 0 when off
    uint8_t threadedInlines = 0;
    // Syntax errors of inline files are reported (quiet reads when off).
    uint8_t reportInlineErrors = 1;
    // NURBS options.
    float nurbsTessellationScale = 1.0f;
    float nurbsTargetFps = 20.0f;
    int32_t nurbsTessellationMode = 3;

    // The loading image's file: mWstuff/<theme>/load.raw below the current directory.
    static std::string LoadImagePath();
    // Longest wait of Term for the download workers, in milliseconds.
    static constexpr int kTermWaitMs = 5000;

    static YvClassFields fields;

private:
    // Draws the background scene, when there is one, under its own camera.
    void DrawBackground(YCamera& drawn);
    void ReleaseWorldState();
    void ReadLoadImage();
    double ClockTime() const;
};

// The browser of a node as the whole YView (only YView implements the browser
// interfaces); null without a browser.
inline YView* ViewOf(const YvNode* node) { return static_cast<YView*>(NodeBrowserOf(node)); }
inline YView* ViewOf(YBrowserServices* browser) { return static_cast<YView*>(NodeBrowserOf(browser)); }
