// The tree editor's operations on one node: the bounding-box fields of
// groups, normalising a Transform to a unit box, merging all geometry under a
// node into one IndexedFaceSet, its convex hull, the optimiser on a subtree
// and the check that repairs interpolator and NURBS fields and reports
// geometry statistics.
//
// Each function works on nodes only; the editor stages what they return in the
// clipboard and pastes it. Refusals that the function itself finds are
// reported through theReporter with the messages below; questions go through
// the platform's Yes/No boxes. New nodes come back with reference count 0.
#pragma once

#include "vrml/YvNodeRef.h"

class YShell;
class YView;
class YvMFFloat;
class YvMFNode;
class YvNode;
struct OptimizerSettings;

// The tree editor's texts: refused operations and an empty clipboard.
namespace nodeops {
inline constexpr const char kNothingToPaste[] = "Nothing to paste";
inline constexpr const char kCantPasteInto[] = "Can\xC2\xB4t do paste into operation on this object";
inline constexpr const char kCantMove[] = "Can\xC2\xB4t do move operation on this object";
inline constexpr const char kCantCopy[] = "Can\xC2\xB4t do copy operation on this object";
inline constexpr const char kCantCut[] = "Can\xC2\xB4t do cut operation on this object";
inline constexpr const char kCantPaste[] = "Can\xC2\xB4t do paste operation on this object";
inline constexpr const char kCantConvert[] = "Can\xC2\xB4t do convert operation on this object";
inline constexpr const char kCantConvertToSeparator[] = "Can\xC2\xB4t convert this object to a Separator";
inline constexpr const char kCantOperate[] = "Can\xC2\xB4t do operation on this object ";
inline constexpr const char kNeedTransform[] = "Can\xC2\xB4t do operation on this object, need a transform node ";
}  // namespace nodeops

// Sets a VRML 2.0 group's bboxCenter and bboxSize from the box of its
// children (-1 -1 -1 for an empty box). With expand, the group's current box
// is merged in first when both are non-empty. False (and nothing changed) for
// any other node.
bool SetGroupBoundingBox(YvNode& node, bool expand);

// Stores the children's box in a Transform's box fields, then scales and
// translates it so that the children fill a cube of edge 2 around the origin.
// With merge the current box is merged in as SetGroupBoundingBox does.
// Reports kNeedTransform and returns false for any other node, and for a box
// that is empty or a single point (after the box fields were set).
bool NormalizeTransform(YvNode& node, bool merge);

// The merged geometry of a node in its own coordinates: a geometry node's own
// cached shell with its closed property, else the shell a build-shell
// traversal collects (degenerate faces removed; closed). With
// roundCoordinates the traversal shares vertices within the square of
// intScale, which becomes the process-wide merge tolerance. False when there
// is none.
bool BuildShellOf(YvNode& node, YView* browser, const OptimizerSettings& settings, YvRef<YShell>& shell,
                  bool& closed);

// One IndexedFaceSet of a merged shell, compressed and rounded as the settings
// ask, solid when closed. The shell itself stays as it is (a geometry node's
// own shell may be drawn elsewhere). Null when no face set could be made.
YvNode* CombineToIndexedFaceSet(YShell& shell, bool closed, const OptimizerSettings& settings);

// One solid IndexedFaceSet named "_ConvexHull" of the triangles of the convex
// hull of the shell's points (of the shell itself when the hull has no
// triangles). The shell stays as it is.
YvNode* ConvexHullIndexedFaceSet(YShell& shell);

// Runs the optimiser with the settings over the nodes, with status lines and,
// when a BSP tree is built, a trace of the BSP statistics. With single the
// result is one node (several in a new Group) in out, else the results are
// appended to out.
void OptimizeNodes(const YvMFNode& nodes, YView* browser, const OptimizerSettings& settings, bool single,
                   YvMFNode& out);

// What CheckNode did.
enum class CheckOutcome {
    Refused,   // no check for this node type: kCantConvert reported
    Repaired,  // fields repaired and reported as needed
};

// Repairs the node's interpolator or NURBS fields (traces name each repair)
// and traces the geometry report of a geometry node or the flags of a
// texture. For a PositionInterpolator the user is asked whether to convert it
// into a NurbsPositionInterpolator, a NurbsCurve or an IndexedLineSet (the
// latter two in a new Shape): the new node goes to toPaste.
CheckOutcome CheckNode(YvNode& node, YvRef<YvNode>& toPaste);

// Sets knot to the clamped uniform knot vector of controlPoints points of the
// given order (order zeros, evenly spaced interior values, order ones) when
// its count is not controlPoints + order. A list of fewer points than the
// order has no such vector and stays. True when the knots were replaced.
bool RepairKnotVector(YvMFFloat& knot, int controlPoints, int order);
