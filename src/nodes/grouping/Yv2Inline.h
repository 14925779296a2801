// VRML 2.0 inlines: a scene whose content comes from the first usable file of
// its url list. Loading is a polled state machine over a request holder: each
// traversal that reaches an unloaded inline advances it by one step that never
// blocks. An available file is parsed at once, or on a worker thread when the
// traversal asks for threaded inlines; the worker's scene is handed over on
// the user-interface thread by the step that sees the worker finished.
//
// Also here: the carrier of one Browser.createVrmlFromURL request, and the
// avatar inline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/YFileRequest.h"
#include "vrml/YvMFString.h"
#include "vrml/YvScene.h"

class YNodeBrowser;
class YvMediaThread;

class Yv2Inline : public YvScene {
    RT_DECLARE_TYPE()
public:
    using YNode::Do;

    Yv2Inline();
    // Waits for a worker still parsing, then releases the content.
    ~Yv2Inline() override;

    YvFieldData* getFieldData() override;
    int OnFieldChanged(YvField* field) override;

    // One load step: 1 when the content is loaded, 0 otherwise.
    int loadStep(YTraversal* traversal);
    // Whether the current url names the world, the file the inline stands in
    // (scopeUrl) or one around it: loading it would never end.
    bool includesItself(YTraversal* traversal, const char* scopeUrl) const;
    // Drops the content and resets the loading to the first URL; 1 when there
    // was content.
    int unload();
    int setUnload(YvField* value);
    // Loads the inlines below this one at once (one level deep).
    int loadInlinesNow(YNodeBrowser* browser);

    const char* getInlineWorldUrl() const { return worldUrl.getValue(); }
    int64_t getLoadTime() const { return loadTime; }
    // The world time of the last frame that drew the content (or of its load):
    // the least recently used inlines are the ones unloaded first.
    double getLastUseTime() const { return lastUseTime; }
    // A pick inside the loaded content reports the inline.
    bool isSubsceneRoot() const override { return true; }
    const char* getInlineBaseUrl() {
        baseUrlText_ = request.GetBaseUrl();
        return baseUrlText_.c_str();
    }
    // The scope of the loaded content: the inline's world (and its load time)
    // and the base URL of its file.
    bool getScopeWorldUrl(const char*& url, int64_t* time) override {
        if (time) *time = getLoadTime();
        url = getInlineWorldUrl();
        return true;
    }
    bool getScopeBaseUrl(const char*& url) override {
        url = getInlineBaseUrl();
        return true;
    }
    bool loaded() const { return request.state == YFileRequest::kRead; }

    int Do(YTraversal& t) override;
    int Do(YPathTraversal& t) override;
    int DoLoadInlines(YGeometryTraversal& t) override;
    int Do(YglRenderTraversal& t) override;
    int Do(YBBoxTraversal& t) override;
    // A node block without the loaded content; with the writer's box updates on,
    // the box of the content goes into bboxCenter and bboxSize first.
    int Do(YioTraversal& t) override;

    YvMFString url;
    YvSFBool isLoaded;
    YFileRequest request;
    // The files this inline's own file sits in, outermost first, below the
    // world: an inline never loads one of them (nor the world) again.
    std::vector<std::string> enclosingUrls;
    int64_t loadTime = 0;
    double lastUseTime = 0;
    bool registered = false;

    static YvClassFields fields;

protected:
    // The walk of the loaded content (0 when not loaded).
    int walkChildren(YTraversal& t, bool withPath);
    bool loadAllowed(const YTraversal& t) const;

private:
    void stopWorker();
    void setSceneNotify(bool on);
    // The parse ended with result: the content is taken or the next URL tried.
    int takeParse(YTraversal* traversal, YNodeBrowser* browser, int result, bool threaded);
    int noContent();

    YvMediaThread* mediaThread_ = nullptr;
    YNodeBrowser* parsingBrowser_ = nullptr;
    std::string baseUrlText_;
};

// The loader of one createVrmlFromURL request: delivers the loaded nodes to
// eventIn nodeEvent of node. Its file is always parsed at once.
class Yv2CreateVrmlFromUrl : public Yv2Inline, public YvUrlCreation {
    RT_DECLARE_TYPE()
public:
    Yv2CreateVrmlFromUrl();
    YvFieldData* getFieldData() override;

    bool isComplete() const override { return request.state == YFileRequest::kRead; }
    // Sends the children to node's eventIn; false without an eventIn.
    bool sendResult() override;

    YvSFNode node;
    YvSFInt32 nodeEvent{-1};

    static YvClassFields fields;
};

class YvAvatar : public Yv2Inline {
    RT_DECLARE_TYPE()
public:
    YvAvatar();
    YvFieldData* getFieldData() override;

    YvSFString avatarURL;
    YvMFString properties;

    static YvClassFields fields;
};
