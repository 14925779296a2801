/*
 * Registers the run-time types of the VRML 2.0 Box, Cone, Cylinder and Sphere. It gives each a
 * static field table built from its declaration list, with YvNodeShell's table as the base. Every
 * constructor only attaches the node to its table, because all defaults come from the member
 * initializers in the header. getFieldData returns the shared table's data.
 */
#include "vrml/nodes/geometry/YvBox.h"

RT_DEFINE_TYPE(YvBox, YvNodeShell);
RT_DEFINE_TYPE(Yv2Cone, YvNodeShell);
RT_DEFINE_TYPE(Yv2Cylinder, YvNodeShell);
RT_DEFINE_TYPE(Yv2Sphere, YvNodeShell);

namespace {
const YvFieldDecl kBoxFields[] = {
    {"size", kYvExposedField, yvFieldOf<&YvBox::size>},
};
// Cone's entries follow the member order of its class; Cylinder's below are alphabetical.
const YvFieldDecl kConeFields[] = {
    {"bottomRadius", kYvExposedField, yvFieldOf<&Yv2Cone::bottomRadius>},
    {"height", kYvExposedField, yvFieldOf<&Yv2Cone::height>},
    {"side", kYvExposedField, yvFieldOf<&Yv2Cone::side>},
    {"bottom", kYvExposedField, yvFieldOf<&Yv2Cone::bottom>},
};
const YvFieldDecl kCylinderFields[] = {
    {"bottom", kYvExposedField, yvFieldOf<&Yv2Cylinder::bottom>},
    {"height", kYvExposedField, yvFieldOf<&Yv2Cylinder::height>},
    {"radius", kYvExposedField, yvFieldOf<&Yv2Cylinder::radius>},
    {"side", kYvExposedField, yvFieldOf<&Yv2Cylinder::side>},
    {"top", kYvExposedField, yvFieldOf<&Yv2Cylinder::top>},
};
const YvFieldDecl kSphereFields[] = {
    {"radius", kYvExposedField, yvFieldOf<&Yv2Sphere::radius>},
};
}  // namespace

YvClassFields YvBox::fields(kBoxFields, &YvNodeShell::fields);
YvClassFields Yv2Cone::fields(kConeFields, &YvNodeShell::fields);
YvClassFields Yv2Cylinder::fields(kCylinderFields, &YvNodeShell::fields);
YvClassFields Yv2Sphere::fields(kSphereFields, &YvNodeShell::fields);

// There is nothing to set before attaching: size is already 2 2 2 from its initializer.
YvBox::YvBox() { fields.attach(this); }
YvFieldData* YvBox::getFieldData() { return fields.data(); }

Yv2Cone::Yv2Cone() { fields.attach(this); }
YvFieldData* Yv2Cone::getFieldData() { return fields.data(); }

Yv2Cylinder::Yv2Cylinder() { fields.attach(this); }
YvFieldData* Yv2Cylinder::getFieldData() { return fields.data(); }

Yv2Sphere::Yv2Sphere() { fields.attach(this); }
YvFieldData* Yv2Sphere::getFieldData() { return fields.data(); }
