/*
 * Binds each hint node's exposed fields to its own static table; those nodes define no Do here and
 * only keep their fields. SpinGroup's Do enters a traversal level, derives a turned matrix from
 * the current matrix element and the time element, puts it into the matrix element for that level,
 * walks the children and leaves the level. The element change is made between EnterLevel and
 * LeaveLevel, which bracket the children's walk.
 */
#include "nodes/grouping/YvSpinGroup.h"

#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvAxisAlignment, YvNode);
RT_DEFINE_TYPE(YvBrowserHints, YvNode);
RT_DEFINE_TYPE(YvAnimator, YvNode);
RT_DEFINE_TYPE(YvCollideStyle, YvNode);
RT_DEFINE_TYPE(YvCollisionDetection, YvNode);
RT_DEFINE_TYPE(YvSprite, YvNode);
RT_DEFINE_TYPE(YvSpin, YvNode);
RT_DEFINE_TYPE(YvSpinGroup, YvGroup);

namespace {
const YvFieldDecl kAxisAlignmentFields[] = {
    {"alignment", kYvExposedField, yvFieldOf<&YvAxisAlignment::alignment>, "Alignment"},
};
// ALIGNAXISXYZ is the only accepted word, with value 0, the field's default.
const YvEnumDecl kAlignmentEnums[] = {{"Alignment", "ALIGNAXISXYZ", 0}};
const YvFieldDecl kBrowserHintsFields[] = {
    {"headlight", kYvExposedField, yvFieldOf<&YvBrowserHints::headlight>},
};
const YvFieldDecl kAnimatorFields[] = {
    {"filename", kYvExposedField, yvFieldOf<&YvAnimator::filename>},
    {"loop", kYvExposedField, yvFieldOf<&YvAnimator::loop>},
    {"reverse", kYvExposedField, yvFieldOf<&YvAnimator::reverse>},
    {"startframe", kYvExposedField, yvFieldOf<&YvAnimator::startframe>},
    {"endframe", kYvExposedField, yvFieldOf<&YvAnimator::endframe>},
};
const YvFieldDecl kCollideStyleFields[] = {
    {"collide", kYvExposedField, yvFieldOf<&YvCollideStyle::collide>},
};
const YvFieldDecl kCollisionDetectionFields[] = {
    {"collision", kYvExposedField, yvFieldOf<&YvCollisionDetection::collision>},
};
const YvFieldDecl kSpriteFields[] = {
    {"texture", kYvExposedField, yvFieldOf<&YvSprite::texture>},
};
const YvFieldDecl kSpinFields[] = {
    {"objectname", kYvExposedField, yvFieldOf<&YvSpin::objectname>},
    {"xangle", kYvExposedField, yvFieldOf<&YvSpin::xangle>},
    {"yangle", kYvExposedField, yvFieldOf<&YvSpin::yangle>},
    {"zangle", kYvExposedField, yvFieldOf<&YvSpin::zangle>},
    {"axes", kYvExposedField, yvFieldOf<&YvSpin::axes>, "Axis"},
};
const YvEnumDecl kSpinEnums[] = {
    {"Axis", "LOCAL", YvSpin::kLocal},
    {"Axis", "GLOBAL", YvSpin::kGlobal},
};
const YvFieldDecl kSpinGroupFields[] = {
    {"rotation", kYvExposedField, yvFieldOf<&YvSpinGroup::rotation>},
    {"local", kYvExposedField, yvFieldOf<&YvSpinGroup::local>},
};
}  // namespace

YvClassFields YvAxisAlignment::fields(kAxisAlignmentFields, kAlignmentEnums);
YvClassFields YvBrowserHints::fields(kBrowserHintsFields);
YvClassFields YvAnimator::fields(kAnimatorFields);
YvClassFields YvCollideStyle::fields(kCollideStyleFields);
YvClassFields YvCollisionDetection::fields(kCollisionDetectionFields);
YvClassFields YvSprite::fields(kSpriteFields);
YvClassFields YvSpin::fields(kSpinFields, kSpinEnums);
YvClassFields YvSpinGroup::fields(kSpinGroupFields);

YvAxisAlignment::YvAxisAlignment() { fields.attach(this); }
YvFieldData* YvAxisAlignment::getFieldData() { return fields.data(); }
YvBrowserHints::YvBrowserHints() { fields.attach(this); }
YvFieldData* YvBrowserHints::getFieldData() { return fields.data(); }
YvAnimator::YvAnimator() { fields.attach(this); }
YvFieldData* YvAnimator::getFieldData() { return fields.data(); }
YvCollideStyle::YvCollideStyle() { fields.attach(this); }
YvFieldData* YvCollideStyle::getFieldData() { return fields.data(); }
YvCollisionDetection::YvCollisionDetection() { fields.attach(this); }
YvFieldData* YvCollisionDetection::getFieldData() { return fields.data(); }
YvSprite::YvSprite() { fields.attach(this); }
YvFieldData* YvSprite::getFieldData() { return fields.data(); }
YvSpin::YvSpin() { fields.attach(this); }
YvFieldData* YvSpin::getFieldData() { return fields.data(); }
YvSpinGroup::YvSpinGroup() { fields.attach(this); }
YvFieldData* YvSpinGroup::getFieldData() { return fields.data(); }

int YvSpinGroup::Do(YTraversal& t) {
    // A refused level returns before any element is touched, so nothing needs undoing.
    if (t.EnterLevel() < 0) return -1;
    const int kind = YMatrixStack::Kind();
    auto* current = static_cast<YMatrixStack*>(t.GetElement(kind));
    auto* clock = static_cast<YTimeStack*>(t.GetElement(YTimeStack::Kind()));
    // A zero axis has no direction; with it the group is walked unturned instead of building a
    // rotation about nothing.
    const bool axisSet = rotation.x != 0 || rotation.y != 0 || rotation.z != 0;
    if (current && clock && clock->IsActive() && axisSet) {
        // The angle grows linearly with time, so rotation.angle acts as a rate: with the default
        // full turn and time 0.25, the children are turned by a quarter turn.
        const Matrix4 r = RotationMatrix(Point3(rotation.x, rotation.y, rotation.z), clock->time * rotation.angle);
        Matrix4 m;
        // Local TRUE: R x M puts the turn before the group's matrix, so the children spin about
        // the axis in the group's own frame.
        if (local.getValue()) {
            m = MatrixProduct(r, current->matrix);
        } else {
            // D = T(-P) x R x T(P), P the group's origin in the world.
            const Point3 p = TransformPoint(current->matrix, Point3(0, 0, 0));
            Matrix4 d = MatrixProduct(TranslationMatrix(Point3(-p.x, -p.y, -p.z)), r);
            d = MatrixProduct(d, TranslationMatrix(p));
            m = MatrixProduct(current->matrix, d);
        }
        // An element that already belongs to this level is edited in place, then invalidated and
        // re-applied so the traversal picks up the new matrix.
        if (current->level == t.level) {
            current->matrix = m;
            current->Invalidate();
            current->Apply(t);
        } else {
            // An element from an outer level is shared with the parent, so a new instance holds
            // the turned matrix, and the parent's element keeps its matrix.
            auto* n = static_cast<YMatrixStack*>(current->NewInstance());
            n->matrix = m;
            t.ReplaceElement(kind, n);
        }
    }
    // Children are walked whether or not a turn was applied, and 1 is returned either way.
    traverseChildren(t);
    t.LeaveLevel();
    return 1;
}
