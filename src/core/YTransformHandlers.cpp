/*
 * Finds, from a pick, the Transform node that the editing tools change, maps pointer positions
 * into the space above it, and applies drags or insertions. SetupTransformPath walks the hit path
 * by the selection mode, may wrap a node in a new Transform or create one inside a VRML 1.0
 * Separator, and fills editPath, pathMatrix, editedNode and editedField. MapPoint relies on
 * pathMatrix and plane. YMoveTransformHandler calls SetupTransformPath on a press and changes the
 * edited field on each move; YNewObjectHandler maps the click and adds a new Transform holding the
 * template shape to targetGroup.
 */
#include "core/YTransformHandlers.h"

#include <cmath>
#include <cstdio>

#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "vrml/YCamera.h"
#include "core/Ymodel.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvMFNode.h"
#include "vrml/YvProto.h"
#include "vrml/YvScene.h"
#include "vrml/YvString.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"
#include "nodes/grouping/YvTransform.h"

RT_DEFINE_TYPE(YTransformPathHandler, YPathHandler);
RT_DEFINE_TYPE(YMoveTransformHandler, YTransformPathHandler);
RT_DEFINE_TYPE(YNewObjectHandler, YTransformPathHandler);

namespace {

// Indexed by YTransformSelectMode, so both name look-ups rely on exactly kSelectModeCount entries
// in enum order; a new mode needs its name at its enum value.
const char* const kSelectModeNames[kSelectModeCount] = {
    "top level", "top level DEF", "bottom level DEF", "bottom level", "bottom shape",
    "bottom shape single", "material", "texture", "appearance", "geometry", "face", "edge", "vertex"};

// One screen width of pointer travel turns by 0.4 pi.
constexpr double kRadiansPerScreen = 1.2566370614359172;
constexpr float kTrackballSize = 0.4f;

// Returns the camera the view draws with: the third-person camera when that mode is on and one
// exists, else the display camera, and null without a view. NdcToWorld and WorldToNdc return the
// point unchanged when this is null.
YCamera* DrawnCamera(const YView* view) {
    if (!view) return nullptr;
    if (view->thirdPersonActive && view->thirdPersonCamera) return view->thirdPersonCamera.get();
    return view->displayCamera.get();
}

// A Transform the handlers can edit directly, or a VRML 1.0 Separator that
// gets one made inside it.
bool IsCandidate(const YvNode* node) {
    return node && (node->IsA(&Yv2Transform::classType) || node->IsA(&YvSeparator::classType));
}

// A DEF name that is not empty and not one of the program's own ("_...").
bool IsNamed(const YvNode* node) {
    const char* name = node->getName().getString();
    // A null name pointer also counts as unnamed.
    return name && name[0] && name[0] != '_';
}

// Inline and proto instances mark where a loaded file's own nodes begin. SetupTransformPath stops
// its search there unless insideInlines is set.
bool IsInlineBoundary(const YvNode* node) {
    return node && (node->IsA(&Yv2Inline::classType) || node->IsA(&YvProtoInstance::classType));
}

// The Float4 holds axis x, y, z and then the angle, the order in which AxisAngleToQuaternion reads
// it.
Quaternion RotationOf(const YvSFRotation& field) {
    Float4 r;
    r.Set(field.x, field.y, field.z, field.angle);
    return AxisAngleToQuaternion(r);
}

// The component of largest magnitude in all three; on equal magnitudes y
// wins over x and z over both.
Point3 Uniform(const Point3& d) {
    // Example: for (0.2, -0.5, 0.5), -0.5 replaces 0.2, then 0.5 ties it and wins, giving (0.5,
    // 0.5, 0.5); on a tie the sign comes from the later component.
    float m = d.x;
    if (std::fabs(d.y) >= std::fabs(m)) m = d.y;
    if (std::fabs(d.z) >= std::fabs(m)) m = d.z;
    return Point3(m, m, m);
}

}  // namespace

const char* TransformSelectModeName(int mode) {
    // The range is checked first, so the table is never read outside its 13 entries.
    return mode >= 0 && mode < kSelectModeCount ? kSelectModeNames[mode] : nullptr;
}

int TransformSelectModeFromName(const std::string& name) {
    // The comparison is exact and case-sensitive, and the first matching index is returned.
    for (int i = 0; i < kSelectModeCount; ++i)
        if (name == kSelectModeNames[i]) return i;
    return -1;
}

// A function-local static, so the settings exist from first use and are shared by every handler.
// Handlers copy them when constructed, so later changes do not reach handlers that already exist.
YTransformSelection& TransformSelection() {
    static YTransformSelection selection;
    return selection;
}

YTransformPathHandler::YTransformPathHandler(YView* view)
    : YPathHandler(view), selectMode(TransformSelection().mode), insideInlines(TransformSelection().insideInlines) {}

bool YTransformPathHandler::SetupTransformPath() {
    // These are cleared first, so a failed setup leaves no node or field from an earlier pick.
    editPath.clear();
    editedNode = nullptr;
    editedField = nullptr;
    YvNodePath& path = hit.path;
    const int n = path.length();
    if (n <= 0) return false;

    // boundary is the first entry after the root that is an Inline or proto instance. It stays -1
    // when insideInlines is set or no such entry is on the path.
    int boundary = -1;
    if (!insideInlines && n > 1)
        for (int i = 1; i < n && boundary < 0; ++i)
            if (IsInlineBoundary(path.getNode(i))) boundary = i;

    int selected = -1;
    // Modes 0 and 1 search downward from the root and take the first Transform or Separator; mode
    // 1 takes only a named one. Entries from the boundary on are not searched.
    if (selectMode < kSelectBottomLevelDef) {
        const int searched = boundary >= 0 ? boundary : n;
        for (int i = 0; i < searched && selected < 0; ++i) {
            YvNode* node = path.getNode(i);
            if (IsCandidate(node) && (selectMode != kSelectTopLevelDef || IsNamed(node))) selected = i;
        }
        if (selected < 0) {
            // With no candidate, a new Transform is wrapped around the node at entry 1. Fewer than
            // two searchable entries leave nothing to wrap, and the setup fails.
            if (searched < 2 || !InsertTransform(path, 1)) return false;
            selected = 1;
        }
    } else {
        // Modes from kSelectBottomShape on (shape, single shape, and material through vertex) may
        // also reuse or create a Transform directly above the hit Shape.
        const bool shapeRule = selectMode >= kSelectBottomShape;
        // The bottom modes search upward from the boundary, or from the deepest entry, and stop at
        // the first accepted node. In mode 2 an unnamed candidate is passed over and the search
        // goes on upward.
        for (int i = boundary >= 0 ? boundary : n - 1; i >= 0 && selected < 0; --i) {
            YvNode* node = path.getNode(i);
            if (IsCandidate(node)) {
                if (selectMode != kSelectBottomLevelDef || IsNamed(node)) selected = i;
                continue;
            }
            // The shape rule applies only to a Shape, or to the boundary node itself, at an entry
            // that has a parent; other nodes are passed over.
            if (!shapeRule || i == 0 || !(node->IsA(&YvShape::classType) || i == boundary)) continue;
            // holder is the parent's field through which the path reaches entry i.
            YvField* holder = path[i - 1].field;
            // In the single-shape mode, a parent field holding more than one node counts as
            // shared. An existing Transform parent is then not reused, and a new Transform is
            // wrapped around this node alone.
            const bool shared = selectMode == kSelectBottomShapeSingle && holder &&
                                holder->IsA(&YvMFNode::classType) && static_cast<YvMFNode*>(holder)->getNum() > 1;
            // Example: for the path Scene, Transform, Shape with the Shape at entry 2, the
            // Transform at entry 1 is chosen. If the parent were a Group, a new Transform would be
            // inserted at entry 2 and chosen.
            if (!shared && path.getNode(i - 1)->IsA(&Yv2Transform::classType))
                selected = i - 1;
            else if (holder && InsertTransform(path, i))
                selected = i;
        }
        if (selected < 0) return false;
    }

    // editPath gets every entry above the chosen node, so its matrix is the space in which the
    // chosen node's fields apply.
    for (int i = 0; i < selected; ++i) editPath.append(path[i].node.get(), path[i].field, path[i].index, path[i].extra);
    YvNode* chosen = path.getNode(selected);
    if (chosen->IsA(&YvSeparator::classType)) {
        // The separator's own space: none of its children's matrices count.
        editPath.append(chosen, nullptr, -1);
        CreateTransformIn(fieldSelector, chosen);
        // The hit's way down now passes one child further on.
        if (path[selected].index >= 0) ++path[selected].index;
    } else {
        // A Transform chosen directly is edited in place, with the field chosen by fieldSelector.
        editedNode = chosen;
        SelectField(fieldSelector);
    }

    // When editPath yields no matrix, the identity pair stays, and MapPoint's local point then
    // equals its world point.
    pathMatrix = MatrixPair();
    if (editPath.getMatrix(pathMatrix.matrix)) {
        pathMatrix.inverse.SetInverse(pathMatrix.matrix);
        pathMatrix.identity = false;
    } else {
        pathMatrix = MatrixPair();
    }

    // The tree editor gets a copy of the path cut after the chosen node, so the hit path itself
    // stays whole.
    if (treeEditor.selectPath) {
        YvNodePath upToChosen = path;
        upToChosen.truncate(selected + 1);
        treeEditor.selectPath(upToChosen);
    }
    return true;
}

// Both Transform kinds use the same five-field order; in VRML 1.0 the scale field is scaleFactor.
// A single-purpose 1.0 node answers only to its own selector: a Translation asked for FIELD_SCALE
// gives no field and false.
bool YTransformPathHandler::SelectField(int selector) {
    editedField = nullptr;
    YvNode* node = editedNode.get();
    if (!node) return false;
    if (node->IsA(&Yv2Transform::classType)) {
        auto* t = static_cast<Yv2Transform*>(node);
        YvField* fields[] = {&t->translation, &t->center, &t->scale, &t->scaleOrientation, &t->rotation};
        if (selector >= 0 && selector <= FIELD_ROTATION) editedField = fields[selector];
    } else if (node->IsA(&YvTransform::classType)) {
        auto* t = static_cast<YvTransform*>(node);
        YvField* fields[] = {&t->translation, &t->center, &t->scaleFactor, &t->scaleOrientation, &t->rotation};
        if (selector >= 0 && selector <= FIELD_ROTATION) editedField = fields[selector];
    } else if (node->IsA(&YvTranslation::classType)) {
        if (selector == FIELD_TRANSLATION) editedField = &static_cast<YvTranslation*>(node)->translation;
    } else if (node->IsA(&YvScale::classType)) {
        if (selector == FIELD_SCALE) editedField = &static_cast<YvScale*>(node)->scaleFactor;
    } else if (node->IsA(&YvRotation::classType)) {
        if (selector == FIELD_ROTATION) editedField = &static_cast<YvRotation*>(node)->rotation;
    }
    return editedField != nullptr;
}

int YTransformPathHandler::InsertTransform(YvNodePath& path, int index) {
    // Returns 0 as soon as insertTransform fails, with no other step taken. On success the new
    // Transform gets the browser, and an open tree editor expands the path through it.
    if (!path.insertTransform(index)) return 0;
    if (YvNode* transform = path.getNode(index)) transform->setBrowser(browser);
    if (treeEditor.expandPath) treeEditor.expandPath(path);
    return 1;
}

bool YTransformPathHandler::CreateTransformIn(int selector, YvNode* separator) {
    // Only a group can take the child. Inserting at position 0 puts the new Transform before all
    // of the separator's other children, so it applies to them.
    if (!separator || !separator->IsA(&YvGroup::classType)) return false;
    YvNodeRef transform(new YvTransform());
    transform->setBrowser(browser);
    static_cast<YvGroup*>(separator)->insertChild(0, transform.get());
    editedNode = transform;
    return SelectField(selector);
}

Point3 YTransformPathHandler::NdcToWorld(const Point3& p) const {
    YCamera* c = DrawnCamera(browser);
    return c ? TransformPoint(c->GetInverseViewProjection(), p) : p;
}

Point3 YTransformPathHandler::WorldToNdc(const Point3& p) const {
    YCamera* c = DrawnCamera(browser);
    return c ? TransformPoint(c->GetViewProjection(), p) : p;
}

// MAP_SCREEN keeps the unprojected point. MAP_WORLD intersects the pick ray with plane in world
// space. MAP_LOCAL intersects in editPath's space, so the plane moves with the edited node's
// parent.
int YTransformPathHandler::MapPoint(const Point3& p, Point3& world, Point3& local) {
    world = NdcToWorld(p);
    int result = 1;
    if ((mapMode == MAP_WORLD || mapMode == MAP_LOCAL) && browser && DrawnCamera(browser)) {
        YRay ray;
        browser->ComputePickRay(p, ray);
        if (mapMode == MAP_LOCAL) {
            const Point3 origin = TransformPoint(pathMatrix.inverse, ray.origin);
            ray.direction = TransformVector(pathMatrix.inverse, ray.direction);
            ray.origin = origin;
            ray.Normalize();
        }
        // c is the cosine between the normal and the unit ray. Below 9e-6 the ray runs along the
        // plane, and the unprojected point is kept with result 0. Example: normal (0,0,1), d 2 and
        // a ray from (0,0,10) along (0,0,-1) give c = -1, t = (2-10)/-1 = 8 and the hit (0,0,2).
        const float c = Dot(plane.normal, ray.direction);
        if (std::fabs(c) >= 9e-6f) {
            const Point3 onPlane = ray.origin + ray.direction * ((plane.d - Dot(plane.normal, ray.origin)) / c);
            world = mapMode == MAP_LOCAL ? TransformPoint(pathMatrix.matrix, onPlane) : onPlane;
        } else {
            result = 0;
        }
    }
    // In every mode, local is derived from world through the inverse path matrix.
    local = TransformPoint(pathMatrix.inverse, world);
    return result;
}

void YTransformPathHandler::ShowValue() {
    // Nothing is shown without a page, an edited node or an edited field.
    if (!ownerPage || !editedNode || !editedField) return;
    YvString text;
    editedField->get(text);
    ShowValueText(text.getString());
}

void YTransformPathHandler::ShowValueText(const std::string& text) {
    if (ownerPage) ownerPage->ShowValueText(text);
}

bool YTransformPathHandler::SetValueFromString(const char* text) {
    if (!editedField || !text) return false;
    // The view is redrawn even when the text is rejected.
    const bool accepted = editedField->set(text) != 0;
    if (browser) browser->Invalidate();
    return accepted;
}

// ---------------------------------------------------------------------------

int YMoveTransformHandler::OnLButtonDown(uint32_t flags, const Point3& p) {
    // point and keyFlags are stored before any early return, so they describe this press even when
    // no drag starts.
    point = p;
    keyFlags = flags;
    if (!browser) return 1;
    if (!Pick(p)) return 1;
    if (!SetupTransformPath()) {
        ReportWarning(browser->GetReporter(),
                      "Can\u00b4t edit selected object, because not contained in Transform group. ");
        return 1;
    }
    // state 1 marks a drag in progress; OnMouseMove edits only in this state.
    state = 1;
    // lastScreen takes the depth of the hit, and every move reuses that depth, so the pointer
    // stays at the picked surface's depth.
    lastScreen = WorldToNdc(hit.worldPoint);
    lastLocal = TransformPoint(pathMatrix.inverse, hit.worldPoint);
    // Without a box the hit point stands in for its centre.
    centerScreen = WorldToNdc(hit.box.IsEmpty() ? hit.worldPoint
                                                : TransformPoint(hit.hitMatrix, (hit.box.min + hit.box.max) * 0.5f));
    ShowValue();
    return 0;
}

int YMoveTransformHandler::OnMouseMove(uint32_t, const Point3& pointer) {
    if (state != 1) return 0;
    Point3 p = pointer;
    p.z = lastScreen.z;
    Point3 world, local;
    MapPoint(p, world, local);
    // delta is measured from the previous move, so each move adds only its own step and the steps
    // add up in the field.
    Point3 delta = local - lastLocal;
    // With the default axisMask of 3, only x and y move.
    const bool onX = axisMask & 1, onY = axisMask & 2, onZ = axisMask & 4;

    switch (fieldSelector) {
    case FIELD_TRANSLATION:
        // A null or differently typed field is left unchanged.
        if (auto* f = dynamic_cast<YvSFVec3f*>(editedField)) {
            if (!onX) delta.x = 0;
            if (!onY) delta.y = 0;
            if (!onZ) delta.z = 0;
            f->setValue(f->x + delta.x, f->y + delta.y, f->z + delta.z);
        }
        break;
    case FIELD_SCALE:
        if (auto* f = dynamic_cast<YvSFVec3f*>(editedField)) {
            if (uniformScale) delta = Uniform(delta);
            // The multiplier is half the local movement plus one. Example: delta (0.2, 0, 0) with
            // uniform scale becomes (0.2, 0.2, 0.2) and gives the factor (1.1, 1.1, 1.1);
            // masked-out axes are then reset to 1. Because the factors multiply, each move's
            // factor compounds on the last.
            Point3 factor = delta * 0.5f + Point3(1, 1, 1);
            if (!onX) factor.x = 1;
            if (!onY) factor.y = 1;
            if (!onZ) factor.z = 1;
            // A factor of zero or less would fold the object flat or inside out
            // and leave the Transform without an inverse: that step is skipped.
            if (factor.x > 0 && factor.y > 0 && factor.z > 0)
                f->setValue(f->x * factor.x, f->y * factor.y, f->z * factor.z);
        }
        break;
    case FIELD_ROTATION:
        if (auto* f = dynamic_cast<YvSFRotation*>(editedField)) {
            Quaternion step{0, 0, 0, 1};
            if (trackball) {
                // Trackball mode rotates from the previous pointer position to the current one,
                // both taken relative to the picked box's centre on screen.
                step.TrackballRotation(lastScreen.x - centerScreen.x, lastScreen.y - centerScreen.y,
                                       p.x - centerScreen.x, p.y - centerScreen.y, kTrackballSize);
            } else {
                const Point3 axis(onX ? 1.0f : 0.0f, onY ? 1.0f : 0.0f, onZ ? 1.0f : 0.0f);
                // Axis mode turns about the unmasked axes by the horizontal travel: a travel of
                // 0.5 gives about 0.628 radians. With no axis selected, the step stays the
                // identity.
                if (axis.Length() > 0) step.SetAxisAngle(axis, (p.x - lastScreen.x) * kRadiansPerScreen);
            }
            // The field's current rotation is combined with the step and written back as axis and
            // angle.
            const Float4 r = QuaternionToAxisAngle(QuaternionProduct(RotationOf(*f), step));
            f->setValue(r[0], r[1], r[2], r[3]);
        }
        break;
    default: break;
    }

    ShowValue();
    if (browser) browser->Invalidate();
    // The previous points advance only after the edit, so the next delta starts from here.
    lastScreen = p;
    lastLocal = local;
    return 0;
}

// ---------------------------------------------------------------------------

int YNewObjectHandler::SetObjectType(const char* name) {
    // Each call makes a new Shape and replaces the old template. The name must match exactly; any
    // other name, or none, leaves the Shape without geometry.
    YvNodeRef shape(new YvShape());
    shape->setBrowser(browser);
    const std::string type = name ? name : "";
    if (type == "Box" || type == "Cone" || type == "Cylinder" || type == "Sphere") {
        if (YvNode* geometry = YvNode::createBuiltinNode(type.c_str(), true)) {
            geometry->setBrowser(browser);
            static_cast<YvShape*>(shape.get())->geometry.setValue(geometry);
        }
    }
    templateNode = shape;
    return 1;
}

int YNewObjectHandler::Insert(const Point3& position) {
    if (!templateNode || !targetGroup) return 0;
    // The same templateNode becomes a child of every new Transform, so all insertions share one
    // shape.
    YvRef<Yv2Transform> transform(new Yv2Transform());
    transform->setBrowser(browser);
    transform->translation.setValue(position.x, position.y, position.z);
    transform->addChild(templateNode.get());
    YvNode* group = targetGroup.get();
    // The group's type decides which addChild is used; a group of none of these types receives
    // nothing, and the call returns 0.
    if (group->IsA(&YvScene::classType))
        static_cast<YvScene*>(group)->addChild(transform.get());
    else if (group->IsA(&Yv2Group::classType))
        static_cast<Yv2Group*>(group)->addChild(transform.get());
    else if (group->IsA(&YvGroup::classType))
        static_cast<YvGroup*>(group)->addChild(transform.get());
    else
        return 0;
    // The new Transform becomes the edited node with its translation, so ShowValue and
    // SetValueFromString act on it.
    editedNode = transform.get();
    editedField = &transform->translation;
    if (browser) browser->Invalidate();
    return 1;
}

float YNewObjectHandler::EyeDepth() const {
    YCamera* c = DrawnCamera(browser);
    // Projecting the eye gives a depth in the pointer's window coordinates; without a camera the
    // depth is 0.
    return c ? WorldToNdc(c->eye).z : 0;
}

int YNewObjectHandler::OnMouseMove(uint32_t, const Point3& pointer) {
    Point3 p = pointer;
    p.z = EyeDepth();
    Point3 world, local;
    MapPoint(p, world, local);
    char text[96];
    // Shows, formatted with %g, the local coordinates a click at this point would insert at.
    std::snprintf(text, sizeof text, "%g %g %g", local.x, local.y, local.z);
    ShowValueText(text);
    return 0;
}

int YNewObjectHandler::OnLButtonDown(uint32_t flags, const Point3& pointer) {
    point = pointer;
    keyFlags = flags;
    Point3 p = pointer;
    p.z = EyeDepth();
    Point3 world, local;
    MapPoint(p, world, local);
    // On a hit, the surface point replaces the mapped point; on a miss, the mapped point stays.
    // SetupTransformPath is not called here, so the conversion uses whatever pathMatrix already
    // holds.
    if ((flags & 4) && browser) {
        if (Pick(p)) {
            world = hit.worldPoint;
            local = TransformPoint(pathMatrix.inverse, world);
        }
    }
    return Insert(local) ? 0 : 1;
}
