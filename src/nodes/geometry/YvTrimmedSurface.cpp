/*
 * Defines three scene nodes: a 2D NURBS trimming curve, a 2D polyline, and a trimmed NURBS surface
 * built from them. The trimmed surface resolves its `surface` node to a YvNurbsSurface, builds
 * that surface's shell if needed, and wraps it in a YTrimmedNurbsShell. Each `trimmingContour`
 * entry becomes one or more curves or polylines inside a Begin/EndContour pair. Rendering, ray
 * selection and bounding-box passes all call BuildShell when there is no shell or `built` is
 * cleared. Field and surface changes clear `built` or touch the shell, so the next traversal
 * rebuilds lazily.
 */
#include "nodes/geometry/YvTrimmedSurface.h"

#include <vector>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "geometry/BSpline.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YTrimmedNurbsShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "nodes/geometry/YvNurbsDraw.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvShape.h"

// Each type is registered with its parent type, so the IsA checks below also accept subclasses.
RT_DEFINE_TYPE(YvNurbsCurve2D, YvNode);
RT_DEFINE_TYPE(YvPolyline2D, YvNode);
RT_DEFINE_TYPE(YvTrimmedSurface, YvNodeShell);

namespace {
using C = YvNurbsCurve2D;
const YvFieldDecl kCurve2DFields[] = {
    {"tessellation", kYvExposedField, yvFieldOf<&C::tessellation>},
    {"knot", kYvExposedField, yvFieldOf<&C::knot>},
    {"order", kYvExposedField, yvFieldOf<&C::order>},
    {"controlPoint", kYvExposedField, yvFieldOf<&C::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&C::weight>},
};
const YvFieldDecl kPolylineFields[] = {
    {"point", kYvExposedField, yvFieldOf<&YvPolyline2D::point>},
};
using T = YvTrimmedSurface;
// Besides the two exposed fields, the table declares two input events that accept only an MFNode
// value and are dispatched to the member handlers.
const YvFieldDecl kTrimmedSurfaceFields[] = {
    {"trimmingContour", kYvExposedField, yvFieldOf<&T::trimmingContour>},
    {"surface", kYvExposedField, yvFieldOf<&T::surface>},
    {.name = "addTrimmingContour",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&T::addTrimmingContour),
     .handlerType = &YvMFNode::classType,
     .handlerTypeId = kYvMFNode},
    {.name = "removeTrimmingContour",
     .kind = kYvMethodEventIn,
     .handler = static_cast<YvEventHandler>(&T::removeTrimmingContour),
     .handlerType = &YvMFNode::classType,
     .handlerTypeId = kYvMFNode},
};
}  // namespace

YvClassFields YvNurbsCurve2D::fields(kCurve2DFields);
YvClassFields YvPolyline2D::fields(kPolylineFields);
// Chaining to YvNodeShell::fields makes the inherited shell fields part of this node's field set
// as well.
YvClassFields YvTrimmedSurface::fields(kTrimmedSurfaceFields, &YvNodeShell::fields);

YvNurbsCurve2D::YvNurbsCurve2D() { fields.attach(this); }
YvFieldData* YvNurbsCurve2D::getFieldData() { return fields.data(); }

YvPolyline2D::YvPolyline2D() { fields.attach(this); }
YvFieldData* YvPolyline2D::getFieldData() { return fields.data(); }

// The contour list starts with zero entries; contours come from the file or from
// addTrimmingContour.
YvTrimmedSurface::YvTrimmedSurface() {
    trimmingContour.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvTrimmedSurface::getFieldData() { return fields.data(); }

// Returns 0 without changing anything for a null value, a non-MFNode value or an empty list.
// Otherwise it appends the nodes, marks the field as no longer default and sends a change
// notification.
int YvTrimmedSurface::addTrimmingContour(YvField* value) {
    if (!value || !value->IsA(&YvMFNode::classType)) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    if (list->getNum() == 0) return 0;
    trimmingContour.add(*list);
    trimmingContour.setDefault(false);
    trimmingContour.sendChanged();
    return 1;
}

// Uses the same rejection rules as addTrimmingContour, but leaves the field's default flag as it
// is.
int YvTrimmedSurface::removeTrimmingContour(YvField* value) {
    if (!value || !value->IsA(&YvMFNode::classType)) return 0;
    auto* list = static_cast<YvMFNode*>(value);
    if (list->getNum() == 0) return 0;
    trimmingContour.remove(*list);
    trimmingContour.sendChanged();
    return 1;
}

// ---- NurbsCurve2D and Polyline2D ----

namespace {
// The box of 2D points (z = 0), each divided by its weight when given; 0
// without points.
int AddPointBox(YBBoxTraversal& t, int n, const YvVec2* points, const float* weights) {
    if (n <= 0) return 0;
    Box3 box;
    for (int i = 0; i < n; ++i) {
        const float w = weights ? weights[i] : 1.0f;
        // Weighted points are projected before boxing; for example, (2, 4) with weight 2
        // contributes (1, 2, 0).
        const Point3 p{points[i].x / w, points[i].y / w, 0};
        // The first point seeds the box, so a default-constructed Box3 never takes part in the
        // extent.
        if (i == 0) box = Box3(p, p);
        else p.ExtendBox(box.min, box.max);
    }
    t.AddBox(box);
    return 1;
}

// The checks both curve validations share; prefix names the node in messages.
bool CheckCurve2D(YvNurbsCurve2D& c, Reporter* r, const char* unsupported, const char* badKnots,
                  const char* decreasing, const char* badWeights) {
    const int n = c.controlPoint.getNum();
    if (n < 2) {
        if (r && unsupported == nullptr) ReportWarning(r, "NurbsCurve2D: Bad length of control point vector");
        return false;
    }
    const int o = c.order.getValue();
    if (o < 1 || o > kMaxBSplineOrder) {
        if (r) ReportWarning(r, "%s", unsupported ? unsupported : "NurbsCurve2D: Unsupported order");
        return false;
    }
    // The knot count must be control points plus order; for example, 4 points of order 3 need
    // exactly 7 knots.
    if (c.knot.getNum() != n + o) {
        if (r) {
            ReportWarning(r, "%s", badKnots);
            ReportWarning(r, "Got %i, Expected %i", c.knot.getNum(), n + o);
        }
        return false;
    }
    const float* k = c.knot.getValues();
    // Equal neighbouring knots pass; only a strict decrease is rejected.
    for (int i = 1; i < c.knot.getNum(); ++i)
        if (k[i] < k[i - 1]) {
            if (r) ReportWarning(r, "%s", decreasing);
            return false;
        }
    // Weights are either absent or given one per control point.
    if (c.weight.getNum() != 0 && c.weight.getNum() != n) {
        if (r) ReportWarning(r, "%s", badWeights);
        return false;
    }
    return true;
}
}  // namespace

bool YvNurbsCurve2D::validateTrim(Reporter* r) {
    if (!CheckCurve2D(*this, r, nullptr, "NurbsCurve2D: Bad length of knot vector",
                      "NurbsCurve2D: nonincreasing elements!", "NurbsCurve2D: Bad length of keyWeight"))
        return false;
    // Missing weights default to 1, so later code can always read one weight per control point.
    if (weight.getNum() == 0) {
        // Written directly: no event, the curve stays as it was read.
        weight.setNum(controlPoint.getNum());
        for (int i = 0; i < controlPoint.getNum(); ++i) weight.values[i] = 1.0f;
    }
    return true;
}

int YvNurbsCurve2D::Do(YglRenderTraversal& t) {
    // `validated` is set before checking, so a failed curve is reported once, not every frame,
    // until OnFieldChanged clears it.
    if (!validated) {
        validated = 1;
        Reporter* r = getBrowser() ? getBrowser()->GetReporter() : nullptr;
        // `invalid` records the result for this render path; the defaulted weights here are
        // written through set1Value, unlike validateTrim's direct writes.
        const bool ok = controlPoint.getNum() >= 2 &&
                        CheckCurve2D(*this, r, "NurbsCurve: Unsupported order", "NurbsCurve: Bad length of knot vector",
                                     "NurbsCurve: not increasing elements!", "NurbsCurve: Bad length of keyWeight");
        invalid = !ok;
        if (ok && weight.getNum() == 0) {
            weight.setNum(controlPoint.getNum());
            for (int i = 0; i < controlPoint.getNum(); ++i) weight.set1Value(i, 1.0f);
        }
    }
    YvNode* a = t.currentAppearance;
    // The current appearance is applied only if none has been applied yet and the node really is a
    // YvAppearance.
    if (!t.appearanceApplied && a && a->IsA(&YvAppearance::classType)) static_cast<YvAppearance*>(a)->apply(t);
    return 0;
}

int YvNurbsCurve2D::Do(YBBoxTraversal& t) {
    const int n = controlPoint.getNum();
    // Weights are used only when at least one per control point exists; otherwise the points are
    // boxed unweighted.
    return AddPointBox(t, n, controlPoint.getValues(), weight.getNum() >= n ? weight.getValues() : nullptr);
}

int YvNurbsCurve2D::OnFieldChanged(YvField* field) {
    changed = 1;
    validated = 0;
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

int YvPolyline2D::Do(YglRenderTraversal& t) {
    YvNode* a = t.currentAppearance;
    if (!t.appearanceApplied && a && a->IsA(&YvAppearance::classType)) static_cast<YvAppearance*>(a)->apply(t);
    return 0;
}

int YvPolyline2D::Do(YBBoxTraversal& t) { return AddPointBox(t, point.getNum(), point.getValues(), nullptr); }

int YvPolyline2D::OnFieldChanged(YvField* field) {
    changed = 1;
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}

// ---- TrimmedSurface ----

namespace {
YvNurbsSurface* SurfaceOf(YvSFNode& field, YTraversal* t) {
    YvNode* n = field.getValue();
    // The stored node is resolved through effectiveNode first, and then must be a YvNurbsSurface,
    // or the result is null.
    if (n) n = n->effectiveNode(t);
    return n && n->IsA(&YvNurbsSurface::classType) ? static_cast<YvNurbsSurface*>(n) : nullptr;
}

YNurbsShell* NurbsShellOf(YvNurbsSurface& s) {
    YShell* shell = s.getShell();
    return shell && shell->IsA(&YNurbsShell::classType) ? static_cast<YNurbsShell*>(shell) : nullptr;
}

YTrimmedNurbsShell* TrimmedShellOf(YvNodeShell& node) {
    YShell* shell = node.getShell();
    return shell && shell->IsA(&YTrimmedNurbsShell::classType) ? static_cast<YTrimmedNurbsShell*>(shell) : nullptr;
}

void AddCurve(YTrimmedNurbsShell& shell, YvNurbsCurve2D& c) {
    // Coordinates are passed as a float array starting at the first point's x; in BuildShell,
    // validateTrim has already ensured at least two points.
    shell.AddCurve(c.order.getValue(), c.controlPoint.getNum(), &c.controlPoint.getValues()[0].x, c.weight.getNum(),
                   c.weight.getValues(), c.knot.getNum(), c.knot.getValues(), c.tessellation.getValue());
}
}  // namespace

int YvTrimmedSurface::BuildShell(YTraversal& t) {
    Reporter* r = nurbsdraw::ReporterOf(t);
    // The old shell is dropped and `built` and `error` are set first, so every early return leaves
    // no shell and the error flag set. Because Do sees no shell, a failed build is retried on each
    // traversal.
    setShell(nullptr);
    built = 1;
    error = 1;
    YvNurbsSurface* s = SurfaceOf(surface, &t);
    // Returns -1 when there is no usable surface node; every other path returns 0.
    if (!s) return -1;
    YvRef<YTrimmedNurbsShell> shell(new YTrimmedNurbsShell());
    // The surface's own shell is built on demand, because the trimmed shell wraps it.
    if (!s->getShell()) s->BuildShell(t);
    if (!shell->SetSurface(NurbsShellOf(*s))) {
        ReportError(r, "Trimmed Surface, bad surface");
        return 0;
    }
    // Curve warnings go to the node's own browser, none without one.
    Reporter* warnings = getBrowser() ? getBrowser()->GetReporter() : nullptr;
    for (int i = 0; i < trimmingContour.getNum(); ++i) {
        YvNode* entry = trimmingContour.get1Value(i);
        if (!entry) continue;
        // The resolved entry is held by reference while its curves are read.
        YvRef<YvNode> held(entry->effectiveNode(&t));
        YvNode* n = held.get();
        if (n && n->IsA(&YvContour2D::classType)) {
            auto* contour = static_cast<YvContour2D*>(n);
            shell->BeginContour();
            for (int k = 0; k < contour->children.getNum(); ++k) {
                YvRef<YvNode> child(contour->children.get1Value(k));
                YvNode* c = child.get();
                if (c && c->IsA(&YvNurbsCurve2D::classType)) {
                    auto* curve = static_cast<YvNurbsCurve2D*>(c);
                    if (!curve->validateTrim(warnings)) {
                        ReportError(r, "Trimmed Surface, bad trimming curve within contour2D#%d", i);
                        // A bad curve stops the rest of this contour, but EndContour below still
                        // closes it with the curves already added.
                        break;
                    }
                    AddCurve(*shell, *curve);
                } else if (c && c->IsA(&YvPolyline2D::classType)) {
                    auto* line = static_cast<YvPolyline2D*>(c);
                    shell->AddPolyline(line->point.getNum(), &line->point.getValues()[0].x);
                } else {
                    ReportError(r, "Trimmed Surface, unknown trimming curve within contour2D#%d", i);
                    break;
                }
            }
            shell->EndContour();
        } else if (n && n->IsA(&YvNurbsCurve2D::classType)) {
            auto* curve = static_cast<YvNurbsCurve2D*>(n);
            shell->BeginContour();
            if (curve->validateTrim(warnings)) AddCurve(*shell, *curve);
            else ReportError(r, "Trimmed Surface, bad trimming curve within contour2D#%d", i);
            shell->EndContour();
        } else {
            // Unknown entries are reported and skipped without opening a contour.
            ReportError(r, "Trimmed Surface, unknown trimming curve #%d", i);
        }
    }
    setShell(shell.get());
    error = 0;
    built = 1;
    return 0;
}

int YvTrimmedSurface::Do(YglRenderTraversal& t) {
    if (!getShell() || !built) BuildShell(t);
    YTrimmedNurbsShell* shell = TrimmedShellOf(*this);
    // Without a trimmed shell, the node falls back to the plain node behaviour.
    if (!shell) return YNode::Do(static_cast<YTraversal&>(t));
    // Any Prologue result other than 1 ends the draw and is returned as-is.
    const int go = nurbsdraw::Prologue(t, shell->GetBoundingBox(), -4, [&] { return DeferShape(t); });
    if (go != 1) return go;
    YvNurbsSurface* s = SurfaceOf(surface, &t);
    if (!s) return 0;
    if (!s->getShell()) s->BuildShell(t);
    // A surface that rebuilt its shell hands the new one over.
    if (YNurbsShell* current = NurbsShellOf(*s); current && current != shell->surface()) shell->SetSurface(current);
    shell->SetTessellationScale(nurbsdraw::TessellationScale(t));
    // The surface's solid and ccw settings control drawing, and the three counters record what was
    // drawn for this node.
    return nurbsdraw::DrawCounted(t, *shell, s->solid.getValue(), s->ccw.getValue(), {drawnFrame, drawn, drawnTriangles});
}

int YvTrimmedSurface::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    YvNurbsSurface* s = SurfaceOf(surface, &t);
    if (!s) return 0;
    // The selection traversal takes solid and winding from the surface before the shell is built,
    // and clockwise is the negation of ccw.
    t.solid = s->solid.getValue();
    t.clockwise = !s->ccw.getValue();
    if (!getShell() || !built) BuildShell(t);
    if (!getShell()) return 0;
    YPathScope path(t, this);
    return getShell()->Traverse(&t);
}

int YvTrimmedSurface::Do(YBBoxTraversal& t) {
    // Building first makes the shell's box available to the base class pass.
    if (!getShell() || !built) BuildShell(t);
    return YvNodeShell::Do(t);
}

int YvTrimmedSurface::OnFieldChanged(YvField* field) {
    // Any own field change forces a full rebuild on the next traversal.
    built = 0;
    return YvNodeShell::OnFieldChanged(field);
}

int YvTrimmedSurface::OnChildChanged(YvNode* child) {
    YvNode* s = surface.getValue();
    // Only a change from the current surface node reacts here, and only when it is a NurbsSurface.
    // An existing shell is touched; otherwise the node is marked unbuilt. Returns 1 when handled.
    if (!child || child != s || !s->IsA(&YvNurbsSurface::classType)) return 0;
    if (YShell* shell = getShell()) shell->Touch();
    else built = 0;
    return 1;
}
