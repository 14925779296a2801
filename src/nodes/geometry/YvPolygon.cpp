/*
 * Turns a polygon given by coordIndex into a renderable YShell and keeps that shell current as its
 * property nodes change. BuildShell reads the usable coordinate, color, normal and texture
 * coordinate nodes, splits coordIndex at negative entries into a face list and attaches per-vertex
 * attributes when their lists are long enough. Rendering first needs the bounding box from
 * updateBoxAndPlane, which reads only the leading run of valid indices; the box and the plane are
 * cached under cacheFlags. OnFieldChanged patches the existing shell in place for coordinate,
 * color and normal edits when it can, and drops the shell otherwise; OnChildChanged routes edits
 * inside those nodes to it.
 */
#include "nodes/geometry/YvPolygon.h"

#include <algorithm>
#include <vector>

#include "geometry/ShellBuilders.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvGeometryData.h"
#include "nodes/geometry/YvShape.h"

RT_DEFINE_TYPE(YvPolygon, YvNodeShell);

namespace {
const YvFieldDecl kPolygonFields[] = {
    {"color", kYvExposedField, yvFieldOf<&YvPolygon::color>},
    {"coord", kYvExposedField, yvFieldOf<&YvPolygon::coord>},
    {"normal", kYvExposedField, yvFieldOf<&YvPolygon::normal>},
    {"texCoord", kYvExposedField, yvFieldOf<&YvPolygon::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&YvPolygon::ccw>},
    {"coordIndex", kYvExposedField, yvFieldOf<&YvPolygon::coordIndex>},
    {"solid", kYvExposedField, yvFieldOf<&YvPolygon::solid>},
};
}  // namespace

YvClassFields YvPolygon::fields(kPolygonFields, &YvNodeShell::fields);

YvPolygon::YvPolygon() {
    texCoord.allocValues(0);
    fields.attach(this);
    setFlag(kStandardNode, false);
}
YvFieldData* YvPolygon::getFieldData() { return fields.data(); }

void YvPolygon::updateBoxAndPlane(bool withBox, bool withPlane) {
    // Both flags are cleared even when only one part is requested, and they stay cleared when
    // coord is not a usable Coordinate.
    cacheFlags &= ~(kBoxValid | kPlaneValid);
    YvNode* n = coord.getValue() ? coord.getValue()->effectiveNode() : nullptr;
    if (!n || !n->IsA(&YvCoordinate::classType)) return;
    const YvMFVec3f& points = static_cast<YvCoordinate*>(n)->point;
    const int count = points.getNum();
    // k counts the leading valid indices and stops at the first negative or out-of-range entry, so
    // box and plane come from the first face only; e.g. [0,1,2,-1,3,4,5] gives k = 3.
    int k = 0;
    while (k < coordIndex.getNum() && coordIndex.getValues()[k] >= 0 && coordIndex.getValues()[k] < count) ++k;
    const int32_t* index = coordIndex.getValues();
    if (withBox) {
        // Both ends of every axis grow from the first point, so the box holds
        // the points in any order and on either side of zero.
        box.SetEmpty();
        if (k > 0) box.min = box.max = points.getValues()[index[0]];
        for (int i = 1; i < k; ++i) {
            const Point3& p = points.getValues()[index[i]];
            for (int a = 0; a < 3; ++a) {
                if (p[a] < box.min[a]) box.min[a] = p[a];
                if (p[a] > box.max[a]) box.max[a] = p[a];
            }
        }
        // With k = 0 the box stays empty but is still marked valid.
        cacheFlags |= kBoxValid;
    }
    if (withPlane) {
        // The normal sums, per edge, the polygon's projected areas on the three axis planes, which
        // also serves concave outlines. For (0,0,0), (1,0,0), (0,1,0) only the middle edge adds to
        // z: (1 - 0)(0 + 1) = 1, giving normal (0,0,1) and d = 0.
        if (k > 2) {
            Point3 normalSum(0, 0, 0), mean(0, 0, 0);
            for (int i = 0; i < k; ++i) {
                const Point3& p = points.getValues()[index[i]];
                const Point3& q = points.getValues()[index[(i + 1) % k]];
                normalSum.x += (p.y - q.y) * (p.z + q.z);
                normalSum.y += (p.z - q.z) * (p.x + q.x);
                normalSum.z += (p.x - q.x) * (p.y + q.y);
                mean = mean + p;
            }
            mean = mean * (1.0f / float(k));
            // A degenerate outline keeps a zero normal instead of dividing by zero.
            if (normalSum.Length() > 0) normalSum.Normalize();
            plane[0] = normalSum.x, plane[1] = normalSum.y, plane[2] = normalSum.z;
            plane[3] = -Dot(normalSum, mean);
        } else {
            // Fewer than three points give the plane z = 0.
            plane[0] = 0, plane[1] = 0, plane[2] = 1, plane[3] = 0;
        }
        cacheFlags |= kPlaneValid;
    }
}

int YvPolygon::BuildShell(YTraversal& t) {
    BuildMessages messages(&t);
    setShell(nullptr);
    YvCoordinate* coordNode = UsableCoordinate(coord, &t);
    YvColor* colorNode = UsableColor(color, &t);
    Yv2Normal* normalNode = UsableNormal(normal, &t);
    YvTextureCoordinate* texNode = UsableTexCoord(texCoord.getNum() > 0 ? texCoord.get1Value(0) : nullptr, &t);
    if (!coordNode) return 0;
    const int32_t N = coordNode->point.getNum();
    const int length = coordIndex.getNum();
    // Fewer than three indices cannot make a face, so the shell stays null.
    if (length <= 2) return 0;
    const int32_t* indices = coordIndex.getValues();
    std::vector<int32_t> faces;
    // faces holds, for each face, a count followed by its indices; slot marks where the current
    // face's count goes, and the count is written when the face closes.
    size_t slot = 0;
    faces.push_back(0);
    int32_t maxCoord = -1;
    auto closeFace = [&](int position, bool openNext) {
        // A face of fewer than three vertices is cut back out, its placeholder included.
        const int n = int(faces.size() - slot - 1);
        if (n >= 3) {
            faces[slot] = n;
        } else {
            messages.Verbose("IndexedFaceSet: face has only %d vertices at list positon %d number of coordinates %d", n,
                             position, N);
            faces.resize(slot);
        }
        if (openNext) {
            slot = faces.size();
            faces.push_back(0);
        }
    };
    bool open = true;
    // Trace [0,1,2,0,-1,3,4,-1]: the repeated 0 is skipped and the first face becomes 3,0,1,2; the
    // second face has two vertices and is dropped, and the final -1 opens no new face.
    for (int p = 0; p < length; ++p) {
        const int32_t v = indices[p];
        if (v < 0) {
            // A trailing negative closes the last face without opening another, which also skips
            // the closing step after the loop.
            const bool last = p + 1 == length;
            closeFace(p, !last);
            open = !last;
            continue;
        }
        // Out-of-range indices are dropped from the face with a message; they do not act as
        // separators.
        if (v >= N) {
            messages.Verbose("IndexedFaceSet: coordIndex value %d  at list positon %d exceedes max number of coordinates %d",
                             v, p, N);
            continue;
        }
        // An index equal to the face's first vertex is skipped wherever it recurs, so a closing
        // repeat adds no edge back to the start.
        if (faces.size() - slot - 1 > 0 && v == faces[slot + 1]) continue;
        // maxCoord also counts indices of faces that are dropped later.
        maxCoord = std::max(maxCoord, v);
        faces.push_back(v);
    }
    // A list without a trailing negative closes its last face here; if every face was dropped, the
    // shell still gets an empty face list.
    if (open) closeFace(length - 1, false);
    auto* shell = new YShell();
    setShell(shell);
    // The shell gets the coordinate node's writable buffer and all N points, not only the indexed
    // ones.
    shell->SetVerticesNoCopy(N, coordNode->point.getValuesForWrite());
    shell->SetFaceList(int(faces.size()), faces.data());
    shell->Update();
    // coordsInUse_ lets OnFieldChanged reuse the shell when a new coordinate list still covers
    // every used index.
    coordsInUse_ = maxCoord + 1;
    if (normalNode) {
        // Normals and colors are per vertex and need at least N entries; a shorter list is
        // ignored, with a message.
        if (normalNode->vector.getNum() >= N)
            shell->SetVertexNormals(N, normalNode->vector.getValues(), true);
        else
            messages.Verbose("IndexedFaceSet: to few vertex normals %d  Required : %d", normalNode->vector.getNum(), N);
    }
    if (colorNode) {
        if (colorNode->color.getNum() >= N)
            shell->SetVertexColorsNoCopy(colorNode->color.getNum(), colorNode->color.getValuesForWrite());
        else
            messages.Verbose("IndexedFaceSet: to few vertex colors %d  Required : %d", colorNode->color.getNum(), N);
    }
    PointArray parameters;
    if (texNode) {
        // A short texture coordinate list only gives a message; TexCoordsAtLeast still supplies
        // the parameters.
        if (texNode->point.getNum() < N)
            messages.Verbose("IndexedFaceSet: to few texture coordinates %d  Required : %d", texNode->point.getNum(), N);
        TexCoordsAtLeast(texNode, N, parameters);
    } else {
        // Without a texture coordinate node, the parameters come from the shell's bounding box.
        ComputeDefaultTexCoords(shell->GetBoundingBox(), shell->vertices, parameters);
    }
    shell->SetVertexParameters(parameters);
    if (!normalNode) shell->props |= YShell::kFaceted;
    shell->UpdateAndStrip();
    return 1;
}

int YvPolygon::Do(YglRenderTraversal& t) {
    // The plane is recomputed only when it is stale too; without a usable coordinate node the box
    // stays invalid and -4 is returned, as for a culled box.
    if (!(cacheFlags & kBoxValid)) updateBoxAndPlane(true, !(cacheFlags & kPlaneValid));
    if (!(cacheFlags & kBoxValid)) return -4;
    if (!t.IsBoxVisible(box)) return -4;
    Vrml2Render how;
    how.solid = solid.getValue();
    how.ccw = ccw.getValue();
    how.invisibleResult = -4;
    const int result = RenderVrml2(t, how);
    // A result of -1 from RenderVrml2 falls back to the generic node traversal.
    return result == -1 ? YNode::Do(static_cast<YTraversal&>(t)) : result;
}

int YvPolygon::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickShell(t, solid.getValue(), ccw.getValue());
}

int YvPolygon::Do(YBBoxTraversal& t) {
    if (YShell* shell = getShell()) return shell->Traverse(&t);
    // Before a shell exists, the box comes from all coordinate points, indexed or not; 1 is
    // returned even when getBBox yields nothing.
    YvNode* n = coord.getValue() ? coord.getValue()->effectiveNode() : nullptr;
    if (!n || !n->IsA(&YvCoordinate::classType)) return 0;
    Box3 points;
    if (static_cast<YvCoordinate*>(n)->point.getBBox(points)) t.AddBox(points);
    return 1;
}

int YvPolygon::OnFieldChanged(YvField* field) {
    // Fields other than the four attribute nodes invalidate the cached box and plane and are left
    // to YvNodeShell.
    if (field != &coord && field != &color && field != &normal && field != &texCoord) {
        cacheFlags &= ~(kBoxValid | kPlaneValid);
        return YvNodeShell::OnFieldChanged(field);
    }
    int result = 0;
    YShell* shell = getShell();
    if (field == &coord) cacheFlags &= ~(kBoxValid | kPlaneValid);
    // A shell with submeshes is dropped for coord, color or normal; texCoord never updates the
    // shell in place.
    if (shell && shell->submeshes && field != &texCoord) {
        setShell(nullptr);
        touchBrowser();
    } else if (shell && field == &coord) {
        // With coordIndex reaching index 7, coordsInUse_ is 8, so a new list of 6 points drops the
        // shell, while 8 or more points are taken over in place.
        YvCoordinate* node = UsableCoordinate(coord);
        // A list shorter than the indices in use rebuilds instead.
        if (!node || node->point.getNum() < coordsInUse_) {
            setShell(nullptr);
        } else {
            shell->SetVerticesNoCopy(node->point.getNum(), node->point.getValuesForWrite());
            shell->Update();
            if (UsableNormal(normal)) shell->stale &= ~YShell::kStaleVertexNormals;
            result = 1;
        }
        touchBrowser();
    } else if (shell && field == &color) {
        YvColor* node = UsableColor(color);
        // Too few colors clear the vertex colors instead of keeping the old ones; face colors are
        // cleared either way.
        if (node && node->color.getNum() >= shell->vertices.count)
            shell->SetVertexColorsNoCopy(node->color.getNum(), node->color.getValuesForWrite());
        else
            shell->vertexColors = PointArray();
        shell->faceColors = PointArray();
        shell->changed |= YShell::kChangedVertexAttributes | YShell::kChangedFaceAttributes;
        shell->Update();
        touchBrowser();
        result = 1;
    } else if (shell && field == &normal) {
        // Too few normals leave the shell and its old normals untouched, and 0 is returned.
        if (Yv2Normal* node = UsableNormal(normal); node && node->vector.getNum() >= shell->vertices.count) {
            shell->SetVertexNormals(node->vector.getNum(), node->vector.getValues(), true);
            shell->Update();
            touchBrowser();
            result = 1;
        }
    }
    // For the four attribute fields the base YvNode handling runs, not YvNodeShell's.
    YvNode::OnFieldChanged(field);
    return result;
}

int YvPolygon::OnChildChanged(YvNode* child) {
    // A change inside the referenced coordinate, color or normal node, or in the node it resolves
    // to, is handled as a change of the field itself; texCoord children are not watched.
    for (YvSFNode* f : {&coord, &color, &normal}) {
        YvNode* n = f->getValue();
        if (n && (n == child || n->effectiveNode() == child)) return OnFieldChanged(f);
    }
    return 0;
}
