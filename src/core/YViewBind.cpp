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
#include "vrml/nodes/grouping/YvBindable.h"
#include "vrml/nodes/grouping/YvViewpoint.h"

namespace {

YvSFBool* IsBoundOf(YvNode* node) {
    if (!node) return nullptr;
    if (node->IsA(&YvFog::classType)) return &static_cast<YvFog*>(node)->isBound;
    if (node->IsA(&YvBackground::classType)) return &static_cast<YvBackground*>(node)->isBound;
    if (node->IsA(&YvNavigationInfo::classType)) return &static_cast<YvNavigationInfo*>(node)->isBound;
    if (node->IsA(&YvViewpoint::classType)) return &static_cast<YvViewpoint*>(node)->isBound;
    return nullptr;
}

void SendIsBound(YvNode* node, bool value) {
    if (YvSFBool* field = IsBoundOf(node)) field->setValue(value);
}

// The binding shared by every kind: the old node is told, node leaves the
// stack and becomes the bound one. The caller applies it and sends TRUE.
void Replace(YvSFNode& bound, YvMFNode& stack, YvNode* node) {
    YvNodeRef hold(node);
    if (YvNode* old = bound.getValue(); old && old != node) SendIsBound(old, false);
    if (node) stack.remove(node);
    bound.setValue(node);
}

void BindEvent(YView& view, YvSFNode& bound, YvMFNode& stack, YvNode* node, bool value,
               const std::function<void(YvNode*)>& bind) {
    if (!node) return;
    YvNodeRef hold(node);
    YvNode* current = bound.getValue();
    if (value) {
        if (current == node) return;
        if (current) stack.append(current);
        bind(node);
    } else if (current == node) {
        YvNodeRef next;
        if (const int32_t n = stack.getNum(); n > 0) {
            next = stack.get1Value(n - 1);
        }
        bind(next.get());
    } else {
        stack.remove(node);
    }
    view.MarkRedraw();
}

std::string Lowered(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void YView::BindNavigationInfoEvent(YvNode* node, bool value) {
    BindEvent(*this, boundNavigationInfo, boundNavigationInfoStack, node, value,
              [this](YvNode* n) { BindNavigationInfo(n); });
}
void YView::BindBackgroundEvent(YvNode* node, bool value) {
    BindEvent(*this, boundBackground, boundBackgroundStack, node, value, [this](YvNode* n) { BindBackground(n); });
}
void YView::BindFogEvent(YvNode* node, bool value) {
    BindEvent(*this, boundFog, boundFogStack, node, value, [this](YvNode* n) { BindFog(n); });
}

void YView::BindViewpointEvent(YvNode* node, bool value) {
    BindEvent(*this, boundViewpoint, boundViewpointStack, node, value, [this](YvNode* n) {
        Replace(boundViewpoint, boundViewpointStack, n);
        if (!n) return;
        auto* vp = static_cast<YvViewpoint*>(n);
        vp->bindTime.setValue(time);
        reapplyViewpoint = 1;
        SendIsBound(n, true);
    });
}

void YView::BindNavigationInfo(YvNode* node) {
    Replace(boundNavigationInfo, boundNavigationInfoStack, node);
    if (!node) return;
    ApplyNavigationInfo();
    SendIsBound(node, true);
}

void YView::BindBackground(YvNode* node) {
    Replace(boundBackground, boundBackgroundStack, node);
    // The next frame builds the scene of a bound Background; without one the
    // scene goes now.
    backgroundChanged = node ? 1 : 0;
    if (!node) ClearBackgroundScene();
    if (node) SendIsBound(node, true);
}

void YView::BindFog(YvNode* node) {
    Replace(boundFog, boundFogStack, node);
    ApplyFog();
    if (node) SendIsBound(node, true);
}

void YView::ApplyFog() {
    if (!renderState) return;
    RenderState& rs = *renderState;
    auto* fog = static_cast<YvFog*>(boundFog.getValue());
    const bool canFog = rs.vertexFog || rs.tableFog;
    if (!fog || !canFog || fog->visibilityRange.getValue() <= 0) {
        rs.fogOn = false;
    } else {
        const float range = fog->visibilityRange.getValue();
        rs.fogOn = true;
        rs.fogColorFromBackground = false;
        fog->color.getValue(rs.fogColor[0], rs.fogColor[1], rs.fogColor[2]);
        rs.fogColor[3] = 1;
        const int mode = FogModeFromName(fog->fogType.getValue());
        if (mode >= 0) rs.fogMode = mode;
        rs.fogEnd = range;
        rs.fogStart = 0;
        rs.fogDensity = 1 / range;
        if (fog->IsA(&YvFog2::classType)) {
            rs.fogStart = static_cast<YvFog2*>(fog)->visibilityStart.getValue();
            rs.fogDensity = static_cast<YvFog2*>(fog)->density.getValue();
        }
    }
    rs.ApplyFog();
}

void YView::ApplyNavigationInfo() {
    auto* nav = static_cast<YvNavigationInfo*>(boundNavigationInfo.getValue());
    if (!nav) return;
    const YvMFFloat& size = nav->avatarSize;
    if (size.getNum() > 0) collisionDistance = size.values[0];
    if (size.getNum() > 1) avatarHeight = size.values[1];
    if (size.getNum() > 2) stepOverSize = size.values[2];
    visibilityLimit = nav->visibilityLimit.getValue();
    if (nav->speed.getValue() > 0) navigationSpeed = nav->speed.getValue();
    const uint8_t light = nav->headlight.getValue() ? 1 : 0;
    if (light != headlight) {
        headlight = light;
        Invalidate();
    }
    const YvMFString& type = nav->type;
    if (type.getNum() > 0) {
        const std::string first = Lowered(type.getString(0));
        if (host) host->SetNavigationModeByName(first.c_str());
        if (first == "none") navigationAllowed = 0;
    }
    for (int32_t i = 0; i < type.getNum(); ++i)
        if (Lowered(type.getString(i)) == "any") navigationAllowed = 1;
}

void YView::SetLightScale(float s) {
    if (renderState) renderState->lightScale = s;
}
