/*
 * Implements the tree editor's node operations: group and Transform boxes, collecting a node's
 * geometry into a shell, turning shells into IndexedFaceSets or their convex hull, running the
 * optimiser, and checking nodes. Anonymous helpers carry the shared work. ChildrenBox feeds both
 * box operations, FaceSetOf ends both face-set conversions, and RepairKnotVector, RepairWeights
 * and SendCount fix NURBS field counts for CheckNode. CombineToIndexedFaceSet and
 * ConvexHullIndexedFaceSet take a shell such as BuildShellOf yields and change only copies of it.
 * Errors and traces go through theReporter, and questions go through the platform's Yes/No boxes.
 */
#include "edit/NodeOperations.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "geometry/BSpline.h"
#include "geometry/ConvexHull.h"
#include "geometry/FaceList.h"
#include "geometry/YShell.h"
#include "geometry/YShellI.h"
#include "edit/OptimizerSettings.h"
#include "nodes/geometry/ShellToVrml.h"
#include "nodes/YBuildShellTraversal.h"
#include "edit/YOptimizeTraversal.h"
#include "nodes/interaction/YvInterpolator.h"
#include "nodes/media/YvTexture.h"
#include "platform/MessageBox.h"
#include "render/RenderTexture.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvNurbsGroup.h"
#include "nodes/geometry/YvNurbsSurface.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/geometry/YvTrimmedSurface.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvBspBuild.h"

namespace {

// Counts read from a file (NURBS dimensions) above which a repair would
// allocate more than any real surface holds; such fields are left alone.
constexpr int64_t kMaxRepairedCount = int64_t(1) << 24;

// The box of a group's children, with the group's current box merged in when
// asked for and both are non-empty.
Box3 ChildrenBox(Yv2Group& group, bool merge) {
    Box3 box;
    // Starting empty means a group without geometry yields an empty box, not undefined bounds.
    box.SetEmpty();
    group.children.getBBox(box);
    if (merge) {
        Box3 current;
        current.SetEmpty();
        // The current box is merged only when getBBox reports one and both boxes are non-empty, so
        // an empty children box stays empty even with merge set.
        if (group.getBBox(current) && !current.IsEmpty() && !box.IsEmpty()) box.ExtendBy(current);
    }
    return box;
}

// Copies the face list into an IntArray, filters it with RemoveDegenerateFaces and installs the
// result through SetFaceList rather than editing faces.data in place.
void DropDegenerateFaces(YShell& shell) {
    IntArray list;
    list.AppendRange(shell.faces.count, shell.faces.data);
    RemoveDegenerateFaces(list);
    shell.SetFaceList(list);
}

// Step 5 of Combine and the hull: the face set of the shell's kind.
YvNode* FaceSetOf(YShell& shell, bool solid) {
    // The YShellI test comes first because an indexed shell is not of exact type YShell and would
    // otherwise fall into the conversion branch below.
    if (shell.IsA(&YShellI::classType))
        return ShellIToIndexedFaceSet(static_cast<YShellI&>(shell), false, nullptr, nullptr, solid, false);
    if (shell.GetType().Get() != &YShell::classType) {
        // Shell kinds with their own face meaning become plain shells first.
        YvRef<YvNode> plain(shell.convertTo(&YShell::classType, 1));
        // If the conversion fails or returns the same shell, the shell itself is converted; the
        // YvRef keeps a converted shell alive until ShellToIndexedFaceSet is done with it.
        if (plain && plain.get() != &shell)
            return ShellToIndexedFaceSet(static_cast<YShell&>(*plain), false, nullptr, nullptr, solid);
    }
    return ShellToIndexedFaceSet(shell, false, nullptr, nullptr, solid);
}

// Resizing alone leaves the default flag; clearing it marks the field as non-default, and
// sendChanged announces the new count.
void SendCount(YvMField& field, int32_t n) {
    field.setNum(n);
    field.setDefault(false);
    field.sendChanged();
}

// A list of weights with values is cut or padded to n values.
bool RepairWeights(YvMFFloat& weights, int64_t n) {
    // An empty weights list is left alone, as is one already of length n, a negative n or one
    // above kMaxRepairedCount; for example, 5 weights with n = 4 are cut to 4.
    if (weights.getNum() < 1 || weights.getNum() == n || n < 0 || n > kMaxRepairedCount) return false;
    SendCount(weights, int32_t(n));
    return true;
}

// n evenly spaced keys from 0 to exactly 1 (a single key is 1).
void EvenKeys(YvMFFloat& key, int32_t n) {
    // For example, n = 3 gives 0, 0.5, 1; n = 1 skips the loop and sets the only key to 1; n = 0
    // sets no keys.
    std::vector<float> keys(size_t(std::max(n, 0)));
    for (int32_t i = 0; i + 1 < n; ++i) keys[size_t(i)] = float(i) / float(n - 1);
    // The loop stops before the last key so it is written as exactly 1, which also covers n = 1,
    // where n - 1 is zero.
    if (n > 0) keys.back() = 1.0f;
    key.setValues(n, keys.data());
}

// The number of key values of the interpolator kinds whose keys Check Node
// repairs, or -1 for the kinds whose keys stay: Coordinate and Normal
// interpolators hold a whole set of values per key, so their value count is
// not the key count.
int32_t RepairedKeyValueCount(YvNode& node) {
    if (node.IsA(&YvPositionInterpolator::classType))
        return static_cast<YvPositionInterpolator&>(node).keyValue.getNum();
    if (node.IsA(&YvScalarInterpolator::classType))
        return static_cast<YvScalarInterpolator&>(node).keyValue.getNum();
    if (node.IsA(&YvColorInterpolator::classType)) return static_cast<YvColorInterpolator&>(node).keyValue.getNum();
    if (node.IsA(&YvOrientationInterpolator::classType))
        return static_cast<YvOrientationInterpolator&>(node).keyValue.getNum();
    return -1;
}

// What InterpolateCubicCurve fills in: the knot vector, count control points stored as consecutive
// x, y, z floats (read back as Point3), and the curve order.
struct CurveFit {
    std::vector<float> knots, points;
    int count = 0, order = 0;
};

// The cubic curve through the interpolator's key values with its keys as
// parameters; false (Error reported) when there are too few for a fit.
bool FitCurve(YvPositionInterpolator& node, CurveFit& fit) {
    const int32_t n = node.keyValue.getNum();
    // A key count that differs from the key value count fails before any fit is tried; the x
    // member's address passes the key values as a flat float array.
    const bool fitted = n == node.key.getNum() &&
                        InterpolateCubicCurve(n, node.key.getValues(), &node.keyValue.getValues()->x, 0.0f,
                                              fit.count, fit.order, fit.knots, fit.points);
    if (!fitted) ReportError(theReporter, "%s", nodeops::kCantConvert);
    return fitted;
}

// True only for a Yes answer; any other answer counts as No.
bool Ask(const char* question) {
    return platform::ShowMessageBox(platform::BoxKind::Question, question, platform::BoxButtons::YesNo) ==
           platform::BoxAnswer::Yes;
}

// The new Shape gets only its geometry field set.
YvNode* InNewShape(YvNode* geometry) {
    auto* shape = new YvShape();
    shape->geometry.setValue(geometry);
    return shape;
}

// The three conversions offered for a PositionInterpolator; the first one the
// user agrees to is made.
YvNode* ConvertPositionInterpolator(YvPositionInterpolator& node) {
    // One fit serves whichever of the first two conversions is accepted, and it is computed only
    // after the user agrees.
    CurveFit fit;
    // The questions stop at the first Yes; a failed fit returns null without offering the later
    // conversions.
    if (Ask("Convert PositionInterpolator to NurbsPositionInterpolator ? ")) {
        if (!FitCurve(node, fit)) return nullptr;
        auto* nurbs = new YvNurbsPositionInterpolator();
        nurbs->knot.setValues(int32_t(fit.knots.size()), fit.knots.data());
        nurbs->keyValue.setValues(fit.count, reinterpret_cast<const Point3*>(fit.points.data()));
        nurbs->order.setValue(fit.order);
        return nurbs;
    }
    if (Ask("Convert PositionInterpolator to NurbsCurve ? ")) {
        if (!FitCurve(node, fit)) return nullptr;
        auto* curve = new YvNurbsCurve();
        curve->knot.setValues(int32_t(fit.knots.size()), fit.knots.data());
        curve->controlPoint.setValues(fit.count, reinterpret_cast<const Point3*>(fit.points.data()));
        curve->order.setValue(fit.order);
        return InNewShape(curve);
    }
    if (Ask("Convert PositionInterpolator to IndexedLineSet ? ")) {
        // The line set joins the key values in order as one polyline, for example n = 3 gives
        // coordIndex 0, 1, 2, -1; the keys themselves are not carried over.
        const int32_t n = node.keyValue.getNum();
        auto* coord = new YvCoordinate();
        coord->point.setValues(n, node.keyValue.getValues());
        auto* lines = new Yv2IndexedLineSet();
        lines->coord.setValue(coord);
        std::vector<int32_t> index(size_t(n) + 1);
        for (int32_t i = 0; i < n; ++i) index[size_t(i)] = i;
        index.back() = -1;
        lines->coordIndex.setValues(n + 1, index.data());
        return InNewShape(lines);
    }
    return nullptr;
}

void CheckNurbsPositionInterpolator(YvNurbsPositionInterpolator& node) {
    const int32_t n = node.keyValue.getNum();
    // When the knots are rebuilt, fractionAbsolute is turned on if it was off; a value that is
    // already true is not set again.
    if (RepairKnotVector(node.knot, n, node.order.getValue())) {
        ReportTrace(theReporter, "PositionInterpolator:Updated knot vector ");
        if (!node.fractionAbsolute.getValue()) node.fractionAbsolute.setValue(true);
    }
    // Key weights follow the key value count, like the knots.
    if (RepairWeights(node.keyWeight, n))
        ReportTrace(theReporter, "PositionInterpolator:Updated length of keyWeight ");
}

// Only reads the shell: counts and 0/1 presence flags of its vertex data, faces, triangles and
// strips.
void TraceGeometry(YShell& shell) {
    ReportTrace(theReporter, "Geometry Node info %s #coords %d, vertexColors %d, vertexTextureCoords %d, flat shaded : %d ",
                shell.GetTypeName(), shell.vertices.count, shell.vertexColors.count > 0 ? 1 : 0,
                shell.vertexParameters.count > 0 ? 1 : 0, (shell.props & YShell::kFaceted) ? 1 : 0);
    ReportTrace(theReporter,
                "Convex Faces : %d, Number Faces %d, Number Triangle %d, FaceColors %d, TriangleStrips computed %d ",
                (shell.props & YShell::kConvexFaces) ? 1 : 0, shell.GetFaceCount(),
                CountFaceListTriangles(shell.faces, 0), shell.faceColors.count > 0 ? 1 : 0,
                shell.primitives.count > 0 ? 1 : 0);
}

void CheckNurbsSurface(YvNurbsSurface& node) {
    const int64_t u = node.uDimension.getValue(), v = node.vDimension.getValue();
    // Dimensions are widened to 64 bits so u * v is computed without int overflow before the bound
    // check; for example, u = 4 and v = 3 expect 12 control points and, if weights exist, 12
    // weights.
    if (u >= 0 && v >= 0 && u * v <= kMaxRepairedCount) {
        if (RepairKnotVector(node.uKnot, int32_t(u), node.uOrder.getValue()))
            ReportTrace(theReporter, "NurbsSurface:Updated uKnot vector ");
        if (RepairKnotVector(node.vKnot, int32_t(v), node.vOrder.getValue()))
            ReportTrace(theReporter, "NurbsSurface:Updated vKnot vector ");
        // Unlike weights, control points are resized even when the list is empty.
        if (node.controlPoint.getNum() != u * v) {
            SendCount(node.controlPoint, int32_t(u * v));
            ReportTrace(theReporter, "NurbsSurface:Updated length of control points");
        }
        if (RepairWeights(node.weight, u * v)) ReportTrace(theReporter, "NurbsSurface:Updated length of weights ");
    }
    // The geometry trace runs whether or not the dimensions allowed repairs.
    if (YShell* shell = node.getShell()) TraceGeometry(*shell);
}

// Serves both NurbsCurve and NurbsCurve2D through the same field names; the control point count
// drives both repairs.
template <class Curve>
void CheckNurbsCurve(Curve& node) {
    const int32_t n = node.controlPoint.getNum();
    if (RepairKnotVector(node.knot, n, node.order.getValue())) ReportTrace(theReporter, "NurbsCurve:Updated knot vector ");
    if (RepairWeights(node.weight, n)) ReportTrace(theReporter, "NurbsCurve:Updated length of weights ");
}

void TraceTexture(YvTexture& node) {
    const RenderTexture* device = node.texture;
    // Without a device texture all three flags report as 0.
    const uint32_t flags = device ? device->flags : 0;
    ReportTrace(theReporter, "Texture info  : Defined : %d, alpha %d, color key %d gray scale %d ",
                node.isDefined() ? 1 : 0, (flags & RenderTexture::kTranslucent) ? 1 : 0,
                (flags & RenderTexture::kColourKeyed) ? 1 : 0, (flags & RenderTexture::kGrey) ? 1 : 0);
}

}  // namespace

// Only Yv2Group and kinds derived from it qualify; the box fields are replaced by the children's
// box, merged with the old one only under expand.
bool SetGroupBoundingBox(YvNode& node, bool expand) {
    if (!node.IsA(&Yv2Group::classType)) return false;
    auto& group = static_cast<Yv2Group&>(node);
    group.setBBox(ChildrenBox(group, expand));
    return true;
}

bool NormalizeTransform(YvNode& node, bool merge) {
    if (!node.IsA(&Yv2Transform::classType)) {
        ReportError(theReporter, "%s", nodeops::kNeedTransform);
        return false;
    }
    auto& transform = static_cast<Yv2Transform&>(node);
    const Box3 box = ChildrenBox(transform, merge);
    transform.setBBox(box);
    const Point3 size = box.max - box.min;
    const float largest = std::max({size.x, size.y, size.z});
    // A single point has no extent to scale to: it counts as empty.
    if (box.IsEmpty() || !(largest > 0)) {
        ReportError(theReporter, "%s", nodeops::kNeedTransform);
        return false;
    }
    // Example: a box from (0,0,0) to (4,2,2) has largest extent 4, so the scale is 0.5, the centre
    // is (2,1,1) and the translation is (-1,-0.5,-0.5), which maps x from 0..4 onto -1..1.
    const Point3 centre = box.min + size * 0.5f;
    const float s = 2 / largest;
    transform.scale.setValue(s, s, s);
    transform.translation.setValue(-centre.x * s, -centre.y * s, -centre.z * s);
    return true;
}

bool BuildShellOf(YvNode& node, YView* browser, const OptimizerSettings& settings, YvRef<YShell>& shell,
                  bool& closed) {
    // A geometry node with a cached shell hands over that shell itself, shared with the node.
    if (node.IsA(&YvNodeShell::classType)) {
        auto& geometry = static_cast<YvNodeShell&>(node);
        if (YShell* own = geometry.getShell()) {
            shell = own;
            closed = geometry.isClosed();
            return true;
        }
    }
    // For example, intScale 0.001 gives a tolerance of 0.000001; it is set globally and is not
    // restored afterwards.
    if (settings.roundCoordinates) SetShellMergeTolerance(settings.intScale * settings.intScale);
    YvRef<YShell> collected(CombineShell(node, browser, settings.roundCoordinates));
    // With no collectable geometry, shell and closed are left untouched.
    if (!collected) return false;
    DropDegenerateFaces(*collected);
    shell = collected;
    // Collected shells are always reported closed, so their face sets come out solid.
    closed = true;
    return true;
}

YvNode* CombineToIndexedFaceSet(YShell& source, bool closed, const OptimizerSettings& settings) {
    // All later changes go to this copy; a failed copy returns null.
    YvRef<YShell> shell(source.Copy(nullptr));
    if (!shell) return nullptr;
    // A shell with face colours keeps every face at this step.
    if (settings.compressIfs && shell->faceColors.count == 0) DropDegenerateFaces(*shell);
    if (settings.roundCoordinates) {
        // Snaps vertices to the intScale grid, for example a step of 0.001, and flags the vertices
        // as changed.
        shell->vertices.Quantize(settings.intScale, 1 / settings.intScale);
        shell->changed |= YShell::kChangedVertices;
    }
    // Compacting applies only to indexed shells; under rounding, a second pass drops faces made
    // degenerate once snapped coordinates are shared.
    if (shell->IsA(&YShellI::classType) && settings.compressIfs) {
        YvRef<YShellI> compact(
            YShellI::Compact(static_cast<YShellI&>(*shell), nullptr, true, settings.roundCoordinates));
        if (settings.roundCoordinates) DropDegenerateFaces(*compact);
        shell = compact.get();
    }
    return FaceSetOf(*shell, closed);
}

YvNode* ConvexHullIndexedFaceSet(YShell& source) {
    // The hull's faces index positions: an indexed shell becomes one vertex
    // per position.
    YvRef<YShell> shell(source.IsA(&YShellI::classType) ? static_cast<YShellI&>(source).ConvertToShell(nullptr, true)
                                                        : source.Copy(nullptr));
    if (!shell) return nullptr;
    int triangleCount = 0;
    std::vector<int32_t> triangles;
    // The hull covers all vertex positions; triangles holds three vertex indices per triangle.
    ComputeConvexHull(shell->vertices.count, shell->vertices.data, triangleCount, triangles);
    // With no hull triangles the copied shell keeps its own faces and flags.
    if (triangleCount > 0) {
        IntArray list;
        for (int i = 0; i < triangleCount; ++i) {
            list.Append(3);
            // Each face entry is its vertex count 3 followed by three indices, for example 3 0 4
            // 7.
            list.AppendRange(3, &triangles[size_t(i) * 3]);
        }
        shell->SetFaceList(list);
        // Colours and normals of the old faces belong to faces that are gone.
        shell->faceColors.SetLength(0);
        shell->faceColorIndices.SetLength(0);
        shell->faceNormals.SetLength(0);
        shell->props |= YShell::kConvex | YShell::kClosed;
    }
    // The result is solid whether or not a hull was found.
    YvNode* set = FaceSetOf(*shell, true);
    if (set) set->setName(YvAtom("_ConvexHull"), true);
    return set;
}

void OptimizeNodes(const YvMFNode& nodes, YView* browser, const OptimizerSettings& settings, bool single,
                   YvMFNode& out) {
    // The element stack is initialised and filled with default VRML elements before the settings
    // are applied to the traversal.
    YOptimizeTraversal t;
    t.InitElements();
    t.browser = browser;
    t.PushDefaultVrmlElements();
    t.ApplySettings(settings);
    // BSP statistics are global, so they are reset here for the trace to cover only this run.
    resetBspStatistics();
    ReportStatus(theReporter, "Optimizing Tree ...");
    if (single) {
        // Single mode traverses only the first node; a null result appends nothing to out.
        if (YvNode* node = nodes.get1Value(0)) node->Traverse(&t);
        YvRef<YvNode> result;
        t.TakeSingleResult(result);
        if (result) out.append(result.get());
    } else {
        t.TraverseNodes(nodes);
        t.TakeResults(out);
    }
    ReportStatus(theReporter, "Optimizing Tree done");
    if (settings.buildBspTree) {
        const BspBuildStatistics& s = bspBuildStatistics;
        // Mean overlap is overlapObjects over objects, for example 30 over 12 gives 2.5; with no
        // objects it prints 0 instead of dividing by zero.
        ReportTrace(theReporter,
                    "Optimizing : Geom Nodes for BSP %d , Num BspTree Nodes %d Max Level %d Mean #overlap %f",
                    s.objects, s.treeNodes, s.maximumDepth,
                    s.objects > 0 ? double(s.overlapObjects) / s.objects : 0.0);
    }
}

bool RepairKnotVector(YvMFFloat& knot, int controlPoints, int order) {
    const int n = controlPoints, k = order;
    // Refused for an order below 1, fewer points than the order, or a count already n + k,
    // whatever values those knots hold.
    if (k < 1 || n < k || knot.getNum() == n + k) return false;
    knot.setNum(n + k);
    float* values = knot.getValuesForWrite();
    // Example: n = 5, k = 3 gives 8 knots 0 0 0 1/3 2/3 1 1 1, that is k zeros, n - k interior
    // values i/(n - k + 1), then k ones; n = k gives no interior values.
    for (int i = 0; i < k; ++i) {
        values[i] = 0;
        values[n + i] = 1;
    }
    for (int i = 1; i <= n - k; ++i) values[k + i - 1] = float(i) / float(n - k + 1);
    knot.setDefault(false);
    knot.sendChanged();
    return true;
}

CheckOutcome CheckNode(YvNode& node, YvRef<YvNode>& toPaste) {
    // NurbsPositionInterpolator is tested first, so it never reaches the general interpolator
    // branch and its keys are never respaced.
    if (node.IsA(&YvNurbsPositionInterpolator::classType)) {
        CheckNurbsPositionInterpolator(static_cast<YvNurbsPositionInterpolator&>(node));
    } else if (node.IsA(&YvInterpolator::classType)) {
        auto& interpolator = static_cast<YvInterpolator&>(node);
        const int32_t n = RepairedKeyValueCount(node);
        // Mismatched keys are replaced by evenly spaced ones; for example, 4 key values with 2
        // keys give keys 0, 1/3, 2/3, 1.
        if (n >= 0 && interpolator.key.getNum() != n) EvenKeys(interpolator.key, n);
        // toPaste is assigned only here; it is null when every question is declined or the fit
        // fails, and other branches leave it as it was.
        if (node.IsA(&YvPositionInterpolator::classType))
            toPaste = ConvertPositionInterpolator(static_cast<YvPositionInterpolator&>(node));
    } else if (node.IsA(&YvNurbsSurface::classType)) {
        CheckNurbsSurface(static_cast<YvNurbsSurface&>(node));
    } else if (node.IsA(&YvNurbsCurve::classType)) {
        CheckNurbsCurve(static_cast<YvNurbsCurve&>(node));
    } else if (node.IsA(&YvNurbsCurve2D::classType)) {
        CheckNurbsCurve(static_cast<YvNurbsCurve2D&>(node));
    } else if (node.IsA(&YvNodeShell::classType)) {
        if (YShell* shell = static_cast<YvNodeShell&>(node).getShell()) TraceGeometry(*shell);
    } else if (node.IsA(&YvTexture::classType)) {
        TraceTexture(static_cast<YvTexture&>(node));
    } else {
        ReportError(theReporter, "%s", nodeops::kCantConvert);
        return CheckOutcome::Refused;
    }
    // Repaired is returned for every handled kind, even when nothing needed repair.
    return CheckOutcome::Repaired;
}
