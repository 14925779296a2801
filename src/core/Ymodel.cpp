/*
 * Implements the browser object YView, which is also the VRML node "Browser". Its constructor ties
 * the shared field table to the instance, sends the starting values and makes the cameras, render
 * state and loading image; Term and the destructor release the world state first and the device
 * last. Every walk of the world enters through Traverse or TraverseNode, which hand the traversal
 * this browser and its default nodes. The inventory in sceneInfo is rebuilt by UpdateSceneInfo
 * when sceneInfoState asks for it, and nodes that appear between rebuilds join it through the
 * Register methods, which may also start the animation clock under the autoPlay rule. UpdateTime
 * steps the browser time, sensors, movies, sounds and pending scripts, and createVrmlFromURL
 * requests that cannot finish at once wait in the world's list until CompleteCreateVrmlFromUrls
 * finishes them.
 */
#include "geometry/YParameter.h"
#include "geometry/YDeformer.h"
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "vrml/YWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/Reporter.h"
#include "core/YViewAutomation.h"
#include "core/YViewHost.h"
#include "base/CollisionVolume.h"
#include "geometry/collision/Rapid/RapidModel.h"
#include "geometry/YShell.h"
#include "core/YEventHandler.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/interaction/YvAreaSensors.h"
#include "nodes/interaction/YvEvent.h"
#include "nodes/interaction/YvSensor.h"
#include "nodes/mWstuff/ChatContainerDlg.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvSound.h"
#include "nodes/media/YvTexture.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "render/YLoadInlinesTraversal.h"
#include "core/YYvSceneInfoTraversal.h"
#include "vrml/YYvBBoxTraversal.h"
#include "script/YvScript.h"
#include "vrml/WallClock.h"
#include "vrml/YStackableAttribute.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvConnection.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/grouping/YvViewpoint.h"

RT_DEFINE_TYPE(YView, YvNode);

namespace {

// Turns a method of T that takes a field into the YvEventHandler type the field table stores, so
// that the eventIn entries below can name YView's own handlers. The static_cast is a
// member-pointer conversion, which the language allows when T derives from the class that
// YvEventHandler's methods belong to.
template <class T>
YvEventHandler Handler(int (T::*method)(YvField*)) {
    return static_cast<YvEventHandler>(method);
}

// The Browser node's fields; their indices are visible to routes and to the
// automation interface, so the order is part of the interface.
const YvFieldDecl kBrowserFields[] = {
    {"viewpoints", kYvExposedField, yvFieldOf<&YView::viewpoints>},
    {"boundViewpoint", kYvExposedField, yvFieldOf<&YView::boundViewpoint>},
    {"boundViewpointStack", kYvExposedField, yvFieldOf<&YView::boundViewpointStack>},
    {"boundNavigationInfo", kYvExposedField, yvFieldOf<&YView::boundNavigationInfo>},
    {"boundNavigationInfoStack", kYvExposedField, yvFieldOf<&YView::boundNavigationInfoStack>},
    {"boundFog", kYvExposedField, yvFieldOf<&YView::boundFog>},
    {"boundFogStack", kYvExposedField, yvFieldOf<&YView::boundFogStack>},
    {"boundBackground", kYvExposedField, yvFieldOf<&YView::boundBackground>},
    {"boundBackgroundStack", kYvExposedField, yvFieldOf<&YView::boundBackgroundStack>},
    {"name", kYvExposedField, yvFieldOf<&YView::name>},
    {"version", kYvExposedField, yvFieldOf<&YView::version>},
    {"worldUrl", kYvExposedField, yvFieldOf<&YView::worldUrl>},
    {"overTouchSensors", kYvExposedField, yvFieldOf<&YView::overTouchSensors>},
    {"activeTouchSensors", kYvExposedField, yvFieldOf<&YView::activeTouchSensors>},
    {"activeVisibilitySensors", kYvExposedField, yvFieldOf<&YView::activeVisibilitySensors>},
    {"activeZones", kYvExposedField, yvFieldOf<&YView::activeZones>},
    {"protoScenes", kYvExposedField, yvFieldOf<&YView::protoScenes>},
    {"sharedZone", kYvExposedField, yvFieldOf<&YView::sharedZone>},
    {"set_myAvatarNodes", kYvMethodEventIn, nullptr, nullptr, Handler(&YView::OnSetMyAvatarNodes),
     &YvMFNode::classType, kYvMFNode},
    {"set_myAvatarURL", kYvMethodEventIn, nullptr, nullptr, Handler(&YView::OnSetMyAvatarURL),
     &YvSFString::classType, kYvSFString},
    {"set_myAvatarName", kYvMethodEventIn, nullptr, nullptr, Handler(&YView::OnSetMyAvatarName),
     &YvSFString::classType, kYvSFString},
    {"set_showMyAvatar", kYvMethodEventIn, nullptr, nullptr, Handler(&YView::OnSetShowMyAvatar),
     &YvSFBool::classType, kYvSFBool},
    {"set_myAvatarGesture", kYvMethodEventIn, nullptr, nullptr, Handler(&YView::OnSetMyAvatarGesture),
     &YvSFInt32::classType, kYvSFInt32},
    {"myAvatarGesture", kYvEventOut, yvFieldOf<&YView::myAvatarGesture>},
    {"myAvatarURL", kYvExposedField, yvFieldOf<&YView::myAvatarURL>},
    {"boundAvatar", kYvExposedField, yvFieldOf<&YView::boundAvatar>},
    {"myAvatar", kYvExposedField, yvFieldOf<&YView::myAvatar>},
    {"myAvatarName", kYvExposedField, yvFieldOf<&YView::myAvatarName>},
    {"myAvatarAvatarSize", kYvExposedField, yvFieldOf<&YView::myAvatarAvatarSize>},
    {"followDolly", kYvExposedField, yvFieldOf<&YView::followDolly>},
    {"followOrbit", kYvExposedField, yvFieldOf<&YView::followOrbit>},
    {"followPan", kYvExposedField, yvFieldOf<&YView::followPan>},
    {"thirdPersonMode", kYvExposedField, yvFieldOf<&YView::thirdPersonMode>},
    {"time_changed", kYvEventOut, yvFieldOf<&YView::time_changed>},
    {"viewpointPosition", kYvEventOut, yvFieldOf<&YView::viewpointPosition>},
    {"viewpointOrientation", kYvEventOut, yvFieldOf<&YView::viewpointOrientation>},
    {"windowSize", kYvEventOut, yvFieldOf<&YView::windowSize>},
    {"windowAspect", kYvEventOut, yvFieldOf<&YView::windowAspect>},
    {"event", kYvExposedField, yvFieldOf<&YView::event>},
    {"eventMask", kYvExposedField, yvFieldOf<&YView::eventMask>},
    {"foreground", kYvExposedField, yvFieldOf<&YView::foreground>},
};

// A node held by nothing but one list (and perhaps the hold of the caller).
bool HeldOnlyByList(const YvNode* node, int32_t holds = 1) { return node->getRefCount() <= holds; }

}  // namespace

// One field table shared by every YView; each constructor attaches its own object to it, so the
// table's entries resolve to that instance's members.
YvClassFields YView::fields(kBrowserFields);

YView::YView() {
    // Attached first, because the eventOut marks, the defaults and the change events below all go
    // through this object's fields.
    fields.attach(this);
    // These are the six fields the table declares as kYvEventOut; they are marked as eventOuts on
    // this instance as well.
    for (YvField* out : std::initializer_list<YvField*>{&time_changed, &viewpointPosition, &viewpointOrientation,
                                                        &windowSize, &windowAspect, &myAvatarGesture})
        out->markEventOut();
    setFlag(kStandardNode, false);
    // Every list starts empty with storage allocated for zero values, including pendingScripts and
    // pendingExternProtos, which are not in the field table.
    for (YvMFNode* list : {&viewpoints, &boundViewpointStack, &boundNavigationInfoStack, &boundFogStack,
                           &boundBackgroundStack, &overTouchSensors, &activeTouchSensors, &activeVisibilitySensors,
                           &activeZones, &protoScenes, &foreground, &pendingScripts, &pendingExternProtos})
        list->allocValues(0);
    // These SFNode members and the two pending-load string lists are not in the field table, so
    // they get this browser as their container here.
    for (YvSFNode* slot :
         {&defaultAppearance, &defaultMaterial, &defaultTexture, &defaultVrml1Material, &pendingWorld, &objectLibrary})
        slot->setContainer(this);
    pendingLoadUrl.setContainer(this);
    pendingLoadParameter.setContainer(this);
    setName(YvAtom("Browser"), true);
    yvcom::InstallBrowserAutomation();

    // The render state and the three cameras exist from construction on, so that GetDisplayCamera,
    // GetWalkCamera and GetZNear have objects before any device is made. No device is made here.
    renderState = std::make_unique<RenderState>();
    camera = std::make_unique<YCamera>();
    displayCamera = std::make_unique<YCamera>();
    thirdPersonCamera = std::make_unique<YCamera>();
    // Identity until a viewpoint gives its own matrix; viewpointMatrixIsIdentity starts at 1 to
    // match.
    viewpointMatrix.SetIdentity();
    viewpointMatrixInverse.SetIdentity();
    // Filled in the constructor, so GetLoadImage has pixels before any node asks for them.
    ReadLoadImage();

    // The world request exists before any world loads. GetWorldUrl and GetBaseUrl read its url,
    // localFile and urlDirectory while no scene is set.
    auto* request = new YFile();
    request->requesterWindow = hwnd;
    worldFile = YFileRef(request);

    // Sent once, so that routes and observers see the starting values.
    for (YvField* sent : std::initializer_list<YvField*>{&eventMask, &thirdPersonMode, &followDolly, &followOrbit,
                                                         &followPan}) {
        sent->setDefault(false);
        sent->sendChanged();
    }
    // The base of the browser time while realTime is 0: ClockTime then adds the clock's
    // animationTime to it.
    startTime = GetWallClockTime();

    // The event field starts with a YvEvent tied to this browser; SetEventNode can replace it
    // later.
    auto* input = new YvEvent();
    input->setBrowser(this);
    event.setValue(input);
}

YView::~YView() {
    // The chat dialog, when one exists, detaches this view before the view is torn down.
    if (ChatContainerDlg* chat = ChatContainerDlg::Find()) chat->DetachView(this);
    ReleaseScriptSink();
    // Routes, bindings, the avatar and the stacks are cleared before SetScene(nullptr) releases
    // the world itself.
    ReleaseWorldState();
    SetScene(nullptr);
    sceneInfo.reset();
    // The nodes hold render-state records and the render state device objects:
    // they go in that order, before the device.
    foreground.removeAll();
    for (YvSFNode* slot : {&defaultAppearance, &defaultMaterial, &defaultTexture, &defaultVrml1Material})
        slot->setValue(nullptr);
    // The device objects are released only for a device that was created. The render state's
    // device pointer is cleared before either object is destroyed, so the render state no longer
    // points at the device while both go.
    if (device && device->created) device->ReleaseDevice();
    if (renderState) renderState->device = nullptr;
    renderState.reset();
    device.reset();
}

void YView::ReleaseWorldState() {
    // The connections of worldUrl and the browser's outgoing fields are deleted along with the
    // world that routed them.
    for (YvField* routed : std::initializer_list<YvField*>{&worldUrl, &viewpointPosition, &viewpointOrientation,
                                                           &windowSize, &windowAspect, &time_changed})
        routed->deleteConnections();
    // Bindings, the avatar, the viewpoints and pointer input.
    BindAvatar(nullptr);
    StopViewpointTour();
    activeHandler.release();
    lastHit.reset();
    pendingAnchor.release();
    for (YvNodePath* path : {&boundViewpointPath, &boundNavigationInfoPath, &boundFogPath, &boundBackgroundPath,
                             &followPath})
        path->clear();
    for (YvSFNode* bound : {&boundViewpoint, &boundNavigationInfo, &boundFog, &boundBackground, &boundAvatar, &myAvatar})
        bound->setValue(nullptr);
    for (YvMFNode* stack : {&boundViewpointStack, &boundNavigationInfoStack, &boundFogStack, &boundBackgroundStack,
                            &viewpoints})
        stack->removeAll();
    // -1 means no entry of the viewpoint list is current. UpdateSceneInfo keeps it at -1 until a
    // bound viewpoint is found in a rebuilt list.
    viewpointIndex = -1;
    sceneInfo.reset();
    protoScenes.removeAll();
    pendingScripts.removeAll();
}

void YView::Term() {
    // Workers must not post to a window that is going away: the window's
    // requests are killed and the workers joined (bounded), not waited out.
    terminating = 1;
    if (hwnd) YFile::KillAllForWindow(hwnd);
    YFile::StopAll();
    // Only a world request whose state is not 0 is killed; a request in state 0 is left as it is.
    if (worldFile && worldFile->state.load() != 0) worldFile->kill();
    // The wait is bounded by kTermWaitMs (5000 ms), so Term returns even when a worker does not
    // finish.
    YFile::WaitForWorkers(kTermWaitMs);
    ReleaseScriptSink();
    BindAvatar(nullptr);
    ReleaseWorldState();
    SetScene(nullptr);
    ReleaseWorldState();  // what releasing the world may have registered
    foreground.removeAll();
    ClearBackgroundScene();
    if (device && device->created) device->ReleaseDevice();
    if (renderState) renderState->device = nullptr;
    // Unlike the destructor, Term keeps the render state object with its device pointer cleared;
    // only the destructor frees it.
    device.reset();
}

YvFieldData* YView::getFieldData() { return fields.data(); }

int YView::Traverse(YTraversal* t) {
    // A null traversal walks nothing and returns 0.
    if (!t) return 0;
    // Every walk of the world gets the browser and its four default nodes, so the nodes met on the
    // walk can reach them.
    t->browser = this;
    t->defaultAppearance = defaultAppearance.getValue();
    t->defaultMaterial = defaultMaterial.getValue();
    t->spareDefault = defaultTexture.getValue();
    t->defaultVrml1Material = defaultVrml1Material.getValue();
    // currentTraversal names the running walk only until the walk returns.
    currentTraversal = t;
    t->visits = 0;  // each pass over the world has the whole bound
    int result = 0;
    if (scene) {
        YvRef<YvScene> root = scene;  // a script may release the world meanwhile
        result = root->Traverse(t);
    } else if (YvRef<YObject> shown = objectShell ? objectShell : object) {
        // A single object shown as the world (an imported drawing is shown as
        // the object combined from it) is what picking, collision and the
        // other walks over the world meet.
        result = shown->Traverse(t);
    }
    currentTraversal = nullptr;
    return result;
}

// Like Traverse, but for one node instead of the world. Unlike Traverse it leaves t->visits as the
// caller set it.
int YView::TraverseNode(YvNode* node, YTraversal* t) {
    if (!node || !t) return 0;
    t->browser = this;
    t->defaultAppearance = defaultAppearance.getValue();
    t->defaultMaterial = defaultMaterial.getValue();
    t->spareDefault = defaultTexture.getValue();
    t->defaultVrml1Material = defaultVrml1Material.getValue();
    // Keeps node alive for the walk, even if something met on the walk drops the last other
    // reference to it.
    YvNodeRef hold(node);
    currentTraversal = t;
    const int result = node->Traverse(t);
    currentTraversal = nullptr;
    return result;
}

// ---------------------------------------------------------------------------
// Host pass-throughs.

void YView::SetStatusText(const char* text, int level) {
    if (host) host->SetStatusText(text, level);
}

void YView::Trace(const char* text) {
    if (host) host->Trace(text);
}

void YView::AddChatLine(const char* text) {
    if (host) host->AddChatLine(text);
}

void YView::ShowChatBar(bool show) {
    if (host) host->ShowChatBar(show);
}

void YView::AppendChatEditText() {
    if (host) host->AppendChatEditText();
}

int YView::GetStatusLevel() const { return host ? host->GetStatusLevel() : 0; }

// The host's reporter wins. Without a host, or when the host gives none, the global theReporter
// answers.
Reporter* YView::GetReporter() const {
    Reporter* reporter = host ? host->GetReporter() : nullptr;
    return reporter ? reporter : theReporter;
}

bool YView::Verbose() const {
    const Reporter* reporter = GetReporter();
    // Verbose only when a reporter exists and its verbose flag is not 0.
    return reporter && reporter->verbose != 0;
}

// Returns 0 whether or not a host was there to repaint.
int YView::Invalidate() {
    if (host) host->Invalidate();
    return 0;
}

void YView::InitDefaultAppearance() {
    // Each call replaces the defaults with new nodes, so traversals started afterwards see the new
    // ones.
    defaultAppearance.setValue(new YvAppearance());
    defaultMaterial.setValue(new Yv2Material());
    defaultVrml1Material.setValue(new YvMaterial());
    // The default texture is left empty; SetDefaultTexture fills it from an image file.
    defaultTexture.setValue(nullptr);
}

// ---------------------------------------------------------------------------
// The loading image.

std::string YView::LoadImagePath() {
    // The theme comes from the Themes/themedir setting, with mWDefaultTheme when it is missing.
    // For example, theme "Blue" gives DataPath("mWstuff/Blue/load.raw").
    const std::string theme = AppSettings().GetString("Themes", "themedir", "mWDefaultTheme");
    return platform::DataPath("mWstuff/" + theme + "/load.raw");
}

void YView::ReadLoadImage() {
    // 64 x 64 pixels x 4 components gives 16384 bytes.
    constexpr int kSide = 64, kComponents = 4, kBytes = kSide * kSide * kComponents;
    // Without the file (nothing is reported) the image is plain opaque grey:
    // a shape that shows it while its web page loads stays visible.
    loadImagePixels = std::make_unique<unsigned char[]>(kBytes);
    // Every fourth byte (indices 3, 7, 11, ...) is an alpha of 255, and the colour bytes are 192.
    // This fill stays wherever the file gives no bytes.
    for (int i = 0; i < kBytes; ++i) loadImagePixels[size_t(i)] = (i % 4 == 3) ? 255 : 192;
    if (FILE* f = std::fopen(LoadImagePath().c_str(), "rb")) {
        // A short file still counts as read when it gave at least one byte; the bytes it did not
        // give keep the grey fill.
        loadImageRead = std::fread(loadImagePixels.get(), 1, kBytes, f) > 0;
        std::fclose(f);
    }
    // Attached after the read, so the image carries the file's bytes whenever there were any.
    loadImage.attachPixels(kSide, kSide, kComponents, loadImagePixels.get());
}

// ---------------------------------------------------------------------------
// The world.

const char* YView::GetWorldUrl() const {
    // A loaded scene answers for itself. Only without a scene is the load request consulted: its
    // url comes before its local file name, and an empty string on both sides gives null.
    if (scene) return scene->getWorldUrl();
    // The request's url, or its local name when it was read from a file.
    if (!worldFile) return nullptr;
    if (!worldFile->url.empty()) return worldFile->url.c_str();
    return worldFile->localFile.empty() ? nullptr : worldFile->localFile.c_str();
}

const char* YView::GetBaseUrl() const {
    // The same order as GetWorldUrl: the scene's base URL, else the request's urlDirectory, else
    // null.
    if (scene) return scene->getBaseUrl();
    return worldFile && !worldFile->urlDirectory.empty() ? worldFile->urlDirectory.c_str() : nullptr;
}

YvProto* YView::FindProto(const char* url, const char* protoName) {
    // A null url is treated as an empty one.
    const char* wanted = url ? url : "";
    // A non-empty url is matched against the EXTERNPROTO files. The first file whose world URL
    // matches answers, even when it has no proto of that name: null is returned then, and the
    // current world is not tried.
    if (*wanted) {
        for (int32_t i = 0; i < protoScenes.getNum(); ++i) {
            auto* s = static_cast<YvScene*>(protoScenes.get1Value(i));
            if (s && std::strcmp(s->getWorldUrl(), wanted) == 0)
                return static_cast<YvProto*>(s->findProto(protoName));
        }
    }
    // The current world answers for an empty url, or for a url equal to its own.
    if (scene && (!*wanted || std::strcmp(scene->getWorldUrl(), wanted) == 0))
        return static_cast<YvProto*>(scene->findProto(protoName));
    return nullptr;
}

bool YView::AddProtoScene(YvScene* protoScene) {
    // Null and duplicates are refused: false then, true when the scene was appended.
    if (!protoScene || protoScenes.find(protoScene) >= 0) return false;
    protoScenes.append(protoScene);
    return true;
}

bool YView::AddPendingExternProto(YvNode* node) {
    // Same rule as AddProtoScene: null and duplicates give false.
    if (!node || pendingExternProtos.find(node) >= 0) return false;
    pendingExternProtos.append(node);
    return true;
}

// False for null, otherwise whatever remove reports for the node.
bool YView::RemovePendingExternProto(YvNode* node) { return node && pendingExternProtos.remove(node); }

// ---------------------------------------------------------------------------
// The inventory.

YvSceneInfo* YView::GetSceneInfo() {
    // Rebuilds (not full) when a rebuild was asked for (sceneInfoState 1 or 2) or when no
    // inventory exists. After that call sceneInfo always exists, because UpdateSceneInfo creates
    // it.
    if (sceneInfoState > 0 || !sceneInfo) UpdateSceneInfo(false);
    return sceneInfo.get();
}

int YView::UpdateSceneInfo(bool full) {
    // Only a partial rebuild first unloads the inlines left longest without use; a full rebuild
    // keeps them.
    if (!full) UnloadOldInlines();
    // Scripts that only the old inventory still holds stop and drop the nodes
    // they hold, so that nothing keeps the old world alive through them.
    if (sceneInfo) {
        YvMFNode& scripts = sceneInfo->scripts;
        for (int32_t i = 0; i < scripts.getNum(); ++i) {
            auto* script = static_cast<YvScript*>(scripts.get1Value(i));
            // Only scripts that nothing but the inventory list holds (reference count at most 1)
            // are stopped; a script held elsewhere keeps running.
            if (!script || !HeldOnlyByList(script)) continue;
            // Held across Term and clearNodeFields, so dropping its node fields cannot free the
            // script in the middle of these calls.
            YvNodeRef hold(script);
            // Also a script that never started: its Browser global holds the view.
            script->Term();
            script->clearNodeFields();
        }
    }
    // A fresh walk collects the new inventory; with full it also gathers the named Info entries.
    YYvSceneInfoTraversal walk(full);
    walk.browser = this;
    walk.InitElements();
    Traverse(&walk);
    const YvSceneInfo& collected = walk.info;

    // wasRunning says whether the clock ran unpaused before the rebuild; a first build counts as
    // not running.
    bool wasRunning = false;
    if (sceneInfo) {
        wasRunning = clock.animating && !clock.animationPaused;
        sceneInfo->Clear();
    } else {
        sceneInfo = std::make_unique<YvSceneInfo>();
    }
    // The old lists are cleared and refilled instead of replaced, so the inventory object itself
    // survives a rebuild.
    sceneInfo->CopyFrom(collected);
    YvSceneInfo& info = *sceneInfo;
    // The autoPlay rule: a clock that was not running starts when the new inventory holds anything
    // time-dependent. For example, one TimeSensor, one movie, or any entry in the nodes list is
    // enough.
    if (!wasRunning && autoPlay &&
        (info.animatedNode || info.movies.getNum() || info.timeSensors.getNum() || info.audioClips.getNum() ||
         info.sounds.getNum() || info.nodes.getNum())) {
        clock.animating = 1;
        clock.animationPaused = 0;
    }
    // The request drops to 0 before the scripts below are initialised, so a request they raise
    // while initialising stays for the next GetSceneInfo.
    sceneInfoState = 0;
    // Routes whose ends left the world go with them.
    if (scene) scene->pruneRoutes();

    // Every listed script is marked registered, and those in state kCompiled are initialised at
    // each rebuild.
    for (int32_t i = 0; i < info.scripts.getNum(); ++i) {
        auto* script = static_cast<YvScript*>(info.scripts.get1Value(i));
        script->registered = true;
        if (script->state == YvScript::kCompiled) script->initialize();
    }
    for (int32_t i = 0; i < info.timeSensors.getNum(); ++i)
        static_cast<YvSensor*>(info.timeSensors.get1Value(i))->registered = true;
    for (int32_t i = 0; i < info.menuSensors.getNum(); ++i)
        static_cast<YvSensor*>(info.menuSensors.get1Value(i))->registered = true;
    for (int32_t i = 0; i < info.movies.getNum(); ++i)
        static_cast<YvMovieTexture*>(info.movies.get1Value(i))->registered = true;
    for (int32_t i = 0; i < info.audioClips.getNum(); ++i)
        static_cast<YvAudioClip*>(info.audioClips.get1Value(i))->registered = true;

    // viewpointIndex stays on the bound viewpoint.
    const int32_t count = info.viewpoints.getNum();
    // The index follows the bound viewpoint. For example, with viewpointIndex 2 and the bound
    // viewpoint now at entry 4, the index becomes 4; find's negative answer for a miss is kept. An
    // index outside the new list becomes -1.
    if (viewpointIndex >= 0 && viewpointIndex < count) {
        YvNode* bound = boundViewpoint.getValue();
        if (info.viewpoints.get1Value(viewpointIndex) != bound) viewpointIndex = info.viewpoints.find(bound);
    } else {
        viewpointIndex = -1;
    }
    // Scripts queued for eventsProcessed get it after the rebuild. The result is always 1.
    ProcessPendingScripts();
    return 1;
}

namespace {

// The clock rule: a time-dependent node that appears starts a stopped clock
// when autoPlay is on.
void StartClock(YView& view) {
    if (!view.clock.animating && view.autoPlay) {
        view.clock.animating = 1;
        view.clock.animationPaused = 0;
    }
}

// Appends node to one inventory list, chosen by member pointer, and marks it registered as a Node.
// False without an inventory or a node. It appends rather than adds, so registering a node twice
// lists it twice.
template <class Node>
bool AddToList(YView& view, YvMFNode YvSceneInfo::*list, YvNode* node) {
    if (!view.sceneInfo || !node) return false;
    (view.sceneInfo.get()->*list).append(node);
    static_cast<Node*>(node)->registered = true;
    return true;
}

}  // namespace

void YView::RegisterTimeSensor(YvNode* node) {
    // A sensor already listed stays listed once: it must not step twice a frame.
    if (!sceneInfo || !node) return;
    // add rather than append, so a repeated registration leaves a single entry.
    sceneInfo->timeSensors.add(node);
    static_cast<YvSensor*>(node)->registered = true;
    // A time sensor starts a stopped clock under autoPlay, even when it was already listed.
    StartClock(*this);
}

void YView::RegisterAudioClip(YvNode* node) {
    if (AddToList<YvAudioClip>(*this, &YvSceneInfo::audioClips, node)) StartClock(*this);
}

void YView::RegisterSound(YvNode* node) {
    if (AddToList<YvSound>(*this, &YvSceneInfo::sounds, node)) StartClock(*this);
}

void YView::RegisterMovieTexture(YvNode* node) {
    if (!AddToList<YvMovieTexture>(*this, &YvSceneInfo::movies, node)) return;
    StartClock(*this);
    // A new movie is brought to the current browser time at once, instead of waiting for the next
    // UpdateTime.
    static_cast<YvMovieTexture*>(node)->OnTimeChange(time);
}

void YView::RegisterMenuSensor(YvNode* node) {
    // Menu sensors are listed once and marked, but they do not start the clock.
    if (!sceneInfo || !node) return;
    sceneInfo->menuSensors.add(node);
    static_cast<YvSensor*>(node)->registered = true;
}

// Inlines are listed for UnloadOldInlines and do not start the clock.
void YView::RegisterInline(Yv2Inline* node) { AddToList<Yv2Inline>(*this, &YvSceneInfo::inlines, node); }

void YView::RegisterScript(YvNode* node) {
    if (!AddToList<YvScript>(*this, &YvSceneInfo::scripts, node)) return;
    // A script that arrives already compiled asks for a rebuild with scripts (state 2), so the
    // next rebuild initialises it.
    if (static_cast<YvScript*>(node)->state == YvScript::kCompiled) sceneInfoState = 2;
}

void YView::RegisterViewpoint(YvNode* node) {
    auto* viewpoint = static_cast<YvViewpoint*>(node);
    if (!viewpoint) return;
    // Only a viewpoint with a non-empty description asks for a rebuild. std::max keeps a pending 2
    // from dropping to 1. The node is marked even without an inventory.
    if (*viewpoint->description.getValue()) sceneInfoState = std::max(sceneInfoState, 1);
    viewpoint->registered = true;
}

void YView::RegisterLight(YvNode* node) {
    if (!node) return;
    // Any light except a DirectionalLight asks for a rebuild. Point and spot lights are also
    // marked as registered with the view.
    if (!node->IsA(&YvDirectionalLight::classType)) sceneInfoState = std::max(sceneInfoState, 1);
    if (node->IsA(&YvPointLight::classType)) static_cast<YvPointLight*>(node)->registeredWithView = true;
    if (node->IsA(&YvSpotLight::classType)) static_cast<YvSpotLight*>(node)->registeredWithView = true;
}

void YView::RegisterNode(YvNode* node) {
    // Unlike the other registrations, this sets no flag and does not start the clock.
    if (sceneInfo && node) sceneInfo->nodes.append(node);
}

void YView::RegisterProtoNode(YvNode* node) {
    if (!node) return;
    // Dispatch by kind, in this order. A node of none of these kinds is ignored; for example, a
    // Sound registered this way is not listed.
    if (node->IsA(&YvScript::classType)) RegisterScript(node);
    else if (node->IsA(&YvTimeSensor::classType)) RegisterTimeSensor(node);
    else if (node->IsA(&YvMovieTexture::classType)) RegisterMovieTexture(node);
    else if (node->IsA(&YvAudioClip::classType)) RegisterAudioClip(node);
    else if (node->IsA(&YvLight::classType)) RegisterLight(node);
    else if (node->IsA(&YvViewpoint::classType)) RegisterViewpoint(node);
    else if (node->IsA(&YvMenuSensor::classType)) RegisterMenuSensor(node);
    else if (node->IsA(&Yv2Inline::classType)) RegisterInline(static_cast<Yv2Inline*>(node));
}

int YView::RegisterNodes(const YvMFNode& nodes) {
    for (int32_t i = 0; i < nodes.getNum(); ++i) RegisterProtoNode(nodes.get1Value(i));
    // Returns the number of nodes given, not the number actually registered.
    return nodes.getNum();
}

int YView::UnloadOldInlines() {
    // Nothing happens while the inventory holds at most inlineUnloadThreshold inlines (200 by
    // default).
    if (!sceneInfo || sceneInfo->inlines.getNum() <= inlineUnloadThreshold) return 0;
    // Inlines unused since this limit are candidates. For example, a frame time of 50 ms puts the
    // limit 0.004 x 50 = 0.2 s before the current browser time.
    const double limit = time - 0.004 * frameTimeMs;
    // The share is passed in thousandths: the default of 0.01 becomes 10.
    const int unloaded = sceneInfo->unloadOldInlines(limit, inlineUnloadThreshold, int32_t(inlineUnloadShare * 1000));
    // What only the unloaded worlds used goes with them.
    if (unloaded > 0 && renderState) {
        RenderState& rs = *renderState;
        rs.DeleteUnusedBuffers();
        rs.DeleteUnusedTextures();
        rs.DeleteUnusedMaterials();
        rs.DeleteUnusedLights();
    }
    return unloaded;
}

// True when the inventory found a texture, or when a background scene exists.
bool YView::HasTexturesOrBackground() const { return (sceneInfo && sceneInfo->texture) || backgroundScene; }

void YView::SetScriptLoaded(YvNode*, const char*) {
    // The next rebuild of the inventory starts the script.
    sceneInfoState = 2;
}

// ---------------------------------------------------------------------------
// Loading.

namespace {

void SetupBrowserTraversal(const YView& view, YGeometryTraversal& t) {
    // The viewer camera is always the display camera. The walk camera is the third-person one
    // while that mode is active.
    t.browser = const_cast<YView*>(&view);
    t.SetViewerCamera(view.displayCamera.get());
    t.SetCamera(view.thirdPersonActive ? view.thirdPersonCamera.get() : view.displayCamera.get());
}

void SetLoadLevels(const YView& view, YLoadInlinesTraversal& t, bool baseUrlFlag, bool forceInlines, bool loadMedia) {
    // Each kind loads at level 3 when asked for, else 0; sounds also need sound to be enabled, and
    // scripts always load at 3. For example, forceInlines false, loadMedia true and sound off give
    // inlines 0, images and movies 3, and sounds 0.
    t.loadInlines = forceInlines ? 3 : 0;
    t.loadImages = t.loadMovies = loadMedia ? 3 : 0;
    t.loadSounds = loadMedia && view.soundEnabled ? 3 : 0;
    t.loadScripts = 3;
    t.maxInlineDepth = view.inlineDepthLimit;
    t.level = 0;
    t.takeBaseUrl = baseUrlFlag;
    t.threadedInlines = view.threadedInlines;
    t.bspMode = view.bspLoadingMode;
}

// The request state of a node that loads a URL; -1 for other nodes.
int RequestState(YvNode* node) {
    YFileRequest* request = nullptr;
    if (node->IsA(&Yv2Inline::classType)) request = &static_cast<Yv2Inline*>(node)->request;
    else if (node->IsA(&YvImageTexture::classType)) request = &static_cast<YvImageTexture*>(node)->request;
    else if (node->IsA(&YvMovieTexture::classType)) request = &static_cast<YvMovieTexture*>(node)->request;
    else if (node->IsA(&YvAudioClip::classType)) request = &static_cast<YvAudioClip*>(node)->request;
    else if (node->IsA(&YvExternProto::classType)) request = &static_cast<YvExternProto*>(node)->request;
    else if (node->IsA(&YvScript::classType)) return static_cast<YvScript*>(node)->getLoadState();
    if (!request) return -1;
    // A request with a file is polled unless it is already kRead, so the state returned is
    // current.
    if (request->file && request->state != YFileRequest::kRead) request->state = request->Poll();
    return request->state;
}

}  // namespace

int YView::LoadAllInlines(bool baseUrlFlag, bool forceInlines, bool loadMedia) {
    YLoadInlinesTraversal t;
    SetupBrowserTraversal(*this, t);
    t.InitElements();
    SetLoadLevels(*this, t, baseUrlFlag, forceInlines, loadMedia);
    int stopMark = 0;
    // With neither inlines nor media forced, the walk gets a stop mark for pending loads.
    if (!forceInlines && !loadMedia) t.stopAtPending = &stopMark;
    Traverse(&t);
    // Always 1, whatever the walk returned.
    return 1;
}

int YView::PrefetchNodes(const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines, bool loadMedia) {
    YLoadInlinesTraversal t;
    SetupBrowserTraversal(*this, t);
    t.InitElements();
    SetLoadLevels(*this, t, baseUrlFlag, forceInlines, loadMedia);
    int highest = 0;
    for (int32_t i = 0; i < nodes.getNum(); ++i) {
        YvNode* node = nodes.get1Value(i);
        if (!node) continue;
        // Holds each node through its walk, in case the walk drops its last other reference.
        YvNodeRef hold(node);
        node->Traverse(&t);
        // highest starts at 0, so the -1 of a node that loads nothing never wins. For example,
        // states 2, -1 and 5 give 5, and only non-loading nodes give 0.
        highest = std::max(highest, RequestState(node));
    }
    return highest;
}

void YView::RegisterClock(YTraversal& t) const {
    // Copies the whole animation clock into a new time element, so the walk sees the clock as it
    // was at this call.
    YTimeStack* element = YTimeStack::Alloc();
    element->time = clock.animationTime;
    element->step = clock.timeStep;
    element->start = clock.timeStart;
    element->end = clock.timeStop;
    element->running = clock.animating;
    element->paused = clock.animationPaused;
    element->loop = clock.timeWrap;
    element->cycles = clock.loopCount;
    t.RegisterElement(element);
}

int YView::UpdateSceneBox() {
    // Cleared before the walk, so a box request raised during the walk stays set afterwards.
    sceneBoxPending = 0;
    YYvBBoxTraversal t;
    SetupBrowserTraversal(*this, t);
    t.InitElements();
    RegisterClock(t);
    int result = Traverse(&t);
    // The box is taken even when the walk returns 0, for example with no world.
    sceneBox = t.box;
    return result;
}

void YView::SetupLoadTraversal(YTraversal& t) const {
    t.PushDefaultVrmlElements();
    t.InitElements();
    t.browser = const_cast<YView*>(this);
    t.maxInlineDepth = inlineDepthLimit;
    // Unlike SetLoadLevels, every kind loads at the single loadLevel (2 by default).
    t.loadInlines = t.loadImages = t.loadMovies = t.loadSounds = t.loadScripts = loadLevel;
}

// ---------------------------------------------------------------------------
// Time.

double YView::ClockTime() const { return realTime ? GetWallClockTime() : startTime + clock.animationTime; }

double YView::UpdateTimeOnly() {
    time = ClockTime();
    time_changed.setValue(time);
    // 0 marks a step that set the time without stepping sensors; UpdateTime sets it to 1.
    timeTicked = 0;
    // The host's reporter, when it has one, becomes the global theReporter.
    if (host && host->GetReporter()) theReporter = host->GetReporter();
    return time;
}

bool YView::UpdateTime() {
    const double t = ClockTime();
    time = t;
    time_changed.setValue(t);
    timeTicked = 1;
    // Without an inventory only the time is sent, and the result is false.
    if (!sceneInfo) return false;
    YvSceneInfo& info = *sceneInfo;
    bool changed = false;

    // Any time sensor counts as a change, whether or not its outputs changed this step.
    if (info.timeSensors.getNum()) changed = true;
    info.updateTimeSensors(t);
    if (info.updateMovies(t)) {
        sceneChanged = 1;
        changed = true;
    }
    // Sounds are stepped only when a sound list or the nodes list is not empty.
    if (info.audioClips.getNum() || info.sounds.getNum() || info.nodes.getNum()) info.updateSounds(t);
    ProcessPendingScripts();
    // Events into the bound NavigationInfo (headlight, speed, type, avatar
    // size) take effect here, once per step.
    if (navigationInfoChanged) {
        ApplyNavigationInfo();
        navigationInfoChanged = 0;
    }
    // The sound device commits what the sound nodes changed in this step.
    UpdateSoundDevice();
    return changed;
}

// Example: with timeStart 0, timeStop 10 and timeWrap 1, a step of 0.1 from 9.95 gives 10.05,
// which is past 10, so the time returns to 0 and loopCount becomes 1. Without timeWrap, animating
// becomes 0 and the time stays at 10.05.
void YAnimationClock::Advance(float step) {
    animationTime += step;
    const bool passed = step > 0 ? animationTime > timeStop : animationTime < timeStart;
    if (!passed) return;
    if (timeWrap) {
        animationTime = step > 0 ? timeStart : timeStop;
        ++loopCount;
    } else {
        animating = 0;
    }
}

void YView::ProcessPendingScripts() {
    // The list is copied and emptied before any call, so scripts queued during eventsProcessed
    // wait for the next call instead of growing this loop.
    YvMFNode scripts;
    scripts = pendingScripts;
    pendingScripts.removeAll();
    for (int32_t i = 0; i < scripts.getNum(); ++i)
        if (auto* script = static_cast<YvScript*>(scripts.get1Value(i))) script->eventsProcessed();
}

// ---------------------------------------------------------------------------
// createVrmlFromURL.

void YView::CreateVrmlFromUrl(const YvMFString& url, YvNode* node, const char* eventIn, YvNode* script) {
    // Without a world nothing loads, and node gets no event.
    if (!scene) return;
    auto* loader = new Yv2CreateVrmlFromUrl();
    // Keeps the loader alive while this call works on it.
    YvNodeRef hold(loader);
    loader->setBrowser(this);
    loader->url = url;
    // A Script caller's own base URL wins when it is not empty; otherwise, or for a caller of
    // another kind, the world's base URL is used.
    const char* own = script && script->IsA(&YvScript::classType) ? static_cast<YvScript*>(script)->getBaseUrl() : "";
    const char* base = own && *own ? own : GetBaseUrl();
    loader->baseUrl.setValue(base);
    // A null base becomes an empty context URL.
    loader->request.contextUrl = base ? base : "";
    if (node) {
        loader->node.setValue(node);
        YvFieldData* data = node->getFieldData();
        // nodeEvent is -1 without field data or an eventIn name; otherwise it is findEventIn's
        // answer for the name.
        loader->nodeEvent.setValue(data && eventIn ? data->findEventIn(eventIn) : -1);
    }
    YLoadInlinesTraversal t;
    SetupLoadTraversal(t);
    loader->loadStep(&t);
    if (loader->request.file) loader->request.state = loader->request.Poll();
    int state = loader->request.state;
    // States 0, 7 and 9 leave the loader waiting in the world's list for
    // CompleteCreateVrmlFromUrls; any other state finishes at once.
    if (state == 0 || state == 7 || state == 9) {
        auto* world = static_cast<YvScene*>(scene.get());
        world->addCreateVrmlFromUrl(loader);
        return;
    }
    // The load traversal builds the nodes and sendResult delivers them. A rebuild is then asked
    // for, so the new nodes join the inventory.
    loader->Traverse(&t);
    loader->sendResult();
    RequestSceneInfo();
}

bool YView::CompleteCreateVrmlFromUrls() {
    if (!scene) return false;
    YvMFNode& pending = scene->createVrmlFromUrls;
    bool any = false;
    // Each pass polls every pending loader again with a fresh load traversal.
    for (int32_t i = 0; i < pending.getNum(); ++i) {
        auto* loader = static_cast<Yv2CreateVrmlFromUrl*>(pending.get1Value(i));
        // Held because removing the loader from the world's list below may drop its last other
        // reference while it is still in use.
        YvNodeRef hold(loader);
        YLoadInlinesTraversal t;
        SetupLoadTraversal(t);
        loader->loadStep(&t);
        if (loader->request.file) loader->request.state = loader->request.Poll();
        int state = loader->request.state;
        // A loader still in state 0, 7 or 9 stays in the list for a later call.
        if (state == 0 || state == 7 || state == 9) continue;
        loader->Traverse(&t);
        loader->sendResult();
        scene->removeCreateVrmlFromUrl(loader);
        // Removal shifts the next loader into slot i, and stepping i back makes the loop visit it.
        // For example, with loaders A and B, when A finishes, B moves to slot 0 and is checked
        // next.
        --i;
        any = true;
    }
    // A single rebuild request covers every loader finished in this call.
    if (any) RequestSceneInfo();
    return any;
}
