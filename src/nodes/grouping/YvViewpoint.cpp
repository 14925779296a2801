/*
 * Defines the fields and behaviour of the VRML 2.0 Viewpoint and the two VRML 1.0 camera nodes.
 * Each class binds a static field table, attaches it in its constructor and returns it from
 * getFieldData. A Viewpoint passes set_bind to the browser found by NodeBrowserOf. It registers
 * itself on every render until the browser sets registered, and it asks for a redraw when a bound
 * viewpoint's view fields change. setupCamera builds the eye, target, up, frustum size and
 * clipping range of a YCamera from the viewpoint's rotation, position and field of view, an
 * optional placement matrix and the scene box.
 */
#include "nodes/grouping/YvViewpoint.h"

#include <algorithm>
#include <cmath>

#include "nodes/YNodeBrowser.h"
#include "vrml/YCamera.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvViewpoint, YvNode);
RT_DEFINE_TYPE(YvPerspectiveCamera, YvNode);
RT_DEFINE_TYPE(YvOrthographicCamera, YvNode);

namespace {
// set_bind is an eventIn that is dispatched to setBindEvent with an SFBool value. The other
// entries map a name and kind to a member through yvFieldOf.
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

// Each static table is bound to its class here. The constructors then call attach on every new
// node.
YvClassFields YvViewpoint::fields(kViewpointFields);
YvClassFields YvPerspectiveCamera::fields(kPerspectiveCameraFields);
YvClassFields YvOrthographicCamera::fields(kOrthographicCameraFields);

YvViewpoint::YvViewpoint() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvViewpoint::getFieldData() { return fields.data(); }
// A null value counts as FALSE, so the browser is told to unbind. A node with no browser drops the
// event, and the method always returns 0.
int YvViewpoint::setBindEvent(YvField* value) {
    if (YNodeBrowser* browser = NodeBrowserOf(this))
        browser->OnViewpointSetBind(this, value && static_cast<YvSFBool*>(value)->getValue());
    return 0;
}

int YvViewpoint::Do(YglRenderTraversal& t) {
    // Registration is asked for again on every render until the browser sets registered. A
    // traversal without a browser does nothing.
    if (!registered && t.browser) NodeBrowserOf(t.browser)->RegisterViewpoint(this);
    return 0;
}

int YvViewpoint::OnFieldChanged(YvField* field) {
    // Only a bound viewpoint calls touchBrowser, and bindTime, isBound and description are left
    // out. The base handler still runs for every field.
    if (isBound.getValue() && field != &bindTime && field != &isBound && field != &description) touchBrowser();
    return YvNode::OnFieldChanged(field);
}

namespace {

// Only a non-zero vector is normalized, so a zero vector stays zero instead of being divided by a
// zero length.
void NormalizeIfLong(Point3& p) {
    if (p.Length() > 0) p.Normalize();
}

}  // namespace

bool YvViewpoint::setupCamera(YCamera& camera, const Box3& box, float nearDistance, float farDistance,
                              const Matrix4* placement) {
    // direction and up are the default -Z view and +Y up, turned by the orientation rotation.
    const Matrix4 r = RotationMatrix(Point3{orientation.x, orientation.y, orientation.z}, orientation.angle);
    Point3 eye{position.x, position.y, position.z};
    Point3 direction = TransformPoint(r, Point3{0, 0, -1});
    Point3 up = TransformPoint(r, Point3{0, 1, 0});
    NormalizeIfLong(up);
    // The eye takes the full placement, including its translation. direction and up use the matrix
    // without translation because they are directions, and they are normalized again afterwards
    // because the placement may scale.
    if (placement) {
        eye = TransformPoint(*placement, eye);
        direction = TransformVector(WithoutTranslation(*placement), direction);
        up = TransformVector(WithoutTranslation(*placement), up);
    }
    NormalizeIfLong(direction);
    NormalizeIfLong(up);

    // size is the largest box edge, and an empty or degenerate box uses 2. Example: a 4 by 1 by 10
    // box gives size 10, so an eye outside aims 10 units ahead and an eye inside aims 2 units
    // ahead.
    const Point3 extent = box.max - box.min;
    const float largest = std::max({std::fabs(extent.x), std::fabs(extent.y), std::fabs(extent.z)});
    const bool empty = box.IsEmpty();
    const float size = !empty && largest > 1e-20f ? largest : 2.0f;
    const bool inside = box.Contains(eye);
    const float target = inside ? size * 0.2f : size;

    // Both automatic range flags are set; a given far plane no longer follows
    // the world's box (Changed below clears the box-fitted one as always).
    camera.boxFitted = 1;
    // farFromWorld is 1 only when the far distance is chosen here, not given.
    camera.farFromWorld = farDistance > 0 ? 0 : 1;
    float zfar = farDistance;
    // A chosen far plane is 1.5 times size with the eye inside the box and 3 times size outside
    // it, widened to reach size past the box centre. Example: size 10 and an outside eye 40 from
    // the centre give max(30, 50) = 50.
    if (zfar <= 0) {
        zfar = inside ? 1.5f * size : 3 * size;
        const Point3 centre = (box.min + box.max) * 0.5f;
        if (!empty) zfar = std::max(zfar, (centre - eye).Length() + size);
    }
    camera.zfar = zfar;
    // A near distance of 0 or less becomes the fixed fraction NearRatio of the far distance.
    camera.znear = nearDistance > 0 ? nearDistance : YCamera::NearRatio() * zfar;
    camera.eye = eye;
    camera.target = eye + direction * target;
    camera.up = up;
    // Frustum width and height at the target distance are 2 tan(fov/2) times target. The default
    // fov 0.785398 with target 10 gives about 8.28.
    camera.width = camera.height = 2 * std::tan(fieldOfView.getValue() / 2) * target;
    // The scene box is passed to the camera only when it is not empty.
    if (!empty) camera.SetSceneBox(box);
    camera.SnapWorldUp();
    camera.Changed();
    return true;
}

// A VRML 1.0 camera draws nothing; the browser reads its fields.
YvPerspectiveCamera::YvPerspectiveCamera() {
    // Like the Viewpoint, the constructor only attaches the class's field table and marks the node
    // standard.
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvPerspectiveCamera::getFieldData() { return fields.data(); }

YvOrthographicCamera::YvOrthographicCamera() {
    fields.attach(this);
    setFlag(kStandardNode, true);
}
YvFieldData* YvOrthographicCamera::getFieldData() { return fields.data(); }
