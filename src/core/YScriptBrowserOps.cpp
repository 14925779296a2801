#include "core/YScriptBrowserOps.h"

#include "base/Point3.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "interaction/YvEvent.h"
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
}  // namespace

YvMFNode* YScriptBrowserOps::CreateVrmlFromString(YView& view, const char* text, YvNode*) {
    YvScene* world = view.GetScene();
    if (!world) return nullptr;
    ErrorCounter counter(view.GetReporter());
    YvRef<YvScene> made(world->createVrmlFromString(text, &counter));
    if (!made || counter.errors) return nullptr;
    auto* nodes = new YvMFNode();
    *nodes = made->children;
    return nodes;
}

void YScriptBrowserOps::CreateVrmlFromUrl(YView& view, const YvMFString& urls, YvNode* node, const char* eventIn,
                                          YvNode*) {
    view.CreateVrmlFromUrl(urls, node, eventIn);
}

// A script's loadURL waits for the idle step, which hands it to the host with
// the world's URL as base.
void YScriptBrowserOps::LoadUrl(YView& view, const YvMFString& urls, const YvMFString& parameters, YvNode*) {
    view.pendingLoadUrl = urls;
    view.pendingLoadParameter = parameters;
    view.loadUrlPending = 1;
}
// addRoute: a route by event names, recorded in the world (so that it is
// written with it) unless the same route is there already.
void YScriptBrowserOps::AddRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    YvScene* world = view.GetScene();
    if (!world) return;
    YvRef<YvRoute> route{new YvRoute()};
    if (!route->setByName(from, eventOut, to, eventIn, true) || world->findRoute(*route)) return;
    world->addRouteNode(route.get(), false);
}

void YScriptBrowserOps::DeleteRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    YvScene* world = view.GetScene();
    if (!world) return;
    YvRef<YvRoute> route{new YvRoute()};
    if (!route->setByName(from, eventOut, to, eventIn, false)) return;
    if (YvRoute* found = world->findRoute(*route)) world->removeRoute(found);
}
// replaceWorld: the nodes become a new world, with the current world's URL,
// made current by the idle step (never in the middle of the script's cascade).
void YScriptBrowserOps::ReplaceWorld(YView& view, const YvMFNode& nodes) {
    YvRef<YvScene> world{new YvScene()};
    world->setBrowser(&view);
    world->children = nodes;
    if (const char* url = view.GetWorldUrl()) world->worldUrl.setValue(url);
    view.pendingWorld.setValue(world.get());
    view.replacePending = 1;
}

int YScriptBrowserOps::PrefetchNodes(YView& view, const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines,
                                     bool loadMedia) {
    return view.PrefetchNodes(nodes, baseUrlFlag, forceInlines, loadMedia);
}

void YScriptBrowserOps::SetMyAvatar(YView& view, YvNode* node) { view.SetMyAvatar(node); }
void YScriptBrowserOps::SetThirdPersonMode(YView& view, bool on) { view.SetThirdPersonMode(on); }
void YScriptBrowserOps::SetRenderMode(YView&, const char*) {}
int YScriptBrowserOps::GetCap(YView&, int) { return 0; }
std::string YScriptBrowserOps::GetOption(YView&, const char*) { return {}; }
bool YScriptBrowserOps::SetOption(YView&, const char*, const char*) { return false; }
void YScriptBrowserOps::SetBspMode(YView& view, int mode) { view.bspMode = mode; }
void YScriptBrowserOps::SetBspLoadingMode(YView& view, int mode) { view.bspLoadingMode = mode; }
void YScriptBrowserOps::SetUnloadMode(YView&, int, bool, float) {}

void YScriptBrowserOps::GetViewpointByValue(YView& view, int, Point3& position, float orientation[4]) {
    position = Point3(view.viewpointPosition.x, view.viewpointPosition.y, view.viewpointPosition.z);
    const YvSFRotation& r = view.viewpointOrientation;
    orientation[0] = r.x, orientation[1] = r.y, orientation[2] = r.z, orientation[3] = r.angle;
}

bool YScriptBrowserOps::ComputeRayHit(YView& view, const Point3& start, const Point3& end, YvNode* startNode,
                                      YvRayHitInfo& info) {
    return info.computeRayHit(&view, start, end, startNode);
}

bool YScriptBrowserOps::ComputeCollision(YView& view, YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4&,
                                         int, YvCollisionInfo& info) {
    return info.computeCollision(&view, a, &matrixA, b);
}

bool YScriptBrowserOps::IsKeyPressed(YView&, int) { return false; }

YScriptBrowserOps& YView::ScriptOps() {
    static YScriptBrowserOps defaults;
    return scriptOps ? *scriptOps : defaults;
}
