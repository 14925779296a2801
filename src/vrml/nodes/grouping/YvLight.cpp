/*
 * Declares the field tables of the light nodes and the behaviour they share. Each subclass lists
 * the common members of YvLight next to its own (direction, location, radius, beam and cut-off
 * values) in its own order. Drawing a light that is on replaces the traversal's light element with
 * one that names this light at the next index; the base class applies nothing itself, and any
 * field change marks the light stale so its record is filled again.
 */
#include "vrml/nodes/grouping/YvLight.h"

#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_ABSTRACT_TYPE(YvLight, YvNode);
RT_DEFINE_TYPE(YvDirectionalLight, YvLight);
RT_DEFINE_TYPE(YvPointLight, YvLight);
RT_DEFINE_TYPE(YvSpotLight, YvLight);

namespace {
const YvFieldDecl kLightFields[] = {
    {"on", kYvExposedField, yvFieldOf<&YvLight::on>},
    {"ambientIntensity", kYvExposedField, yvFieldOf<&YvLight::ambientIntensity>},
    {"intensity", kYvExposedField, yvFieldOf<&YvLight::intensity>},
    {"color", kYvExposedField, yvFieldOf<&YvLight::color>},
    {"attenuation", kYvExposedField, yvFieldOf<&YvLight::attenuation>},
};
const YvFieldDecl kDirectionalLightFields[] = {
    {"on", kYvExposedField, yvFieldOf<&YvLight::on>},
    {"ambientIntensity", kYvExposedField, yvFieldOf<&YvLight::ambientIntensity>},
    {"intensity", kYvExposedField, yvFieldOf<&YvLight::intensity>},
    {"color", kYvExposedField, yvFieldOf<&YvLight::color>},
    {"direction", kYvExposedField, yvFieldOf<&YvDirectionalLight::direction>},
    {"attenuation", kYvExposedField, yvFieldOf<&YvLight::attenuation>},
};
const YvFieldDecl kPointLightFields[] = {
    {"ambientIntensity", kYvExposedField, yvFieldOf<&YvLight::ambientIntensity>},
    {"attenuation", kYvExposedField, yvFieldOf<&YvLight::attenuation>},
    {"color", kYvExposedField, yvFieldOf<&YvLight::color>},
    {"intensity", kYvExposedField, yvFieldOf<&YvLight::intensity>},
    {"on", kYvExposedField, yvFieldOf<&YvLight::on>},
    {"location", kYvExposedField, yvFieldOf<&YvPointLight::location>},
    {"radius", kYvExposedField, yvFieldOf<&YvPointLight::radius>},
};
const YvFieldDecl kSpotLightFields[] = {
    {"ambientIntensity", kYvExposedField, yvFieldOf<&YvLight::ambientIntensity>},
    {"attenuation", kYvExposedField, yvFieldOf<&YvLight::attenuation>},
    {"beamWidth", kYvExposedField, yvFieldOf<&YvSpotLight::beamWidth>},
    {"color", kYvExposedField, yvFieldOf<&YvLight::color>},
    {"cutOffAngle", kYvExposedField, yvFieldOf<&YvSpotLight::cutOffAngle>},
    {"intensity", kYvExposedField, yvFieldOf<&YvLight::intensity>},
    {"on", kYvExposedField, yvFieldOf<&YvLight::on>},
    {"location", kYvExposedField, yvFieldOf<&YvSpotLight::location>},
    {"direction", kYvExposedField, yvFieldOf<&YvSpotLight::direction>},
    {"dropOffRate", kYvExposedField, yvFieldOf<&YvSpotLight::dropOffRate>},
    {"radius", kYvExposedField, yvFieldOf<&YvSpotLight::radius>},
};
}  // namespace

YvClassFields YvLight::fields(kLightFields);
YvClassFields YvDirectionalLight::fields(kDirectionalLightFields);
YvClassFields YvPointLight::fields(kPointLightFields);
YvClassFields YvSpotLight::fields(kSpotLightFields);

YvLight::YvLight() { fields.attach(this); }

YvFieldData* YvLight::getFieldData() { return fields.data(); }

// Every field, whichever it is, marks the light stale before the base node handles the change.
int YvLight::OnFieldChanged(YvField* field) {
    stale = true;
    return YvNode::OnFieldChanged(field);
}

// Returns 0 when the light is off or the traversal holds no light element. Otherwise a fresh
// element of the same class records this node one index above the current one: if the current
// element holds index 2 this light takes 3, and a light traversed after it, reading this element,
// takes 4.
int YvLight::Do(YTraversal& t) {
    if (!on.getValue()) return 0;
    const int kind = YvLightElement::Kind();
    auto* c = static_cast<YvLightElement*>(t.GetElement(kind));
    if (!c) return 0;
    auto* n = static_cast<YvLightElement*>(c->NewInstance());
    n->node = this;
    n->lightIndex = c->lightIndex + 1;
    t.ReplaceElement(kind, n);
    return 1;
}

bool YvLight::ApplyLight(RenderState&, int, const Matrix4&) { return false; }

void YvLight::ApplyAtIndex(int, YTraversal&) {}

// The three concrete lights mark themselves as standard nodes; the abstract base does not.
YvDirectionalLight::YvDirectionalLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvDirectionalLight::getFieldData() { return fields.data(); }

YvPointLight::YvPointLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvPointLight::getFieldData() { return fields.data(); }

YvSpotLight::YvSpotLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvSpotLight::getFieldData() { return fields.data(); }
