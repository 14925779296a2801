// The browser's bind stacks: one stack, one bound node per bindable kind, the
// isBound events and what a bound Fog and NavigationInfo change in the view.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvViewpoint.h"

namespace {

// Keeps one bound node and a stack of earlier bound nodes for each of Fog, Background,
// NavigationInfo and Viewpoint, driven by set_bind events. Each OnXSetBind handler decides which
// node is bound next: BindEvent does this for three kinds and OnViewpointSetBind for viewpoints.
// The Bind methods then swap the bound node through Replace or their own steps, send isBound, and
// apply the node. ApplyFog and ApplyNavigationInfo copy the bound node's fields into the render
// state and the view's navigation defaults. UpdateNavigationValues scales those defaults by the
// viewpoint matrix, and ClearBindings empties every binding and stack.
YvSFBool* IsBoundOf(YvNode* node) {
    if (!node) return nullptr;
    if (node->IsA(&YvFog::classType)) return &static_cast<YvFog*>(node)->isBound;
    if (node->IsA(&YvBackground::classType)) return &static_cast<YvBackground*>(node)->isBound;
    if (node->IsA(&YvNavigationInfo::classType)) return &static_cast<YvNavigationInfo*>(node)->isBound;
    if (node->IsA(&YvViewpoint::classType)) return &static_cast<YvViewpoint*>(node)->isBound;
    return nullptr;
}

// A null node, or a node of no bindable kind, gets no event, because IsBoundOf gives no field for
// it.
void SendIsBound(YvNode* node, bool value) {
    if (YvSFBool* field = IsBoundOf(node)) field->setValue(value);
}

// The binding shared by every kind: the old node is told, node leaves the
// stack and becomes the bound one. The caller applies it and sends TRUE.
void Replace(YvSFNode& bound, YvMFNode& stack, YvNode* node) {
    YvNodeRef hold(node);
    // Binding the node that is already bound sends it no FALSE.
    if (YvNode* old = bound.getValue(); old && old != node) SendIsBound(old, false);
    // Taking node off the stack keeps the rule that a bound node is never on its own stack.
    if (node) stack.remove(node);
    bound.setValue(node);
}

// TRUE pushes the current node and binds node. FALSE to the bound node binds the stack's top, or
// nothing when the stack is empty. FALSE to any other node only takes it off the stack. Example:
// bound A, stack [B]; TRUE to C gives bound C and stack [B, A]. FALSE to C then binds A, and
// bind's Replace removes A, leaving [B].
void BindEvent(YView& view, YvSFNode& bound, YvMFNode& stack, YvNode* node, bool value,
               const std::function<void(YvNode*)>& bind) {
    // A null node is ignored and no redraw is marked.
    if (!node) return;
    YvNodeRef hold(node);
    YvNode* current = bound.getValue();
    if (value) {
        // A repeated TRUE changes nothing and marks no redraw.
        if (current == node) return;
        // The current node goes on top, at the end of the stack.
        if (current) stack.append(current);
        bind(node);
    } else if (current == node) {
        // When the stack is empty, next stays null, so bind(nullptr) leaves this kind with no
        // bound node.
        YvNodeRef next;
        if (const int32_t n = stack.getNum(); n > 0) {
            next = stack.get1Value(n - 1);
        }
        bind(next.get());
    } else {
        stack.remove(node);
    }
    // Reached by every event except a null node and a repeated TRUE.
    view.MarkRedraw();
}

std::string Lowered(const char* text) {
    // A null text gives an empty string. The cast to unsigned char keeps bytes above 127 valid
    // input for std::tolower.
    std::string s = text ? text : "";
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void YView::OnNavigationInfoSetBind(YvNode* node, bool value) {
    BindEvent(*this, boundNavigationInfo, boundNavigationInfoStack, node, value,
              [this](YvNode* n) { BindNavigationInfo(n); });
    // Set after BindEvent returns, so it is 1 after every event, including a null or repeated one.
    navigationInfoChanged = 1;
}
void YView::OnBackgroundSetBind(YvNode* node, bool value) {
    BindEvent(*this, boundBackground, boundBackgroundStack, node, value, [this](YvNode* n) { BindBackground(n); });
}
void YView::OnFogSetBind(YvNode* node, bool value) {
    BindEvent(*this, boundFog, boundFogStack, node, value, [this](YvNode* n) { BindFog(n); });
}

// Unlike BindEvent, this does not ignore TRUE to the bound viewpoint; it binds it again. The move
// to the new viewpoint can be animated instead of a jump.
void YView::OnViewpointSetBind(YvNode* node, bool value) {
    if (!node) return;
    YvNodeRef hold(node);
    YvNode* current = boundViewpoint.getValue();
    YvNodeRef toBind;
    if (!value) {
        if (current != node) {
            // FALSE to a viewpoint that is not bound only takes it off the stack; the tour goes on
            // and nothing else changes.
            boundViewpointStack.remove(node);
            return;
        }
        const int32_t n = boundViewpointStack.getNum();
        // With no earlier viewpoint, nothing is bound, and BindViewpoint(nullptr) gives the camera
        // the display camera's values.
        if (n == 0) {
            StopViewpointTour();
            BindViewpoint(nullptr);
            return;
        }
        // The top of the stack is bound next; binding removes it from the stack.
        toBind = boundViewpointStack.get1Value(n - 1);
    }
    // A flight or tour under way would carry the camera away from the
    // viewpoint bound now.
    StopViewpointTour();
    // TRUE to the bound viewpoint binds it again, which puts the camera back
    // on it; binding takes it off the stack again.
    if (value) {
        if (current) boundViewpointStack.append(current);
        toBind = node;
    }
    // host may be null.
    if (host) host->RestoreCursor();
    YvNode* target = toBind.get();
    // The index is -1 when there is no sceneInfo.
    const int32_t index = sceneInfo ? sceneInfo->viewpoints.find(target) : -1;
    // The move is animated only for a YvViewpoint whose jump is FALSE, with viewpointAnimationOn
    // set and a path found. In every other case the viewpoint is bound at once below.
    if (target->IsA(&YvViewpoint::classType) && !static_cast<YvViewpoint*>(target)->jump.getValue() &&
        viewpointAnimationOn) {
        YvNodePath path;
        if (FindNodePath(target, path)) {
            viewpointIndex = index;
            StartViewpointAnimationOnPath(target, path);
            reapplyViewpoint = 0;
            return;
        }
    }
    viewpointIndex = index;
    BindViewpoint(target);
    // Set after BindViewpoint, which clears reapplyViewpoint itself.
    reapplyViewpoint = 1;
    sceneChanged = 1;
}

// Unbinds the old viewpoint and binds node, taking the viewpoint matrix from node's path in the
// scene. With a null node, the camera takes the display camera's values instead.
void YView::BindViewpoint(YvNode* node) {
    YvNodeRef hold(node);
    // Every bind ends any follow mode.
    followActive = 0;
    followPath.clear();
    // The old and new viewpoints get one shared time stamp.
    const double now = Now();
    // A node that is already bound gets FALSE here and TRUE again below, both with the same
    // bindTime.
    if (YvNode* old = boundViewpoint.getValue(); old && old->IsA(&YvViewpoint::classType)) {
        auto* vp = static_cast<YvViewpoint*>(old);
        vp->isBound.setValue(false);
        vp->bindTime.setValue(now);
    }
    // Matrix and path are cleared first. A node with no path, or whose path yields no matrix,
    // therefore gets no viewpoint matrix set.
    ClearViewpointMatrix();
    boundViewpointPath.clear();
    boundViewpoint.setValue(node);
    reapplyViewpoint = 0;
    if (node) {
        // Keeps the bound viewpoint off its own stack.
        boundViewpointStack.remove(node);
        YvNodePath path;
        if (FindNodePath(node, path)) {
            boundViewpointPath = path;
            Matrix4 m;
            if (path.getMatrix(m)) SetViewpointMatrix(m);
        }
        if (node->IsA(&YvViewpoint::classType)) {
            auto* vp = static_cast<YvViewpoint*>(node);
            vp->isBound.setValue(true);
            vp->bindTime.setValue(now);
            const char* description = vp->description.getValue();
            // Nothing is shown during a scene reset or for an empty description. Example:
            // description "Hall" shows "Viewpoint:Hall".
            if (!sceneReset && description && *description) {
                const std::string text = std::string("Viewpoint:") + description;
                SetStatusText(text.c_str(), 0);
            }
        }
        // The navigation values are scaled again for the new viewpoint matrix.
        UpdateNavigationValues();
        sceneBoxPending = 1;
        return;
    }
    // With no viewpoint bound, the camera takes the display camera's eye, target, up and size, so
    // the view does not jump.
    if (camera && displayCamera) {
        camera->eye = displayCamera->eye;
        camera->target = displayCamera->target;
        camera->up = displayCamera->up;
        camera->width = displayCamera->width;
        camera->height = displayCamera->height;
        camera->Changed();
    }
    UpdateNavigationValues();
}

void YView::BindNavigationInfo(YvNode* node) {
    Replace(boundNavigationInfo, boundNavigationInfoStack, node);
    boundNavigationInfoPath.clear();
    // Unbinding applies nothing, so the values from the last NavigationInfo stay in effect.
    if (!node) return;
    ApplyNavigationInfo();
    // Cleared because the bound node was just applied.
    navigationInfoChanged = 0;
    SendIsBound(node, true);
}

void YView::BindBackground(YvNode* node) {
    Replace(boundBackground, boundBackgroundStack, node);
    boundBackgroundPath.clear();
    // The next frame builds the scene of a bound Background; without one the
    // scene goes now.
    backgroundChanged = node ? 1 : 0;
    if (!node) ClearBackgroundScene();
    if (node) SendIsBound(node, true);
}

void YView::BindFog(YvNode* node) {
    Replace(boundFog, boundFogStack, node);
    boundFogPath.clear();
    // A bind applies the fog at once, so nothing is left pending.
    fogChanged = 0;
    if (node) {
        ApplyFog();
        SendIsBound(node, true);
    } else if (renderState && renderState->fogOn) {
        ApplyFog();
    }
}

void YView::ApplyFog() {
    if (!renderState) return;
    RenderState& rs = *renderState;
    auto* fog = static_cast<YvFog*>(boundFog.getValue());
    // Only a device that lights in RGB draws fog.
    const bool canFog = rs.rgbLighting && (rs.vertexFog || rs.tableFog);
    // A visibilityRange of 0 or less turns fog off; it also keeps 1 / range below from dividing by
    // zero.
    if (!fog || !canFog || fog->visibilityRange.getValue() <= 0) {
        rs.fogOn = false;
    } else {
        const float range = fog->visibilityRange.getValue();
        rs.fogOn = true;
        rs.fogColorFromBackground = false;
        fog->color.getValue(rs.fogColor[0], rs.fogColor[1], rs.fogColor[2]);
        rs.fogColor[3] = 1;
        // An unknown fogType leaves the previous fog mode in place.
        const int mode = FogModeFromName(fog->fogType.getValue());
        if (mode >= 0) rs.fogMode = mode;
        rs.fogEnd = range;
        rs.fogStart = 0;
        // Example: range 50 gives fogStart 0, fogEnd 50 and fogDensity 0.02.
        rs.fogDensity = 1 / range;
        // A YvFog2 sets its own start and density in place of these defaults.
        if (fog->IsA(&YvFog2::classType)) {
            rs.fogStart = static_cast<YvFog2*>(fog)->visibilityStart.getValue();
            rs.fogDensity = static_cast<YvFog2*>(fog)->density.getValue();
        }
    }
    // Without a device the frame applies it once one exists.
    if (DeviceReady()) rs.ApplyFog();
}

void YView::ApplyNavigationInfo() {
    auto* nav = static_cast<YvNavigationInfo*>(boundNavigationInfo.getValue());
    if (!nav) return;
    // Each value is written to both the field and its Default. UpdateNavigationValues scales the
    // Default, so a later viewpoint matrix still applies to it.
    downDirection = downDirectionDefault = Point3(0, -1, 0);
    visibilityLimit = visibilityLimitDefault = nav->visibilityLimit.getValue();
    const YvMFFloat& size = nav->avatarSize;
    // Missing avatarSize entries keep their earlier values. Example: [0.25, 1.6, 0.75] gives
    // collision 0.25, height 1.6, step 0.75 and near 0.125.
    if (size.getNum() > 0) collisionDistance = collisionDistanceDefault = size.values[0];
    if (size.getNum() > 1) avatarHeight = avatarHeightDefault = size.values[1];
    if (size.getNum() > 2) stepOverSize = stepOverSizeDefault = size.values[2];
    navigationAllowed = 1;
    // Computed from collisionDistance, which may still hold an earlier node's value when
    // avatarSize is empty.
    nearDistance = nearDistanceDefault = collisionDistance / 2;
    const YvMFString& type = nav->type;
    if (type.getNum() > 0) {
        // Only the first type chooses the host's mode, and only "none" in first place forbids
        // navigation. An "any" anywhere allows it again; for example, ["NONE", "ANY"] leaves
        // navigation allowed.
        const std::string first = Lowered(type.getString(0));
        if (host) host->SetNavigationModeByName(first.c_str());
        if (first == "none") navigationAllowed = 0;
    }
    for (int32_t i = 0; i < type.getNum(); ++i)
        if (Lowered(type.getString(i)) == "any") navigationAllowed = 1;
    // A speed of 0 or less keeps the earlier speed.
    if (nav->speed.getValue() > 0) navigationSpeed = navigationSpeedDefault = nav->speed.getValue();
    const uint8_t light = nav->headlight.getValue() ? 1 : 0;
    // The view is invalidated only when the headlight really changes.
    if (light != headlight) {
        headlight = light;
        Invalidate();
    }
    UpdateNavigationValues();
}

void YView::UpdateNavigationValues() {
    if (viewpointMatrixIsIdentity) {
        visibilityLimit = visibilityLimitDefault;
        nearDistance = nearDistanceDefault;
        collisionDistance = collisionDistanceDefault;
        avatarHeight = avatarHeightDefault;
        stepOverSize = stepOverSizeDefault;
        downDirection = downDirectionDefault;
    } else {
        auto scaled = [this](float s) { return viewpointMatrix.AxisScale(s); };
        visibilityLimit = scaled(visibilityLimitDefault);
        nearDistance = scaled(nearDistanceDefault);
        collisionDistance = scaled(collisionDistanceDefault);
        avatarHeight = scaled(avatarHeightDefault);
        stepOverSize = scaled(stepOverSizeDefault);
        downDirection = TransformVector(viewpointMatrix, downDirectionDefault);
        // Normalized again because the matrix may scale the vector.
        downDirection.Normalize();
    }
    // A limit of 0 or less means there is no visibility limit.
    noVisibilityLimit = visibilityLimit > 0 ? 0 : 1;
}

void YView::ClearBindings() {
    pendingScripts.removeAll();
    cameraOnEmptyBox.setValue(nullptr);
    sharedZone.setValue(nullptr);
    // Background and NavigationInfo are unbound directly, without their Bind methods, so the
    // navigation values they set are left as they are.
    if (YvNode* bg = boundBackground.getValue()) SendIsBound(bg, false);
    boundBackgroundPath.clear();
    boundBackground.setValue(nullptr);
    ClearBackgroundScene();
    backgroundChanged = 0;
    followActive = 0;
    followPath.clear();
    // The viewpoint list is emptied before BindViewpoint(nullptr) copies the display camera.
    viewpoints.removeAll();
    BindViewpoint(nullptr);
    if (YvNode* nav = boundNavigationInfo.getValue()) SendIsBound(nav, false);
    boundNavigationInfoPath.clear();
    boundNavigationInfo.setValue(nullptr);
    // Turns off fog that is still on in the render state.
    BindFog(nullptr);
    // Emptied last, after the Bind calls, because those calls change the stacks. Nodes still on a
    // stack get no isBound event.
    for (YvMFNode* list : {&boundViewpointStack, &boundNavigationInfoStack, &boundFogStack, &boundBackgroundStack,
                           &overTouchSensors, &activeTouchSensors, &activeVisibilitySensors, &activeZones})
        list->removeAll();
}
