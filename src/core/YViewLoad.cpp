// World loading of the browser: reading a request or a local file, the
// dispatch on the file type, making a scene the world and its first bindings.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <locale>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "core/YBuiltInScenes.h"
#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "geometry/YDeformer.h"
#include "vrml/YWorld.h"
#include "geometry/ObjectFile.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YShell.h"
#include "nodes/YBuildShellTraversal.h"
#include "geometry/ydxfin.h"
#include "nodes/grouping/YvLight.h"
#include "media/FileTypes.h"
#include "media/Gunzip.h"
#include "media/ReadVrmlFile.h"
#include "media/YUrlCache.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvSound.h"
#include "platform/Clock.h"
#include "vrml/WallClock.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "script/YvScript.h"
#include "vrml/YvScene.h"
#include "nodes/NodeFromImage.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvViewpoint.h"
#include "core/YEventHandler.h"
#include "interaction/YRaySelectTraversal.h"

namespace {

std::string Lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The string of the world's Info node named name; null when there is none.
const char* InfoString(const YvSceneInfo& info, const char* name) {
    YvInfo* node = info.FindInfo(name);
    return node ? node->string.getValue() : nullptr;
}

// Three numbers in the "C" locale.
bool ReadThreeNumbers(const char* text, float out[3]) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    return bool(in >> out[0] >> out[1] >> out[2]);
}

bool IsSound(int code) { return code == kFileTypeWav || code == kFileTypeMidi || code == kFileTypeAudio; }

}  // namespace

// ---------------------------------------------------------------------------
// Reading.

int YView::ReadUrl(YFile* request) {
    if (!DeviceReady() || !request || request->localFile.empty()) return -1;
    YFileRef hold(request);
    const int result = ReadModel(request->localFile.c_str(), request->fileType, request);
    if (result >= 0) {
        worldFile = hold;
        // A single object has no scene to name it: the request now shown does.
        if (!scene) {
            const char* url = GetWorldUrl();
            worldUrl.setValue(url ? url : "");
        }
        // The oldest cache copy a reload accepts.
        if (request->lastModified != request->cacheTime) {
            if (request->cacheTime > 0) request->minTime = TheClock().NowSeconds();
        } else {
            request->minTime = request->lastModified;
            // A cache that keeps copies for some days accepts older ones.
            const YUrlCache& cache = TheUrlCache();
            if (cache.expiryMode == 2) request->minTime = std::min(request->minTime, cache.GetExpiryTime());
        }
        if (!request->fragment.empty()) GoToViewpoint(request->fragment.c_str(), false);
    } else if (request->DeleteLocalFile() > 0) {
        ReportError(GetReporter(), "Deleted probably corrupt world from cache");
    }
    return result;
}

int YView::ReadFile(const char* path) {
    if (!path) return -1;
    ReportStatus(GetReporter(), "Reading file '%s' ...", path);
    int32_t code = FileTypeFromPath(path);
    const std::string extension = Lower(FindExtension(path) ? FindExtension(path) + 1 : "");
    if (extension == "z" || extension == "gz" || extension == "wrz" || extension == "wgz") {
        // A compressed world goes to the VRML reader as it is: the reader unpacks
        // while it reads, so nothing is written and names in the world resolve
        // against the file's own folder.
        const std::string inner(path, size_t(FindExtension(path) - path));
        if (extension == "wrz" || extension == "wgz" || FileTypeFromPath(inner) == kFileTypeVrml)
            return ReadModel(path, kFileTypeVrml, nullptr);
        // Other content is unpacked for its reader as the loader does it: into the
        // cache folder, never beside the source, where a file of the unpacked name
        // may be another file altogether.
        std::string unpacked;
        int32_t unpackedCode = code;
        if (GunzipToLocalFile(path, unpacked, unpackedCode, true, true) >= 0 && !unpacked.empty() &&
            unpacked != path)
            return ReadFile(unpacked.c_str());
        code = unpackedCode;
    }
    if (code != 0) return ReadModel(path, code, nullptr);
    ReportWarning(GetReporter(), "Read model : unknown file extension for file '%s'", path);
    return -1;
}

int YView::ReadModel(const char* path, int code, YFile* request) {
    if (!DeviceReady()) return 0;
    if (!IsSound(code)) {
        // A new world: the background scene and the single object's default
        // texture go, texturing comes back on and the clock stops at its start.
        ClearBackgroundScene();
        SetDefaultTexture(nullptr, 0);
        SwitchOffBlending();
        SetTexturing(1);
        clock.animationTime = clock.timeStart;
        clock.animating = 0;
        clock.loopCount = 0;
        startTime = GetWallClockTime();
    }
    if (code >= kFileTypeGeo && code <= kFileTypeStl) return ReadGeometryFile(path, code);
    if (code == kFileTypeDxf) return ReadDxfFile(path);
    if ((code >= kFileTypeBmp && code <= kFileTypeJpeg) || (code >= kFileTypeTarga && code <= kFileTypePng))
        return ReadImageFile(path, code);
    // A movie plays on a square of its own as the world.
    if (code == kFileTypeGif || (code >= kFileTypeAvi && code <= kFileTypeQuickTime) ||
        code == kFileTypeMpegAudio || code == kFileTypeRealMedia) {
        YvRef<YvScene> world(new YvScene());
        world->setBrowser(this);
        std::vector<const char*> urls{path};
        if (request) {
            world->worldUrl.setValue(request->GetUrl().c_str());
            world->baseUrl.setValue(request->GetBaseUrl().c_str());
            if (!request->GetUrl().empty()) urls.push_back(request->GetUrl().c_str());
        }
        YvMFString url;
        url.setValues(int32_t(urls.size()), urls.data());
        world->addChild(BuildMovieQuadShape(QuadCorners(QuadFace::kMovie), url));
        SetScene(world.get(), true, true);
        return 0;
    }
    // A sound plays while the world stays.
    if (IsSound(code)) return PlaySoundFile(path) ? 0 : -1;
    if (code == kFileTypeHtml) return -1;

    YvRef<YvScene> world(new YvScene());
    world->setBrowser(this);
    if (request) {
        world->worldUrl.setValue(request->GetUrl().c_str());
        world->baseUrl.setValue(request->GetBaseUrl().c_str());
    } else {
        world->worldUrl.setValue(path);
        world->baseUrl.setValue(path);
    }
    const int result = ReadVrmlFile(path, GetReporter(), world.get(), 0);
    // A world that read only in part is still shown.
    SetScene(world.get(), true, true);
    return result;
}

int YView::ReadGeometryFile(const char* path, int code) {
    // Only the object-file format is read; the other geometry formats give no object.
    YShell* read = nullptr;
    if (code == kFileTypeObject) ReadObjectFileByType(path, code, read);
    YvRef<YShell> hold(read);
    SetObject(read, true);
    if (!object) return 0;
    if (renderState) {
        RenderState& rs = *renderState;
        rs.ClearTexture();
        // Geometry and raw triangle files carry no reliable face orientation.
        // The object's faces run counter-clockwise seen from outside. The shell
        // draw reads the flags, not only the device mode: without them it lights
        // both sides and turns the normals of corners seen edge-on away from
        // the viewer. The user's reversed culling stays as it was set.
        rs.SetCullFlags(code != kFileTypeGeo && code != kFileTypeRaw, rs.clockwiseFront);
    }
    const char* url = GetWorldUrl();
    worldUrl.setValue(url ? url : "");
    return 1;
}

int YView::ReadDxfFile(const char* path) {
    auto world = std::make_unique<YWorld>();
    if (ydxfin::Read(path, *world) < 0) {
        ReportWarning(GetReporter(), "Can't open file '%s'", path);
        return -1;
    }
    // The drawing is its model group; the block definitions there are drawn
    // only where the model inserts them.
    YvRef<YShell> combined;
    if (YGroup* model = YGroup::FindPath(world->Root(), "model", 5, false)) {
        YBuildShellTraversal t;
        t.InitElements();
        t.browser = this;
        t.PushDefaultVrmlElements();
        model->Traverse(t);
        combined = t.shell;
        t.shell = nullptr;
    }
    if (!combined || combined->GetVertices().count == 0) {
        ReportWarning(GetReporter(), "No geometry in drawing '%s'", path);
        return -1;
    }
    SetObject(combined.get(), true);
    if (!object) return -1;
    yworld = std::move(world);
    if (renderState) {
        // A drawing's faces have no reliable orientation: both sides show.
        renderState->ClearTexture();
        renderState->SetCullFlags(false, renderState->clockwiseFront);
    }
    worldUrl.setValue(path);
    return 1;
}

// A lone image is shown as a rectangle of its aspect ratio textured with it;
// a GIF, which may be animated, through a movie texture.
int YView::ReadImageFile(const char* path, int fileType) {
    if (!path) return 0;
    YvRef<YvScene> world(new YvScene());
    world->setBrowser(this);
    world->worldUrl.setValue(path);
    world->baseUrl.setValue(path);
    YvNode* shape = CreateNodeFromImage(this, path, fileType == kFileTypeGif ? kImageNodeMovieShape : kImageNodeShape);
    if (shape) world->addChild(shape);
    SetScene(world.get(), true, true);
    // A picture is looked at from outside.
    if (host) host->SetNavigationMode(4);
    return shape ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The world.

int YView::SetScene(YvScene* newScene, bool bindInitialNodes, bool resetView) {
    YvRef<YvScene> hold(newScene);
    if (renderState) {
        renderState->ReleaseMaterials();
        renderState->ReleaseLights();
    }
    renderCachesInvalid = 1;
    ReleaseScene();
    // The sound device goes with the world; the next sound makes it again.
    RestartSound();
    // No single object either: bindings, clock and box start afresh.
    SetObject(nullptr, true);
    pendingExternProtos.removeAll();
    pendingScripts.removeAll();
    protoScenes.removeAll();
    ResetNavigationValues();

    if (newScene) newScene->setBrowser(this);
    scene = newScene;
    // The Browser node names the new world before its scripts start, so that a
    // script asking for it in its initialize sees this world and not the last.
    if (scene) {
        const char* url = scene->getWorldUrl();
        worldUrl.setValue(url && *url ? url : (worldFile ? worldFile->GetUrl().c_str() : ""));
    }
    sceneReset = 1;
    sceneChanged = 1;
    // A new world is seen in perspective until an orthographic camera of its
    // own is placed.
    for (YCamera* c : {camera.get(), displayCamera.get(), thirdPersonCamera.get()})
        if (c) c->perspective = 1;
    if (scene) LoadAllInlines(false, false, false);
    UpdateSceneInfo(true);
    UpdateSceneBox();
    if (!scene) return -1;
    // The camera moves to a view of the whole world through a short transition
    // that the idle step runs; the bindings below place a first viewpoint.
    if (resetView) ResetView();
    if (bindInitialNodes) BindInitialNodes();
    if (sceneInfoState > 1) {
        UpdateSceneInfo(false);
        UpdateSceneBox();
    }
    Invalidate();
    return 0;
}

int YView::ReleaseScene() {
    UnbindAvatarFromScene();
    ClearBindings();
    StopViewpointTour();
    viewpointIndex = -1;
    activeHandler.release();
    lastHit.reset();
    pendingAnchor.release();
    shapeBoundSaid = 0;
    fillBoundSaid = 0;
    auto stopScripts = [this](bool clear) {
        if (!sceneInfo) return;
        YvMFNode scripts;
        scripts = sceneInfo->scripts;
        for (int32_t i = 0; i < scripts.getNum(); ++i) {
            auto* script = static_cast<YvScript*>(scripts.get1Value(i));
            if (!script) continue;
            YvNodeRef hold(script);
            // Also a script that never started: its Browser global holds the view.
            script->Term();
            // Held by the two lists and this hold only: drop what keeps the world alive.
            if (clear && script->getRefCount() <= 3) script->clearNodeFields();
        }
    };
    stopScripts(false);
    if (sceneInfo) sceneInfo->firstNode.release();
    scene.release();
    stopScripts(true);
    if (sceneInfo) {
        sceneInfo->stopSounds();
        sceneInfo->sounds.removeUnreferenced(1);
    }
    sceneInfo.reset();
    return 1;
}

int YView::SetObject(YObject* newObject, bool fit) {
    YvRef<YObject> hold(newObject);
    // Bindings, viewpoints, inventory and a scene still current go, as with
    // any world change (running scripts are stopped there).
    ReleaseScene();
    ClearViewpointMatrix();
    clock.animationTime = clock.timeStart;
    clock.animating = 0;
    clock.loopCount = 0;
    tourActive = 0;
    startTime = GetWallClockTime();
    if (!headlight) {
        headlight = 1;
        Invalidate();
    }
    sceneReset = 1;
    sceneBox = Box3{{FLT_MAX, 0, 0}, {FLT_MIN, 0, 0}};
    // The deformer belonged to the object shown so far.
    objectDeformer.reset();
    DeleteObjectShell();
    yworld.reset();
    object = newObject;
    if (!object) return -1;
    sceneChanged = 1;
    auto* shell = dynamic_cast<YShell*>(object.get());
    // An object made while strips were off is drawn as strips as well: its
    // next update builds them.
    if (shell && GetTriStrips()) {
        shell->props |= YShell::kBuildStrips;
        shell->changed |= YShell::kChangedFaces;
    }
    Box3 box;
    box.SetEmpty();
    if (shell) shell->ComputeBoundingBox(box);
    else box = object->GetBoundingBox();
    const bool hasBox = box.min.x <= box.max.x;
    if (fit && hasBox && camera) {
        // Framed as Home frames it.
        ResetView();
        if (renderState) renderState->SetCamera(*camera);
    }
    if (shell && shell->GetVertexParameters().count == 0 && shell->GetVertices().count > 0 && hasBox) {
        PointArray parameters;
        ComputeDefaultTexCoords(box, shell->GetVertices(), parameters);
        shell->SetVertexParameters(parameters);
    }
    return 0;
}

void YView::DeleteObjectShell() { objectShell = nullptr; }

int YView::SetSceneNode(YvNode* node, bool resetView) {
    YvRef<YvScene> current = scene;
    if (!node) {
        SetScene(nullptr, false, resetView);
        return 0;
    }
    YvNodeRef hold(node);
    node->setBrowser(this);
    if (node->IsA(&YvScene::classType)) {
        auto* world = static_cast<YvScene*>(node);
        if (current && !*world->getWorldUrl()) {
            world->worldUrl.setValue(current->getWorldUrl());
            world->baseUrl.setValue(current->getBaseUrl());
        }
        return SetScene(world, true, resetView);
    }
    YvRef<YvScene> world(new YvScene());
    world->setBrowser(this);
    world->children.append(node);
    if (current) {
        world->worldUrl.setValue(current->getWorldUrl());
        world->baseUrl.setValue(current->getBaseUrl());
    }
    return SetScene(world.get(), true, resetView);
}

void YView::ResetNavigationValues() {
    collisionEnabled = collisionDefault;
    gravityEnabled = gravityDefault;
    navigationAllowed = 1;
    navigationSpeed = navigationSpeedDefault = 1.0f;
    downDirection = downDirectionDefault = Point3(0, -1, 0);
    nearDistance = nearDistanceDefault = 0.125f;
    visibilityLimit = visibilityLimitDefault = 0;
    noVisibilityLimit = 1;
    collisionDistance = collisionDistanceDefault = 0.25f;
    avatarHeight = avatarHeightDefault = 1.6f;
    stepOverSize = stepOverSizeDefault = 0.75f;
    if (!headlight) {
        headlight = 1;
        Invalidate();
    }
    const int32_t frameNumber = lastFrameStats.frameNumber;
    lastFrameStats = YFrameStats();
    lastFrameStats.frameNumber = frameNumber;
    if (nurbsTessellationMode != 0) nurbsTessellationScale = std::clamp(nurbsTessellationScale, 0.00001f, 1.0f);
}

bool YView::IsVrml2Scene() const { return scene && scene->vrml2.getValue(); }

void YView::ApplyDrawStyle(int style) {
    if (!renderState || style < 0) return;
    RenderState& rs = *renderState;
    const int before = rs.drawStyle;
    rs.SetDrawStyle(style);
    if (rs.drawStyle == before) return;
    rs.FlushExecuteBuffer();
    rs.ReleaseLights();
    rs.ReleaseMaterials();
    rs.ReleaseBuffers();
    rs.ReleaseVertexBuffers();
    renderCachesInvalid = 1;
}

void YView::SwitchOffBlending() {
    if (!renderState) return;
    RenderState& rs = *renderState;
    if (rs.blending) {
        rs.blending = false;
        rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 0);
    }
    if (rs.alphaTesting) {
        rs.alphaTesting = false;
        rs.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    }
}

void YView::BindInitialNodes() {
    ClearBackgroundScene();
    UpdateTimeOnly();
    startTime = GetWallClockTime();
    if (renderState) {
        renderState->ReleaseLights();
        renderState->DeleteUnusedLights();
        renderState->SetCamera(*camera);
    }
    if (!headlight) {
        headlight = 1;
        Invalidate();
    }
    if (renderState) {
        RenderState& rs = *renderState;
        // A new world starts without culling: the shapes of the world before
        // (a solid VRML 2.0 shape, an object file) leave theirs behind, and
        // VRML 1.0 shapes outside any ShapeHints would be culled by it.
        rs.SetCullFlags(false, rs.clockwiseFront);
        ApplyDrawStyle(6);
        const float black[4] = {0, 0, 0, 1};
        std::copy(black, black + 4, rs.backgroundColor);
        rs.UpdateBackgroundMaterial();
    }
    viewpointIndex = 0;
    if (!sceneInfo) return;
    YvSceneInfo& info = *sceneInfo;
    // Directional lights at the top of the world (no node above them but the
    // world itself) light all of it: the view applies them itself.
    for (int32_t i = 0; i < info.lights.getNum(); ++i) {
        const std::vector<YvNodeRef>& path = info.lightPaths[size_t(i)];
        const bool top = path.empty() || (path.size() == 1 && path[0] == scene.get());
        if (top && info.lights.get1Value(i)->IsA(&YvDirectionalLight::classType))
            static_cast<YvLight*>(info.lights.get1Value(i))->global = true;
    }

    if (const char* text = InfoString(info, "BackgroundColor")) {
        float rgb[3];
        if (ReadThreeNumbers(text, rgb) && renderState) {
            const float colour[4] = {rgb[0], rgb[1], rgb[2], 1};
            std::copy(colour, colour + 4, renderState->backgroundColor);
            renderState->UpdateBackgroundMaterial();
        }
    }
    if (host) {
        const char* viewer = InfoString(info, "Viewer");
        const std::string mode = Lower(viewer);
        if (!viewer || mode == "walk" || mode == "plane" || mode == "fly") host->SetNavigationMode(1);
        else if (mode == "examine") host->SetNavigationMode(4);
        else host->SetNavigationModeByName(mode.c_str());
    }
    if (const char* style = InfoString(info, "RenderMode")) ApplyDrawStyle(DrawStyleFromName(Lower(style).c_str()));

    // The first Fog, Background and NavigationInfo of the world are bound.
    if (info.fog) BindFog(info.fog.get());
    if (info.background) BindBackground(info.background.get());
    // A picture saved as the window background comes back with the world.
    if (const char* image = InfoString(info, "BackgroundImage"); image && *image && useBackground)
        SetBackgroundImage(image);
    if (info.navigationInfo) BindNavigationInfo(info.navigationInfo.get());
    if (bindFirstViewpoint && info.viewpoints.getNum() > 0) {
        viewpointIndex = 0;
        GoToViewpoint(nullptr, false);
    }
    if (const char* animate = InfoString(info, "AnimateViewpoints"); animate && Lower(animate) == "true")
        StartViewpointTour();
    sharedZone.setValue(scene ? scene->findNode(YvAtom("SharedZone")) : nullptr);
    // The third-person view goes on in the new world with the avatar in it.
    if (thirdPersonActive) {
        BindAvatar(myAvatar.getValue());
        thirdPersonActive = avatarFollowsViewer;
        if (thirdPersonActive) SetThirdPersonMode(true);
    }
}

std::string YView::GetProgramDir() const {
    if (!programDir.empty()) {
        std::string dir = programDir;
        if (dir.back() != '/') dir += '/';
        return dir;
    }
    // The executable's folder, whatever the length of its path.
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    std::string dir = exe.parent_path().string();
    return dir.empty() ? dir : dir + "/";
}

void YView::SetViewpointMatrix(const Matrix4& m) {
    viewpointMatrix = m;
    viewpointMatrixInverse = m;
    viewpointMatrixInverse.Invert();
    viewpointMatrixIsIdentity = 0;
}

void YView::ClearViewpointMatrix() {
    viewpointMatrix.SetIdentity();
    viewpointMatrixInverse.SetIdentity();
    viewpointMatrixIsIdentity = 1;
}

void YView::CopyCameraToDisplay() {
    *displayCamera = *camera;
    if (!viewpointMatrixIsIdentity) displayCamera->Transform(viewpointMatrix);
}
