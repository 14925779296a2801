#include "vrml/nodes/grouping/YvLight.h"

#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_ABSTRACT_TYPE(YvLight, YvNode);

namespace {
const YvFieldDecl kLightFields[] = {
    {"on", kYvExposedField, yvFieldOf<&YvLight::on>},
    {"ambientIntensity", kYvExposedField, yvFieldOf<&YvLight::ambientIntensity>},
    {"intensity", kYvExposedField, yvFieldOf<&YvLight::intensity>},
    {"color", kYvExposedField, yvFieldOf<&YvLight::color>},
    {"attenuation", kYvExposedField, yvFieldOf<&YvLight::attenuation>},
};
}  // namespace

YvClassFields YvLight::fields(kLightFields);

YvLight::YvLight() { fields.attach(this); }

YvFieldData* YvLight::getFieldData() { return fields.data(); }

int YvLight::OnFieldChanged(YvField* field) {
    stale = true;
    return YvNode::OnFieldChanged(field);
}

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
