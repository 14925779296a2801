// The browser's services behind the Browser object of scripts: world facts,
// replacing the world and loading URLs (both carried out by the idle step, so
// that a script never replaces the world it runs in while it runs), nodes from
// text, routes, viewpoint values, capabilities, options, the navigation mode
// by name and the key table.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/CLocale.h"
#include "base/Matrix4.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "core/YViewHost.h"
#include "nodes/grouping/YViewpointState.h"
#include "platform/MemoryStatus.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "render/YLoadInlinesTraversal.h"
#include "script/YvScript.h"
#include "vrml/WallClock.h"
#include "vrml/YvElement.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"

namespace {

// Passes messages on and counts the errors and warnings among them (the
// reader reports syntax errors as warnings).
class ErrorCounter : public Reporter {
public:
    explicit ErrorCounter(Reporter* next) : next_(next) {}
    int Error(const char* text) override {
        ++errors;
        return next_ ? next_->Error(text) : 0;
    }
    int Warning(const char* text) override {
        ++errors;
        return next_ ? next_->Warning(text) : 0;
    }
    int Trace(const char* text) override { return next_ ? next_->Trace(text) : 0; }
    int Status(const char* text) override { return next_ ? next_->Status(text) : 0; }
    int errors = 0;

private:
    Reporter* next_;
};

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int ClampToInt(uint64_t value) { return value > uint64_t(INT_MAX) ? INT_MAX : int(value); }

// A whole number or float text in the "C" locale; false when anything but
// blanks follows the number.
template <class T>
bool ParseNumber(const char* text, T& out) {
    if (!text || !*text) return false;
    CNumericScope numbers;
    char* end = nullptr;
    if constexpr (std::is_integral_v<T>) {
        const long v = std::strtol(text, &end, 10);
        if (v < INT_MIN || v > INT_MAX) return false;
        out = T(v);
    } else {
        out = T(std::strtod(text, &end));
    }
    if (end == text) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == 0;
}

bool ParseFlag(const char* text, bool& out) {
    static const char* const kTrue[] = {"TRUE", "true", "1", "on", "ON"};
    static const char* const kFalse[] = {"FALSE", "false", "0", "off", "OFF"};
    for (const char* t : kTrue)
        if (text && std::strcmp(text, t) == 0) return out = true, true;
    for (const char* t : kFalse)
        if (text && std::strcmp(text, t) == 0) return out = false, true;
    return false;
}

}  // namespace

float YView::GetCurrentFrameRate() const { return frameTimeMs ? 1000.0f / float(frameTimeMs) : 0.0f; }

void YView::SetDescription(const char* text) { SetStatusText(text ? text : "", 0); }

void YView::ReplaceWorld(const YvMFNode& nodes) {
    YvRef<YvScene> world{new YvScene()};
    world->setBrowser(this);
    if (scene) {
        world->worldUrl.setValue(scene->getWorldUrl());
        world->baseUrl.setValue(scene->getBaseUrl());
    }
    world->children = nodes;
    pendingWorld.setValue(world.get());
    replacePending = 1;
}

YvMFNode* YView::CreateVrmlFromString(const char* text, YvNode* script) {
    if (!scene) return nullptr;
    ErrorCounter counter(GetReporter());
    YvRef<YvScene> made(scene->createVrmlFromString(text ? text : "", &counter));
    if (!made || counter.errors) return nullptr;
    made->worldUrl.setValue(RequestBaseUrl(script).c_str());
    // Relative urls in the text (inlines, textures, scripts) resolve against
    // the calling script's own base, which differs from the world's when the
    // script sits in an inline or came from an EXTERNPROTO file.
    if (script && script->IsA(&YvScript::classType)) {
        const char* own = static_cast<YvScript*>(script)->getBaseUrl();
        if (own && *own) made->baseUrl.setValue(own);
    }
    LoadInlinesOf(made.get());
    auto* nodes = new YvMFNode();
    *nodes = made->children;
    return nodes;
}

void YView::LoadInlinesOf(YvScene* newScene) {
    if (!newScene) return;
    YLoadInlinesTraversal t;
    SetupLoadTraversal(t);
    // The new nodes' relative urls resolve against the new scene's base (a
    // script's own), not the current world's.
    if (t.GetElement(YvWWWInlineElement::Kind())) YvSetElement(t, YvWWWInlineElement::Kind(), newScene);
    newScene->Traverse(&t);
}

void YView::AddRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    if (!scene || !from || !to) return;
    YvRef<YvRoute> route{new YvRoute()};
    if (!route->setByName(from, eventOut, to, eventIn, true) || scene->findRoute(*route)) return;
    scene->addRouteNode(route.get(), false);
}

void YView::DeleteRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    if (!scene || !from || !to) return;
    YvRef<YvRoute> route{new YvRoute()};
    if (!route->setByName(from, eventOut, to, eventIn, false)) return;
    if (YvRoute* found = scene->findRoute(*route)) scene->removeRoute(found);
    else YvNode::disconnectEvent(from, route->fromEventIndex.getValue(), to, route->toEventIndex.getValue());
}

std::string YView::RequestBaseUrl(YvNode* script) const {
    if (script && script->IsA(&YvScript::classType)) {
        const char* own = static_cast<YvScript*>(script)->getBaseUrl();
        if (own && *own) return own;
    }
    const char* url = GetWorldUrl();
    return url ? url : "";
}

void YView::LoadUrl(const YvMFString& url, const YvMFString& parameter, YvNode* script) {
    if (url.getNum() == 0) return;
    bool targeted = StartsWith(url.getString(0), "OnEvent");
    for (int32_t i = 0; i < parameter.getNum(); ++i) targeted = targeted || StartsWith(parameter.getString(i), "target=");
    if (targeted && !loadUrlPending) return;
    loadUrlPending = 1;
    pendingLoadUrl = url;
    pendingLoadParameter = parameter;
    // Worked out now: by the idle step the script's own base (an inline's or
    // an EXTERNPROTO file's) is no longer known.
    pendingLoadBaseUrl = RequestBaseUrl(script);
}

bool YView::ProcessPendingRequests() {
    if (replacePending) {
        replacePending = 0;
        YvNodeRef world(pendingWorld.getValue());
        pendingWorld.setValue(nullptr);
        auto* newScene = world.get() && world->IsA(&YvScene::classType) ? static_cast<YvScene*>(world.get()) : nullptr;
        SetScene(newScene, true, true);
        return true;
    }
    if (loadUrlPending) {
        // A script that asks for loads over and over (a TimeSensor driving
        // loadURL) must not start a web browser every idle step: the load
        // waits until the interval since the last one is up.
        // Without a host nothing can start, so nothing waits.
        const double now = GetWallClockTime();
        if (host && now - lastScriptLoadTime < kScriptLoadInterval && now >= lastScriptLoadTime) return false;
        loadUrlPending = 0;
        if (host) {
            lastScriptLoadTime = now;
            const char* world = GetWorldUrl();
            const std::string base = !pendingLoadBaseUrl.empty() ? pendingLoadBaseUrl : world ? world : "";
            host->LoadUrl(nullptr, pendingLoadUrl, pendingLoadParameter, base.c_str());
        }
        pendingLoadBaseUrl.clear();
        return true;
    }
    return false;
}

int YView::GetViewpointByValue(Point3& position, float orientation[4], int mode) {
    YCamera* c = camera.get();
    if (mode == 1) c = displayCamera.get();
    else if (mode == 2) c = thirdPersonActive && thirdPersonCamera ? thirdPersonCamera.get() : displayCamera.get();
    if (!c) return 1;
    position = c->eye;
    Point3 axis(0, 0, 1);
    float angle = 0;
    CameraFrameToOrientation(c->eye, c->target, c->up, axis, angle);
    orientation[0] = axis.x, orientation[1] = axis.y, orientation[2] = axis.z, orientation[3] = angle;
    return 1;
}

// The viewpoint is not set by value: a script moves the viewer through a
// Viewpoint node it binds.
int YView::SetViewpointByValue(const Point3&, const float*, int) { return 0; }

bool YView::IsKeyPressed(int keyCode) const { return keyCode >= 0 && keyCode < 256 && keyState[keyCode] != 0; }

void YView::SetKeyState(int keyCode, bool down) {
    if (keyCode >= 0 && keyCode < 256) keyState[keyCode] = down ? 1 : 0;
}

int YView::GetCap(int index) {
    const RenderState* rs = renderState.get();
    YD3Device* d = device.get();
    platform::MemoryStatus memory;
    switch (index) {
        case 1: return 1;
        case 2: return d && d->currentDriverRecord.hardware ? 1 : 0;
        case 3:
        case 4:
        case 12:
        case 13: return d ? d->GetInfo(index) : 0;
        case 5:
        case 6: return rs && rs->rgbLighting ? 1 : 0;
        case 7: return rs && rs->mipMap ? 1 : 0;
        case 8: return rs ? rs->maxTextureWidth : 0;
        case 9: return rs ? rs->maxTextureHeight : 0;
        case 10: return rs && rs->squareOnly ? 1 : 0;
        case 14: return platform::GetMemoryStatus(memory) ? ClampToInt(memory.availableBytes / 1024) : 0;
        case 15: return platform::GetMemoryStatus(memory) ? ClampToInt(memory.totalBytes / 1024) : 0;
        case 16: return platform::GetMemoryStatus(memory) ? memory.loadPercent : 0;
        case 17: return useTextures;
        case 18: return useMovies;
        case 19: return soundEnabled;
        case 20: return soundAvailable;
        case 21: return useBackground;
        case 22: return rs ? rs->textureWidth : 0;
        case 23: return rs ? rs->textureHeight : 0;
        default: return 0;
    }
}

int YView::GetOption(const char* optionName, std::string& result) {
    if (!optionName || std::strcmp(optionName, "dithering") != 0) return 0;
    const bool on = GetDithering();
    result = on ? "TRUE" : "FALSE";
    return on ? 1 : 0;
}

int YView::SetOption(const char* optionName, const char* value) {
    if (!optionName) return 0;
    if (std::strcmp(optionName, "NurbsTesselationScale") == 0) {
        float scale = 0;
        if (!ParseNumber(value, scale) || !(scale > 0)) return 0;
        nurbsTessellationScale = scale;
    } else if (std::strcmp(optionName, "NurbsTargetFps") == 0) {
        float fps = 0;
        if (!ParseNumber(value, fps) || !(fps > 0)) return 0;
        SetTargetFrameRate(fps);
    } else if (std::strcmp(optionName, "NurbsTessellationMode") == 0) {
        int mode = 0;
        if (!ParseNumber(value, mode) || mode < 0) return 0;
        nurbsTessellationMode = mode;
    } else if (std::strcmp(optionName, "dithering") == 0) {
        bool on = false;
        if (!ParseFlag(value, on)) return 0;
        SetDithering(on);
        return GetDithering() ? 1 : 0;
    } else {
        return 0;
    }
    Invalidate();
    return 1;
}

int YView::SetNavigationModeName(const char* modeName) {
    return host && modeName ? host->SetNavigationModeByName(modeName) : 0;
}

const char* YView::GetNavigationModeName() { return host ? host->GetNavigationModeName() : nullptr; }
