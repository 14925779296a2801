// YNodeBrowser: what the concrete nodes ask of the browser that owns them,
// beyond what the scene graph asks (YBrowserServices): registration in the
// browser's inventory, binding, the media and inline load counters and limits,
// sound, picking and camera flights, and the pages, chat and cursor of the
// extension nodes. YView implements it; a node reaches it with NodeBrowserOf.
#pragma once

#include <cstdint>

#include "vrml/YBrowserServices.h"
#include "vrml/YvNode.h"

class ChatContainerDlg;
class Point3;
class WebBrowserContainerDlg;
class Yv2Inline;
class YCamera;
class YFile;
class YRaySelectTraversal;
class YSoundDevice;
class YTraversal;
class YvNodePath;
class YvSFImage;

class YNodeBrowser : public YBrowserServices {
public:
    // Registration of nodes that appear outside a rebuild of the inventory.
    virtual void RegisterTimeSensor(YvNode* node) = 0;
    virtual void RegisterAudioClip(YvNode* node) = 0;
    virtual void RegisterSound(YvNode* node) = 0;
    virtual void RegisterMovieTexture(YvNode* node) = 0;
    virtual void RegisterMenuSensor(YvNode* node) = 0;
    virtual void RegisterInline(Yv2Inline* node) = 0;
    virtual void RegisterScript(YvNode* node) = 0;
    virtual void RegisterViewpoint(YvNode* node) = 0;
    virtual void RegisterLight(YvNode* node) = 0;
    // A portal node (Occlusion, Inclusion) the viewer entered.
    virtual void AddActivePortal(YvNode* node) = 0;
    // A VisibilitySensor that became active.
    virtual void AddActiveVisibilitySensor(YvNode* node) = 0;
    // Asks for a rebuild of the inventory that also starts the scripts.
    virtual void RequestSceneInfoWithScripts() = 0;

    // set_bind of a node of each kind.
    virtual void OnNavigationInfoSetBind(YvNode* node, bool value) = 0;
    virtual void OnBackgroundSetBind(YvNode* node, bool value) = 0;
    virtual void OnFogSetBind(YvNode* node, bool value) = 0;
    virtual void OnViewpointSetBind(YvNode* node, bool value) = 0;

    // Vrml/spotlights: SpotLight nodes light the scene.
    virtual bool SpotLightsEnabled() const = 0;
    // The sound device, made on first use; null without sound.
    virtual YSoundDevice* GetSoundDevice() = 0;

    // The request of the current world: the parent of the requests its nodes
    // start, which take its oldest accepted cache copy; null when none.
    virtual YFile* WorldRequest() const = 0;

    // Media and inline loads: counters and limits.
    virtual void CountMediaLoad(bool failed) = 0;
    virtual void CountSoundLoad() = 0;
    virtual bool MediaLoadLimitReached() const = 0;
    virtual bool FileParseLimitReached() const = 0;
    virtual int32_t StructureChanges() const = 0;
    virtual int32_t FilesParsed() const = 0;
    virtual int32_t InlineDepthLimit() const = 0;
    virtual bool ReportInlineErrors() const = 0;

    // Picking and the camera: a ray-select walk set up for the view, the
    // camera the frame is drawn with, a walk over the current world, the path
    // from the world to node, a flight of the camera.
    virtual void SetupRaySelect(YRaySelectTraversal& t) = 0;
    virtual YCamera* GetDisplayCamera() = 0;
    // The camera a walk of the world is set up with: the third-person camera
    // while that mode is on, else the display camera.
    virtual YCamera* GetWalkCamera() { return GetDisplayCamera(); }
    virtual int TraverseWorld(YTraversal* traversal) = 0;
    virtual bool FindNodePath(YvNode* node, YvNodePath& path) = 0;
    virtual int StartCameraTransition(const Point3& eye, const Point3& target, float size, float znear,
                                      double seconds) = 0;

    // The extension nodes: the node that receives the browser's events, the
    // status line, the chat bar and its dialog, the hidden web pages, the link
    // cursor, the loading image.
    virtual void SetEventNode(YvNode* node) = 0;
    virtual void SetStatusText(const char* text, int level) = 0;
    virtual int Invalidate() = 0;
    virtual void AddChatLine(const char* text) = 0;
    virtual void ShowChatBar(bool show) = 0;
    virtual void AppendChatEditText() = 0;
    virtual ChatContainerDlg* GetChatDialog() const = 0;
    virtual void SetChatDialog(ChatContainerDlg* dialog) = 0;
    virtual uint16_t NewHtmlPageId() = 0;
    virtual WebBrowserContainerDlg* GetHtmlPage(uint16_t id) = 0;
    virtual WebBrowserContainerDlg* FindHtmlPage(uint16_t id) = 0;
    virtual void SetLinkCursor(int kind) = 0;
    virtual bool IsWorldFromLocalFile() const = 0;
    virtual const YvSFImage& GetLoadImage() const = 0;

protected:
    YNodeBrowser() = default;
    ~YNodeBrowser() = default;
};

// The browser of a node or a traversal as the nodes see it; null for none.
// Only the browser implements YBrowserServices, always through YNodeBrowser.
inline YNodeBrowser* NodeBrowserOf(YBrowserServices* browser) { return static_cast<YNodeBrowser*>(browser); }
inline YNodeBrowser* NodeBrowserOf(const YvNode* node) { return node ? NodeBrowserOf(node->getBrowser()) : nullptr; }
