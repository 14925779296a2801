// The browser object behind a view: it holds the current world and what the
// nodes below it ask of their browser while they load files: the registry of
// files read for EXTERNPROTO declarations, the declarations still loading, the
// inventory of inlines, the per-frame load counters and createVrmlFromURL.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/MessageQueue.h"
#include "vrml/YvFieldData.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvMFString.h"
#include "vrml/YvNode.h"
#include "vrml/YvSFields.h"

class Reporter;
class YTraversal;
class YvProto;
class YvScene;
class Yv2Inline;

// The inventory of the current world: here the inlines that load below it.
struct YvSceneInfo {
    YvSceneInfo() { inlines.allocValues(0); }
    YvMFNode inlines;
};

class YView : public YvNode {
    RT_DECLARE_TYPE()
public:
    YView();
    ~YView() override;

    YvFieldData* getFieldData() override;

    // The host's message sink, else the global one.
    Reporter* GetReporter() const;
    // The current world's URLs; null without a world.
    const char* GetWorldUrl() const;
    const char* GetBaseUrl() const;

    // Makes scene the current world (null releases it). The EXTERNPROTO
    // declarations still loading for the old world are forgotten; the files
    // read for EXTERNPROTOs stay, so that a file is read once per browser.
    void SetScene(YvScene* newScene);
    YvScene* GetScene() const { return scene.get(); }

    // Sets the redraw flag of node's browser; the browser, or null.
    static YView* TouchBrowser(YvNode* node);

    // EXTERNPROTO registry. FindProto: the PROTO named name (the first one for
    // an empty name) of the first EXTERNPROTO file read from url, else of the
    // current world when its URL is url or url is empty; null otherwise.
    YvProto* FindProto(const char* url, const char* name);
    bool AddProtoScene(YvScene* protoScene);
    bool AddPendingExternProto(YvNode* node);
    bool RemovePendingExternProto(YvNode* node);

    // Inventory.
    void RequestSceneInfo() { sceneInfoState = 1; }
    // Adds the inline to the inventory and marks it registered; nothing
    // without an inventory.
    void RegisterInline(Yv2Inline* node);
    // A node made by a PROTO instance: inlines are registered, other kinds are
    // left to the inventory rebuild.
    void RegisterProtoNode(YvNode* node);

    // Browser.createVrmlFromURL: loads the first usable URL of url and sends
    // its nodes to node's eventIn; at once when the file is at hand, else when
    // its download completes (CompleteCreateVrmlFromUrls).
    void CreateVrmlFromUrl(const YvMFString& url, YvNode* node, const char* eventIn);
    // Finishes the pending createVrmlFromURL requests of the world whose load
    // ended; true when one was finished.
    bool CompleteCreateVrmlFromUrls();
    // Sets up a load-inlines traversal like the frame's.
    void SetupLoadTraversal(YTraversal& t) const;

    // Browser fields.
    YvSFString name{"tovel"};
    YvSFString version{"2.05"};
    YvSFString worldUrl;
    YvMFNode protoScenes;

    YvMFNode pendingExternProtos;
    YvRef<YvScene> scene;
    std::unique_ptr<YvSceneInfo> sceneInfo;
    int32_t sceneInfoState = 0;  // 0 nothing to do, 1 rebuild, 2 rebuild fully
    uint8_t sceneChanged = 0;    // another frame is wanted
    WindowHandle hwnd = 0;       // requester window of the loads

    // Loading work of this frame and its limit.
    int32_t loadsCompleted = 0;
    int32_t loadsFailed = 0;
    int32_t filesParsed = 0;
    int32_t maxFilesParsed = 30;
    // Load settings handed to the load traversals.
    int32_t inlineDepthLimit = 16;
    int32_t loadLevel = 2;
    uint8_t threadedInlines = 0;
    // Syntax errors of inline files are reported (quiet reads when off).
    uint8_t reportInlineErrors = 1;

    static YvClassFields fields;
};
