/*
 * Implements the three light kinds on their shared base. A light takes part in a walk in two
 * steps. Do pushes a light element that names the node and the next light index. The traversal
 * later calls ApplyAtIndex, which reaches ApplyLight with the render state and the current model
 * matrix. ApplyLight fills a device light record (a D3DLIGHT inside a RenderLight) in world
 * coordinates and hands it to the render state. It skips the refill while `stale` is false and the
 * world position, direction or range equal the cached `last*` values. `record` is made on the
 * first application by RenderState::NewLight and is shared by reference count.
 */
#include "nodes/grouping/YvLight.h"

#include <algorithm>

#include "nodes/YNodeBrowser.h"
#include "render/RenderState.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"

RT_DEFINE_ABSTRACT_TYPE(YvLight, YvNode);
RT_DEFINE_TYPE(YvDirectionalLight, YvLight);
RT_DEFINE_TYPE(YvPointLight, YvLight);
RT_DEFINE_TYPE(YvSpotLight, YvLight);

namespace {
// Each class has its own table, so each one repeats the shared fields in its own order next to its
// own fields.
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

// Drops this node's reference on the record. The device light is released only when the count
// reaches zero and the record is still added.
YvLight::~YvLight() {
    if (record && --record->refCount <= 0 && record->added) {
        record->added = false;
        record->ReleaseD3dLight();
    }
}

YvFieldData* YvLight::getFieldData() { return fields.data(); }

// Any field change makes the next application refill the record. A redraw is asked for only when
// `on` itself changed or the light is on, so editing a light that is off draws nothing new.
int YvLight::OnFieldChanged(YvField* field) {
    stale = true;
    if (field == &on || on.getValue()) touchBrowser();
    return YvNode::OnFieldChanged(field);
}

// Clearing `added` first means a later call, or the destructor, does not release the device light
// a second time.
void YvLight::RemoveFromViewport(RenderState&) {
    if (!record || !record->added) return;
    record->added = false;
    record->ReleaseD3dLight();
}

int YvLight::Do(YglRenderTraversal& t) {
    RenderState* rs = RenderStateOf(t);
    if (!on.getValue()) {
        if (rs) RemoveFromViewport(*rs);
        return 0;
    }
    const bool spot = IsA(&YvSpotLight::classType);
    const bool directional = IsA(&YvDirectionalLight::classType);
    // A global directional light is not pushed here. Point and spot lights give way to
    // suppressLights, while directional lights ignore that flag.
    if (directional && global) return 0;
    if (!directional && t.suppressLights) return 0;
    if (t.browser) {
        // Spot lights follow the browser's spotlight option; point and directional lights follow
        // the general lights option.
        const bool enabled = spot ? NodeBrowserOf(t.browser)->SpotLightsEnabled() : t.browser->LightsEnabled();
        if (!enabled) return 0;
        if (!directional) {
            // Each subclass keeps its own registeredWithView flag, so the flag is reached through
            // a cast chosen by kind. The browser hears of each point or spot light only once.
            bool& registered = spot ? static_cast<YvSpotLight*>(this)->registeredWithView
                                    : static_cast<YvPointLight*>(this)->registeredWithView;
            if (!registered) NodeBrowserOf(t.browser)->RegisterLight(this);
            registered = true;
        }
    }
    // Gives 1 when the generic walk pushed a light element and 0 when it did not.
    return Do(static_cast<YTraversal&>(t)) > 0 ? 1 : 0;
}

// A record needs refilling when it is already stale, does not exist yet, is not added, or (without
// own vertex processing) has lost its device light. The record is created after that test, so a
// fresh record always counts as stale. Callers read `stale` rather than the return value.
bool YvLight::PrepareRecord(RenderState& rs) {
    const bool noDevice = !rs.ownVertexProcessing && record && !record->d3dLight;
    stale = stale || !record || noDevice || !record->added;
    if (!record) record = rs.NewLight();
    return stale;
}

void YvLight::FillColours(RenderState& rs) {
    // Diffuse colour is color × intensity × lightScale, with alpha 1 under RGB lighting and the
    // same scale otherwise. For example, color (1, 0.5, 0), intensity 0.8 and lightScale 1 give
    // (0.8, 0.4, 0) with alpha 1 or 0.8. The ambient colour below does not use lightScale.
    const float s = rs.lightScale * intensity.getValue();
    float c[3];
    color.getValue(c[0], c[1], c[2]);
    D3DLIGHT& d = record->desc;
    d.dcvColor = {c[0] * s, c[1] * s, c[2] * s, rs.rgbLighting ? 1.0f : s};
    const float a = ambientIntensity.getValue();
    record->ambient[0] = c[0] * a;
    record->ambient[1] = c[1] * a;
    record->ambient[2] = c[2] * a;
    record->ambient[3] = 1;
    record->ambientIntensity = a;
}

namespace {

// The direction in world coordinates, normalised unless it has no length.
Point3 Vec(const YvSFVec3f& v) { return Point3{v.x, v.y, v.z}; }

// Dropping the translation keeps where the light's frame sits from moving a direction. A
// non-uniform scale can still change its length, so it is normalised again.
Point3 WorldDirection(const Matrix4& m, const YvSFVec3f& v) {
    Point3 d = TransformVector(WithoutTranslation(m), Vec(v));
    if (d.Length() > 0) d.Normalize();
    return d;
}

// The radius in world units: it is a distance of the light's own coordinate
// system, so it takes the scale of the light's matrix (the mean length of the
// images of the three axes).
float WorldRadius(const Matrix4& m, const YvSFFloat& radius) {
    const Matrix4 linear = WithoutTranslation(m);
    // For example, a uniform scale of 2 turns radius 100 into 200; a scale of (2, 1, 1) gives a
    // mean of 4/3, so 133.3.
    const float scale = (TransformVector(linear, Point3(1, 0, 0)).Length() +
                         TransformVector(linear, Point3(0, 1, 0)).Length() +
                         TransformVector(linear, Point3(0, 0, 1)).Length()) / 3;
    return radius.getValue() * scale;
}

// Compares exactly, so any difference at all counts as a move and forces a refill.
bool Differs(const float last[3], const Point3& p) { return last[0] != p.x || last[1] != p.y || last[2] != p.z; }

void Remember(float last[3], const Point3& p) {
    last[0] = p.x;
    last[1] = p.y;
    last[2] = p.z;
}

// Only a geometry traversal with a model matrix element supplies a matrix. Otherwise the identity
// is written into the caller's storage, which must outlive the returned reference.
const Matrix4& CurrentModelMatrix(YTraversal& t, Matrix4& identity) {
    if (auto* g = dynamic_cast<YGeometryTraversal*>(&t))
        if (YMatrixStack* m = g->GetModelMatrixElement()) return m->matrix;
    identity.SetIdentity();
    return identity;
}

template <class Light>
void ApplyWithTraversal(Light& light, int index, YTraversal& t) {
    // Without a render state nothing is applied. The result of ApplyLight is dropped.
    RenderState* rs = RenderStateOf(t);
    if (!rs) return;
    Matrix4 identity;
    light.ApplyLight(*rs, index, CurrentModelMatrix(t, identity));
}

Box3 CubeAround(const YvSFVec3f& c, float edge) {
    // The edge is the full width. Centre (0,0,0) with edge 100 gives a cube from -50 to 50 on each
    // axis.
    const float h = edge / 2;
    return Box3{{c.x - h, c.y - h, c.z - h}, {c.x + h, c.y + h, c.z + h}};
}

}  // namespace

int YvLight::Do(YTraversal& t) {
    // The new element is made from the current one and carries its index plus one, so each light
    // pushed along a path gets the next slot.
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

YvDirectionalLight::YvDirectionalLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvDirectionalLight::getFieldData() { return fields.data(); }

// A directional light is always re-added at the given index, even when the record is unchanged,
// because the slot can differ between walks. Point and spot lights do not use the index here.
bool YvDirectionalLight::ApplyLight(RenderState& rs, int index, const Matrix4& modelMatrix) {
    PrepareRecord(rs);
    const Point3 d = WorldDirection(modelMatrix, direction);
    // Only the direction is checked, since colour and intensity changes arrive through `stale`
    // from OnFieldChanged.
    if (!stale && !Differs(lastDirection, d)) {
        rs.AddLightAtIndex(index, record);
        return true;
    }
    FillColours(rs);
    D3DLIGHT& l = record->desc;
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dvDirection = {d.x, d.y, d.z};
    // A range of 0 is written because a directional light has no position to measure from.
    l.dvRange = 0;
    Remember(lastDirection, d);
    rs.SetLight(record);
    rs.AddLightAtIndex(index, record);
    stale = false;
    return true;
}

void YvDirectionalLight::ApplyAtIndex(int index, YTraversal& t) { ApplyWithTraversal(*this, index, t); }

YvPointLight::YvPointLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvPointLight::getFieldData() { return fields.data(); }

bool YvPointLight::ApplyLight(RenderState& rs, int, const Matrix4& modelMatrix) {
    PrepareRecord(rs);
    const Point3 w = TransformPoint(modelMatrix, Vec(location));
    const float range = WorldRadius(modelMatrix, radius);
    // A change of scale in the model matrix changes the world range and forces a refill even when
    // the location stays put. The range is compared exactly.
    if (!stale && !Differs(lastLocation, w) && record->desc.dvRange == range) return true;
    FillColours(rs);
    D3DLIGHT& l = record->desc;
    l.dltType = D3DLIGHT_POINT;
    l.dvPosition = {w.x, w.y, w.z};
    // The three attenuation components become the constant, linear and quadratic coefficients.
    l.dvAttenuation0 = attenuation.x;
    l.dvAttenuation1 = attenuation.y;
    l.dvAttenuation2 = attenuation.z;
    l.dvRange = range;
    Remember(lastLocation, w);
    rs.SetLight(record);
    stale = false;
    return true;
}

void YvPointLight::ApplyAtIndex(int index, YTraversal& t) { ApplyWithTraversal(*this, index, t); }

bool YvPointLight::needsInstanceCopy(YvPtrDict& visited) {
    // The flag is set before the base decides, so the copy rule of the base sees it.
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool YvPointLight::getEffectBBox(Box3& box) {
    // The cube lies in the light's own coordinates. With a negative radius the box is still
    // written, but the call gives false.
    box = CubeAround(location, radius.getValue());
    return radius.getValue() >= 0;
}

YvSpotLight::YvSpotLight() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvSpotLight::getFieldData() { return fields.data(); }

bool YvSpotLight::ApplyLight(RenderState& rs, int, const Matrix4& modelMatrix) {
    PrepareRecord(rs);
    const Point3 w = TransformPoint(modelMatrix, Vec(location));
    const Point3 d = WorldDirection(modelMatrix, direction);
    const float range = WorldRadius(modelMatrix, radius);
    if (!stale && !Differs(lastLocation, w) && !Differs(lastDirection, d) && record->desc.dvRange == range)
        return true;
    FillColours(rs);
    D3DLIGHT& l = record->desc;
    l.dltType = D3DLIGHT_SPOT;
    l.dvPosition = {w.x, w.y, w.z};
    l.dvDirection = {d.x, d.y, d.z};
    l.dvRange = range;
    // A falloff of 1 makes brightness fall linearly between the inner and outer cones.
    l.dvFalloff = 1;
    l.dvAttenuation0 = attenuation.x;
    l.dvAttenuation1 = attenuation.y;
    l.dvAttenuation2 = attenuation.z;
    // VRML's angles are half-angles of the cone: the inner cone is the beam
    // width, never wider than the cut-off.
    l.dvTheta = std::min(beamWidth.getValue(), cutOffAngle.getValue());
    l.dvPhi = cutOffAngle.getValue();
    Remember(lastLocation, w);
    Remember(lastDirection, d);
    rs.SetLight(record);
    stale = false;
    return true;
}

void YvSpotLight::ApplyAtIndex(int index, YTraversal& t) { ApplyWithTraversal(*this, index, t); }

bool YvSpotLight::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool YvSpotLight::getEffectBBox(Box3& box) {
    box = CubeAround(location, radius.getValue());
    return radius.getValue() >= 0;
}
