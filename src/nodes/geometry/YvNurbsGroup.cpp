/*
 * Fields and behaviour of the NURBS helper nodes. NurbsGroup scales the traversal's NURBS
 * tessellation for its subtree and restores it afterwards. Contour2D registers itself as a parent
 * of its children so that their edits reach it, and never draws. CoordinateDeformer, once its
 * volume checks out, writes deformed copies of input Coordinate points into output Coordinate
 * nodes before rendering its children. NurbsPositionInterpolator validates lazily and sends a
 * curve point for each fraction.
 */
#include "nodes/geometry/YvNurbsGroup.h"

#include <vector>

#include "base/Matrix4.h"
#include "base/Reporter.h"
#include "nodes/YNodeBrowser.h"
#include "geometry/BSpline.h"
#include "vrml/YvFieldForward.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YvNodeRef.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/geometry/YvNurbsDraw.h"

RT_DEFINE_TYPE(YvNurbsGroup, Yv2Group);
RT_DEFINE_TYPE(YvContour2D, Yv2Group);
RT_DEFINE_TYPE(YvCoordinateDeformer, Yv2Group);
RT_DEFINE_TYPE(YvNurbsPositionInterpolator, YvInterpolator);

namespace {
using namespace yv2GroupDecl;
const YvFieldDecl kNurbsGroupFields[] = {
    kBboxSize,
    kBboxCenter,
    {"tessellationScale", kYvExposedField, yvFieldOf<&YvNurbsGroup::tessellationScale>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
const YvFieldDecl kContour2DFields[] = {
    kBboxSize, kBboxCenter, {"fill", kYvExposedField, yvFieldOf<&YvContour2D::fill>}, kChildren, kAddChildren, kRemoveChildren,
};
using D = YvCoordinateDeformer;
const YvFieldDecl kCoordinateDeformerFields[] = {
    kBboxSize,
    kBboxCenter,
    {"uDimension", kYvExposedField, yvFieldOf<&D::uDimension>},
    {"vDimension", kYvExposedField, yvFieldOf<&D::vDimension>},
    {"wDimension", kYvExposedField, yvFieldOf<&D::wDimension>},
    {"uKnot", kYvExposedField, yvFieldOf<&D::uKnot>},
    {"vKnot", kYvExposedField, yvFieldOf<&D::vKnot>},
    {"wKnot", kYvExposedField, yvFieldOf<&D::wKnot>},
    {"uOrder", kYvExposedField, yvFieldOf<&D::uOrder>},
    {"vOrder", kYvExposedField, yvFieldOf<&D::vOrder>},
    {"wOrder", kYvExposedField, yvFieldOf<&D::wOrder>},
    {"controlPoint", kYvExposedField, yvFieldOf<&D::controlPoint>},
    {"weight", kYvExposedField, yvFieldOf<&D::weight>},
    {"inputCoord", kYvExposedField, yvFieldOf<&D::inputCoord>},
    {"inputTransform", kYvExposedField, yvFieldOf<&D::inputTransform>},
    {"outputCoord", kYvExposedField, yvFieldOf<&D::outputCoord>},
    kChildren,
    kAddChildren,
    kRemoveChildren,
};
using P = YvNurbsPositionInterpolator;
const YvFieldDecl kNurbsPositionInterpolatorFields[] = {
    {"dimension", kYvExposedField, yvFieldOf<&P::dimension>},
    {"knot", kYvExposedField, yvFieldOf<&P::knot>},
    {"order", kYvExposedField, yvFieldOf<&P::order>},
    {"fractionAbsolute", kYvExposedField, yvFieldOf<&P::fractionAbsolute>},
    {"keyWeight", kYvExposedField, yvFieldOf<&P::keyWeight>},
    {"keyValue", kYvExposedField, yvFieldOf<&P::keyValue>},
    {.name = "fraction", .kind = kYvEventIn, .member = yvFieldOf<&YvInterpolator::fraction>, .vrml97Affix = true},
    {.name = "value", .kind = kYvEventOut, .member = yvFieldOf<&P::value>, .vrml97Affix = true},
};
}  // namespace

YvClassFields YvNurbsGroup::fields(kNurbsGroupFields);
YvClassFields YvContour2D::fields(kContour2DFields);
YvClassFields YvCoordinateDeformer::fields(kCoordinateDeformerFields);
YvClassFields YvNurbsPositionInterpolator::fields(kNurbsPositionInterpolatorFields);

YvNurbsGroup::YvNurbsGroup() {
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvNurbsGroup::getFieldData() { return fields.data(); }

// Without NURBS members this is a plain group render. Otherwise the scale is multiplied in for the
// children and put back afterwards, so nested scales compound: an outer 2 with a tessellationScale
// of 1.5 gives 3 below, and later siblings see 2 again. A value of 0 or less leaves the scale
// alone.
int YvNurbsGroup::Do(YglRenderTraversal& t) {
    YYvglRenderTraversal* m = nurbsdraw::Members(t);
    if (!m) return Yv2Group::Do(t);
    const int32_t shapes = m->nurbsShapesDrawn, triangles = m->nurbsTrianglesDrawn;
    const float scale = m->nurbsTessellationScale;
    if (tessellationScale.getValue() > 0.0f) {
        m->nurbsGroupScale = tessellationScale.getValue();
        m->nurbsTessellationScale = scale * tessellationScale.getValue();
    }
    const int result = Yv2Group::Do(t);
    // The counters only grow during the render, so these differences are what this subtree drew,
    // nested groups' shapes included.
    shapesDrawn = m->nurbsShapesDrawn - shapes;
    trianglesDrawn = m->nurbsTrianglesDrawn - triangles;
    m->nurbsTessellationScale = scale;
    return result;
}

YvContour2D::YvContour2D() { fields.attach(this); }

YvContour2D::~YvContour2D() {
    for (YvNodeRef& node : parented_) node->removeParent(this);
}

// Undoes every earlier registration before registering the current entries, so a child listed
// twice is registered and later removed twice; null entries are skipped. parented_ keeps the
// children it registered, so the destructor and the next call remove exactly those.
void YvContour2D::recordChildParents() {
    for (YvNodeRef& node : parented_) node->removeParent(this);
    parented_.clear();
    for (int32_t i = 0; i < children.getNum(); ++i) {
        YvNode* node = children.get1Value(i);
        if (!node) continue;
        node->addParent(this);
        parented_.emplace_back(node);
    }
}

bool YvContour2D::readInstance(YvTokenReader& reader) {
    const bool read = Yv2Group::readInstance(reader);
    recordChildParents();
    return read;
}

bool YvContour2D::copyFieldsFrom(YvNode* other) {
    const bool copied = Yv2Group::copyFieldsFrom(other);
    recordChildParents();
    return copied;
}
YvFieldData* YvContour2D::getFieldData() { return fields.data(); }

int YvContour2D::Do(YglRenderTraversal& t) {
    YvNode* a = t.currentAppearance;
    // Applies the appearance only when none is applied yet and the current one is an Appearance;
    // the children are not traversed.
    if (!t.appearanceApplied && a && a->IsA(&YvAppearance::classType)) static_cast<YvAppearance*>(a)->apply(t);
    return 0;
}

int YvContour2D::OnFieldChanged(YvField* field) {
    if (field == &children) recordChildParents();
    changed = true;
    touchBrowser();
    return Yv2Group::OnFieldChanged(field);
}

int YvContour2D::OnChildChanged(YvNode* child) {
    changed = true;
    touchBrowser();
    return YvNode::OnChildChanged(child);
}

YvCoordinateDeformer::YvCoordinateDeformer() { fields.attach(this); }
YvFieldData* YvCoordinateDeformer::getFieldData() { return fields.data(); }

YvNurbsPositionInterpolator::YvNurbsPositionInterpolator() { fields.attach(this); }
YvFieldData* YvNurbsPositionInterpolator::getFieldData() { return fields.data(); }

// ---- CoordinateDeformer ----

bool YvCoordinateDeformer::isUsable() const {
    // Each axis needs an order from 1 to kMaxBSplineOrder, no larger than its dimension, and
    // exactly dimension plus order knots; the control points must number the product of the
    // dimensions. Example: dimensions 2, 3 and 2 with orders 2 need 4, 5 and 4 knots and 12
    // points.
    const struct {
        int32_t dimension, order;
        const YvMFFloat& knots;
    } axes[] = {{uDimension.getValue(), uOrder.getValue(), uKnot},
                {vDimension.getValue(), vOrder.getValue(), vKnot},
                {wDimension.getValue(), wOrder.getValue(), wKnot}};
    int64_t points = 1;
    for (const auto& a : axes) {
        if (a.order < 1 || a.order > kMaxBSplineOrder || a.order > a.dimension) return false;
        if (a.knots.getNum() != int64_t(a.dimension) + a.order) return false;
        points *= a.dimension;
    }
    return controlPoint.getNum() == points;
}

void YvCoordinateDeformer::deform(YvMFVec3f& input, YvMFVec3f& output, const Matrix4* matrix) {
    // A shorter output is first replaced by a copy of the input, so there is a slot for every
    // input point. Points skipped later keep that copied input value, while an output already long
    // enough keeps its own values for them.
    if (output.getNum() < input.getNum()) {
        const std::vector<Point3> copy(input.getValues(), input.getValues() + input.getNum());
        output.setValues(int32_t(copy.size()), copy.data());
        output.sendChanged();
    }
    const int nu = uDimension.getValue(), nv = vDimension.getValue(), nw = wDimension.getValue();
    const int pu = uOrder.getValue() - 1, pv = vOrder.getValue() - 1, pw = wOrder.getValue() - 1;
    const float* U = uKnot.getValues();
    const float* V = vKnot.getValues();
    const float* W = wKnot.getValues();
    const Point3* P = controlPoint.getValues();
    // Weights count only when there are at least as many as control points; the weighted basis
    // total is then the divisor, otherwise the divisor is 1.
    const bool rational = weight.getNum() > 0 && weight.getNum() >= controlPoint.getNum();
    const float* w = weight.getValues();
    const int n = std::min(input.getNum(), output.getNum());
    for (int k = 0; k < n; ++k) {
        Point3 p = input.getValues()[k];
        if (matrix) p = TransformPoint(*matrix, p);
        // The point, moved by matrix first when one is given, is deformed only inside each axis's
        // parameter range, from knot[order-1] to knot[dimension]. With order 2, dimension 2 and
        // knots 0 0 1 1 that range is 0 to 1.
        if (p.x < U[pu] || p.x > U[nu] || p.y < V[pv] || p.y > V[nv] || p.z < W[pw] || p.z > W[nw]) continue;
        const int su = FindKnotSpan(nu - 1, pu, p.x, U), sv = FindKnotSpan(nv - 1, pv, p.y, V),
                  sw = FindKnotSpan(nw - 1, pw, p.z, W);
        float Nu[kMaxBSplineOrder], Nv[kMaxBSplineOrder], Nw[kMaxBSplineOrder];
        BasisFunctions(su, pu, p.x, U, Nu);
        BasisFunctions(sv, pv, p.y, V, Nv);
        BasisFunctions(sw, pw, p.z, W, Nw);
        double sum[3] = {}, weights = 0;
        for (int c = 0; c <= pw; ++c)
            for (int b = 0; b <= pv; ++b)
                for (int a = 0; a <= pu; ++a) {
                    // Control points are stored u fastest: with nu 3 and nv 2, span offsets of w
                    // 1, v 1 and u 2 reach index 1*6 + 1*3 + 2 = 11.
                    const int index = (sw - pw + c) * nu * nv + (sv - pv + b) * nu + (su - pu + a);
                    const double f = double(Nw[c]) * Nv[b] * Nu[a];
                    sum[0] += f * P[index].x, sum[1] += f * P[index].y, sum[2] += f * P[index].z;
                    weights += rational ? f * w[index] : f;
                }
        // A zero weighted total would divide by zero, so the point keeps its current output value.
        if (rational && weights == 0.0) continue;
        const double d = rational ? weights : 1.0;
        output.getValuesForWrite()[k] = {float(sum[0] / d), float(sum[1] / d), float(sum[2] / d)};
    }
    output.sendChanged();
}

int YvCoordinateDeformer::Do(YglRenderTraversal& t) {
    if (!IsBBoxVisible(t, bboxCenter, bboxSize)) return -4;
    if (isUsable()) {
        // Inputs and outputs pair by index, and the extra entries of the longer list are ignored.
        // A Transform at the same index of inputTransform that gives a matrix moves the input
        // points first.
        const int pairs = std::min(inputCoord.getNum(), outputCoord.getNum());
        for (int i = 0; i < pairs; ++i) {
            // Held while they are changed: routes run by the outputs may remove them.
            YvNodeRef in(inputCoord.get1Value(i)), out(outputCoord.get1Value(i));
            if (!in || !out || !in->IsA(&YvCoordinate::classType) || !out->IsA(&YvCoordinate::classType)) continue;
            Matrix4 m;
            bool withMatrix = false;
            if (i < inputTransform.getNum()) {
                YvNodeRef tr(inputTransform.get1Value(i));
                if (tr && tr->IsA(&Yv2Transform::classType)) withMatrix = static_cast<Yv2Transform*>(tr.get())->getMatrix(m);
            }
            deform(static_cast<YvCoordinate*>(in.get())->point, static_cast<YvCoordinate*>(out.get())->point,
                   withMatrix ? &m : nullptr);
            if (!isUsable()) break;  // a route changed the volume
        }
    }
    // The children render whether or not any deformation happened.
    return Yv2Group::Do(t);
}

// ---- NurbsPositionInterpolator ----

int YvNurbsPositionInterpolator::OnFieldChanged(YvField* field) {
    // A fraction is evaluated at once, or ignored with 0 while an evaluation is running. Every
    // other field clears validated, so the next evaluation checks the fields again.
    if (field == &fraction) return evaluating > 0 ? 0 : OnEvaluate(fraction.getValue());
    validated = false;
    return YvInterpolator::OnFieldChanged(field);
}

bool YvNurbsPositionInterpolator::validate() {
    // Order and knot errors stop the checks with invalid set; a wrong keyWeight count or too few
    // key values set invalid without stopping. Warnings need a browser. Example: order 3 with 4
    // key values needs 7 knots.
    validated = true;
    invalid = false;
    Reporter* r = getBrowser() ? getBrowser()->GetReporter() : nullptr;
    const int n = keyValue.getNum(), o = order.getValue();
    if (o < 1 || o > kMaxBSplineOrder) {
        if (r) ReportWarning(r, "NurbsPositionInterpolator: Unsupported order");
        invalid = true;
        return false;
    }
    if (knot.getNum() != n + o) {
        if (r) {
            ReportWarning(r, "NurbsPositionInterpolator: Bad length of knot vector");
            ReportWarning(r, "Got %i, Expected %i", knot.getNum(), n + o);
        }
        invalid = true;
        return false;
    }
    for (int i = 1; i < knot.getNum(); ++i)
        if (knot.getValues()[i] < knot.getValues()[i - 1]) {
            if (r) ReportWarning(r, "NurbsCurve: not increasing elements!");
            invalid = true;
            return false;
        }
    if (keyWeight.getNum() != 0 && keyWeight.getNum() != n) {
        if (r) ReportWarning(r, "NurbsPositionInterpolator: Bad length of keyWeight");
        invalid = true;
    }
    // A curve needs at least order key values.
    if (n < o) invalid = true;
    return !invalid;
}

int YvNurbsPositionInterpolator::OnEvaluate(float f) {
    if (!validated) validate();
    if (invalid) return 0;
    // The counter stays raised across the forward below, so a fraction routed back from value
    // during it is not evaluated again.
    ++evaluating;
    const int n = keyValue.getNum(), p = order.getValue() - 1;
    const float* U = knot.getValues();
    // With fractionAbsolute the fraction is a parameter clamped to [knot[order-1], knot[n]];
    // otherwise 0 to 1 maps linearly onto that range. Knots 0 0 0 1 2 2 2 with order 3 and four
    // keys give 0 to 2, so a relative 0.25 becomes 0.5 and an absolute 3 becomes 2.
    float u = fractionAbsolute.getValue() ? std::clamp(f, U[p], U[n]) : U[p] + f * (U[n] - U[p]);
    float out[3];
    CurvePoint(n - 1, p, U, &keyValue.getValues()[0].x, keyWeight.getNum() ? keyWeight.getValues() : nullptr, u,
               out);
    value.x = out[0], value.y = out[1], value.z = out[2];
    yvForwardChanged(value);
    --evaluating;
    return 1;
}
