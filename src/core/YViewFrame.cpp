// Start-up, size and the frame of the browser.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "geometry/YDeformer.h"
#include "geometry/YParameter.h"
#include "core/YBuiltInScenes.h"
#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "core/NavigationPanel.h"
#include "nodes/grouping/YvLight.h"
#include "nodes/interaction/YvAreaSensors.h"
#include "media/ReadVrmlFile.h"
#include "media/YFile.h"
#include "platform/Clock.h"
#include "platform/RenderWindow.h"
#include "platform/Settings.h"
#include "render/RenderState.h"
#include "render/RenderTexture.h"
#include "render/ShellDraw.h"
#include "render/YD3Device.h"
#include "render/YRenderStateTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "geometry/YShell.h"
#include "vrml/YTraversal.h"
#include "render/YglTransparencyRenderTraversal.h"
#include "script/ScriptProgram.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/YvLayer.h"
#include "nodes/grouping/YvOcclusion.h"

namespace {

// The device can dither (raster capability bit).
constexpr DWORD kRasterCapsDither = 0x00000001;

bool FileExists(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

// The orientation (axis, angle) that turns the default view (looking along
// -z, y up) into the camera's.
void CameraFrameToOrientation(const YCamera& c, Point3& axis, float& angle) {
    Point3 back = c.eye - c.target;
    Point3 up = c.up;
    if (back.Length() == 0 || up.Length() == 0) {
        axis = Point3(0, 0, 1);
        angle = 0;
        return;
    }
    back.Normalize();
    Point3 right = Cross(up, back);
    if (right.Length() == 0) right = Point3(1, 0, 0);
    right.Normalize();
    up = Cross(back, right);
    Matrix4 m;
    m.SetIdentity();
    const Point3 rows[3] = {right, up, back};
    for (int r = 0; r < 3; ++r) {
        m.m[r * 4 + 0] = rows[r].x;
        m.m[r * 4 + 1] = rows[r].y;
        m.m[r * 4 + 2] = rows[r].z;
    }
    Quaternion q;
    QuaternionFromMatrix(q, m);
    double a = 0;
    q.GetAxisAngle(axis, a);
    angle = float(a);
}

int64_t MilliTime() { return TheClock().NowMilliseconds(); }

// The browser's light pass before the scene is drawn: every light of the
// inventory that is on and is not a DirectionalLight, or is a global one, is
// applied with its path matrix at increasing indices from firstIndex; lights
// that are off leave the viewport. The number of indices used.
int ApplySceneLights(RenderState& rs, YvSceneInfo& info, int firstIndex) {
    int index = firstIndex;
    for (int32_t i = 0; i < info.lights.getNum(); ++i) {
        auto* light = static_cast<YvLight*>(info.lights.get1Value(i));
        if (!light) continue;
        if (!light->on.getValue()) {
            light->RemoveFromViewport(rs);
            continue;
        }
        if (light->IsA(&YvDirectionalLight::classType) && !light->global) continue;
        if (light->ApplyLight(rs, index, info.LightMatrix(i))) ++index;
    }
    return index - firstIndex;
}

}  // namespace

int YView::Initialize(RenderWindow* window, const char* driverName, std::string* errorText) {
    renderWindow = window;
    int w = 0, h = 0;
    if (window) window->GetClientSize(w, h);
    if (!camera) camera = std::make_unique<YCamera>();
    // A world opened before the window: a scene, a single object or a drawing.
    const bool worldSet = scene || object || yworld;
    if (!renderState) renderState = std::make_unique<RenderState>();
    Resize(w, h);
    if (!InitDevice(window, nullptr, driverName, deviceRequest)) {
        if (errorText) *errorText = device ? device->GetErrorText() : "";
        return -1;
    }
    RenderState& rs = *renderState;
    textureFilter = device->currentDriverRecord.linearFiltering ? 1 : 0;
    rs.SetMinFilterByName(textureFilter ? "Linear" : "Nearest");
    rs.SetMagFilterByName(textureFilter ? "Linear" : "Nearest");
    // The device was given the filters of the render state's defaults when it
    // was attached: it gets the chosen ones now, as a later change would.
    rs.EmitTextureFilterStates();
    rs.FlushExecuteBuffer();
    const int depth = device->fullscreen ? device->currentFullscreenMode.depth : device->desktopMode.depth;
    const bool canDither = device->currentDriverRecord.desc.dpcTriCaps.dwRasterCaps & kRasterCapsDither;
    if ((depth < 24 && canDither) || depth <= 8) {
        rs.dithering = true;
        rs.SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
    }
    YCamera::NearRatioForDepth(16);
    rs.srcBlend = 5;
    rs.destBlend = 6;
    rs.SetRenderState(D3DRENDERSTATE_SRCBLEND, 5);
    rs.SetRenderState(D3DRENDERSTATE_DESTBLEND, 6);
    if (!worldSet) camera->SetWindow(-1, 1, -1, 1);
    if (h > 0) camera->aspect = float(w) / float(h);
    camera->pixelWidth = float(w);
    camera->pixelHeight = float(h);
    rs.SetCamera(*camera);
    rs.SetCamera(thirdPersonActive ? *thirdPersonCamera : *displayCamera);
    if (!rs.cullWanted) rs.SetCulling(true, rs.clockwiseFront);
    ApplyDrawStyle(6);
    rs.SetDefaultMaterial(rs.defaultMaterial, rs.defaultMaterialValues);

    ReadPerformanceSettings();
    // The sound device is made on first need, with the settings of the section Sound.
    ReadSoundSettings(AppSettings());
    InitDefaultAppearance();
    rs.UpdateBackgroundMaterial();
    if (textureSizeLimit > 0 && textureSizeLimit < 31) {
        const int32_t limit = int32_t(1) << (textureSizeLimit - 1);
        rs.textureWidth = std::min(rs.maxTextureWidth, limit);
        rs.textureHeight = std::min(rs.maxTextureHeight, limit);
    }
    const std::string dir = GetProgramDir();
    if (!*myAvatarURL.getValue()) myAvatarURL.setValue((dir + "avatar.wrl").c_str());
    const std::string overlay = dir + "interface.wrl";
    if (FileExists(overlay)) {
        YvRef<YvScene> read(new YvScene());
        read->setBrowser(this);
        read->worldUrl.setValue(overlay.c_str());
        read->baseUrl.setValue(overlay.c_str());
        if (ReadVrmlFile(overlay.c_str(), GetReporter(), read.get(), 0) >= 0) foreground.setValue(read.get());
    }
    if (!worldSet) {
        const std::string startWorld = dir + "tovel.wrl";
        const std::string startImage = dir + "tovel.bmp";
        if (FileExists(startWorld)) {
            worldFile->SetUrl(startWorld);
            worldFile->SetFileToRead(startWorld);
            if (ReadUrl(worldFile.get()) >= 0) return 0;
        }
        if (FileExists(startImage) && ReadImageFile(startImage.c_str(), 11) >= 1) return 0;
        YvRef<YvScene> builtIn(BuildDefaultStartScene(startWorldSeed));
        SetScene(builtIn.get(), false, true);
    }
    return 0;
}

void YView::ReadPerformanceSettings() {
    if (!host || !renderState) return;
    RenderState& rs = *renderState;
    int value = 0;
    if (host->ReadRegistryInt("Performance.useTextures", &value)) {
        useTextures = value > 0;
        textureMode = useTextures ? 2 : 0;
        if (!useTextures) {
            rs.ReleaseMaterialHandles();
            rs.ReleaseTextureSurfaces();
            rs.DeleteUnusedTextures();
            ReleaseTextureNodes();
        }
    }
    if (host->ReadRegistryInt("Performance.useMovies", &value)) {
        useMovies = value > 0;
        movieMode = useMovies ? 2 : 0;
        if (!useMovies) sceneChanged = 1;
    }
    if (host->ReadRegistryInt("Performance.useBackground", &value)) useBackground = value > 0;
    if (host->ReadRegistryInt("Performance.maxTextureSize", &value)) textureSizeLimit = value;
}

void YView::ResizeToWindow(const RenderWindow& window) {
    int width = 0, height = 0;
    window.GetClientSize(width, height);
    Resize(width, height);
}

void YView::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    int renderWidth = width, renderHeight = height;
    if (renderState) {
        renderState->SetWindowSize(width, height);
        if (renderState->renderWidth > 0) renderWidth = renderState->renderWidth;
        if (renderState->renderHeight > 0) renderHeight = renderState->renderHeight;
    }
    windowSize.setValue(float(width), float(height));
    windowAspect.setValue(float(width) / float(height));
    for (YCamera* c : {camera.get(), displayCamera.get(), thirdPersonCamera.get()}) {
        if (!c) continue;
        c->aspect = float(width) / float(height);
        c->pixelWidth = float(renderWidth);
        c->pixelHeight = float(renderHeight);
    }
}

int YView::OnChildChanged(YvNode* child) {
    if (!child) return 0;
    if (child == boundViewpoint.getValue()) reapplyViewpoint = 1;
    else if (child == boundBackground.getValue()) backgroundChanged = 1;
    else if (child == boundFog.getValue()) fogChanged = 1;
    else if (child == boundNavigationInfo.getValue()) navigationInfoChanged = 1;
    return 0;
}

namespace {

// One entry of an active list after a frame: true when it stays (still held
// elsewhere, active and drawn); an active entry held elsewhere that was not
// drawn sends isActive FALSE and exitTime. The drawn mark is cleared.
template <class N>
bool KeepActive(N& node, bool& drawn, double time) {
    const bool referenced = node.getRefCount() > 1;
    const bool active = node.isActive.getValue();
    const bool wasDrawn = drawn;
    drawn = false;
    if (referenced && active && wasDrawn) return true;
    if (referenced && active) {
        // Each setter sends its event once.
        node.isActive.setValue(false);
        node.exitTime.setValue(time);
    }
    return false;
}

// Entries of the Browser node's active lists come and go without events: the
// routes of a list hear of it once per frame, and only when it changed.
void ForwardListChange(YvMFNode& list) {
    if (!list.isChanged()) return;
    if (list.getConnections() && (list.getFlags() & YvField::kNotify)) list.forwardEvent();
    list.clearChanged();
}

}  // namespace

void YView::ExpireVisibilitySensors() {
    for (int32_t i = 0; i < activeVisibilitySensors.getNum();) {
        YvNode* node = activeVisibilitySensors.get1Value(i);
        auto* sensor = node && node->IsA(&YvVisibilitySensor::classType) ? static_cast<YvVisibilitySensor*>(node)
                                                                          : nullptr;
        if (sensor && KeepActive(*sensor, sensor->seen, time)) ++i;
        else activeVisibilitySensors.removeAt(i);
    }
    ForwardListChange(activeVisibilitySensors);
}

void YView::ExpireZones() {
    for (int32_t i = 0; i < activeZones.getNum();) {
        YvNode* node = activeZones.get1Value(i);
        bool keep = false;
        if (node && node->IsA(&YvOcclusion::classType)) {
            auto* zone = static_cast<YvOcclusion*>(node);
            keep = KeepActive(*zone, zone->drawn, time);
        } else if (node && node->IsA(&YvInclusion::classType)) {
            auto* zone = static_cast<YvInclusion*>(node);
            keep = KeepActive(*zone, zone->drawn, time);
        }
        if (keep) ++i;
        else activeZones.removeAt(i);
    }
    ForwardListChange(activeZones);
}

namespace {

// The frame's traversal set up as Part of the view: browser, default slots,
// load levels, cameras, culling and the clock.
void SetupFrameTraversal(YView& view, YYvglRenderTraversal& t, YCamera& drawn, bool singlePass) {
    t.renderState = view.renderState.get();
    t.browser = &view;
    t.defaultAppearance = view.defaultAppearance.getValue();
    t.defaultMaterial = view.defaultMaterial.getValue();
    t.spareDefault = nullptr;
    t.defaultVrml1Material = view.defaultVrml1Material.getValue();
    t.loadInlines = view.inlineMode;
    t.loadImages = view.textureMode;
    t.loadMovies = view.movieMode;
    t.loadSounds = view.soundEnabled ? view.soundMode : 0;
    t.loadScripts = view.inlineMode;
    t.maxInlineDepth = view.inlineDepthLimit;
    t.requestFlags = view.requestFlags;
    // Reloading a world reloads what it loads as well.
    if (singlePass && view.worldFile && (view.worldFile->flags & YFile::kReload)) t.requestFlags |= YFile::kReload;
    t.texturing = view.texturing && view.useTextures;
    t.lightsOn = view.maxLightIndex + 1;
    t.viewMatrices = &view.viewMatrices;
    t.SetViewerCamera(view.displayCamera.get());
    t.SetCamera(&drawn);
    // The first frame of a world draws everything and reads what arrives at once.
    t.cull = view.frustumCulling && !view.sceneReset;
    t.bspMode = view.bspMode;
    t.threadedInlines = view.sceneReset ? 0 : view.threadedInlines;
    t.deferTransparent = singlePass ? 1 : 0;
    t.InitElements();
    view.RegisterClock(t);
}

// The default texture chosen in the texture options is current when the world
// or object is drawn (shapes with a texture of their own bind theirs); it is
// loaded on first use unless that failed before. Without one, or with
// texturing off, no texture is left current.
void SelectDefaultTexture(RenderState& rs, bool texturing) {
    auto* texture = static_cast<D3dRenderTexture*>(rs.defaultTexture);
    if (texturing && texture && rs.defaultTextureActive) {
        if (!texture->IsReady() && !(texture->flags & RenderTexture::kLoadFailed)) texture->Load(rs.device, rs);
        if (texture->handle && rs.SelectTexture(rs.defaultTexture)) return;
    }
    rs.ClearTexture();
}

}  // namespace

void YView::DrawBackground(YCamera& drawn) {
    if (!useBackground || !backgroundScene || !renderState) return;
    RenderState& rs = *renderState;
    YvNodeRef hold(backgroundScene);
    Point3 axis;
    float angle = 0;
    CameraFrameToOrientation(drawn, axis, angle);
    // A Background below rotating Transforms turns with them: its rotation
    // (the matrix of its path, scale taken out) goes before the inverse view
    // rotation.
    Matrix4 m;
    if (boundBackgroundPath.length() > 0 && boundBackgroundPath.getMatrix(m)) {
        Point3 rows[3];
        bool rotates = false;
        for (int r = 0; r < 3; ++r) {
            rows[r] = Point3(m.m[r * 4 + 0], m.m[r * 4 + 1], m.m[r * 4 + 2]);
            rows[r].Normalize();
        }
        for (int r = 0; r < 3; ++r) rotates |= rows[r][r] < 1 - 1e-6f;
        if (rotates) {
            // The inverse view rotation: the camera's frame as columns.
            Point3 back = drawn.eye - drawn.target;
            back.Normalize();
            Point3 right = Cross(drawn.up, back);
            right.Normalize();
            const Point3 up = Cross(back, right);
            const Point3 view[3] = {right, up, back};
            Matrix4 c;
            c.SetIdentity();
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) c.m[r * 4 + k] = Dot(rows[r], view[k]);
            Quaternion q;
            QuaternionFromMatrix(q, c);
            double a = 0;
            q.GetAxisAngle(axis, a);
            angle = -float(a);
        }
    }
    UpdateBackgroundCamera(axis, angle);
    YCamera* own = backgroundScene->IsA(&YvLayer::classType) ? &static_cast<YvLayer*>(hold.get())->camera : &drawn;
    // The layer: no fog, no depth test or depth writes, unlit, its own camera.
    const bool fog = rs.fogOn;
    const bool unlit = rs.unlit, lighting = rs.lighting;
    if (fog) rs.SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    rs.SetRenderState(D3DRENDERSTATE_ZFUNC, YvLayer::kAlways);
    rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
    rs.unlit = true;
    rs.lighting = false;
    rs.SetCamera(*own);
    {
        YYvglRenderTraversal t;
        SetupFrameTraversal(*this, t, *own, true);
        t.cull = false;
        // The picture the user chose is the user's own file, also behind a
        // world from the net.
        if (!backgroundImageUrl.empty()) t.requestFlags |= YFile::kUserStarted;
        if (degraded) t.loadInlines = t.loadImages = t.loadMovies = 0;
        hold->Traverse(&t);
        t.EndTraversal();
    }
    rs.FlushExecuteBuffer();
    rs.unlit = unlit;
    rs.lighting = lighting;
    rs.SetRenderState(D3DRENDERSTATE_ZFUNC, rs.zFunc);
    rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, rs.zWrites ? 1 : 0);
    if (fog) rs.SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    rs.ClearTexture();
    rs.SetCamera(drawn);
}

void YView::SayShapeBoundReached(const YYvglRenderTraversal& t) {
    if (t.fillBoundReached && !fillBoundSaid) {
        fillBoundSaid = 1;
        ReportWarning(GetReporter(),
                      "The world draws a shape over the window more than %d times in one frame; its further uses "
                      "are left out, so that the window keeps answering",
                      int(t.maxWindowsPerShape));
    }
    if (!t.shapeBoundReached || shapeBoundSaid) return;
    shapeBoundSaid = 1;
    ReportWarning(GetReporter(),
                  "The world has more than %d shapes to draw; each frame draws only the first %d, so that the "
                  "window keeps answering",
                  int(t.maxShapesDrawn), int(t.maxShapesDrawn));
}

void YView::Redraw() {
    // 1. Guard: a usable device, and no frame in progress.
    if (!DeviceReady() || device->paused || !renderState || renderState->sceneNesting > 0) return;
    // Scripts run by this frame share one allowance of time.
    ScriptFrameBudget scriptTime;
    RenderState& rs = *renderState;
    // 2. Lost surfaces.
    bool restored = false;
    if (!device->RestoreSurfaces(restored)) {
        if (device->GetLastResult() != DDERR_WRONGMODE) return;
        const std::string driver = device->currentDriverRecord.name;
        device->ReleaseDevice();
        if (!InitDevice(renderWindow, nullptr, driver.c_str(), deviceRequest) || !DeviceReady()) return;
    } else if (restored) {
        ReloadTextures();
    }
    // 3. Bookkeeping.
    lastFrameStats = frameStats;
    ++rs.frameNumber;
    rs.lastShellsDrawn = rs.shellsDrawn;
    rs.lastPrimitivesDrawn = rs.primitivesDrawn;
    rs.shellsDrawn = rs.primitivesDrawn = 0;
    const int64_t t0 = MilliTime();
    cameraChangeCount = 0;
    loadsCompleted = loadsFailed = filesParsed = mediaLoaded = soundsLoaded = scriptsLoaded = structureChanges = 0;
    renderCachesInvalid = 0;
    // 4. Navigation has begun: the degraded options take over.
    if (degradePending && !degradeActive) BeginDegradedRendering();
    // 5. Time.
    if (timeTicked || clock.animationPaused) ProcessPendingScripts();
    else UpdateTime();
    timeTicked = 0;
    // 6. The bound viewpoint moves with the world through its path's matrix,
    // and one that changed is placed again. Without one, the camera follows a
    // picked point of a moving object.
    if (YvNode* bound = boundViewpoint.getValue()) {
        Matrix4 m;
        if (boundViewpointPath.length() > 0 && boundViewpointPath.getMatrix(m)) {
            SetViewpointMatrix(m);
        } else if (!viewpointMatrixIsIdentity) {
            ClearViewpointMatrix();
        }
        UpdateNavigationValues();
        if (reapplyViewpoint) {
            YvNodeRef hold(bound);
            SetViewpoint(bound, nullptr, false);
        }
    } else if (followActive) {
        Matrix4 m;
        const Point3 now = followPath.getMatrix(m) ? TransformPoint(m, followPoint) : followPoint;
        const Point3 moved = now - followLastPoint;
        camera->eye = camera->eye + moved;
        camera->target = camera->target + moved;
        camera->Changed();
        followLastPoint = now;
    }
    reapplyViewpoint = 0;
    // 7. Display camera.
    bool changed = camera->changeCount > 0;
    CopyCameraToDisplay();
    Point3 axis;
    float angle = 0;
    CameraFrameToOrientation(*displayCamera, axis, angle);
    const Point3& eye = displayCamera->eye;
    if (!changed)
        changed = sceneReset || eye.x != viewpointPosition.x || eye.y != viewpointPosition.y ||
                  eye.z != viewpointPosition.z || axis.x != viewpointOrientation.x ||
                  axis.y != viewpointOrientation.y || axis.z != viewpointOrientation.z ||
                  angle != viewpointOrientation.angle;
    // 8. The follow camera, then the depth range around the world as seen
    // from the camera being drawn.
    if (thirdPersonActive) UpdateFollowCamera(changed);
    UpdateZRange();
    // 9. Publish the viewpoint.
    YCamera& drawn = thirdPersonActive ? *thirdPersonCamera : *displayCamera;
    if (changed) {
        viewpointPosition.setValue(eye.x, eye.y, eye.z);
        viewpointOrientation.setValue(axis.x, axis.y, axis.z, angle);
        // The listener follows the camera being drawn.
        MoveSoundListener(drawn, uint32_t(t0));
        NotifyViewpointChanged();
    }
    // 10. The avatar goes with the viewer.
    if (avatarFollowsViewer) MoveAvatarWithViewer();
    // The bound Background's scene is made again after a change, before its
    // clear colour is used.
    if (backgroundChanged) {
        backgroundChanged = 0;
        boundBackgroundPath.clear();
        if (YvNode* bound = boundBackground.getValue()) {
            BuildBackgroundScene(bound);
            FindNodePath(bound, boundBackgroundPath);
        }
    }
    // 11. Render state for the frame.
    rs.ClearBuffers();
    rs.SetCamera(drawn);
    sceneChanged = 0;
    camera->changeCount = displayCamera->changeCount = 0;
    // A change of the bound Fog's fields reaches the device now.
    if (fogChanged) {
        fogChanged = 0;
        ApplyFog();
    }
    Matrix4 identity;
    identity.SetIdentity();
    rs.SetWorldMatrix(identity);
    int lightsSet = 0;
    if (headlight) {
        Point3 d = drawn.target - drawn.eye;
        if (d.Length() > 0) d.Normalize();
        if (!headlightLight) headlightLight = rs.NewLight();
        D3DLIGHT& light = headlightLight->desc;
        light.dltType = D3DLIGHT_DIRECTIONAL;
        light.dcvColor = {1, 1, 1, 1};
        light.dvDirection = {d.x, d.y, d.z};
        light.dvAttenuation0 = 1;
        light.dvAttenuation1 = light.dvAttenuation2 = 0;
        light.dvRange = 0;
        if (rs.SetLight(headlightLight)) ++lightsSet;
    } else if (headlightLight) {
        rs.DeleteLight(headlightLight);
        headlightLight = nullptr;
    }
    // The scene's point and spot lights and its global directional lights
    // light the whole world: they go on before it is walked.
    if (sceneLights && sceneInfo) lightsSet += ApplySceneLights(rs, *sceneInfo, lightsSet);
    viewMatrices.box = sceneBox;
    viewMatrices.viewProjection = drawn.GetViewProjection();
    viewMatrices.inverseViewProjection = drawn.GetInverseViewProjection();
    drawn.GetViewMatrix(viewMatrices.view);
    viewMatrices.inverseView = viewMatrices.view;
    viewMatrices.inverseView.Invert();
    maxLightIndex = lightsSet - 1;
    ++rs.sceneNesting;
    device->lpD3DDevice->BeginScene();
    rs.FlushExecuteBuffer();

    auto drawForeground = [this](YYvglRenderTraversal& t) {
        for (int32_t i = 0; i < foreground.getNum(); ++i)
            if (YvNode* node = foreground.get1Value(i)) {
                YvNodeRef hold(node);
                node->Traverse(&t);
            }
    };
    // 12. The world, behind it the background scene.
    if (scene) {
        DrawBackground(drawn);
        rs.shellsDrawn = rs.primitivesDrawn = 0;
        ResetShellRenderStats();  // the figures of this frame's world only
        if (sceneReset) maxFilesParsed = 30, maxMediaLoaded = 100;
        else if (degraded) maxFilesParsed = 5, maxMediaLoaded = 5;
        else maxFilesParsed = 10, maxMediaLoaded = 10;
        SelectDefaultTexture(rs, texturing && useTextures);
        rs.SetDefaultMaterial(rs.defaultMaterial, rs.defaultMaterialValues);
        SwitchOffBlending();
        if (!transparency) {
            YYvglRenderTraversal t;
            SetupFrameTraversal(*this, t, drawn, true);
            t.nurbsTessellationScale = nurbsTessellationScale;
            t.nurbsTessellationMode = nurbsTessellationMode;
            Traverse(&t);
            t.EndTraversal();
            SayShapeBoundReached(t);
            if (foreground.getNum()) {
                t.RenewShapeBound();
                drawForeground(t);
                t.EndTraversal();
            }
            frameStats.nurbsDrawn = t.nurbsShapesDrawn;
        } else {
            YglTransparencyRenderTraversal t;
            SetupFrameTraversal(*this, t, drawn, false);
            // Opaque shapes, then transparent ones blended over them without
            // z-writes; the overlay the same way after the world.
            auto twoPasses = [&](const std::function<void()>& walk) {
                t.passMode = YglTransparencyRenderTraversal::kOpaquePass;
                t.ResetAppearanceCache();
                walk();
                rs.blending = true;
                rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 1);
                rs.srcBlend = 5, rs.destBlend = 6;
                rs.SetRenderState(D3DRENDERSTATE_SRCBLEND, 5);
                rs.SetRenderState(D3DRENDERSTATE_DESTBLEND, 6);
                rs.zWrites = false;
                rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
                t.passMode = YglTransparencyRenderTraversal::kTransparentPass;
                t.ResetAppearanceCache();
                walk();
                rs.blending = false;
                rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, 0);
                rs.zWrites = true;
                rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
            };
            twoPasses([&] { Traverse(&t); });
            SayShapeBoundReached(t);
            if (foreground.getNum()) {
                t.RenewShapeBound();
                twoPasses([&] { drawForeground(t); });
            }
            frameStats.nurbsDrawn = t.nurbsShapesDrawn;
        }
        if (filesParsed > 0) {
            // Inlines that arrive while a world without viewpoints still shows
            // its opening view of the whole world are framed with it.
            const Box3 before = sceneBox;
            const bool opening = ShowsOpeningView(before);
            UpdateSceneInfo(false);
            if (!camera->boxFitted && !camera->farFromWorld) {
                UpdateSceneBox();
            } else {
                const Box3 old = sceneBox;
                UpdateSceneBox();
                const bool oldEmpty = old.min.x > old.max.x;
                const bool newEmpty = sceneBox.min.x > sceneBox.max.x;
                if (camera->farFromWorld && !newEmpty &&
                    (oldEmpty || !sceneBox.Contains(old.min) || !sceneBox.Contains(old.max))) {
                    displayCamera->SetFarFromBox(sceneBox);
                    camera->znear = displayCamera->znear;
                    camera->zfar = displayCamera->zfar;
                    camera->Changed();
                    if (camera->changeCount > 0) ++cameraChangeCount;
                }
            }
            const bool grown = !sceneBox.IsEmpty() && (before.IsEmpty() || !before.Contains(sceneBox.min) ||
                                                       !before.Contains(sceneBox.max));
            if (opening && grown) ResetView();
            else ReplaceCameraOnArrivedContent(before);
            // This frame was drawn with the depth range and view of the world
            // before the files arrived: the next one shows them as they are,
            // also where frames are drawn only on demand (the window).
            sceneChanged = 1;
        }
        if (filesParsed >= maxFilesParsed || mediaLoaded >= maxMediaLoaded) sceneChanged = 1;
        if (activeVisibilitySensors.getNum()) ExpireVisibilitySensors();
        if (activeZones.getNum()) ExpireZones();
    } else if (object) {
        // 13. A single object: brought up to date and drawn with the default
        // material under the frame's cameras and lights.
        DrawBackground(drawn);
        YvRef<YObject> shown = objectShell ? objectShell : object;
        auto* shell = dynamic_cast<YShell*>(shown.get());
        if (shell) shell->Update();
        // The deformer and the mapped-object display change the shell's points
        // for this frame only: the object's own points come back after the draw.
        PointArray ownPoints;
        const auto keepOwnPoints = [&] {
            if (ownPoints.count > 0) return;
            ownPoints.AppendRange(shell->vertices.count, shell->vertices.data);
            shell->vertices.MakeOwned();
        };
        if (objectDeformer && shell && shell->vertices.count > 0) {
            keepOwnPoints();
            objectDeformer->Deform(ownPoints.count, ownPoints.data, shell->vertices.data);
            shell->changed |= YShell::kChangedVertices;
            shell->Update();
        }
        YParameter* p = objectParameter.get();
        const bool parametrised = p && p->enabled && shell && shell->vertices.count > 0;
        if (parametrised &&
            (p->dirty || p->mapping == YParameter::kReflectedEyeRay || p->mapping == YParameter::kEyeRay)) {
            p->eye = camera->eye;
            p->Apply(*shell);
            p->dirty = 0;
            shell->changed |= YShell::kChangedVertexAttributes;
            shell->Update();
        }
        // "Display mapped object": the shell is drawn at its texture parameters.
        if (parametrised && p->options[1] && shell->vertexParameters.count == shell->vertices.count) {
            keepOwnPoints();
            std::copy(shell->vertexParameters.data, shell->vertexParameters.data + shell->vertices.count,
                      shell->vertices.data);
            shell->changed |= YShell::kChangedVertices;
            shell->Update();
        }
        SelectDefaultTexture(rs, texturing && useTextures);
        rs.SetDefaultMaterial(rs.defaultMaterial, rs.defaultMaterialValues);
        SwitchOffBlending();
        {
            YRenderStateTraversal t;
            t.renderState = &rs;
            t.viewMatrices = &viewMatrices;
            t.SetViewerCamera(displayCamera.get());
            t.SetCamera(&drawn);
            t.texturing = texturing && useTextures;
            t.lightsOn = maxLightIndex + 1;
            t.InitElements();
            shown->Do(t);
        }
        // What the object queued reaches the device before the scene ends.
        rs.FlushExecuteBuffer();
        if (ownPoints.count > 0) {
            std::copy(ownPoints.data, ownPoints.data + ownPoints.count, shell->vertices.data);
            shell->changed |= YShell::kChangedVertices;
        }
        if (foreground.getNum()) {
            // The foreground's shapes set their own facing; the object keeps its
            // own for the next frame.
            const bool cull = rs.cullWanted, clockwise = rs.clockwiseFront;
            {
                YYvglRenderTraversal t;
                SetupFrameTraversal(*this, t, drawn, true);
                drawForeground(t);
                t.EndTraversal();
            }
            rs.SetCullFlags(cull, clockwise);
        }
    }
    // 14. End of the scene.
    device->lpD3DDevice->EndScene();
    --rs.sceneNesting;
    // 15. The navigation panel over the picture; its surfaces are made on the
    // first frame of each device.
    if (navigationPanel && !navigationPanel->tooSmall) {
        if (!navigationPanel->device) navigationPanel->CreateSurfaces(device.get());
        navigationPanel->Draw(device->lpBackBuffer);
    }
    // 16. Present.
    if (!device->SetClearRects(0, nullptr, 1)) {
        DeviceMessageBox("%s", device->GetErrorText());
        return;
    }
    device->ShowBackBuffer(1);
    // 17. Timing: a frame shorter than the clock's step keeps the last length.
    const int64_t t1 = MilliTime();
    if (t1 > t0) frameTimeMs = uint32_t(t1 - t0);
    frameStats.seconds = float(frameTimeMs) / 1000.0f;
    frameStats.frameNumber = rs.frameNumber;
    // 18. The NURBS budget.
    if (frameStats.nurbsDrawn > 0 && (nurbsTessellationMode & 2) && nurbsTargetFps >= 1.0f) {
        const float r = frameStats.seconds > 0 ? fuzzy.Evaluate(1.0f / frameStats.seconds) : 0.0f;
        nurbsTessellationScale = std::clamp(nurbsTessellationScale + 0.2f * r, 0.01f, 50.0f);
    }
    // 19. Sweeps of the render state's records.
    ++frameCount;
    if (frameCount % 1024 == 0) {
        if (frameCount % 4096 == 0) {
            rs.DeleteUnusedBuffers();
        } else {
            rs.DeleteUnusedMaterials();
            rs.DeleteUnusedTextures();
            rs.DeleteUnusedLights();
            // Surfaces of textures out of view go only while texture memory
            // is short; otherwise every texture keeps its surface.
            if (!rs.textureMemoryOk) rs.ReleaseUnusedTextureSurfaces(1);
        }
    }
    // 20. Deferred loading.
    if (!degraded && inlinesPending) {
        inlinesPending = 0;
        LoadAllInlines(true, true, true);
    }
    if (sceneInfoState > 1) UpdateSceneInfo(false);
}

