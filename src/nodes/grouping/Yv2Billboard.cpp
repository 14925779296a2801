#include "nodes/grouping/Yv2Billboard.h"

#include <algorithm>
#include <type_traits>

#include "vrml/YCamera.h"
#include "nodes/YNodeBrowser.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YvElement.h"

RT_DEFINE_TYPE(Yv2Billboard, Yv2Group);
RT_DEFINE_TYPE(YvHUD, Yv2Group);
RT_DEFINE_TYPE(Yv2CullGroup, Yv2Group);
RT_DEFINE_TYPE(Yv2Collision, Yv2Group);
RT_DEFINE_TYPE(Yv2Selection, Yv2Group);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kBillboardFields[] = {
    kBboxSize,
    kBboxCenter,
    {"axisOfRotation", kYvExposedField, yvFieldOf<&Yv2Billboard::axisOfRotation>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kHUDFields[] = {
    kBboxSize, kBboxCenter, {"align", kYvExposedField, yvFieldOf<&YvHUD::align>}, kChildren, kAddChildren, kRemoveChildren,
};
const YvFieldDecl kCullGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    kChildren,
    {"lod", kYvExposedField, yvFieldOf<&Yv2CullGroup::lod>},
    {"level", kYvExposedField, yvFieldOf<&Yv2CullGroup::level>},
    {"range", kYvExposedField, yvFieldOf<&Yv2CullGroup::range>},
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kCollisionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"collide", kYvExposedField, yvFieldOf<&Yv2Collision::collide>},
    {"proxy", kYvExposedField, yvFieldOf<&Yv2Collision::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
    {"collideTime", kYvEventOut, yvFieldOf<&Yv2Collision::collideTime>},
};
const YvFieldDecl kSelectionFields[] = {
    kBboxSize,
    kBboxCenter,
    {"collide", kYvExposedField, yvFieldOf<&Yv2Selection::collide>},
    {"select", kYvExposedField, yvFieldOf<&Yv2Selection::select>},
    {"proxy", kYvExposedField, yvFieldOf<&Yv2Selection::proxy>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
// The walks that Billboard and HUD share; "the matrix" is the billboard
// rotation or the HUD placement, recomputed on every walk from the inverse of
// the current model matrix and the traversal's camera.
template <class Node>
const Matrix4& UpdatePlacement(Node& n, YGeometryTraversal& t) {
    Matrix4 identity;
    identity.SetIdentity();
    YMatrixStack* m = t.GetModelMatrixElement();
    const Matrix4& inverse = m ? m->GetInverse() : identity;
    if constexpr (std::is_same_v<Node, Yv2Billboard>) n.computeRotation(t.camera, inverse, n.lastMatrix);
    else YvHUD::computeMatrix(t.camera, inverse, n.lastMatrix);
    return n.lastMatrix;
}

// Only a geometry traversal gets the matrix; any traversal walks the children.
template <class Node>
int GenericWalk(Node& n, YTraversal& t) {
    t.Push(&n);
    if (auto* g = dynamic_cast<YGeometryTraversal*>(&t)) t.PushTransform(UpdatePlacement(n, *g));
    int result = n.traverseChildren(t);
    t.Pop(&n);
    return result;
}

template <class Node>
int PathWalk(Node& n, YPathTraversal& t) {
    const Matrix4& m = UpdatePlacement(n, t);
    YPathScope frame(t, &n);
    t.Push(&n);
    t.PushTransform(m);
    int result = n.traverseChildrenIndexed(t);
    t.Pop(&n);
    return result;
}

// The given box when there is one and the traversal accepts given boxes, else
// the children's boxes; always 1.
template <class Node>
int BoxWalk(Node& n, YBBoxTraversal& t) {
    if (!(n.getChildFlags() & Yv2Group::kFlagsValid)) n.updateChildFlags(&t);
    const Matrix4& m = UpdatePlacement(n, t);
    t.Push(&n);
    t.PushTransform(m);
    if (n.hasGivenBox() && t.boxWord) t.AddBox(n.givenBox());
    else n.traverseChildren(t);
    t.Pop(&n);
    return 1;
}

// The given box is tested in the node's own coordinates (-1 on a miss); a
// pointer pick makes the sensor children active.
template <class Node>
int PickWalk(Node& n, YRaySelectTraversal& t) {
    const Matrix4& m = UpdatePlacement(n, t);
    YPathScope frame(t, &n);
    t.Push(&n);
    t.PushTransform(m);
    int result = -1;
    if (t.HitsBBoxFields(n.bboxCenter, n.bboxSize)) {
        if (t.mode == 0) n.pushSensors(t);
        result = n.traverseChildrenIndexed(t);
    }
    t.Pop(&n);
    return result;
}

// The given box is culled in the node's own coordinates (-4); lights listed
// among the children are moved to the front on the first draw.
template <class Node>
int RenderWalk(Node& n, YglRenderTraversal& t) {
    if (!(n.getChildFlags() & Yv2Group::kFlagsValid)) n.updateChildFlags(&t);
    const Matrix4& m = UpdatePlacement(n, t);
    t.Push(&n);
    t.PushTransform(m);
    const uint8_t flags = n.getChildFlags();
    if ((flags & Yv2Group::kHasBoxSize) && t.cull && n.hasGivenBox() && !IsBBoxVisible(t, n.bboxCenter, n.bboxSize)) {
        t.Pop(&n);
        return -4;
    }
    if ((flags & Yv2Group::kHasDirectionalLight) && n.hasFlag(YvNode::kOrderPending)) {
        n.children.moveLightsAndSensorsFirst();
        n.setFlag(YvNode::kOrderPending, false);
    }
    int result = n.traverseChildren(t);
    t.Pop(&n);
    return result;
}

// The proxy in place of the children when there is one, the path entry then
// naming the proxy field.
int PickProxyOrChildren(Yv2Group& group, YvSFNode& proxy, YPathFrame& frame, YRaySelectTraversal& t) {
    if (YvNode* p = proxy.getValue()) {
        frame.field = &proxy;
        return p->Traverse(&t);
    }
    return group.traverseChildrenIndexed(t);
}

Point3 Unit(Point3 p) {
    p.Normalize();
    return p;
}

}  // namespace

YvClassFields Yv2Billboard::fields(kBillboardFields);
YvClassFields YvHUD::fields(kHUDFields);
YvClassFields Yv2CullGroup::fields(kCullGroupFields);
YvClassFields Yv2Collision::fields(kCollisionFields);
YvClassFields Yv2Selection::fields(kSelectionFields);

Yv2Billboard::Yv2Billboard() {
    fields.attach(this);
    lastMatrix.SetIdentity();
}
YvFieldData* Yv2Billboard::getFieldData() { return fields.data(); }

bool Yv2Billboard::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool Yv2Billboard::getMatrix(Matrix4& matrix) {
    matrix = lastMatrix;
    return true;
}

void Yv2Billboard::computeRotation(const YCamera* camera, const Matrix4& inverse, Matrix4& out) {
    if (!camera) {
        out.SetIdentity();
        return;
    }
    Point3 a{axisOfRotation.x, axisOfRotation.y, axisOfRotation.z};
    if (a.Length() > 0.001f) {
        a.Normalize();
        const Point3 v = Unit(TransformPoint(inverse, camera->eye));
        Point3 toViewer = v - a * Dot(v, a);
        Point3 localZ = Point3{0, 0, 1} - a * a.z;
        // A viewer on the axis (or an axis along Z) leaves no direction to turn
        // to: the children keep the last rotation.
        constexpr float kTiny = 1e-6f;
        if (toViewer.Length() <= kTiny || localZ.Length() <= kTiny) {
            out = lastMatrix;
            return;
        }
        toViewer.Normalize();
        localZ.Normalize();
        // Rounding can carry the cosine just past 1.
        const float angle = std::acos(std::clamp(Dot(toViewer, localZ), -1.0f, 1.0f));
        Point3 c = Cross(toViewer, localZ);
        bool reverse = false;
        if (c.Length() > 0) {
            c.Normalize();
            reverse = Dot(a, c) > 0;
        }
        out = RotationMatrix(reverse ? a * -1.0f : a, angle);
        return;
    }
    const Point3 x = Unit(TransformVector(inverse, camera->GetXAxis()));
    const Point3 y = Unit(TransformVector(inverse, camera->up));
    out = Inverse(MatrixFromAxes(x, y, UnitCross(x, y)));
}

int Yv2Billboard::Do(YTraversal& t) { return GenericWalk(*this, t); }
int Yv2Billboard::Do(YPathTraversal& t) { return PathWalk(*this, t); }
int Yv2Billboard::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickWalk(*this, t);
}
int Yv2Billboard::Do(YglRenderTraversal& t) { return RenderWalk(*this, t); }
int Yv2Billboard::Do(YBBoxTraversal& t) { return BoxWalk(*this, t); }

YvHUD::YvHUD() {
    align.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
    lastMatrix.SetIdentity();
}
YvFieldData* YvHUD::getFieldData() { return fields.data(); }

bool YvHUD::needsInstanceCopy(YvPtrDict& visited) {
    setFlag(kInstanceCopy, true);
    return YvNode::needsInstanceCopy(visited);
}

bool YvHUD::getMatrix(Matrix4& matrix) {
    matrix = lastMatrix;
    return true;
}

void YvHUD::computeMatrix(const YCamera* camera, const Matrix4& inverse, Matrix4& out) {
    out.SetIdentity();
    if (!camera) return;
    Matrix4 m;
    m.SetIdentity();
    m.SetTranslation(TransformPoint(inverse, camera->eye));
    const Point3 x = Unit(TransformVector(inverse, UnitCross(camera->up, camera->GetZAxis())));
    const Point3 y = Unit(TransformVector(inverse, camera->up));
    out = MatrixProduct(Inverse(MatrixFromAxes(x, y, UnitCross(x, y))), m);
}

int YvHUD::Do(YTraversal& t) { return GenericWalk(*this, t); }
int YvHUD::Do(YPathTraversal& t) { return PathWalk(*this, t); }
// Ground following and collision never meet what hangs in front of the viewer.
int YvHUD::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return t.mode >= 2 ? 0 : PickWalk(*this, t);
}
int YvHUD::Do(YglRenderTraversal& t) { return RenderWalk(*this, t); }
int YvHUD::Do(YBBoxTraversal& t) { return BoxWalk(*this, t); }

Yv2CullGroup::Yv2CullGroup() {
    level.allocValues(0);
    range.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
    cachedBox.SetEmpty();
}
YvFieldData* Yv2CullGroup::getFieldData() { return fields.data(); }

int Yv2CullGroup::OnChanged() {
    cachedBoxValid = false;
    return 1;
}

const Box3& Yv2CullGroup::validBox() {
    if (!cachedBoxValid) {
        if (!getBBox(cachedBox)) cachedBox.SetEmpty();
        cachedBoxValid = true;
    }
    return cachedBox;
}

int Yv2CullGroup::Do(YglRenderTraversal& t) {
    const Box3& box = validBox();
    const bool hasBox = !box.IsEmpty();
    YMatrixStack* m = t.GetModelMatrixElement();
    if (t.cull && hasBox && m && t.corners.count >= 4) {
        t.UpdateLocalView(*m);
        if (IsBoxOutsideFrustumQuick(box, m->localEye, m->localCorners.data)) return -4;
    }
    if (lod.getValue() && hasBox && range.getNum() > 0) {
        const YCamera* viewer = t.viewerCamera ? t.viewerCamera : t.camera;
        Point3 eye = viewer ? viewer->eye : Point3{0, 0, 0};
        if (m) eye = TransformPoint(m->GetInverse(), eye);
        const Point3 centre = (box.min + box.max) * 0.5f;
        const float d = (eye - centre).Length();
        int i = 0;
        while (i < range.getNum() && d > range.getValues()[i]) ++i;
        if (i > 0) {
            YvNode* node = level.get1Value(i - 1);
            if (!node) return 0;
            // The level node is modelled in the cube -1 .. 1 and scaled into the box.
            Matrix4 fit = ScaleMatrix((box.max - box.min) * 0.5f);
            fit = MatrixProduct(fit, TranslationMatrix(centre));
            t.Push(this);
            t.PushTransform(fit);
            int result = node->Traverse(&t);
            t.Pop(this);
            return result;
        }
    }
    // Something loaded or built below during this frame changes the box.
    YNodeBrowser* browser = NodeBrowserOf(t.browser);
    const int32_t changes = browser ? browser->StructureChanges() : 0;
    const int32_t parsed = browser ? browser->FilesParsed() : 0;
    t.Push(this);
    if (hasFlag(kOrderPending)) {
        children.moveLightsAndSensorsFirst();
        setFlag(kOrderPending, false);
    }
    int result = traverseChildren(t);
    t.Pop(this);
    if (browser && (browser->StructureChanges() != changes || browser->FilesParsed() != parsed)) cachedBoxValid = false;
    return result;
}

int Yv2CullGroup::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (!t.HitsBox(validBox())) return -1;
    YPathScope frame(t, this);
    t.Push(this);
    int result = pickChildren(t);
    t.Pop(this);
    return result;
}

Yv2Collision::Yv2Collision() { fields.attach(this); }
YvFieldData* Yv2Collision::getFieldData() { return fields.data(); }

// Pointer picks see a plain group. Ground following and collision skip the
// subtree while collide is FALSE and test the proxy in place of the children
// when there is one; a routed collideTime names the node in the hit's sensors.
int Yv2Collision::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if (!t.HitsBBoxFields(bboxCenter, bboxSize)) return -1;
    YPathScope frame(t, this);
    t.Push(this);
    int result = 0;
    if (t.mode <= 1) {
        result = pickChildren(t);
    } else if (collide.getValue()) {
        if (collideTime.getConnections()) YvSetElement(t, YvWWWAnchorElement::Kind(), this);
        result = PickProxyOrChildren(*this, proxy, frame.frame, t);
    }
    t.Pop(this);
    return result;
}

Yv2Selection::Yv2Selection() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* Yv2Selection::getFieldData() { return fields.data(); }

// Pointer picks obey select and ground following obeys collide (FALSE: nothing
// below is tested); both then test the proxy in place of the children when
// there is one. The other modes ignore all three fields.
int Yv2Selection::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    if ((t.mode == 0 && !select.getValue()) || (t.mode == 2 && !collide.getValue())) return 0;
    if (!t.HitsBBoxFields(bboxCenter, bboxSize)) return -1;
    YPathScope frame(t, this);
    t.Push(this);
    const int result =
        t.mode == 0 || t.mode == 2 ? PickProxyOrChildren(*this, proxy, frame.frame, t) : traverseChildrenIndexed(t);
    t.Pop(this);
    return result;
}
