// What a shell does when the ray-select traversal reaches it: in pointer picks
// and ground following the box, submesh and face tests that record one hit per
// face met; in collision modes the moving volume against the collision model
// with a search for the free part of the motion. The picker registers itself
// with the geometry kernel at static initialisation (YShellPicker.h).
#include "interaction/ShellPick.h"

#include <cmath>

#include "base/CollisionVolume.h"
#include "geometry/YMesh.h"
#include "geometry/YNurbsShell.h"
#include "geometry/YShell.h"
#include "geometry/YShellPicker.h"
#include "interaction/YRaySelectTraversal.h"
#include "vrml/YStackableAttribute.h"

namespace {

// The two coordinates kept when a face of normal n is projected: the dominant
// axis of n is dropped, ties to the earlier axis.
void ProjectionAxes(const Point3& n, int& i, int& j) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ax >= ay && ax >= az) i = 1, j = 2;
    else if (ay >= az) i = 0, j = 2;
    else i = 0, j = 1;
}

// Crossing-number test of p against a closed contour in the projection plane.
bool InsideContour(const YShell& shell, const FaceEntry& e, const Point3& p, int i, int j) {
    bool inside = false;
    for (int k = 0, l = e.n - 1; k < e.n; l = k++) {
        const Point3* a = shell.FaceCornerPosition(e.indices[k]);
        const Point3* b = shell.FaceCornerPosition(e.indices[l]);
        if (!a || !b) continue;
        if (((*a)[j] > p[j]) != ((*b)[j] > p[j])) {
            const float x = (*b)[i] + (p[j] - (*b)[j]) * ((*a)[i] - (*b)[i]) / ((*a)[j] - (*b)[j]);
            if (p[i] < x) inside = !inside;
        }
    }
    return inside;
}

// Whether one of the hole contours that follow the face at `next` contains p.
bool InsideHole(const YShell& shell, const IntArray& list, int next, const Point3& p, int i, int j) {
    FaceWalker walk(list, next);
    FaceEntry e;
    while (walk.Next(e) && e.IsHole())
        if (e.n >= 3 && InsideContour(shell, e, p, i, j)) return true;
    return false;
}

// The blend (1-u-v)·a + u·b + v·c of three entries of values; false when the
// list lacks one of them.
bool Blend(const PointArray& values, const int32_t index[3], float u, float v, Point3& out) {
    for (int k = 0; k < 3; ++k)
        if (index[k] < 0 || index[k] >= values.count) return false;
    out = (1 - u - v) * values[index[0]] + u * values[index[1]] + v * values[index[2]];
    return true;
}

// Normal, colour and texture coordinate of the hit from the triangle's vertices.
void ComputeDetails(YShell& shell, const int32_t corners[3], const Point3& faceNormal, YRayHit& hit) {
    VertexIndices r[3];
    for (int k = 0; k < 3; ++k) {
        r[k] = {-1, -1, -1, -1};
        shell.GetVertexIndices(corners[k], r[k]);
    }
    const float u = hit.barycentric[0], v = hit.barycentric[1];
    const int32_t normals[3] = {r[0].normal, r[1].normal, r[2].normal};
    // Normals that are present are brought up to date first; a blend that
    // cancels out falls back to the face's normal.
    const bool smooth = shell.vertexNormals.count > 0 && Blend(shell.GetVertexNormals(), normals, u, v, hit.normal);
    if (!smooth || hit.normal.LengthSquared() < 1e-12f) hit.normal = faceNormal;
    const int32_t params[3] = {r[0].parameter, r[1].parameter, r[2].parameter};
    if (!Blend(shell.vertexParameters, params, u, v, hit.texCoord)) hit.texCoord = hit.localPoint;
    const int32_t colors[3] = {r[0].color, r[1].color, r[2].color};
    if (!Blend(shell.vertexColors, colors, u, v, hit.color)) hit.color = Point3(-1.0f, 0, 0);
}

// Mode-0 culling of a solid shell's face turned away from the viewer; d is the
// cosine between the face normal and the direction to the eye.
bool Culled(bool indexedRule, bool flip, bool clockwise, float d) {
    if (flip) return indexedRule ? d > 0 : d < 0;
    return clockwise ? d > 0 : d < 0;
}

// The face test shared by plain and indexed shells. Hits of a submesh name the
// parent shell and carry the parent's face and vertex numbers.
int IntersectFaceList(YShell& shell, YRaySelectTraversal& t, const IntArray& list, YRay& ray, YRayHit& hit,
                      bool indexedRule) {
    if (list.count == 0) return 0;
    if (shell.faceCount == 0 && shell.GetFaceCount() == 0) return 0;
    const PointArray& normals = shell.GetFaceNormals();
    if (normals.count == 0) return -1;
    const bool cull = t.mode == 0 && t.solid;
    Point3 eye = t.eye;
    if (YMatrixStack* m = t.GetModelMatrixElement(); cull && m && m->matrix.flags != Matrix4::kIdentity)
        eye = TransformPoint(m->GetInverse(), t.eye);
    const bool flip = (shell.props & YShell::kFlipNormals) != 0;
    int recorded = 0, face = -1;
    FaceWalker walk(list);
    FaceEntry e;
    while (walk.Next(e)) {
        if (e.IsHole()) continue;
        ++face;
        if (e.n < 3 || face >= normals.count) continue;
        const Point3& n = normals[face];
        const float nd = Dot(n, ray.direction);
        if (std::fabs(nd) < 1e-10f) continue;
        const Point3* v0 = shell.FaceCornerPosition(e.indices[0]);
        if (!v0) continue;
        const float tt = (Dot(n, *v0) - Dot(n, ray.origin)) / nd;
        if (!(tt >= ray.tmin && tt <= ray.tmax)) continue;
        const Point3 p = ray.origin + tt * ray.direction;
        int i, j;
        ProjectionAxes(n, i, j);
        int32_t corners[3] = {e.indices[0], 0, 0};
        bool inside = false;
        for (int k = 1; k + 1 < e.n && !inside; ++k) {
            corners[1] = e.indices[k];
            corners[2] = e.indices[k + 1];
            if (t.clockwise) std::swap(corners[1], corners[2]);
            const Point3* a = shell.FaceCornerPosition(corners[1]);
            const Point3* b = shell.FaceCornerPosition(corners[2]);
            if (a && b) inside = TriangleBarycentric(p, *v0, *a, *b, i, j, hit.localPoint, hit.barycentric);
        }
        if (!inside) continue;
        // A point inside one of the face's holes is no hit on the face.
        if (InsideHole(shell, list, e.offset + 1 + e.n, p, i, j)) continue;
        hit.distance = tt;
        if (cull) {
            Point3 toEye = eye - p;
            toEye.Normalize();
            if (Culled(indexedRule, flip, t.clockwise != 0, Dot(toEye, n))) continue;
        }
        hit.hitInfo[0] = face;
        for (int k = 0; k < 3; ++k) hit.hitInfo[k + 1] = corners[k];
        if (t.computeDetails) ComputeDetails(shell, corners, n, hit);
        if (t.nearestOnly) ray.tmax = tt;
        t.SetWorldPoint(hit);
        if (t.AddHit(hit, true)) ++recorded;
    }
    return recorded;
}

// The face test of a shell of the given form: indexed shells face by their own
// rule; a grid stores its quads as the face list first when it holds none.
int IntersectFaces(YShell& shell, YRaySelectTraversal& t, const IntArray& list, YRay& ray, YRayHit& hit) {
    switch (shell.Form()) {
        case ShellForm::kRecordFaces:
        case ShellForm::kRecordPolylines:
            return IntersectFaceList(shell, t, list, ray, hit, true);
        case ShellForm::kGrid: {
            auto& mesh = static_cast<YMesh&>(shell);
            if (mesh.faces.count == 0) {
                mesh.MakeFaces(true);
                mesh.Update();
            }
            return IntersectFaceList(mesh, t, &list == &mesh.faces || list.count == 0 ? mesh.faces : list, ray, hit,
                                     false);
        }
        default:
            return IntersectFaceList(shell, t, list, ray, hit, false);
    }
}

// Maps the numbers of a submesh's hit to the parent's.
void MapSubmeshHit(const Submesh& s, YRayHit& hit) {
    if (hit.hitInfo[0] >= 0 && s.firstFace >= 0) hit.hitInfo[0] += s.firstFace;
    for (int k = 1; k < 4; ++k)
        if (hit.hitInfo[k] >= 0 && hit.hitInfo[k] < s.vertexMap.count) hit.hitInfo[k] = s.vertexMap[hit.hitInfo[k]];
}

int PickFaces(YShell& shell, YRaySelectTraversal& t) {
    YRayHit hit;
    hit.object = &shell;
    if (shell.GetFaceCount() <= 2 && shell.faces.count < 12) {
        YRay local = t.LocalRay();
        hit.hitMatrix = t.ModelMatrix();
        return IntersectFaces(shell, t, shell.faces, local, hit) > 0 ? 1 : 0;
    }
    YRay local;
    if (!t.SpeedBoxTest(&shell, shell.GetBoundingBox(), hit, local)) return 0;
    if (!shell.submeshes) return IntersectFaces(shell, t, shell.faces, local, hit) > 0 ? 1 : 0;
    shell.Update();
    shell.RefreshSubmeshes();
    int recorded = 0;
    for (Submesh* s = shell.submeshes.get(); s; s = s->next.get()) {
        if (!s->shell) continue;
        YRayHit part;
        YRay partRay;
        if (!t.SpeedBoxTest(s->shell, s->shell->GetBoundingBox(), part, partRay)) continue;
        part.object = &shell;
        const int before = t.hits.Count();
        const int n = IntersectFaces(*s->shell, t, s->shell->faces, partRay, part);
        if (n <= 0) continue;
        recorded += n;
        // The hits just stored: the nearest one, or those appended.
        if (t.nearestOnly) MapSubmeshHit(*s, t.hits[0]);
        else
            for (int k = before; k < t.hits.Count(); ++k) MapSubmeshHit(*s, t.hits[k]);
    }
    return recorded > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- collision

// One collide of the volume (at its current vertices) against the shell's model.
bool Collides(YRaySelectTraversal& t, RapidModel& model, const Matrix4& m) {
    RapidContext& context = *t.collisionContext;
    const int flags = t.volumeMatrix.flags | m.flags;
    if (flags & (Matrix4::kNegativeScale | Matrix4::kNonUniform)) {
        if (!t.scratchShell) return false;
        YShell& scratch = *t.scratchShell;
        Matrix4 inverse;
        inverse.SetInverse(m);
        const Matrix4 toLocal = MatrixProduct(t.volumeMatrix, inverse);
        PointArray points = t.volumeShell->vertices;
        points.Transform(toLocal);
        if (scratch.faces.count != t.volumeShell->faces.count) scratch.SetFaceList(t.volumeShell->faces);
        scratch.SetVertices(points);
        scratch.Update();
        scratch.BuildCollisionModel();
        Matrix4 identity;
        identity.SetIdentity();
        RapidCollide(context, identity, scratch.GetCollisionModel(), identity, model, context.contactMode);
    } else if (flags & Matrix4::kScale) {
        RapidCollideScaled(context, t.volumeMatrix, t.volumeShell->GetCollisionModel(), m, model,
                           context.contactMode);
    } else {
        RapidCollide(context, t.volumeMatrix, t.volumeShell->GetCollisionModel(), m, model, context.contactMode);
    }
    return context.contactCount > 0;
}

// Places the volume's end face (its first four vertices) at start face + o.
void PlaceEndFace(YShell& volume, const Point3 start[4], const Point3& o) {
    PointArray points = volume.vertices;
    for (int k = 0; k < 4; ++k) points[k] = start[k] + o;
    volume.SetVertices(points);
    volume.Update();
    volume.BuildCollisionModel();
}

int CollideShell(YShell& shell, YRaySelectTraversal& t, YShell& owner) {
    RapidModel& model = shell.GetCollisionModel();
    if (model.GetState() != RapidModel::kBuilt) return 0;
    const Matrix4 m = t.ModelMatrix();
    if (!Collides(t, model, m)) return 0;
    YShell& volume = *t.volumeShell;
    Point3 o{0, 0, 0};
    if (volume.vertices.count == 8) {
        Point3 start[4];
        for (int k = 0; k < 4; ++k) start[k] = volume.vertices[k + 4];
        const Point3 motion = volume.vertices[0] - volume.vertices[4];
        o = motion * 0.5f;
        Point3 step = o;
        bool always = true;
        for (int probe = 0; probe < 10; ++probe) {
            PlaceEndFace(volume, start, o);
            const bool contact = Collides(t, model, m);
            always = always && contact;
            step = step * 0.5f;
            o = contact ? o - step : o + step;
        }
        if (always) o = Point3(0, 0, 0);
        // The volume keeps only the free part of the motion, so that shells met
        // later collide only when they lie nearer.
        PlaceEndFace(volume, start, o);
    }
    t.ClearHits();
    YRayHit hit;
    hit.object = &owner;
    hit.hitMatrix = m;
    hit.localPoint = o;
    hit.distance = o.Length();
    hit.worldPoint = TransformPoint(m, o);
    return t.AddHit(hit, true);
}

int Collide(YShell& shell, YRaySelectTraversal& t) {
    if (!t.collisionContext || !t.volumeShell) return 0;
    if (t.mode == 3 && t.collisionVolume &&
        BoxesDisjoint(t.collisionVolume->box, t.ModelMatrix(), shell.GetBoundingBox()))
        return 0;
    if (!shell.submeshes) return CollideShell(shell, t, shell);
    shell.Update();
    shell.RefreshSubmeshes();
    int result = 0;
    for (Submesh* s = shell.submeshes.get(); s; s = s->next.get())
        if (s->shell) result = CollideShell(*s->shell, t, shell);
    return result;
}

}  // namespace

bool TriangleBarycentric(const Point3& p, const Point3& v0, const Point3& v1, const Point3& v2, int i, int j,
                         Point3& snapped, float weights[2]) {
    const double a = double(p[i]) - v0[i], c = double(p[j]) - v0[j];
    const double e1i = double(v1[i]) - v0[i], e1j = double(v1[j]) - v0[j];
    const double e2i = double(v2[i]) - v0[i], e2j = double(v2[j]) - v0[j];
    double u, v;
    if (e1i != 0) {
        v = (e1i * c - a * e1j) / (e1i * e2j - e1j * e2i);
        if (!(v >= -0.01 && v <= 1.01)) return false;
        u = (a - e2i * v) / e1i;
    } else {
        // A triangle with both edges' first components zero, or a second edge
        // without one, has no area in this projection.
        if (e2i == 0 || e1j == 0) return false;
        v = a / e2i;
        if (!(v >= -0.01 && v <= 1.01)) return false;
        u = (c - e2j * v) / e1j;
    }
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    if (u < -0.01 || u + v > 1.01) return false;
    const float fu = float(u), fv = float(v);
    snapped = (1 - fu - fv) * v0 + fu * v1 + fv * v2;
    weights[0] = fu;
    weights[1] = fv;
    return true;
}

namespace {

// Polylines and point sets: the box alone; never in ground following or collision.
int PickOutline(YShell& shell, YRaySelectTraversal& t) {
    if (t.mode >= 2) return 0;
    return t.PickBox(&shell, shell.GetBoundingBox());
}

class RaySelectShellPicker final : public YShellPicker {
public:
    int PickShell(YShell& shell, YPathTraversal& path) override {
        if (!path.IsA(&YRaySelectTraversal::classType)) return 0;
        auto& t = static_cast<YRaySelectTraversal&>(path);
        switch (shell.Form()) {
            case ShellForm::kPolylines:
            case ShellForm::kRecordPolylines:
            case ShellForm::kPoints:
                return PickOutline(shell, t);
            default:
                break;
        }
        if (t.mode >= 3) return Collide(shell, t);
        if (t.exactTest == 0) return t.PickBox(&shell, shell.GetBoundingBox());
        return PickFaces(shell, t);
    }

    int PickNurbs(YNurbsShell& shell, YPathTraversal& path) override {
        if (!path.IsA(&YRaySelectTraversal::classType)) return 0;
        // A ray that misses the control points' box cannot meet the surface: no
        // tessellation for it. The collision modes test the moving volume, which
        // may touch the surface beside the ray, as for every shell.
        auto& t = static_cast<YRaySelectTraversal&>(path);
        if (t.mode < 3 && !t.HitsBox(shell.GetBoundingBox())) return 0;
        shell.TessellateForPick();
        return PickShell(shell, path);
    }
};

RaySelectShellPicker thePicker;
const bool registered = (SetShellPicker(&thePicker), true);

}  // namespace
