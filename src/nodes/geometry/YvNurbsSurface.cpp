/*
 * NurbsSurface and NurbsCurve are geometry nodes that turn their NURBS fields into a shell for the
 * YvNodeShell base. validate checks the counts once and leaves the validated and invalid flags
 * set. BuildShell consults those flags, makes a YNurbsShell for a surface or a YPolyline sampled
 * here for a curve, and hands it to setShell. Rendering goes through nurbsdraw::Prologue. A field
 * change either updates a kept surface shell in place or drops it, so that the next traversal
 * builds again.
 */
#include "nodes/geometry/YvNurbsSurface.h"

#include <algorithm>
#include <vector>

#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "geometry/BSpline.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YPolyShells.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "nodes/geometry/YvNurbsDraw.h"

RT_DEFINE_TYPE(YvNurbsSurface, YvNodeShell);
RT_DEFINE_TYPE(YvNurbsCurve, YvNodeShell);

namespace {
using S = YvNurbsSurface;
const YvFieldDecl kSurfaceFields[] = {
    {"uDimension", kYvExposedField, yvFieldOf<&S::uDimension>},
    {"vDimension", kYvExposedField, yvFieldOf<&S::vDimension>},
    {"controlPoint", kYvExposedField, yvFieldOf<&S::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&S::weight>},
    {"texCoord", kYvExposedField, yvFieldOf<&S::texCoord>},
    {"uOrder", kYvExposedField, yvFieldOf<&S::uOrder>},
    {"vOrder", kYvExposedField, yvFieldOf<&S::vOrder>},
    {"uKnot", kYvExposedField, yvFieldOf<&S::uKnot>},
    {"vKnot", kYvExposedField, yvFieldOf<&S::vKnot>},
    {"uTessellation", kYvExposedField, yvFieldOf<&S::uTessellation>},
    {"vTessellation", kYvExposedField, yvFieldOf<&S::vTessellation>},
    {"solid", kYvExposedField, yvFieldOf<&S::solid>},
    {"ccw", kYvExposedField, yvFieldOf<&S::ccw>},
};
using C = YvNurbsCurve;
const YvFieldDecl kCurveFields[] = {
    {"dimension", kYvExposedField, yvFieldOf<&C::dimension>},
    {"tessellation", kYvExposedField, yvFieldOf<&C::tessellation>},
    {"knot", kYvExposedField, yvFieldOf<&C::knot>},
    {"order", kYvExposedField, yvFieldOf<&C::order>},
    {"controlPoint", kYvExposedField, yvFieldOf<&C::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&C::weight>},
};
}  // namespace

YvClassFields YvNurbsSurface::fields(kSurfaceFields, &YvNodeShell::fields);
YvClassFields YvNurbsCurve::fields(kCurveFields, &YvNodeShell::fields);

YvNurbsSurface::YvNurbsSurface() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsSurface::getFieldData() { return fields.data(); }

YvNurbsCurve::YvNurbsCurve() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsCurve::getFieldData() { return fields.data(); }

// ---- NurbsSurface ----

namespace {
// Order checks shared by both directions: false (invalid), with the message
// for an order outside 1 to 16 or above a dimension of at least 1. A direction
// without control points says nothing here: the point count is reported.
bool CheckOrder(Reporter* r, int order, int dimension, const char* message) {
    if (order >= 1 && order <= kMaxBSplineOrder && order <= dimension) return true;
    if (order < 1 || order > kMaxBSplineOrder || dimension >= 1) ReportWarning(r, "%s", message);
    return false;
}

// False (invalid) for a decreasing pair, after the two messages.
bool CheckIncreasing(Reporter* r, const YvMFFloat& knots, const char* name) {
    const float* k = knots.getValues();
    // Only the first decreasing pair is reported, with its indices and values.
    for (int i = 1; i < knots.getNum(); ++i)
        if (k[i] < k[i - 1]) {
            ReportWarning(r, "NurbsSurface: not increasing elements in %s!", name);
            ReportWarning(r, "%s[%i]<%s[%i], %f<%f", name, i, name, i - 1, double(k[i]), double(k[i - 1]));
            return false;
        }
    return true;
}

void Grow(Box3& box, const Point3& p, bool first) {
    if (first) box = Box3(p, p);
    else p.ExtendBox(box.min, box.max);
}

YNurbsShell* NurbsShellOf(YvNodeShell& node) {
    YShell* s = node.getShell();
    return s && s->IsA(&YNurbsShell::classType) ? static_cast<YNurbsShell*>(s) : nullptr;
}
}  // namespace

bool YvNurbsSurface::validate(Reporter* r) {
    validated = 1;
    invalid = 0;
    const int nu = uDimension.getValue(), nv = vDimension.getValue();
    const int ou = uOrder.getValue(), ov = vOrder.getValue();
    // An order above its dimension or of a zero dimension has no span to
    // evaluate; the basis work arrays hold 16 values.
    if (!CheckOrder(r, ou, nu, "NurbsSurface: Unsupported uOrder")) invalid = 1;
    if (!CheckOrder(r, ov, nv, "NurbsSurface: Unsupported vOrder")) invalid = 1;
    const struct {
        const YvMFFloat& knots;
        int64_t expected;
    } vectors[] = {{uKnot, int64_t(nu) + ou}, {vKnot, int64_t(nv) + ov}};
    for (const auto& v : vectors) {
        // An empty knot vector is accepted, and BuildShell then passes null for it. A vector
        // longer than dimension plus order only warns, while a shorter one also invalidates: with
        // dimension 4 and order 3, 8 knots warn and 6 invalidate.
        if (v.knots.getNum() == 0 || v.knots.getNum() == v.expected) continue;
        ReportWarning(r, "NurbsSurface: Bad length of knot vector");
        if (v.knots.getNum() < v.expected) invalid = 1;
    }
    const bool increasing = CheckIncreasing(r, uKnot, "uKnot") && CheckIncreasing(r, vKnot, "vKnot");
    const int64_t all = int64_t(nu) * nv;
    const int points = controlPoint.getNum();
    // At least two points and at least the full net of uDimension times vDimension; extra points
    // only warn below, and the surface stays valid.
    const bool enoughPoints = points >= 2 && points >= all;
    const int weights = weight.getNum();
    // No weight, one weight, or one weight per net point.
    const bool weightsFit = weights == 0 || weights == 1 || weights == all;
    if (!increasing) {
        // Decreasing knots fail this attempt only: the next one builds (the shell
        // evaluates them without dividing by zero). Points and weights that do
        // not fit the net are still refused, without their messages, since the
        // shell would read past them.
        if (!enoughPoints || !weightsFit) invalid = 1;
        return false;
    }
    if (points >= 2 && points != all) ReportWarning(r, "NurbsSurface: Bad number of controlPoints");
    if (!enoughPoints) invalid = 1;
    if (!weightsFit) {
        ReportWarning(r, "NurbsSurface: Bad length of weight");
        invalid = 1;
    }
    return !invalid;
}

int YvNurbsSurface::BuildShell(YTraversal& t) {
    // Only a first validation can stop the build through its result; after that only invalid can,
    // which is how decreasing knots fail once and build on the next traversal.
    if (!validated && !validate(nurbsdraw::ReporterOf(t))) return 0;
    if (invalid) return 0;
    YvRef<YNurbsShell> shell(new YNurbsShell());
    const bool built = shell->SetSurface(
        uDimension.getValue(), vDimension.getValue(), uOrder.getValue(), vOrder.getValue(), controlPoint.getValues(),
        weight.getNum(), weight.getValues(), uKnot.getNum() ? uKnot.getValues() : nullptr,
        vKnot.getNum() ? vKnot.getValues() : nullptr, uTessellation.getValue(), vTessellation.getValue());
    if (!built) return 0;
    shell->GetBoundingBox();
    setShell(shell.get());
    return 1;
}

int YvNurbsSurface::Do(YglRenderTraversal& t) {
    if (!getShell()) BuildShell(t);
    YNurbsShell* shell = NurbsShellOf(*this);
    // A shell that is not a YNurbsShell, such as one handed in through setShell, is not drawn
    // here; the generic YNode traversal runs instead.
    if (!shell) return YNode::Do(static_cast<YTraversal&>(t));
    // An invisible surface answers -4, like a culled one.
    const int go = nurbsdraw::Prologue(t, shell->GetBoundingBox(), -4, [&] { return DeferShape(t); });
    if (go != 1) return go;
    // The scale is set on every draw, so the current scale of an enclosing NurbsGroup applies.
    shell->SetTessellationScale(nurbsdraw::TessellationScale(t));
    return nurbsdraw::DrawCounted(t, *shell, solid.getValue(), ccw.getValue(), {drawnFrame, drawn, drawnTriangles});
}

int YvNurbsSurface::DoRaySelect(YPathTraversal& base) {
    // Unlike the base pick, this builds a missing shell. It sets the facing from solid and ccw
    // before traversing under this node's path entry.
    auto& t = static_cast<YRaySelectTraversal&>(base);
    t.solid = solid.getValue();
    t.clockwise = !ccw.getValue();
    if (!getShell()) BuildShell(t);
    if (!getShell()) return 0;
    YPathScope path(t, this);
    return getShell()->Traverse(&t);
}

int YvNurbsSurface::Do(YBBoxTraversal& t) {
    if (getShell()) return YvNodeShell::Do(t);
    // Without a shell, the box of the raw control points is added and weights are ignored; with no
    // points nothing is added and the answer is 0.
    if (controlPoint.getNum() == 0) return 0;
    Box3 box;
    box.SetEmpty();
    for (int i = 0; i < controlPoint.getNum(); ++i) Grow(box, controlPoint.getValues()[i], i == 0);
    t.AddBox(box);
    return 1;
}

int YvNurbsSurface::OnFieldChanged(YvField* field) {
    touchBrowser();
    YNurbsShell* shell = NurbsShellOf(*this);
    bool keep = false;
    // Without a surface shell, a change only asks for validation again. Otherwise solid and ccw
    // keep the shell, control points and weights are handed to it in place when it accepts them,
    // and tessellation is updated in place. Any other field, such as dimensions, orders, knots or
    // texCoord, drops the shell.
    if (!shell) {
        validated = 0;
    } else if (field == &solid || field == &ccw) {
        keep = true;
    } else if (field == &controlPoint) {
        // A value too short for the dimensions goes through validation again.
        keep = shell->setControlPoints(controlPoint.getNum(), controlPoint.getValues());
    } else if (field == &weight) {
        const int n = weight.getNum();
        keep = (n == 0 || n == 1 || int64_t(n) == int64_t(uDimension.getValue()) * vDimension.getValue()) &&
               shell->setWeights(n, weight.getValues());
    } else if (field == &uTessellation || field == &vTessellation) {
        shell->SetTessellation(uTessellation.getValue(), vTessellation.getValue());
        keep = true;
    }
    if (shell && !keep) {
        setShell(nullptr);
        validated = 0;
    }
    // YvNode's handler is called rather than YvNodeShell's, which would drop the cached shell that
    // this method may have kept.
    return YvNode::OnFieldChanged(field);
}

// ---- NurbsCurve ----

bool YvNurbsCurve::validate() {
    validated = 1;
    invalid = 0;
    Reporter* r = getBrowser() ? getBrowser()->GetReporter() : nullptr;
    const int n = controlPoint.getNum();
    if (n < 2) {
        invalid = 1;
        return false;
    }
    const int o = order.getValue();
    if (o < 1 || o > kMaxBSplineOrder || o > n) {
        invalid = 1;
        if (r) ReportWarning(r, "NurbsCurve: Unsupported order");
        return false;
    }
    if (knot.getNum() != n + o) {
        invalid = 1;
        if (r) {
            ReportWarning(r, "NurbsCurve: Bad length of knot vector");
            ReportWarning(r, "Got %i, Expected %i", knot.getNum(), n + o);
        }
        return false;
    }
    const float* k = knot.getValues();
    for (int i = 1; i < knot.getNum(); ++i)
        if (k[i] < k[i - 1]) {
            // Reported, but the curve is still built (over knots made
            // non-decreasing, see BuildShell).
            if (r) ReportWarning(r, "NurbsCurve: not increasing elements!");
            return false;
        }
    if (weight.getNum() != 0 && weight.getNum() != n) {
        invalid = 1;
        if (r) ReportWarning(r, "NurbsCurve: Bad length of keyWeight");
    }
    return !invalid;
}

int YvNurbsCurve::BuildShell(YTraversal&) {
    // The old shell goes first, so a failed build leaves none.
    setShell(nullptr);
    const int N = controlPoint.getNum();
    // A tessellation of 1 or less means twice the point count: 4 control points give 8 segments
    // and 9 samples.
    const int segments = tessellation.getValue() > 1 ? tessellation.getValue() : 2 * N;
    if (!validated) validate();
    if (invalid) return 0;
    const int p = order.getValue() - 1;
    // Over a knot smaller than the one before it the basis recursion can divide
    // zero by zero: such a knot is raised to its predecessor, so that every
    // point of the curve is a number.
    std::vector<float> knots(knot.getValues(), knot.getValues() + knot.getNum());
    // Example: knots 0 1 0.5 2 become 0 1 1 2.
    for (size_t i = 1; i < knots.size(); ++i) knots[i] = std::max(knots[i], knots[i - 1]);
    const float* U = knots.data();
    const float end = U[N];
    const float dt = (end - U[p]) / float(segments);
    // Weights are used only when there is exactly one per point; otherwise the curve is
    // unweighted.
    const float* w = weight.getNum() == N ? weight.getValues() : nullptr;
    const float* P = &controlPoint.getValues()[0].x;
    std::vector<Point3> points(size_t(segments) + 1);
    std::vector<int32_t> list(size_t(segments) + 2);
    // The index list holds the point count first and then every point in order, making one
    // polyline through all the samples.
    list[0] = segments + 1;
    float t = U[p];
    for (int i = 0; i <= segments; ++i) {
        // Repeatedly adding dt can pass the end through rounding; the sample is then taken just
        // below the end.
        if (t > end) t = end - 1e-7f;
        float out[3];
        CurvePoint(N - 1, p, U, P, w, t, out);
        points[i] = {out[0], out[1], out[2]};
        list[i + 1] = i;
        t += dt;
    }
    YvRef<YPolyline> line(new YPolyline(segments + 1, points.data(), int(list.size()), list.data()));
    line->Update();
    setShell(line.get());
    rebuild = 0;
    return 1;
}

// Any field change sets rebuild, so the next render builds the curve again. An invisible curve
// answers 0. The curve is drawn without the NURBS statistics or scale, and the traverse result is
// replaced by 1.
int YvNurbsCurve::Do(YglRenderTraversal& t) {
    if (!getShell() || rebuild) BuildShell(t);
    YShell* shell = getShell();
    if (!shell) return YNode::Do(static_cast<YTraversal&>(t));
    const int go = nurbsdraw::Prologue(t, shell->GetBoundingBox(), 0, [&] { return DeferShape(t); });
    if (go != 1) return go;
    shell->Traverse(&t);
    return 1;
}

int YvNurbsCurve::Do(YBBoxTraversal& t) {
    if (getShell()) return YvNodeShell::Do(t);
    const int n = controlPoint.getNum();
    if (n == 0) return 0;
    // Weights take effect only when there are at least as many as points; each point is then
    // divided by its weight.
    const bool weighted = weight.getNum() >= n;
    Box3 box;
    box.SetEmpty();
    for (int i = 0; i < n; ++i) {
        Point3 p = controlPoint.getValues()[i];
        if (weighted) {
            const float w = weight.getValues()[i];
            p = {p.x / w, p.y / w, p.z / w};
        }
        Grow(box, p, i == 0);
    }
    t.AddBox(box);
    return 1;
}

int YvNurbsCurve::OnFieldChanged(YvField* field) {
    // Every change forces a rebuild and a new validation. YvNode's handler is called rather than
    // YvNodeShell's, and BuildShell drops the old shell itself.
    rebuild = 1;
    validated = 0;
    touchBrowser();
    return YvNode::OnFieldChanged(field);
}
