/*
 * Loads the VRML file named by url into the inline, which is itself a scene, when a traversal
 * reaches it. Loading is run by loadStep as a loop over the YFileRequest states. A file is parsed
 * either on this thread with ReadVrmlFile or on a YvMediaThread worker. While the worker runs, the
 * scene fields send nothing and the node has no browser. On the traversal that finds the worker
 * finished, the new nodes get their browser and takeParse completes the load. takeParse gives
 * nested inlines the chain of enclosing files, which includesItself checks to refuse an inline
 * that would read its own file again. Every walk of loaded content runs inside an InlineScope.
 */
#include "nodes/grouping/Yv2Inline.h"

#include <filesystem>
#include <initializer_list>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "media/FileTypes.h"
#include "media/LoaderReport.h"
#include "media/ReadVrmlFile.h"
#include "platform/Clock.h"
#include "render/YLoadInlinesTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/grouping/YvMediaThread.h"
#include "vrml/YvPtrDict.h"
#include "vrml/YvSFNode.h"

RT_DEFINE_TYPE(Yv2Inline, YvScene);
RT_DEFINE_TYPE(Yv2CreateVrmlFromUrl, Yv2Inline);
RT_DEFINE_TYPE(YvAvatar, Yv2Inline);

namespace {

// Each class has its own table. Yv2CreateVrmlFromUrl has no set_unload and adds node and
// nodeEvent, while YvAvatar adds avatarURL and properties.
const YvFieldDecl kInlineFields[] = {
    {"bboxCenter", kYvExposedField, yvFieldOf<&Yv2Inline::bboxCenter>},
    {"bboxSize", kYvExposedField, yvFieldOf<&Yv2Inline::bboxSize>},
    {"url", kYvExposedField, yvFieldOf<&Yv2Inline::url>},
    {"children", kYvExposedField, yvFieldOf<&Yv2Inline::children>},
    {"addChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::addChildren),
     &YvMFNode::classType, kYvMFNode},
    {"removeChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::removeChildren),
     &YvMFNode::classType, kYvMFNode},
    {"set_unload", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&Yv2Inline::setUnload),
     &YvSFBool::classType, kYvSFBool},
    {"isLoaded", kYvEventOut, yvFieldOf<&Yv2Inline::isLoaded>},
};

const YvFieldDecl kCreateFields[] = {
    {"bboxCenter", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::bboxCenter>},
    {"bboxSize", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::bboxSize>},
    {"url", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::url>},
    {"isLoaded", kYvEventOut, yvFieldOf<&Yv2CreateVrmlFromUrl::isLoaded>},
    {"children", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::children>},
    {"addChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::addChildren),
     &YvMFNode::classType, kYvMFNode},
    {"removeChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::removeChildren),
     &YvMFNode::classType, kYvMFNode},
    {"node", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::node>},
    {"nodeEvent", kYvExposedField, yvFieldOf<&Yv2CreateVrmlFromUrl::nodeEvent>},
};

const YvFieldDecl kAvatarFields[] = {
    {"bboxCenter", kYvExposedField, yvFieldOf<&YvAvatar::bboxCenter>},
    {"bboxSize", kYvExposedField, yvFieldOf<&YvAvatar::bboxSize>},
    {"url", kYvExposedField, yvFieldOf<&YvAvatar::url>},
    {"set_unload", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&Yv2Inline::setUnload),
     &YvSFBool::classType, kYvSFBool},
    {"isLoaded", kYvEventOut, yvFieldOf<&YvAvatar::isLoaded>},
    {"children", kYvExposedField, yvFieldOf<&YvAvatar::children>},
    {"addChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::addChildren),
     &YvMFNode::classType, kYvMFNode},
    {"removeChildren", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvScene::removeChildren),
     &YvMFNode::classType, kYvMFNode},
    {"avatarURL", kYvExposedField, yvFieldOf<&YvAvatar::avatarURL>},
    {"properties", kYvExposedField, yvFieldOf<&YvAvatar::properties>},
};

// Calls visit on every node reachable from node through node-valued fields,
// once each; visit answers whether to go on into the node's own fields.
template <typename Visit>
void visitHeldNodes(YvNode* node, YvPtrDict& visited, const Visit& visit) {
    // The node is recorded before visit runs, so shared nodes and loops back to a visited node are
    // each seen only once.
    if (!node || visited.contains(node)) return;
    visited.insert(node);
    // A false answer leaves the node marked as visited but skips its fields.
    if (!visit(node)) return;
    for (int i = 0; i < node->getNumFields(); ++i) {
        YvField* field = node->getField(i);
        if (!field) continue;
        // Only SFNode and MFNode fields are followed, and null values stop at the check above.
        if (field->getType() == kYvSFNode) {
            visitHeldNodes(static_cast<YvSFNode*>(field)->getValue(), visited, visit);
        } else if (field->getType() == kYvMFNode) {
            auto* list = static_cast<YvMFNode*>(field);
            for (int32_t k = 0; k < list->getNum(); ++k) visitHeldNodes(list->get1Value(k), visited, visit);
        }
    }
}

// Gives browser to every node reachable from node through node-valued fields.
void giveBrowser(YvNode* node, YNodeBrowser* browser, YvPtrDict& visited) {
    visitHeldNodes(node, visited, [browser](YvNode* n) {
        n->setBrowser(browser);
        return true;
    });
}

// Gives every inline reachable from node (not inside another inline's
// content) the chain of files it sits in.
void giveEnclosingUrls(YvNode* node, const std::vector<std::string>& chain, YvPtrDict& visited) {
    visitHeldNodes(node, visited, [&chain](YvNode* n) {
        // Other nodes are passed through. An inline takes the chain and answers false, so its own
        // content keeps the chain that it received when it loaded.
        if (!n->IsA(&Yv2Inline::classType)) return true;
        static_cast<Yv2Inline*>(n)->enclosingUrls = chain;
        return false;
    });
}

// One form of a file's name for comparing: without its fragment, a local
// path (also one given as a file: URL) made absolute and free of "." and "..".
std::string comparableName(const std::string& name) {
    // Everything from the first '#' on is dropped, so "a.wrl#top" and "a.wrl" compare equal.
    // Remote URLs are compared as this text.
    std::string text = name.substr(0, name.find('#'));
    if (text.empty() || IsRemoteUrl(text)) return text;
    if (text.compare(0, 5, "file:") == 0) text = FileUrlToLocalPath(text);
    std::error_code error;
    const std::filesystem::path path = std::filesystem::weakly_canonical(text, error);
    // On a filesystem error the text is used unchanged.
    return error ? text : path.string();
}

// Pushes the inline as the scene the walk is inside, at a level of its own.
class InlineScope {
public:
    InlineScope(YTraversal& t, YvNode* node) : t_(t) {
        // inlineDepth counts the enclosing inlines that loadAllowed compares against
        // maxInlineDepth.
        ++t_.level;
        ++t_.inlineDepth;
        // The element is set only when the traversal carries that element kind.
        if (t_.GetElement(YvWWWInlineElement::Kind())) YvSetElement(t_, YvWWWInlineElement::Kind(), node);
    }
    ~InlineScope() {
        // The destructor undoes the constructor in reverse order, restoring the level before the
        // counters go back.
        t_.RestoreLevel();
        --t_.inlineDepth;
        --t_.level;
    }
    // Copying is blocked because a copy would undo the same level twice.
    InlineScope(const InlineScope&) = delete;
    InlineScope& operator=(const InlineScope&) = delete;

private:
    YTraversal& t_;
};

// Loaded VRML 1.0 content starts from the render settings' starting values
// (the appearance cache, facing and the words after it) and from the shape
// hints and Texture2 current where the inline stands, so that it does not draw
// with what VRML 2.0 shapes before it left behind.
void enterVrml1Content(const Yv2Inline& node, YTraversal& t) {
    // Nothing happens until content is loaded, and nothing happens for VRML 2.0 content.
    if (!node.loaded() || node.vrml2.getValue()) return;
    t.appearanceApplied = 0;
    t.currentAppearance = nullptr;
    t.currentShape = kYvNotApplied;
    t.currentMaterial = kYvNotApplied;
    t.appearanceFlags = 0;
    t.currentTexture = kYvNotApplied;
    t.textureFlags = 0;
    t.currentTextureTransform = kYvNotApplied;
    t.solid = 1;
    t.clockwise = 0;
    t.word0 = t.word1 = 0;
    // The ShapeHints and Texture2 elements current at the inline are applied again, each only when
    // present.
    for (int kind : {YvShapeHintsElement::Kind(), YvTexture2Element::Kind()})
        if (YStackableAttribute* element = t.GetElement(kind)) element->Apply(t);
}

}  // namespace

YvClassFields Yv2Inline::fields(kInlineFields);
YvClassFields Yv2CreateVrmlFromUrl::fields(kCreateFields);
YvClassFields YvAvatar::fields(kAvatarFields);

Yv2Inline::Yv2Inline() {
    fields.attach(this);
    setFlag(kStandardNode, true);
    url.allocValues(0);
}

Yv2Inline::~Yv2Inline() {
    // The worker is stopped first because it fills this node as its scene.
    stopWorker();
    request.ReleaseFile();
}

YvFieldData* Yv2Inline::getFieldData() { return fields.data(); }

// While a worker fills the scene, its fields send nothing: the events would
// reach this node and its parents, which belong to the user-interface thread.
void Yv2Inline::setSceneNotify(bool on) {
    for (YvField* field : std::initializer_list<YvField*>{&children, &protos, &routes, &timeSensors, &viewpoints,
                                                          &createVrmlFromUrls, &worldInfo, &vrml2})
        field->enableNotify(on);
}

void Yv2Inline::stopWorker() {
    // The call does nothing without a worker. Otherwise notification and the browser that was
    // saved when parsing started are restored.
    if (!mediaThread_) return;
    YvMediaThread::stopAndDelete(mediaThread_);
    mediaThread_ = nullptr;
    setSceneNotify(true);
    setBrowser(parsingBrowser_);
    parsingBrowser_ = nullptr;
}

int Yv2Inline::noContent() {
    isLoaded.setValue(false);
    isLoaded.setDefault(false);
    // The children change is sent even though no children were added.
    children.sendChanged();
    return 0;
}

int Yv2Inline::unload() {
    stopWorker();
    // The worker is stopped and the request restarted before the empty check, so unloading an
    // inline with no content still resets a pending load, and 0 is returned.
    request.Restart();
    if (children.getNum() == 0) return 0;
    clear();
    children.sendChanged();
    isLoaded.setValue(false);
    if (YNodeBrowser* browser = NodeBrowserOf(this)) browser->RequestSceneInfoWithScripts();
    return 1;
}

int Yv2Inline::setUnload(YvField* value) {
    // Only a true SFBool unloads, and 1 is returned in every case.
    if (value && value->getType() == kYvSFBool && static_cast<YvSFBool*>(value)->getValue()) unload();
    return 1;
}

int Yv2Inline::OnFieldChanged(YvField* field) {
    // Changes of its own isLoaded eventOut return 0 without reaching the scene handler.
    if (field == &isLoaded) return 0;
    // A new url drops the current content, and the next traversal loads from the new list.
    if (field == &url) unload();
    return YvScene::OnFieldChanged(field);
}

bool Yv2Inline::loadAllowed(const YTraversal& t) const {
    // For example, with maxInlineDepth 1 an inline inside one other inline (inlineDepth 1) may
    // load, but one nested two deep (inlineDepth 2) may not.
    return t.maxInlineDepth >= t.inlineDepth && t.loadInlines > 1;
}

int Yv2Inline::loadInlinesNow(YNodeBrowser* browser) {
    YLoadInlinesTraversal t;
    t.PushDefaultVrmlElements();
    t.InitElements();
    t.browser = browser;
    if (browser) {
        // Without a browser the depth limit and the cameras keep their starting values.
        t.maxInlineDepth = browser->InlineDepthLimit();
        t.SetViewerCamera(browser->GetDisplayCamera());
        t.SetCamera(browser->GetWalkCamera());
    }
    t.visitAll = 1;
    t.skipFieldNodes = 1;
    // With loadInlines at 0, loadAllowed is false for every inline this walk meets.
    t.loadInlines = 0;
    t.loadScripts = 3;
    return walkChildren(t, false);
}

int Yv2Inline::takeParse(YTraversal* traversal, YNodeBrowser* browser, int result, bool threaded) {
    if (result >= 0) {
        request.ReleaseFile();
        request.state = YFileRequest::kRead;
        // The chain is the enclosing files plus this file. A missing worldUrl adds an empty entry,
        // which includesItself skips.
        std::vector<std::string> chain = enclosingUrls;
        chain.emplace_back(worldUrl.getValue() ? worldUrl.getValue() : "");
        YvPtrDict visited;
        for (int32_t i = 0; i < children.getNum(); ++i) giveEnclosingUrls(children.get1Value(i), chain, visited);
        if (browser) lastUseTime = *browser->WorldTime();
        // Lights and sensors are moved to the front once, here, and the pending flag is cleared so
        // the reorder is not repeated.
        children.moveLightsAndSensorsFirst();
        setFlag(kOrderPending, false);
        loadInlinesNow(browser);
        children.sendChanged();
        isLoaded.setValue(true);
        isLoaded.setDefault(false);
        // A threaded load is counted here, while a load on this thread is counted before its read.
        if (threaded && browser) {
            browser->CountFileParsed();
        }
        return 1;
    }
    // A failed load marks the request kFailed so loadStep moves on to the next URL. clear drops
    // whatever the parse left in the scene, and the result is -1.
    if (threaded) request.DeleteLocalFile();
    request.ReleaseFile();
    request.state = YFileRequest::kFailed;
    if (browser) browser->CountLoadFailed();
    clear();
    (void)traversal;
    return -1;
}

int Yv2Inline::loadStep(YTraversal* traversal) {
    YNodeBrowser* browser = traversal ? NodeBrowserOf(traversal->browser) : nullptr;
    Reporter* reporter = browser ? browser->GetReporter() : theReporter;
    // The request is polled only while it holds a file. Otherwise the stored state is used.
    int state = request.file ? request.Poll() : request.state;
    request.state = state;
    // Any state above kRead ends the step with 0.
    if (state > YFileRequest::kRead) return 0;
    // Each case either returns or sets a new state and continues, so one call can go from kFailed
    // through NextUrl to a new Start.
    for (;;) {
        if (state == YFileRequest::kEmptyName || state == YFileRequest::kFailed) {
            // When NextUrl finds no other URL the node has no content, and the result is 0.
            if (!request.NextUrl(url.getNum())) return noContent();
            state = request.state;
        }
        switch (state) {
        case YFileRequest::kNotStarted: {
            if (url.getNum() == 0) {
                request.ReleaseFile();
                request.state = YFileRequest::kMissingUrl;
                return noContent();
            }
            request.TakeContextUrl(traversal);
            int64_t time = 0;
            const char* world = traversal ? traversal->GetWorldUrl(&time) : nullptr;
            // A Script's createVrmlFromURL may read its own world once; an
            // Inline would read it again and again.
            if (!IsA(&Yv2CreateVrmlFromUrl::classType) && includesItself(traversal, world)) {
                SendReport(reporter, ReportKind::Warning,
                           Format("Inline '%s' not loaded: it is the file it stands in, or one around it",
                                  url.getString(request.urlIndex)));
                // Marking the request kFailed makes the next pass of the loop try the following
                // URL.
                request.state = state = YFileRequest::kFailed;
                continue;
            }
            state = request.Start(request.contextUrl, url.getString(request.urlIndex), world ? world : "",
                                  "Inline", traversal ? traversal->requestFlags : 0,
                                  browser ? browser->RequestWindow() : 0, request.urlIndex, time, reporter,
                                  browser ? browser->WorldRequest() : nullptr);
            worldUrl.set(request.GetUrl().c_str());
            baseUrl.set(request.GetBaseUrl().c_str());
            // A request that did not start is retried on a later traversal.
            if (state == YFileRequest::kNotStarted) return 0;
            request.state = state;
            continue;
        }
        case YFileRequest::kPending:
        case YFileRequest::kParsing: {
            // Pending loads are counted on each traversal that meets one.
            if (traversal) ++traversal->pendingLoads;
            if (state == YFileRequest::kParsing && mediaThread_ &&
                mediaThread_->getState() == YvMediaThread::kFinished) {
                int result = mediaThread_->getResult();
                mediaThread_->getReports().replay(reporter);
                // The browser is read before stopWorker clears parsingBrowser_. stopWorker also
                // restores notification on this node.
                YNodeBrowser* owner = parsingBrowser_;
                stopWorker();
                // The worker's nodes meet their browser here, on this thread.
                YvPtrDict visited;
                // One visited set covers the children and the protos, so each node is given the
                // browser once.
                for (int32_t i = 0; i < children.getNum(); ++i) giveBrowser(children.get1Value(i), owner, visited);
                for (int32_t i = 0; i < protos.getNum(); ++i) giveBrowser(protos.get1Value(i), owner, visited);
                touchBrowser();
                // If takeParse fails, the request is in kFailed and the loop goes on to the next
                // URL.
                if (takeParse(traversal, browser, result, true) > 0) return 1;
                state = request.state;
                continue;
            }
            return 0;
        }
        case YFileRequest::kLoaded: {
            // A traversal exists here, because the browser was taken from it.
            if (!browser) return 0;
            bool threaded = traversal->threadedInlines && !IsA(&Yv2CreateVrmlFromUrl::classType);
            // A cached file whose time differs from the last load takes the current time, which is
            // also stored as loadTime.
            if (request.file && request.file->cacheTime != 0 && request.file->cacheTime != loadTime) {
                loadTime = TheClock().NowSeconds();
                request.file->cacheTime = loadTime;
            }
            // The old content is cleared before the new file is read into the scene.
            clear();
            worldUrl.set(request.GetUrl().c_str());
            baseUrl.set(request.GetBaseUrl().c_str());
            bool quiet = !browser->ReportInlineErrors();
            if (!threaded) {
                browser->CountFileParsed();
                int result = ReadVrmlFile(request.GetLocalFile().c_str(), reporter, this, quiet ? kReadVrmlQuiet : 0);
                if (takeParse(traversal, browser, result, false) > 0) return 1;
                state = request.state;
                continue;
            }
            stopWorker();
            auto* worker = new YvMediaThread(YvMediaThread::kReadVrml, request.GetLocalFile().c_str());
            worker->quiet = quiet;
            worker->scene = this;
            // Nothing of the browser is reached from the worker: its nodes get
            // the browser at the hand-over.
            parsingBrowser_ = NodeBrowserOf(this);
            setBrowser(nullptr);
            setSceneNotify(false);
            // If the thread cannot start, everything is undone and the state stays kLoaded, so a
            // later traversal tries again.
            if (!worker->Start()) {
                delete worker;
                setSceneNotify(true);
                setBrowser(parsingBrowser_);
                parsingBrowser_ = nullptr;
                return 0;
            }
            mediaThread_ = worker;
            // With the file released, later calls read the stored kParsing state and wait for the
            // worker.
            request.ReleaseFile();
            request.state = YFileRequest::kParsing;
            return 0;
        }
        case YFileRequest::kRead:
            // kRead means the content is in place.
            return 1;
        default:
            return 0;
        }
    }
}

bool Yv2Inline::includesItself(YTraversal* traversal, const char* scopeUrl) const {
    // The name compared is the current url entry, resolved against the context URL.
    const std::string name =
        comparableName(YFileRequest::ResolvedName(request.contextUrl, url.getString(request.urlIndex)));
    if (name.empty()) return false;
    std::vector<std::string> around = enclosingUrls;
    if (scopeUrl) around.emplace_back(scopeUrl);
    // The browser's world URL also counts as a file around this inline.
    if (traversal && traversal->browser)
        if (const char* world = traversal->browser->GetWorldUrl()) around.emplace_back(world);
    for (const std::string& file : around)
        if (!file.empty() && comparableName(file) == name) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Traversal.

int Yv2Inline::walkChildren(YTraversal& t, bool withPath) {
    // Unloaded inlines return 0 without opening a scope.
    if (!loaded()) return 0;
    InlineScope scope(t, this);
    if (!withPath) return children.Traverse(&t);
    YPathFrame frame;
    frame.node = this;
    // The frame is linked to the previous one and put back after the loop.
    frame.previous = t.pathFrame;
    frame.field = &children;
    t.pathFrame = &frame;
    int result = 0;
    for (int32_t i = 0; i < children.getNum(); ++i) {
        frame.index = i;
        // Null children are skipped, and the result is that of the last visited child.
        if (YvNode* child = children.get1Value(i)) result = child->Traverse(&t);
    }
    t.pathFrame = frame.previous;
    return result;
}

int Yv2Inline::Do(YTraversal& t) {
    // A load on this thread can finish inside loadStep, and then the content is walked in the same
    // call.
    if (!loaded() && loadAllowed(t)) loadStep(&t);
    enterVrml1Content(*this, t);
    return walkChildren(t, false);
}

int Yv2Inline::Do(YPathTraversal& t) {
    if (!loaded() && loadAllowed(t)) loadStep(&t);
    enterVrml1Content(*this, t);
    return walkChildren(t, true);
}

int Yv2Inline::DoLoadInlines(YGeometryTraversal& base) {
    auto& t = static_cast<YLoadInlinesTraversal&>(base);
    // With takeBaseUrl set, the context URL is taken from this walk.
    if (t.takeBaseUrl) request.TakeContextUrl(&t);
    if (loaded()) return walkChildren(t, false);
    if (!loadAllowed(t)) return 0;
    // The registered flag keeps the inline from being registered twice.
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterInline(this);
    loadStep(&t);
    // The request is polled again so the test below sees its current state.
    if (request.file) request.state = request.Poll();
    // With stopAtPending, a request in a state above 3 ends the whole load walk: loadInlines at 0
    // makes loadAllowed false for every later inline, and -10 is returned.
    if (request.state > 3 && t.stopAtPending) {
        t.loadInlines = 0;
        return -10;
    }
    return 0;
}

int Yv2Inline::Do(YglRenderTraversal& t) {
    // Only a given box (bboxSize.x >= 0) can cull, and culling returns -1.
    if (bboxSize.x >= 0 && !IsBBoxVisible(t, bboxCenter, bboxSize)) return -1;
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    // No new load starts once the browser reports its parse limit reached.
    if (!loaded() && loadAllowed(t) && (!browser || !browser->FileParseLimitReached())) {
        if (!registered && browser) browser->RegisterInline(this);
        loadStep(&t);
    }
    // An unloaded inline returns -1 without a given box and -2 with one.
    if (!loaded()) return bboxSize.x < 0 ? -1 : -2;
    if (t.browser) lastUseTime = *t.browser->WorldTime();
    enterVrml1Content(*this, t);
    try {
        return walkChildren(t, false);
    } catch (...) {
        // The content could not be drawn: drop it and go on with the next URL.
        stopWorker();
        request.ReleaseFile();
        // The URL index is reset to 0 before the request is marked kFailed.
        request.urlIndex = 0;
        if (children.getNum() > 0) {
            clear();
            children.sendChanged();
            isLoaded.setValue(false);
            if (browser) browser->RequestSceneInfoWithScripts();
        }
        request.state = YFileRequest::kFailed;
        return -1;
    }
}

int Yv2Inline::Do(YBBoxTraversal& t) {
    // The given box is used when the traversal accepts given boxes or nothing is loaded yet. For
    // example, center (0,0,0) with size (2,4,6) gives (-1,-2,-3) to (1,2,3).
    if (bboxSize.x >= 0 && (t.boxWord || !loaded())) {
        Box3 box;
        box.min = Point3(bboxCenter.x - bboxSize.x / 2, bboxCenter.y - bboxSize.y / 2, bboxCenter.z - bboxSize.z / 2);
        box.max = Point3(bboxCenter.x + bboxSize.x / 2, bboxCenter.y + bboxSize.y / 2, bboxCenter.z + bboxSize.z / 2);
        t.AddBox(box);
        return 1;
    }
    // With no given box and no content, nothing is added and the result is 0.
    if (bboxSize.x < 0 && !loaded()) return 0;
    return walkChildren(t, false);
}

// ---------------------------------------------------------------------------
// Yv2CreateVrmlFromUrl and YvAvatar.

Yv2CreateVrmlFromUrl::Yv2CreateVrmlFromUrl() {
    fields.attach(this);
    // Unlike Yv2Inline, this node and YvAvatar are not marked as standard nodes.
    setFlag(kStandardNode, false);
}

YvFieldData* Yv2CreateVrmlFromUrl::getFieldData() { return fields.data(); }

bool Yv2CreateVrmlFromUrl::sendResult() {
    // A negative nodeEvent sends nothing and returns false.
    if (nodeEvent.getValue() < 0) return false;
    return YvNode::sendEventIn(&children, node.getValue(), nodeEvent.getValue());
}

YvAvatar::YvAvatar() {
    fields.attach(this);
    setFlag(kStandardNode, false);
    // properties starts as an empty list.
    properties.allocValues(0);
}

YvFieldData* YvAvatar::getFieldData() { return fields.data(); }
