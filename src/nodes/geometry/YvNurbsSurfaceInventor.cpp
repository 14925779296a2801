/*
 * Converts VRML 1.0 NURBS shapes into VRML 2.0 NURBS nodes, using what the traversal holds when
 * those shapes are first reached. Coordinate4, the profile coordinate nodes and the two profile
 * nodes only place themselves in traversal elements. NurbsSurface and NurbsCurve read those
 * elements on their first traversal, build the new node once, store it in child and from then on
 * only traverse child. A surface with profiles in scope is wrapped in a TrimmedSurface whose
 * contours are cut from those profiles, oldest first. A failed conversion is remembered and never
 * tried again.
 */
#include "nodes/geometry/YvNurbsSurfaceInventor.h"

#include <algorithm>
#include <vector>

#include "render/RenderState.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvCoordinate3.h"
#include "nodes/geometry/YvFieldDefaults.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvTrimmedSurface.h"
#include "nodes/grouping/YvShapeHints.h"

RT_DEFINE_TYPE(YvCoordinate4, YvNode);
RT_DEFINE_TYPE(YvProfileCoordinate2, YvNode);
RT_DEFINE_TYPE(YvProfileCoordinate3, YvNode);
RT_DEFINE_TYPE(YvNurbsProfile, YvNode);
RT_DEFINE_TYPE(YvLinearProfile, YvNode);
RT_DEFINE_TYPE(YvNurbsSurfaceInventor, YvNode);
RT_DEFINE_TYPE(YvNurbsCurveInventor, YvNode);

namespace {
const YvFieldDecl kCoordinate4Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvCoordinate4::point>},
};
const YvFieldDecl kProfileCoordinate2Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvProfileCoordinate2::point>},
};
const YvFieldDecl kProfileCoordinate3Fields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvProfileCoordinate3::point>},
};
const YvEnumDecl kLinkageEnums[] = {
    {"linkage_type", "START_FIRST", kYvStartFirst},
    {"linkage_type", "START_NEW", kYvStartNew},
    {"linkage_type", "ADD_TO_CURRENT", kYvAddToCurrent},
};
const YvFieldDecl kNurbsProfileFields[] = {
    {"index", kYvExposedField, yvFieldOf<&YvNurbsProfile::index>},
    {"linkage", kYvExposedField, yvFieldOf<&YvNurbsProfile::linkage>, "linkage_type"},
    {"knotVector", kYvExposedField, yvFieldOf<&YvNurbsProfile::knotVector>},
};
const YvFieldDecl kLinearProfileFields[] = {
    {"index", kYvExposedField, yvFieldOf<&YvLinearProfile::index>},
    {"linkage", kYvExposedField, yvFieldOf<&YvLinearProfile::linkage>, "linkage_type"},
};
using S = YvNurbsSurfaceInventor;
const YvFieldDecl kSurfaceFields[] = {
    {"numUControlPoints", kYvExposedField, yvFieldOf<&S::numUControlPoints>},
    {"numVControlPoints", kYvExposedField, yvFieldOf<&S::numVControlPoints>},
    {"uKnotVector", kYvExposedField, yvFieldOf<&S::uKnotVector>},
    {"vKnotVector", kYvExposedField, yvFieldOf<&S::vKnotVector>},
    {"child", kYvExposedField, yvFieldOf<&S::child>},
};
using C = YvNurbsCurveInventor;
const YvFieldDecl kCurveFields[] = {
    {"numControlPoints", kYvExposedField, yvFieldOf<&C::numControlPoints>},
    {"knotVector", kYvExposedField, yvFieldOf<&C::knotVector>},
    {"child", kYvExposedField, yvFieldOf<&C::child>},
};
}  // namespace

YvClassFields YvCoordinate4::fields(kCoordinate4Fields);
YvClassFields YvProfileCoordinate2::fields(kProfileCoordinate2Fields);
YvClassFields YvProfileCoordinate3::fields(kProfileCoordinate3Fields);
YvClassFields YvNurbsProfile::fields(kNurbsProfileFields, kLinkageEnums);
YvClassFields YvLinearProfile::fields(kLinearProfileFields, kLinkageEnums);
YvClassFields YvNurbsSurfaceInventor::fields(kSurfaceFields);
YvClassFields YvNurbsCurveInventor::fields(kCurveFields);

// The default point is the origin with w = 1, which gives a weight of one.
YvCoordinate4::YvCoordinate4() {
    Float4 p{};
    p.v[3] = 1;
    yvInitValues(point, {p});
    fields.attach(this);
}
YvFieldData* YvCoordinate4::getFieldData() { return fields.data(); }

YvProfileCoordinate2::YvProfileCoordinate2() {
    yvInitValues(point, {YvVec2{0, 0}});
    fields.attach(this);
}
YvFieldData* YvProfileCoordinate2::getFieldData() { return fields.data(); }

YvProfileCoordinate3::YvProfileCoordinate3() {
    yvInitValues(point, {Point3(0, 0, 0)});
    fields.attach(this);
}
YvFieldData* YvProfileCoordinate3::getFieldData() { return fields.data(); }

YvNurbsProfile::YvNurbsProfile() {
    yvInitValues(index, {int32_t(0)});
    yvInitValues(knotVector, {0.0f});
    fields.attach(this);
}
YvFieldData* YvNurbsProfile::getFieldData() { return fields.data(); }

YvLinearProfile::YvLinearProfile() {
    yvInitValues(index, {int32_t(0)});
    fields.attach(this);
}
YvFieldData* YvLinearProfile::getFieldData() { return fields.data(); }

YvNurbsSurfaceInventor::YvNurbsSurfaceInventor() { fields.attach(this); }
YvFieldData* YvNurbsSurfaceInventor::getFieldData() { return fields.data(); }

YvNurbsCurveInventor::YvNurbsCurveInventor() { fields.attach(this); }
YvFieldData* YvNurbsCurveInventor::getFieldData() { return fields.data(); }

// ---- Property nodes ----

int YvCoordinate4::Do(YTraversal& t) { return YvSetElementInPlace(t, YvCoordinate3Element::Kind(), this); }
// Both profile coordinate kinds share one element kind, so whichever came last is current; the
// converters tell them apart by type.
int YvProfileCoordinate2::Do(YTraversal& t) { return YvSetElementInPlace(t, YvProfileCoordElement::Kind(), this); }
int YvProfileCoordinate3::Do(YTraversal& t) { return YvSetElementInPlace(t, YvProfileCoordElement::Kind(), this); }
int YvNurbsProfile::Do(YTraversal& t) { return YvSetElement(t, YvProfileCurveElement::Kind(), this); }
int YvLinearProfile::Do(YTraversal& t) { return YvSetElement(t, YvProfileCurveElement::Kind(), this); }

// ---- Conversion ----

namespace {
YvElement* Element(YTraversal& t, int kind) { return static_cast<YvElement*>(t.GetElement(kind)); }

YvNode* ElementNode(YTraversal& t, int kind) {
    YvElement* e = Element(t, kind);
    return e ? e->node : nullptr;
}

template <class F>
void Send(F& field) {
    field.sendChanged();
}

// START_FIRST and START_NEW both begin a new contour; only ADD_TO_CURRENT continues the open one.
bool StartsContour(const YvSFEnum& linkage) {
    return linkage.getValue() == kYvStartFirst || linkage.getValue() == kYvStartNew;
}

void AddToContour(YvNode* contour, YvNode* piece) {
    if (contour && piece) static_cast<YvContour2D*>(contour)->addChild(piece);
}
}  // namespace

YvRef<YvNode> YvNurbsSurfaceInventor::BuildNurbsSurface(YTraversal& t) {
    YvNode* coordinates = ElementNode(t, YvCoordinate3Element::Kind());
    if (!coordinates) return nullptr;
    YvRef<YvNurbsSurface> surface(new YvNurbsSurface());
    // Shape hints can only clear the defaults: an unknown vertex order or a non-solid shape type
    // makes solid false, and a clockwise order makes ccw false; otherwise both stay true.
    if (YvNode* hints = ElementNode(t, YvShapeHintsElement::Kind()); hints && hints->IsA(&YvShapeHints::classType)) {
        const auto* h = static_cast<YvShapeHints*>(hints);
        if (h->vertexOrdering.getValue() == YvShapeHints::kUnknownOrdering ||
            h->shapeType.getValue() != YvShapeHints::kSolid) {
            surface->solid.setValue(false);
            Send(surface->solid);
        }
        if (h->vertexOrdering.getValue() == YvShapeHints::kClockwise) {
            surface->ccw.setValue(false);
            Send(surface->ccw);
        }
    }
    const int numU = numUControlPoints.getValue(), numV = numVControlPoints.getValue();
    surface->uKnot.setValues(uKnotVector.getNum(), uKnotVector.getValues());
    surface->uKnot.setNum(uKnotVector.getNum());
    surface->vKnot.setValues(vKnotVector.getNum(), vKnotVector.getValues());
    surface->vKnot.setNum(vKnotVector.getNum());
    surface->uDimension.setValue(numU);
    surface->vDimension.setValue(numV);
    // Order follows from the knot count, since knots = control points + order: 8 u knots over 4 u
    // points give uOrder 4.
    surface->uOrder.setValue(uKnotVector.getNum() - numU);
    Send(surface->uOrder);
    surface->vOrder.setValue(vKnotVector.getNum() - numV);
    Send(surface->vOrder);

    // A Coordinate3 list is copied whole, whatever numU x numV asks for.
    if (coordinates->IsA(&YvCoordinate3::classType)) {
        const auto* c = static_cast<YvCoordinate3*>(coordinates);
        surface->controlPoint.setValues(c->point.getNum(), c->point.getValues());
        surface->controlPoint.setNum(c->point.getNum());
    } else if (coordinates->IsA(&YvCoordinate4::classType)) {
        const auto* c = static_cast<YvCoordinate4*>(coordinates);
        const int count = c->point.getNum();
        surface->controlPoint.setNum(count);
        surface->weight.setNum(count);
        // Point and weight lists take the full count, but only the first min(numU x numV, count)
        // entries are filled, clamped at zero; e.g. 20 points for a 4 x 4 grid fill 16 entries and
        // leave 4 as setNum left them.
        const int n = std::max(0, std::min(numU * numV, count));
        for (int k = 0; k < n; ++k) {
            const Float4& p = c->point.values[k];
            surface->controlPoint.values[k] = Point3(p.v[0], p.v[1], p.v[2]);
            surface->weight.values[k] = p.v[3];
        }
    } else {
        // Coordinates of any other kind fail the conversion.
        return nullptr;
    }
    // Sent only after both the point and the weight lists are filled.
    Send(surface->controlPoint);
    return YvRef<YvNode>(surface.get());
}

bool YvNurbsSurfaceInventor::BuildNurbsCurve2D(YvNode* coordinates, const YvNurbsProfile& profile, YvNode* contour) {
    const bool planar = coordinates && coordinates->IsA(&YvProfileCoordinate2::classType);
    if (!planar && !(coordinates && coordinates->IsA(&YvProfileCoordinate3::classType))) return false;
    const int pointCount = planar ? static_cast<YvProfileCoordinate2*>(coordinates)->point.getNum()
                                  : static_cast<YvProfileCoordinate3*>(coordinates)->point.getNum();
    const int knots = profile.knotVector.getNum();
    const int indices = profile.index.getNum();
    const float* U = profile.knotVector.getValues();
    const int32_t* index = profile.index.getValues();
    // Every index is checked first, so a bad index fails before any piece reaches the contour.
    for (int k = 0; k < indices; ++k)
        if (index[k] < 0 || index[k] >= pointCount) return false;
    // As for surfaces, knots = indices + order; 4 knots over 2 indices give order 2.
    const int order = knots - indices;
    // start is the first knot, and the first index, of the current piece; run counts the equal
    // knots ending at i.
    int start = 0, run = 1;
    for (int i = 1; i < knots; ++i) {
        run = U[i] == U[i - 1] ? run + 1 : 1;
        // A piece ends where a knot run reaches length order; with start 0, the opening run (i <
        // order) does not end a piece.
        if (run != order || i + start < order) continue;
        // count is the piece's knot count minus order. Trace knots [0,0,1,1] with two indices and
        // order 2: i = 1 is the opening run and is skipped; i = 3 closes a piece with count 3 - 2
        // - 0 + 1 = 2, knots U[0..3] and points index[0] and index[1].
        const int count = i - order - start + 1;
        if (count >= 1) {
            YvRef<YvNurbsCurve2D> curve(new YvNurbsCurve2D());
            curve->order.setValue(order);
            curve->controlPoint.setNum(count);
            if (!planar) curve->weight.setNum(count);
            for (int k = 0; k < count; ++k) {
                // start + k is at most i - order, which is at most knots - 1 - order = indices -
                // 1, so q is always read from inside index.
                const int q = index[start + k];
                if (planar) {
                    curve->controlPoint.values[k] = static_cast<YvProfileCoordinate2*>(coordinates)->point.values[q];
                } else {
                    const Point3& p = static_cast<YvProfileCoordinate3*>(coordinates)->point.values[q];
                    // Three-component profile points hold x, y and the weight; x and y are copied
                    // as they stand.
                    curve->controlPoint.values[k] = YvVec2{p.x, p.y};
                    curve->weight.values[k] = p.z;
                }
            }
            curve->knot.setValues(i - start + 1, U + start);
            curve->knot.setNum(i - start + 1);
            AddToContour(contour, curve.get());
        }
        // The run of order equal knots that closed this piece also opens the next one.
        start = i - order + 1;
    }
    // Also true when no piece was found, or when contour was null and the pieces were added
    // nowhere.
    return true;
}

bool YvNurbsSurfaceInventor::BuildPolyline2D(YvNode* coordinates, const YvLinearProfile& profile,
                                             YvRef<YvNode>& out) {
    out = nullptr;
    // ProfileCoordinate3 or missing coordinates are not an error here: out stays null and the
    // caller's AddToContour then adds nothing.
    if (!coordinates || !coordinates->IsA(&YvProfileCoordinate2::classType)) return true;
    const auto* c = static_cast<YvProfileCoordinate2*>(coordinates);
    const int n = profile.index.getNum();
    YvRef<YvPolyline2D> line(new YvPolyline2D());
    line->point.setNum(n);
    for (int k = 0; k < n; ++k) {
        const int32_t q = profile.index.values[k];
        // A bad index returns false with out still null, so the partly filled line is never handed
        // out.
        if (q < 0 || q >= c->point.getNum()) return false;
        line->point.values[k] = c->point.values[q];
    }
    out = line.get();
    return true;
}

bool YvNurbsSurfaceInventor::BuildNode(YTraversal& t) {
    const YvRef<YvNode> surface = BuildNurbsSurface(t);
    if (!surface) return false;
    // The profiles in scope, newest first.
    std::vector<YvNode*> profiles;
    // Each profile node pushes its own element, so walking previous visits every profile in scope;
    // a node met twice is kept once, at its newest position.
    for (YStackableAttribute* e = Element(t, YvProfileCurveElement::Kind()); e; e = e->previous) {
        YvNode* node = static_cast<YvElement*>(e)->node;
        if (node && std::find(profiles.begin(), profiles.end(), node) == profiles.end()) profiles.push_back(node);
    }
    // Without profiles the result is the plain surface, with no TrimmedSurface around it.
    if (profiles.empty()) {
        child.setValue(surface.get());
        return true;
    }
    // These coordinates may be null or of a kind a builder rejects; each builder decides what that
    // means.
    YvNode* coordinates = ElementNode(t, YvProfileCoordElement::Kind());
    YvRef<YvTrimmedSurface> trimmed(new YvTrimmedSurface());
    trimmed->surface.setValue(surface.get());
    YvNode* contour = nullptr;
    // Each new contour is appended to the trimmed surface and receives every later piece until
    // another contour starts.
    auto startContour = [&] {
        YvRef<YvContour2D> c(new YvContour2D());
        trimmed->trimmingContour.append(c.get());
        contour = c.get();
    };
    // Oldest first, so pieces follow the order in which the profiles were traversed.
    for (auto it = profiles.rbegin(); it != profiles.rend(); ++it) {
        YvNode* p = *it;
        if (p->IsA(&YvNurbsProfile::classType)) {
            const auto* profile = static_cast<YvNurbsProfile*>(p);
            if (StartsContour(profile->linkage)) startContour();
            // An ADD_TO_CURRENT profile met before any contour is started is still built, but its
            // pieces are added nowhere.
            if (!BuildNurbsCurve2D(coordinates, *profile, contour)) return false;
        } else if (p->IsA(&YvLinearProfile::classType)) {
            const auto* profile = static_cast<YvLinearProfile*>(p);
            YvRef<YvNode> line;
            // The polyline is built before its contour is started, so a bad index fails without
            // leaving an empty contour behind.
            if (!BuildPolyline2D(coordinates, *profile, line)) return false;
            if (StartsContour(profile->linkage)) startContour();
            AddToContour(contour, line.get());
        } else {
            // Any other node in the profile element fails the whole conversion.
            return false;
        }
    }
    child.setValue(trimmed.get());
    return true;
}

int YvNurbsSurfaceInventor::Do(YTraversal& t) {
    // built is set before BuildNode runs, so a failure is not retried on later traversals and
    // child keeps whatever it held.
    if (!built) {
        built = 1;
        failed = !BuildNode(t);
    }
    if (failed) return 0;
    YvNode* c = child.getValue();
    return c ? c->Traverse(&t) : 0;
}

int YvNurbsSurfaceInventor::Do(YglRenderTraversal& t) {
    if (!built) {
        built = 1;
        failed = !BuildNode(t);
    }
    if (failed) return 0;
    YvNodeShell::ApplyVrml1Appearance(t);
    // Room for the states of the surface drawn next in the execute buffer.
    if (RenderState* rs = RenderStateOf(t);
        rs && !rs->level6 && rs->BufferLocked() && rs->BufferCapacity() - rs->PendingBytes() <= 128)
        rs->FlushExecuteBuffer();
    YvNode* c = child.getValue();
    return c ? c->Traverse(&t) : 0;
}

int YvNurbsCurveInventor::Do(YTraversal& t) {
    if (!built) {
        built = 1;
        // failed starts set and is cleared only when coordinates of a known kind are found;
        // otherwise the curve is dropped and, since built is already set, it is never rebuilt.
        failed = 1;
        YvNode* coordinates = ElementNode(t, YvCoordinate3Element::Kind());
        YvRef<YvNurbsCurve> curve(new YvNurbsCurve());
        const int n = numControlPoints.getValue();
        curve->knot.setValues(knotVector.getNum(), knotVector.getValues());
        curve->knot.setNum(knotVector.getNum());
        // order = knots - points, as for the surface: 5 knots over 3 points give order 2.
        curve->order.setValue(knotVector.getNum() - n);
        Send(curve->order);
        if (coordinates && coordinates->IsA(&YvCoordinate3::classType)) {
            const auto* c = static_cast<YvCoordinate3*>(coordinates);
            // Every Coordinate3 point is copied, then the list is cut or lengthened to
            // numControlPoints, or to 0 when that is negative.
            curve->controlPoint.setValues(c->point.getNum(), c->point.getValues());
            curve->controlPoint.setNum(std::max(0, n));
            failed = 0;
        } else if (coordinates && coordinates->IsA(&YvCoordinate4::classType)) {
            const auto* c = static_cast<YvCoordinate4*>(coordinates);
            curve->controlPoint.setNum(std::max(0, n));
            curve->weight.setNum(std::max(0, n));
            // Only the first min(n, available) Coordinate4 points are unpacked into point and
            // weight.
            for (int k = 0; k < std::min(n, c->point.getNum()); ++k) {
                const Float4& p = c->point.values[k];
                curve->controlPoint.values[k] = Point3(p.v[0], p.v[1], p.v[2]);
                curve->weight.values[k] = p.v[3];
            }
            failed = 0;
        }
        if (!failed) {
            Send(curve->controlPoint);
            child.setValue(curve.get());
        }
    }
    if (failed) return 0;
    YvNode* c = child.getValue();
    return c ? c->Traverse(&t) : 0;
}

// Rendering takes the plain path: unlike the surface, no VRML 1.0 appearance is applied and no
// buffer is flushed.
int YvNurbsCurveInventor::Do(YglRenderTraversal& t) { return Do(static_cast<YTraversal&>(t)); }
