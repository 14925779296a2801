/*
 * Registers the runtime types of the VRML 2.0 Viewpoint and the two VRML 1.0 cameras, and builds
 * for each a static table of fields that each constructor attaches to the new instance. The
 * Viewpoint table mixes exposed fields, two eventOuts and one eventIn that is served by a member
 * function instead of a stored field. The cameras only hold values for the browser to read.
 */
#include "vrml/nodes/grouping/YvViewpoint.h"

RT_DEFINE_TYPE(YvViewpoint, YvNode);
RT_DEFINE_TYPE(YvPerspectiveCamera, YvNode);
RT_DEFINE_TYPE(YvOrthographicCamera, YvNode);

namespace {
// set_bind has no member field; it is declared as a method eventIn, so an incoming SFBool event is
// delivered to YvViewpoint::setBindEvent, with the SFBool class type and kind given so that the
// event can be checked against them.
const YvFieldDecl kViewpointFields[] = {
    {"set_bind", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&YvViewpoint::setBindEvent),
     &YvSFBool::classType, kYvSFBool},
    {"fieldOfView", kYvExposedField, yvFieldOf<&YvViewpoint::fieldOfView>},
    {"jump", kYvExposedField, yvFieldOf<&YvViewpoint::jump>},
    {"orientation", kYvExposedField, yvFieldOf<&YvViewpoint::orientation>},
    {"position", kYvExposedField, yvFieldOf<&YvViewpoint::position>},
    {"description", kYvExposedField, yvFieldOf<&YvViewpoint::description>},
    {"bindTime", kYvEventOut, yvFieldOf<&YvViewpoint::bindTime>},
    {"isBound", kYvEventOut, yvFieldOf<&YvViewpoint::isBound>},
};
// The perspective camera has heightAngle where the orthographic camera has height; their other six
// fields match in name and order.
const YvFieldDecl kPerspectiveCameraFields[] = {
    {"position", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::position>},
    {"orientation", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::orientation>},
    {"focalDistance", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::focalDistance>},
    {"heightAngle", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::heightAngle>},
    {"aspectRatio", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::aspectRatio>},
    {"nearDistance", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::nearDistance>},
    {"farDistance", kYvExposedField, yvFieldOf<&YvPerspectiveCamera::farDistance>},
};
const YvFieldDecl kOrthographicCameraFields[] = {
    {"position", kYvExposedField, yvFieldOf<&YvOrthographicCamera::position>},
    {"orientation", kYvExposedField, yvFieldOf<&YvOrthographicCamera::orientation>},
    {"focalDistance", kYvExposedField, yvFieldOf<&YvOrthographicCamera::focalDistance>},
    {"height", kYvExposedField, yvFieldOf<&YvOrthographicCamera::height>},
    {"aspectRatio", kYvExposedField, yvFieldOf<&YvOrthographicCamera::aspectRatio>},
    {"nearDistance", kYvExposedField, yvFieldOf<&YvOrthographicCamera::nearDistance>},
    {"farDistance", kYvExposedField, yvFieldOf<&YvOrthographicCamera::farDistance>},
};
}  // namespace

YvClassFields YvViewpoint::fields(kViewpointFields);
YvClassFields YvPerspectiveCamera::fields(kPerspectiveCameraFields);
YvClassFields YvOrthographicCamera::fields(kOrthographicCameraFields);

YvViewpoint::YvViewpoint() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvViewpoint::getFieldData() { return fields.data(); }
int YvViewpoint::setBindEvent(YvField*) { return 0; }

// A VRML 1.0 camera draws nothing; the browser reads its fields.
YvPerspectiveCamera::YvPerspectiveCamera() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvPerspectiveCamera::getFieldData() { return fields.data(); }

YvOrthographicCamera::YvOrthographicCamera() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvOrthographicCamera::getFieldData() { return fields.data(); }
