/*
 * Defines the field tables for the event node and the two hit-information nodes. YvRayHitInfo and
 * YvCollisionInfo use one field-table template, instantiated for each class, so both expose the
 * same eight fields bound to their own members. YvEvent does nothing during traversal and swallows
 * field changes. setMouse fills only the button mask and the client position from a pointer event.
 */
#include "interaction/YvEvent.h"

RT_DEFINE_TYPE(YvEvent, YvNode);
RT_DEFINE_TYPE(YvRayHitInfo, YvNode);
RT_DEFINE_TYPE(YvCollisionInfo, YvNode);

namespace {
const YvFieldDecl kEventFields[] = {
    {"type", kYvEventOut, yvFieldOf<&YvEvent::type>},
    {"cancelBubble", kYvExposedField, yvFieldOf<&YvEvent::cancelBubble>},
    {"altKey", kYvEventOut, yvFieldOf<&YvEvent::altKey>},
    {"ctrlKey", kYvEventOut, yvFieldOf<&YvEvent::ctrlKey>},
    {"shiftKey", kYvEventOut, yvFieldOf<&YvEvent::shiftKey>},
    {"button", kYvEventOut, yvFieldOf<&YvEvent::button>},
    {"keyCode", kYvEventOut, yvFieldOf<&YvEvent::keyCode>},
    {"client", kYvEventOut, yvFieldOf<&YvEvent::client>},
    {"screen", kYvEventOut, yvFieldOf<&YvEvent::screen>},
    {"position", kYvEventOut, yvFieldOf<&YvEvent::position>},
    {"target", kYvEventOut, yvFieldOf<&YvEvent::target>},
    {"returnValue", kYvExposedField, yvFieldOf<&YvEvent::returnValue>},
};

// The template yields a separate array for each class C, so yvFieldOf binds each entry to C's own
// member of the same name.
template <class C>
const YvFieldDecl kHitInfoFields[] = {
    {"hitPath", kYvExposedField, yvFieldOf<&C::hitPath>},
    {"hitNormal", kYvExposedField, yvFieldOf<&C::hitNormal>},
    {"hitPoint", kYvExposedField, yvFieldOf<&C::hitPoint>},
    {"hitTexCoord", kYvExposedField, yvFieldOf<&C::hitTexCoord>},
    {"hitNormalLocal", kYvExposedField, yvFieldOf<&C::hitNormalLocal>},
    {"hitPointLocal", kYvExposedField, yvFieldOf<&C::hitPointLocal>},
    {"hitMatrix", kYvExposedField, yvFieldOf<&C::hitMatrix>},
    {"hitInfo", kYvExposedField, yvFieldOf<&C::hitInfo>},
};
}  // namespace

YvClassFields YvEvent::fields(kEventFields);
YvClassFields YvRayHitInfo::fields(kHitInfoFields<YvRayHitInfo>);
YvClassFields YvCollisionInfo::fields(kHitInfoFields<YvCollisionInfo>);

// ---------------------------------------------------------------- YvEvent

YvEvent::YvEvent() { fields.attach(this); }

YvFieldData* YvEvent::getFieldData() { return fields.data(); }

// Event nodes take no part in traversals and always answer 0.
int YvEvent::Do(YTraversal&) { return 0; }

// Returns 0 without passing the change on to YvNode::OnFieldChanged, unlike the sensor nodes.
int YvEvent::OnFieldChanged(YvField*) { return 0; }

// Button bits are left 1, right 2, middle 4; for example, left and middle held give 5. Any other
// bits of keyFlags are ignored, and screen and position are left unchanged.
void YvEvent::setMouse(float x, float y, uint32_t keyFlags) {
    int32_t b = 0;
    if (keyFlags & kLeftButton) b |= 1;
    if (keyFlags & kRightButton) b |= 2;
    if (keyFlags & kMiddleButton) b |= 4;
    button.setValue(b);
    client.setValue(x, y);
}

// ---------------------------------------------------------------- hit information

YvRayHitInfo::YvRayHitInfo() { fields.attach(this); }

YvFieldData* YvRayHitInfo::getFieldData() { return fields.data(); }

YvCollisionInfo::YvCollisionInfo() { fields.attach(this); }

YvFieldData* YvCollisionInfo::getFieldData() { return fields.data(); }
