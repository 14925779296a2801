/*
 * Default script operations: most forward to the view's service of the same name, some dropping
 * arguments the view does not take. The BSP and unload setters write the view's fields directly
 * instead. YView::ScriptOps hands out the view's own implementation when one is set, otherwise a
 * single shared default.
 */
#include "core/YScriptBrowserOps.h"

#include "base/Point3.h"
#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "nodes/interaction/YvEvent.h"
#include "vrml/YvRoute.h"
#include "vrml/YvScene.h"

YvMFNode* YScriptBrowserOps::CreateVrmlFromString(YView& view, const char* text, YvNode* script) {
    return view.CreateVrmlFromString(text, script);
}

// The trailing script argument is ignored; relative urls are resolved by the view's own call.
void YScriptBrowserOps::CreateVrmlFromUrl(YView& view, const YvMFString& urls, YvNode* node, const char* eventIn,
                                          YvNode*) {
    view.CreateVrmlFromUrl(urls, node, eventIn);
}

void YScriptBrowserOps::LoadUrl(YView& view, const YvMFString& urls, const YvMFString& parameters, YvNode* script) {
    view.LoadUrl(urls, parameters, script);
}

void YScriptBrowserOps::AddRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    view.AddRoute(from, eventOut, to, eventIn);
}

void YScriptBrowserOps::DeleteRoute(YView& view, YvNode* from, const char* eventOut, YvNode* to, const char* eventIn) {
    view.DeleteRoute(from, eventOut, to, eventIn);
}

void YScriptBrowserOps::ReplaceWorld(YView& view, const YvMFNode& nodes) { view.ReplaceWorld(nodes); }

int YScriptBrowserOps::PrefetchNodes(YView& view, const YvMFNode& nodes, bool baseUrlFlag, bool forceInlines,
                                     bool loadMedia) {
    return view.PrefetchNodes(nodes, baseUrlFlag, forceInlines, loadMedia);
}

void YScriptBrowserOps::SetMyAvatar(YView& view, YvNode* node) { view.SetMyAvatar(node); }
void YScriptBrowserOps::SetThirdPersonMode(YView& view, bool on) { view.SetThirdPersonMode(on); }
void YScriptBrowserOps::SetBspMode(YView& view, int mode) { view.bspMode = mode; }
void YScriptBrowserOps::SetBspLoadingMode(YView& view, int mode) { view.bspLoadingMode = mode; }
// The mode is stored as the unload threshold; the share changes only when hasFactor is set,
// otherwise it keeps its previous value.
void YScriptBrowserOps::SetUnloadMode(YView& view, int mode, bool hasFactor, float factor) {
    view.inlineUnloadThreshold = mode;
    if (hasFactor) view.inlineUnloadShare = factor;
}

// The view's call takes the mode last, so the arguments are reordered here.
void YScriptBrowserOps::SetViewpointByValue(YView& view, int mode, const Point3& position,
                                            const float orientation[4]) {
    view.SetViewpointByValue(position, orientation, mode);
}

void YScriptBrowserOps::GetViewpointByValue(YView& view, int mode, Point3& position, float orientation[4]) {
    view.GetViewpointByValue(position, orientation, mode);
}

// The work is done by the info object, which is handed the view and fills itself in.
bool YScriptBrowserOps::ComputeRayHit(YView& view, const Point3& start, const Point3& end, YvNode* startNode,
                                      YvRayHitInfo& info) {
    return info.computeRayHit(&view, start, end, startNode);
}

// Matrix B and the flags are not passed on by this default.
bool YScriptBrowserOps::ComputeCollision(YView& view, YvNode* a, const Matrix4& matrixA, YvNode* b, const Matrix4&,
                                         int, YvCollisionInfo& info) {
    return info.computeCollision(&view, a, &matrixA, b);
}

bool YScriptBrowserOps::IsKeyPressed(YView& view, int keyCode) { return view.IsKeyPressed(keyCode); }

// The function-local static is built once and shared by every view that has no scriptOps of its
// own, so it must hold no per-view state.
YScriptBrowserOps& YView::ScriptOps() {
    static YScriptBrowserOps defaults;
    return scriptOps ? *scriptOps : defaults;
}
