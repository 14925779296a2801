/*
 * Registers the field tables of the VRML 2.0 Material and of the VRML 1.0 Material,
 * MaterialBinding and BaseColor, plus the name table of the Binding enumeration. None of the four
 * sets names a parent, because these classes derive from YvNode. Each constructor fills any
 * multi-valued defaults, attaches its class's set and marks the node standard; getFieldData
 * returns the attached set.
 */
#include "vrml/nodes/geometry/YvMaterial.h"

#include "vrml/nodes/geometry/YvFieldDefaults.h"

RT_DEFINE_TYPE(Yv2Material, YvNode);
RT_DEFINE_TYPE(YvMaterial, YvNode);
RT_DEFINE_TYPE(YvMaterialBinding, YvNode);
RT_DEFINE_TYPE(YvBaseColor, YvNode);

// Maps each name a file may give to its YvBinding value. The first column is the enumeration name
// that a field declaration quotes to select this table.
const YvEnumDecl kYvBindingEnums[9] = {
    {"Binding", "DEFAULT", kYvBindingDefault},
    {"Binding", "NONE", kYvBindingNone},
    {"Binding", "OVERALL", kYvBindingOverall},
    {"Binding", "PER_PART", kYvBindingPerPart},
    {"Binding", "PER_PART_INDEXED", kYvBindingPerPartIndexed},
    {"Binding", "PER_FACE", kYvBindingPerFace},
    {"Binding", "PER_FACE_INDEXED", kYvBindingPerFaceIndexed},
    {"Binding", "PER_VERTEX", kYvBindingPerVertex},
    {"Binding", "PER_VERTEX_INDEXED", kYvBindingPerVertexIndexed},
};

namespace {
using M2 = Yv2Material;
const YvFieldDecl kMaterial2Fields[] = {
    {"ambientIntensity", kYvExposedField, yvFieldOf<&M2::ambientIntensity>},
    {"diffuseColor", kYvExposedField, yvFieldOf<&M2::diffuseColor>},
    {"specularColor", kYvExposedField, yvFieldOf<&M2::specularColor>},
    {"emissiveColor", kYvExposedField, yvFieldOf<&M2::emissiveColor>},
    {"shininess", kYvExposedField, yvFieldOf<&M2::shininess>},
    {"transparency", kYvExposedField, yvFieldOf<&M2::transparency>},
};
using M1 = YvMaterial;
const YvFieldDecl kMaterial1Fields[] = {
    {"ambientColor", kYvExposedField, yvFieldOf<&M1::ambientColor>},
    {"diffuseColor", kYvExposedField, yvFieldOf<&M1::diffuseColor>},
    {"specularColor", kYvExposedField, yvFieldOf<&M1::specularColor>},
    {"emissiveColor", kYvExposedField, yvFieldOf<&M1::emissiveColor>},
    {"shininess", kYvExposedField, yvFieldOf<&M1::shininess>},
    {"transparency", kYvExposedField, yvFieldOf<&M1::transparency>},
};
const YvFieldDecl kMaterialBindingFields[] = {
    {"value", kYvExposedField, yvFieldOf<&YvMaterialBinding::value>, "Binding"},
};
const YvFieldDecl kBaseColorFields[] = {
    {"rgb", kYvExposedField, yvFieldOf<&YvBaseColor::rgb>},
};
}  // namespace

YvClassFields Yv2Material::fields(kMaterial2Fields);
YvClassFields YvMaterial::fields(kMaterial1Fields);
YvClassFields YvMaterialBinding::fields(kMaterialBindingFields, kYvBindingEnums);
YvClassFields YvBaseColor::fields(kBaseColorFields);

Yv2Material::Yv2Material() {
    fields.attach(this);
    // The 2.0 material takes its defaults from the header's member initialisers, so only attaching
    // and flagging remain here.
    setFlag(kStandardNode, true);
}
YvFieldData* Yv2Material::getFieldData() { return fields.data(); }

YvMaterial::YvMaterial() {
    // VRML 1.0 material fields are lists, so each default is a one-element list; for example,
    // ambientColor holds the single colour (0.2, 0.2, 0.2).
    yvInitValues(ambientColor, {Point3(0.2f, 0.2f, 0.2f)});
    yvInitValues(diffuseColor, {Point3(0.8f, 0.8f, 0.8f)});
    yvInitValues(specularColor, {Point3(0, 0, 0)});
    yvInitValues(emissiveColor, {Point3(0, 0, 0)});
    yvInitValues(shininess, {0.2f});
    yvInitValues(transparency, {0.0f});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMaterial::getFieldData() { return fields.data(); }

YvMaterialBinding::YvMaterialBinding() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvMaterialBinding::getFieldData() { return fields.data(); }

YvBaseColor::YvBaseColor() {
    // One grey entry, the same value as the VRML 1.0 diffuse default.
    yvInitValues(rgb, {Point3(0.8f, 0.8f, 0.8f)});
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvBaseColor::getFieldData() { return fields.data(); }
