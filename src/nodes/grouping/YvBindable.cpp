/*
 * Defines the field tables and constructors of the info and bindable nodes, and passes set_bind
 * events on to the browser. Each constructor attaches its class's static field table to the new
 * node, after filling any multi-value defaults. NavigationInfo, Background and Fog forward
 * set_bind, with its boolean value, to the browser found for the node. Background and Fog also ask
 * for a new frame when a field other than isBound changes while the node is bound.
 */
#include "nodes/grouping/YvBindable.h"

#include "nodes/YNodeBrowser.h"

RT_DEFINE_TYPE(YvInfo, YvNode);
RT_DEFINE_TYPE(YvWorldInfo, YvNode);
RT_DEFINE_TYPE(YvNavigationInfo, YvNode);
RT_DEFINE_TYPE(YvBackground, YvNode);
RT_DEFINE_TYPE(YvFog, YvNode);
RT_DEFINE_TYPE(YvFog2, YvFog);

namespace {
// Builds the set_bind declaration that the bindable tables share: an eventIn with an SFBool value,
// handled by the class's own setBindEvent.
template <class C>
constexpr YvFieldDecl setBindDecl() {
    return {"set_bind", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&C::setBindEvent),
            &YvSFBool::classType, kYvSFBool};
}

const YvFieldDecl kInfoFields[] = {
    {"string", kYvExposedField, yvFieldOf<&YvInfo::string>},
};
const YvFieldDecl kWorldInfoFields[] = {
    {"info", kYvExposedField, yvFieldOf<&YvWorldInfo::info>},
    {"title", kYvExposedField, yvFieldOf<&YvWorldInfo::title>},
};
const YvFieldDecl kNavigationInfoFields[] = {
    {"avatarSize", kYvExposedField, yvFieldOf<&YvNavigationInfo::avatarSize>},
    {"headlight", kYvExposedField, yvFieldOf<&YvNavigationInfo::headlight>},
    {"speed", kYvExposedField, yvFieldOf<&YvNavigationInfo::speed>},
    {"type", kYvExposedField, yvFieldOf<&YvNavigationInfo::type>},
    {"visibilityLimit", kYvExposedField, yvFieldOf<&YvNavigationInfo::visibilityLimit>},
    setBindDecl<YvNavigationInfo>(),
    {"isBound", kYvEventOut, yvFieldOf<&YvNavigationInfo::isBound>},
};
const YvFieldDecl kBackgroundFields[] = {
    {"groundAngle", kYvExposedField, yvFieldOf<&YvBackground::groundAngle>},
    {"groundColor", kYvExposedField, yvFieldOf<&YvBackground::groundColor>},
    {"backUrl", kYvExposedField, yvFieldOf<&YvBackground::backUrl>},
    {"bottomUrl", kYvExposedField, yvFieldOf<&YvBackground::bottomUrl>},
    {"frontUrl", kYvExposedField, yvFieldOf<&YvBackground::frontUrl>},
    {"leftUrl", kYvExposedField, yvFieldOf<&YvBackground::leftUrl>},
    {"rightUrl", kYvExposedField, yvFieldOf<&YvBackground::rightUrl>},
    {"topUrl", kYvExposedField, yvFieldOf<&YvBackground::topUrl>},
    {"skyAngle", kYvExposedField, yvFieldOf<&YvBackground::skyAngle>},
    {"skyColor", kYvExposedField, yvFieldOf<&YvBackground::skyColor>},
    setBindDecl<YvBackground>(),
    {"isBound", kYvEventOut, yvFieldOf<&YvBackground::isBound>},
};
const YvFieldDecl kFogFields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvFog::color>},
    {"fogType", kYvExposedField, yvFieldOf<&YvFog::fogType>},
    {"visibilityRange", kYvExposedField, yvFieldOf<&YvFog::visibilityRange>},
    setBindDecl<YvFog>(),
    {"isBound", kYvEventOut, yvFieldOf<&YvFog::isBound>},
};
// Fog2 repeats Fog's fields and adds its two own; set_bind and isBound still name YvFog's members,
// so Fog's binding code serves Fog2 unchanged.
const YvFieldDecl kFog2Fields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvFog::color>},
    {"fogType", kYvExposedField, yvFieldOf<&YvFog::fogType>},
    {"visibilityRange", kYvExposedField, yvFieldOf<&YvFog::visibilityRange>},
    {"visibilityStart", kYvExposedField, yvFieldOf<&YvFog2::visibilityStart>},
    {"density", kYvExposedField, yvFieldOf<&YvFog2::density>},
    setBindDecl<YvFog>(),
    {"isBound", kYvEventOut, yvFieldOf<&YvFog::isBound>},
};
}  // namespace

YvClassFields YvInfo::fields(kInfoFields);
YvClassFields YvWorldInfo::fields(kWorldInfoFields);
YvClassFields YvNavigationInfo::fields(kNavigationInfoFields);
YvClassFields YvBackground::fields(kBackgroundFields);
YvClassFields YvFog::fields(kFogFields);
YvClassFields YvFog2::fields(kFog2Fields);

YvInfo::YvInfo() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvInfo::getFieldData() { return fields.data(); }

YvWorldInfo::YvWorldInfo() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvWorldInfo::getFieldData() { return fields.data(); }

// The list defaults are filled in here before the table is attached: avatarSize gets 0.25, 1.6 and
// 0.75, and type gets WALK and ANY.
YvNavigationInfo::YvNavigationInfo() {
    avatarSize.allocValues(3);
    avatarSize.values[0] = 0.25f;
    avatarSize.values[1] = 1.6f;
    avatarSize.values[2] = 0.75f;
    type.allocValues(2);
    type.values[0] = "WALK";
    type.values[1] = "ANY";
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvNavigationInfo::getFieldData() { return fields.data(); }
namespace {

// A missing value reads as false, so the browser is told to unbind.
bool BindValue(YvField* value) { return value && static_cast<YvSFBool*>(value)->getValue(); }

// A change of a bound node other than its isBound asks for a new frame.
void TouchWhenBound(YvNode& node, const YvSFBool& isBound, YvField* field) {
    if (isBound.getValue() && field != &isBound) node.touchBrowser();
}

}  // namespace

// Binding is the browser's; a node without one ignores the event.
int YvNavigationInfo::setBindEvent(YvField* value) {
    if (YNodeBrowser* browser = NodeBrowserOf(this)) browser->OnNavigationInfoSetBind(this, BindValue(value));
    return 0;
}

// All list fields except skyColor start with zero values; skyColor keeps its own default.
YvBackground::YvBackground() {
    groundAngle.allocValues(0);
    groundColor.allocValues(0);
    for (YvMFString* url : {&backUrl, &bottomUrl, &frontUrl, &leftUrl, &rightUrl, &topUrl}) url->allocValues(0);
    skyAngle.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvBackground::getFieldData() { return fields.data(); }
int YvBackground::setBindEvent(YvField* value) {
    if (YNodeBrowser* browser = NodeBrowserOf(this)) browser->OnBackgroundSetBind(this, BindValue(value));
    return 0;
}
// The redraw request comes first; the result is whatever YvNode::OnFieldChanged returns.
int YvBackground::OnFieldChanged(YvField* field) {
    TouchWhenBound(*this, isBound, field);
    return YvNode::OnFieldChanged(field);
}

YvFog::YvFog() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvFog::getFieldData() { return fields.data(); }
int YvFog::setBindEvent(YvField* value) {
    if (YNodeBrowser* browser = NodeBrowserOf(this)) browser->OnFogSetBind(this, BindValue(value));
    return 0;
}
int YvFog::OnFieldChanged(YvField* field) {
    TouchWhenBound(*this, isBound, field);
    return YvNode::OnFieldChanged(field);
}

// The YvFog constructor has already attached Fog's table and set the standard flag; this one then
// attaches Fog2's table.
YvFog2::YvFog2() { fields.attach(this); }
YvFieldData* YvFog2::getFieldData() { return fields.data(); }
