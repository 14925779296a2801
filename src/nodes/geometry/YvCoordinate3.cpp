/*
 * Registers the VRML 1.0 property nodes Coordinate3, Normal, NormalBinding, Complexity, LightModel
 * and Callback with their field tables and enum names. Each constructor sets its defaults,
 * attaches the class fields and marks the node standard. During traversal, Coordinate3, Normal,
 * NormalBinding and Complexity set themselves as the current element of their kind. LightModel
 * sets its element with no node, and Callback sets nothing. In a bounding-box traversal,
 * Coordinate3 first adds the box of its points.
 */
#include "nodes/geometry/YvCoordinate3.h"

#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(YvCoordinate3, YvNode);
RT_DEFINE_TYPE(YvNormal, YvNode);
RT_DEFINE_TYPE(YvNormalBinding, YvNode);
RT_DEFINE_TYPE(YvComplexity, YvNode);
RT_DEFINE_TYPE(YvLightModel, YvNode);
RT_DEFINE_TYPE(YvCallback, YvNode);

namespace {
// Each entry gives the field's name, its exposed kind and the member it binds; an optional fourth
// entry names the enum group whose names the field accepts.
const YvFieldDecl kCoordinate3Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvCoordinate3::point>},
};
const YvFieldDecl kNormalFields[] = {
    {"vector", kYvExposedField, yvFieldOf<&YvNormal::vector>},
};
const YvFieldDecl kNormalBindingFields[] = {
    {"value", kYvExposedField, yvFieldOf<&YvNormalBinding::value>, "Binding"},
};
const YvFieldDecl kComplexityFields[] = {
    {"type", kYvExposedField, yvFieldOf<&YvComplexity::type>, "Complexity"},
    {"value", kYvExposedField, yvFieldOf<&YvComplexity::value>},
    {"textureQuality", kYvExposedField, yvFieldOf<&YvComplexity::textureQuality>},
};
// The "Complexity" group ties these names to the type field; the values are the Type constants in
// the header.
const YvEnumDecl kComplexityEnums[] = {
    {"Complexity", "SCREEN_SPACE", YvComplexity::kScreenSpace},
    {"Complexity", "OBJECT_SPACE", YvComplexity::kObjectSpace},
    {"Complexity", "BOUNDING_BOX", YvComplexity::kBoundingBox},
};
const YvFieldDecl kLightModelFields[] = {
    {"model", kYvExposedField, yvFieldOf<&YvLightModel::model>, "LightModel"},
};
const YvEnumDecl kLightModelEnums[] = {
    {"LightModel", "BASE_COLOR", YvLightModel::kBaseColor},
    {"LightModel", "PHONG", YvLightModel::kPhong},
};
}  // namespace

// Each class binds its table once, plus enum names where it has them; NormalBinding uses the
// shared binding enum names, and Callback has no fields.
YvClassFields YvCoordinate3::fields(kCoordinate3Fields);
YvClassFields YvNormal::fields(kNormalFields);
YvClassFields YvNormalBinding::fields(kNormalBindingFields, kYvBindingEnums);
YvClassFields YvComplexity::fields(kComplexityFields, kComplexityEnums);
YvClassFields YvLightModel::fields(kLightModelFields, kLightModelEnums);
YvClassFields YvCallback::fields(nullptr);

YvCoordinate3::YvCoordinate3() {
    // The default is a single point at the origin.
    yvInitValues(point, {Point3(0, 0, 0)});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvCoordinate3::getFieldData() { return fields.data(); }

YvNormal::YvNormal() {
    // The default is a single normal along +z.
    yvInitValues(vector, {Point3(0, 0, 1)});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvNormal::getFieldData() { return fields.data(); }

YvNormalBinding::YvNormalBinding() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvNormalBinding::getFieldData() { return fields.data(); }

YvComplexity::YvComplexity() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvComplexity::getFieldData() { return fields.data(); }

YvLightModel::YvLightModel() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvLightModel::getFieldData() { return fields.data(); }

YvCallback::YvCallback() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvCallback::getFieldData() { return fields.data(); }

// Replaces the coordinate element at the current level instead of pushing a new one.
int YvCoordinate3::Do(YTraversal& t) { return YvSetElementInPlace(t, YvCoordinate3Element::Kind(), this); }

int YvCoordinate3::Do(YBBoxTraversal& t) {
    // With no points, nothing is added to the box. Otherwise the box starts at the first point and
    // each further point widens it; for example, (0,0,0) and (1,2,-1) give min (0,0,-1) and max
    // (1,2,0).
    if (point.getNum() > 0) {
        Box3 box(point.values[0], point.values[0]);
        for (int i = 1; i < point.getNum(); ++i) point.values[i].ExtendBox(box.min, box.max);
        t.AddBox(box);
    }
    // The coordinate element is still set, so later shapes in the same box pass read these points.
    return Do(static_cast<YTraversal&>(t));
}

int YvNormal::Do(YTraversal& t) { return YvSetElement(t, YvNormalElement::Kind(), this); }
int YvNormalBinding::Do(YTraversal& t) { return YvSetElement(t, YvNormalBindingElement::Kind(), this); }
int YvComplexity::Do(YTraversal& t) { return YvSetElement(t, YvComplexityElement::Kind(), this); }
// The element carries nullptr instead of this node, so model is never reached through it.
int YvLightModel::Do(YTraversal& t) { return YvSetElement(t, YvLightModelElement::Kind(), nullptr); }
int YvLightModel::Do(YglRenderTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
// Returns 0 and leaves the traversal unchanged.
int YvCallback::Do(YTraversal&) { return 0; }
