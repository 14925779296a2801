/*
 * Carries out the script interface on one YView by forwarding each call to a view method or
 * reading and writing a view field directly. Two lookup helpers turn a flag or setting enum into a
 * reference to the matching view member, so the getter and setter for each share one mapping. The
 * setters send some cases through view methods, which may do more than store the value, and write
 * the rest straight into the member. YView::ScriptOps picks an installed replacement object when
 * one is set, and the view's own instance otherwise.
 */
#include "core/YViewScriptOps.h"

#include "base/Point3.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "nodes/interaction/YvEvent.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"

namespace {

// Returns a reference into the view so SetFlag can assign through it. kThirdPerson, and any value
// not listed, falls through to thirdPersonActive.
uint8_t& FlagOf(YView& view, YScriptBrowserOps::Flag flag) {
    switch (flag) {
    case YScriptBrowserOps::kCollision: return view.collisionEnabled;
    case YScriptBrowserOps::kGravity: return view.gravityEnabled;
    case YScriptBrowserOps::kHeadlight: return view.headlight;
    case YScriptBrowserOps::kViewpointAnimation: return view.viewpointAnimationOn;
    case YScriptBrowserOps::kThirdPerson: break;
    }
    return view.thirdPersonActive;
}

// Same pattern as FlagOf. kStepOverSize and any unlisted value resolve to stepOverSize.
float& SettingOf(YView& view, YScriptBrowserOps::Setting setting) {
    switch (setting) {
    case YScriptBrowserOps::kNavigationSpeed: return view.navigationSpeed;
    case YScriptBrowserOps::kVisibilityLimit: return view.visibilityLimit;
    case YScriptBrowserOps::kCollisionDistance: return view.collisionDistance;
    case YScriptBrowserOps::kAvatarHeight: return view.avatarHeight;
    case YScriptBrowserOps::kStepOverSize: break;
    }
    return view.stepOverSize;
}

}  // namespace

YvNode* YViewScriptOps::BrowserNode() { return &view_; }
Reporter* YViewScriptOps::GetReporter() { return view_.GetReporter(); }
void YViewScriptOps::RegisterScript(YvNode* script) { view_.RegisterScript(script); }

// Appends only when find reports a negative index, so a script is queued at most once however
// often it asks.
void YViewScriptOps::QueueEventsProcessed(YvNode* script) {
    if (view_.pendingScripts.find(script) < 0) view_.pendingScripts.append(script);
}

// One script load raises all three counters together.
void YViewScriptOps::CountScriptLoad() {
    ++view_.loadsCompleted;
    ++view_.filesParsed;
    ++view_.scriptsLoaded;
}

void YViewScriptOps::SetScriptLoaded(YvNode* script, const char* url) { view_.SetScriptLoaded(script, url); }
WindowHandle YViewScriptOps::RequesterWindow() { return view_.hwnd; }
YFile* YViewScriptOps::WorldRequest() { return view_.WorldRequest(); }
double YViewScriptOps::Time() { return view_.time; }
YvSFTime& YViewScriptOps::TimeChanged() { return view_.time_changed; }
double YViewScriptOps::StartTime() { return view_.startTime; }
void YViewScriptOps::Trace(const char* text) { view_.Trace(text); }
void YViewScriptOps::AdoptNode(YvNode& node) { node.setBrowser(&view_); }

const char* YViewScriptOps::GetName() { return view_.name.getValue(); }
const char* YViewScriptOps::GetVersion() { return view_.version.getValue(); }
const char* YViewScriptOps::GetWorldUrl() { return view_.worldUrl.getValue(); }
// The base URL comes from the view's GetWorldUrl method, while GetWorldUrl above reads the
// worldUrl field, so the two answers can differ.
const char* YViewScriptOps::GetWorldBaseUrl() { return view_.GetWorldUrl(); }
YvScene* YViewScriptOps::GetScene() { return view_.GetScene(); }
float YViewScriptOps::GetCurrentFrameRate() { return view_.GetCurrentFrameRate(); }
float YViewScriptOps::GetZNear() { return view_.GetZNear(); }
float YViewScriptOps::GetZFar() { return view_.GetZFar(); }

// The view's window sizes are converted to float; both outputs are always written.
void YViewScriptOps::GetWindowSize(float& x, float& y) {
    x = float(view_.GetWindowSizeX());
    y = float(view_.GetWindowSizeY());
}

float YViewScriptOps::GetWindowAspect() { return view_.GetWindowAspect(); }
std::string YViewScriptOps::GetProgramDir() { return view_.GetProgramDir(); }
bool YViewScriptOps::GetFlag(Flag flag) { return FlagOf(view_, flag) != 0; }

// The headlight goes through SetHeadlight, and every other flag is stored as a 0 or 1 byte. A
// redraw is marked in every case.
void YViewScriptOps::SetFlag(Flag flag, bool on) {
    if (flag == kHeadlight) view_.SetHeadlight(on);
    else FlagOf(view_, flag) = on ? 1 : 0;
    view_.MarkRedraw();
}

float YViewScriptOps::GetSetting(Setting setting) { return SettingOf(view_, setting); }
// Four settings go through view setters and return from there, with no direct write. Only
// kStepOverSize and unlisted values fall through to the plain field store. Unlike SetFlag, no
// redraw is marked here.
void YViewScriptOps::SetSetting(Setting setting, float value) {
    switch (setting) {
    case kAvatarHeight: return view_.SetAvatarHeight(value);
    case kCollisionDistance: return view_.SetCollisionDistance(value);
    case kVisibilityLimit: return view_.SetVisibilityLimit(value);
    // Navigation speed is applied through the view's walk-speed setter.
    case kNavigationSpeed: return view_.SetWalkSpeed(value);
    case kStepOverSize: break;
    }
    SettingOf(view_, setting) = value;
}
void YViewScriptOps::SetDescription(const char* text) { view_.SetDescription(text); }
int YViewScriptOps::SetDrawStyleByName(const char* name) { return view_.SetDrawStyleByName(name); }
const char* YViewScriptOps::GetNavigationModeName() { return view_.GetNavigationModeName(); }
int YViewScriptOps::SetNavigationModeName(const char* name) { return view_.SetNavigationModeName(name); }
bool YViewScriptOps::EnableSound(bool on) { return view_.EnableSound(on); }
bool YViewScriptOps::GetSoundEnabled() { return view_.GetSoundEnabled(); }
int YViewScriptOps::GetCap(int index) { return view_.GetCap(index); }
int YViewScriptOps::GetOption(const char* name, std::string& result) { return view_.GetOption(name, result); }
int YViewScriptOps::SetOption(const char* name, const char* value) { return view_.SetOption(name, value); }

YvMFNode* YViewScriptOps::CreateVrmlFromString(const char* text, YvNode* script) {
    return view_.CreateVrmlFromString(text, script);
}

void YViewScriptOps::CreateVrmlFromUrl(const YvMFString& urls, YvNode* node, const char* eventIn, YvNode* script) {
    view_.CreateVrmlFromUrl(urls, node, eventIn, script);
}

void YViewScriptOps::LoadUrl(const YvMFString& urls, const YvMFString& parameters, YvNode* script) {
    view_.LoadUrl(urls, parameters, script);
}

void YViewScriptOps::AddRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    view_.AddRoute(from, eventOut, to, eventIn);
}

void YViewScriptOps::DeleteRoute(YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    view_.DeleteRoute(from, eventOut, to, eventIn);
}

void YViewScriptOps::ReplaceWorld(const YvMFNode& nodes) { view_.ReplaceWorld(nodes); }

int YViewScriptOps::PrefetchNodes(const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines, bool loadMedia) {
    return view_.PrefetchNodes(nodes, baseUrlFlag, forceInlines, loadMedia);
}

void YViewScriptOps::SetMyAvatar(YvNode* node) { view_.SetMyAvatar(node); }
void YViewScriptOps::SetThirdPersonMode(bool on) { view_.SetThirdPersonMode(on); }
void YViewScriptOps::SetBspMode(int mode) { view_.bspMode = mode; }
void YViewScriptOps::SetBspLoadingMode(int mode) { view_.bspLoadingMode = mode; }

// The mode is always stored as the unload threshold. The share changes only when hasFactor is set,
// and otherwise keeps its previous value.
void YViewScriptOps::SetUnloadMode(int mode, bool hasFactor, float factor) {
    view_.inlineUnloadThreshold = mode;
    if (hasFactor) view_.inlineUnloadShare = factor;
}

// The view's method takes the mode as its last argument, so the order is rearranged here. The same
// applies to the getter below.
void YViewScriptOps::SetViewpointByValue(int mode, const Point3& position, const float orientation[4]) {
    view_.SetViewpointByValue(position, orientation, mode);
}

void YViewScriptOps::GetViewpointByValue(int mode, Point3& position, float orientation[4]) {
    view_.GetViewpointByValue(position, orientation, mode);
}

bool YViewScriptOps::ComputeRayHit(const Point3& start, const Point3& end, YvNode* startNode, YvRayHitInfo& info) {
    return info.computeRayHit(&view_, start, end, startNode);
}

bool YViewScriptOps::ComputeCollision(YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4&, int,
                                      YvCollisionInfo& info) {
    return info.computeCollision(&view_, a, &matrixA, b);
}

bool YViewScriptOps::IsKeyPressed(int keyCode) { return view_.IsKeyPressed(keyCode); }

// Calls go to the installed scriptOps object when one is set, otherwise to the object the view
// owns.
YScriptBrowserOps& YView::ScriptOps() { return scriptOps ? *scriptOps : ownScriptOps; }
