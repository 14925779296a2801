/*
 * Builds the Extrusion's shell by sweeping the cross-section, laid in the x-z plane, along the
 * spine. BuildShell does this in two passes. The first finds a raw Y (spine direction) and Z (turn
 * normal) at each spine point. The second chains scale, orientation, the inverse of the local
 * x-y-z frame and a translation into one matrix per point, and maps the cross-section through it
 * to get that point's ring. It then adds texture parameters, quad faces and optional caps, and
 * picks a shell kind by creaseAngle. Rendering, bounding box and picking hand the shell to
 * base-class helpers along with solid and ccw.
 */
#include "nodes/geometry/YvExtrusion.h"

#include "nodes/geometry/YvFieldDefaults.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Matrix4.h"
#include "base/Quaternion.h"
#include "base/Reporter.h"
#include "geometry/ShellBuilders.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YBrowserServices.h"
#include "vrml/YTraversal.h"

RT_DEFINE_TYPE(YvExtrusion, YvNodeShell);

namespace {
using E = YvExtrusion;
// Every field is exposed. The table is chained after the shell base's fields below.
const YvFieldDecl kExtrusionFields[] = {
    {"beginCap", kYvExposedField, yvFieldOf<&E::beginCap>},
    {"ccw", kYvExposedField, yvFieldOf<&E::ccw>},
    {"convex", kYvExposedField, yvFieldOf<&E::convex>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&E::creaseAngle>},
    {"crossSection", kYvExposedField, yvFieldOf<&E::crossSection>},
    {"endCap", kYvExposedField, yvFieldOf<&E::endCap>},
    {"orientation", kYvExposedField, yvFieldOf<&E::orientation>},
    {"scale", kYvExposedField, yvFieldOf<&E::scale>},
    {"spine", kYvExposedField, yvFieldOf<&E::spine>},
    {"solid", kYvExposedField, yvFieldOf<&E::solid>},
};
}  // namespace

YvClassFields YvExtrusion::fields(kExtrusionFields, &YvNodeShell::fields);

// The default cross-section is a closed square of five points, with the first point repeated last.
// The default scale is one (1, 1), and the default spine rises one unit along +Y from the origin.
YvExtrusion::YvExtrusion() {
    yvInitValues(crossSection, {YvVec2{1, 1}, YvVec2{1, -1}, YvVec2{-1, -1}, YvVec2{-1, 1}, YvVec2{1, 1}});
    yvInitValues(scale, {YvVec2{1, 1}});
    yvInitValues(spine, {Point3(0, 0, 0), Point3(0, 1, 0)});
    fields.attach(this);
}
YvFieldData* YvExtrusion::getFieldData() { return fields.data(); }

namespace {

// The most vertices an Extrusion's rings and caps may have: eight times a
// million, over 1.6 million spine points of the default cross-section.
constexpr int kMaxExtrusionVertices = 1 << 23;

// kTolerance bounds the lengths of Y, Z and rotation axes. kClosure is the same tolerance rounded
// through float and is applied per coordinate.
constexpr double kTolerance = 9e-6;
const double kClosure = double(9e-6f);

// Used to detect a closed spine or cross-section, one whose first and last points coincide.
bool SamePoint(const Point3& a, const Point3& b) {
    return std::fabs(double(a.x) - b.x) <= kClosure && std::fabs(double(a.y) - b.y) <= kClosure &&
           std::fabs(double(a.z) - b.z) <= kClosure;
}

// A zero vector is returned unchanged rather than normalized.
Point3 Unit(Point3 v) {
    if (v.Length() > 0) v.Normalize();
    return v;
}

// Z from the two neighbour directions; the zero vector when they are parallel.
Point3 ZFrom(const Point3& a, const Point3& b) {
    // The cross product of two unit vectors has the sine of their angle as its length. For spine
    // points (0,0,0), (1,0,0), (1,1,0) at the middle point, a=(0,1,0) and b=(-1,0,0) give
    // z=(0,0,1).
    Point3 z = Cross(Unit(a), Unit(b));
    if (z.Length() > kTolerance) return Unit(z);
    return Point3(0, 0, 0);
}

// v turned by angle about the unit axis, right-handed (Rodrigues).
Point3 Rotate(const Point3& v, const Point3& axis, double cosine, double sine) {
    // The axis must be unit length. The result is v·cos + (axis×v)·sin + axis·(axis·v)·(1−cos).
    const Point3 c = Cross(axis, v);
    const double d = Dot(axis, v);
    return Point3(float(v.x * cosine + c.x * sine + axis.x * d * (1 - cosine)),
                  float(v.y * cosine + c.y * sine + axis.y * d * (1 - cosine)),
                  float(v.z * cosine + c.z * sine + axis.z * d * (1 - cosine)));
}

// The rotation of row vectors p x R by angle about axis.
Matrix4 AxisRotation(Point3 axis, float angle) {
    // Each row is a basis vector turned about the axis, so a row vector times the matrix is
    // rotated. The angle goes to std::cos and std::sin as radians, and a zero axis yields the
    // identity.
    Matrix4 r;
    r.SetIdentity();
    if (axis.Length() <= 0) return r;
    axis.Normalize();
    const double c = std::cos(angle), s = std::sin(angle);
    const Point3 e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Point3 row = Rotate(e[i], axis, c, s);
        r(i, 0) = row.x, r(i, 1) = row.y, r(i, 2) = row.z;
    }
    r.flags = Matrix4::kRotation;
    return r;
}

}  // namespace

// Vertices run ring by ring: ring i holds indices i·c to i·c+c−1. Cap copies follow all the rings.
int YvExtrusion::BuildShell(YTraversal& t) {
    const int n = spine.getNum(), c = crossSection.getNum();
    // An empty spine or cross-section leaves no shell and reports 0.
    if (n < 1 || c < 1) {
        setShell(nullptr);
        return 0;
    }
    // Rings and caps past the limit are not built: their numbers would pass what
    // the shell's arrays count, long after memory runs out.
    if ((int64_t(n) + 2) * c > kMaxExtrusionVertices) {
        // The product is taken in 64 bits so it cannot overflow. For example, 1,000,000 spine
        // points by 9 section points gives 1,000,002·9 = 9,000,018, which is over 8,388,608, so it
        // is refused. The warning goes out only when the size differs from the last refused pair.
        YBrowserServices* services = t.browser;
        Reporter* sink = services && services->GetReporter() ? services->GetReporter() : theReporter;
        if (sink && (n != refusedSpine_ || c != refusedSection_))
            ReportWarning(sink, "Extrusion: %d spine points by %d cross-section points pass the limit of %d vertices; "
                          "it is not drawn", n, c, kMaxExtrusionVertices);
        // The pair is kept after the warning and is not cleared by a later successful build, so
        // only a new size warns again.
        refusedSpine_ = n;
        refusedSection_ = c;
        setShell(nullptr);
        return 0;
    }
    std::vector<Point3> S(spine.getValues(), spine.getValues() + n);
    std::vector<Point3> P(static_cast<size_t>(c));
    // Each 2-D section point (x, y) becomes (x, 0, y), so the ring lies across the local Y axis.
    for (int k = 0; k < c; ++k) P[size_t(k)] = Point3(crossSection.getValues()[k].x, 0, crossSection.getValues()[k].y);
    // Closure needs at least three points. A closed spine gets no caps even when beginCap or
    // endCap is set.
    const bool closedSpine = n >= 3 && SamePoint(S[0], S[size_t(n - 1)]);
    const bool closedSection = c >= 3 && SamePoint(P[0], P[size_t(c - 1)]);
    const bool capBegin = beginCap.getValue() && !closedSpine;
    const bool capEnd = endCap.getValue() && !closedSpine;

    // First pass: raw Y and Z per spine point.
    std::vector<Point3> rawY(static_cast<size_t>(n)), rawZ(static_cast<size_t>(n), Point3(0, 0, 0));
    // These hold the index of the first spine point with a usable Y and Z, or −1 when there is
    // none.
    int firstY = -1, firstZ = -1;
    for (int i = 0; i < n; ++i) {
        const auto s = [&](int k) { return S[size_t(k)]; };
        Point3& y = rawY[size_t(i)];
        Point3& z = rawZ[size_t(i)];
        // A single spine point gets +Y and keeps a zero Z, which the fix-up below replaces.
        if (n == 1) {
            y = Point3(0, 1, 0);
        } else if (i == 0) {
            // The last point duplicates the first, so Y spans s1 to s(n−2) across the seam.
            if (closedSpine) {
                y = s(1) - s(n - 2);
                z = ZFrom(s(1) - s(0), s(n - 2) - s(0));
            } else {
                y = s(1) - s(0);
                // An open start borrows the turn at point 1.
                if (n >= 3) z = ZFrom(s(2) - s(1), s(0) - s(1));
            }
        } else if (i == n - 1) {
            // A closed end takes the same Y as the start, so the seam's two rings line up.
            if (closedSpine) {
                y = s(1) - s(n - 2);
                z = ZFrom(s(1) - s(n - 1), s(n - 2) - s(n - 1));
            } else {
                y = s(n - 1) - s(n - 2);
                // An open end borrows the turn at point n−2.
                if (n > 2) z = ZFrom(s(n - 1) - s(n - 2), s(n - 3) - s(n - 2));
            }
        } else {
            // Interior points use a central difference for Y and the cross of the forward and
            // backward segments for Z.
            y = s(i + 1) - s(i - 1);
            z = ZFrom(s(i + 1) - s(i), s(i - 1) - s(i));
        }
        if (firstY < 0 && y.Length() > 0) firstY = i;
        if (firstZ < 0 && z.Length() > kTolerance) firstZ = i;
    }
    // Point 0 must have a Z, because the second pass starts from it. It copies the first Z found
    // or, when the spine has no turn at all, derives one.
    if (rawZ[0].Length() < kTolerance) {
        if (firstZ > 0) {
            rawZ[0] = rawZ[size_t(firstZ)];
        } else {
            // A straight spine: turn +Z as +Y turns into the spine's direction.
            Point3 v = Unit(firstY >= 0 ? rawY[size_t(firstY)] : S[size_t(n - 1)] - S[0]);
            // The axis is +Y×v and cos is v.y. For a spine along +Z, v=(0,0,1) gives axis (1,0,0),
            // cos 0 and sin 1, so +Z turns to (0,−1,0). When v is ±Y the axis vanishes and +Z is
            // kept.
            Point3 axis(v.z, 0, -v.x);
            if (axis.Length() > kTolerance) {
                axis.Normalize();
                const double cosine = std::clamp(double(v.y), -1.0, 1.0);
                rawZ[0] = Rotate(Point3(0, 0, 1), axis, cosine, std::sqrt(1 - cosine * cosine));
            } else {
                rawZ[0] = Point3(0, 0, 1);
            }
        }
    }

    // Second pass: the ring of every spine point.
    PointArray vertices;
    // The vertex count is n rings plus one extra ring of copies per cap.
    vertices.SetLength(n * c + (capBegin ? c : 0) + (capEnd ? c : 0));
    // prevY stands in where a point's own Y is too short, for example between coincident spine
    // points.
    Point3 prevY = firstY >= 0 ? Unit(rawY[size_t(firstY)]) : Point3(0, 1, 0);
    Point3 prevZ(0, 0, 1);
    const int nScale = scale.getNum(), nOrient = orientation.getNum();
    for (int i = 0; i < n; ++i) {
        const Point3 y = rawY[size_t(i)].Length() >= kTolerance ? Unit(rawY[size_t(i)]) : prevY;
        if (rawZ[size_t(i)].Length() > kTolerance) {
            Point3 z = rawZ[size_t(i)];
            // A Z that points against the previous one is flipped. Where the spine's turn
            // reverses, as in an S curve, the cross product changes sign and the rings would
            // otherwise twist half a turn. Points without a Z keep the previous one.
            if (Dot(z, prevZ) < -kTolerance) z = z * -1.0f;
            prevZ = z;
        }
        const Point3 z = prevZ;
        // x = y × z completes the frame.
        const Point3 x = Unit(Cross(y, z));
        Matrix4 m;
        m.SetIdentity();
        if (nScale > 0) {
            // Past the end of scale or orientation, the last value is used for every remaining
            // spine point.
            const YvVec2 sc = scale.getValues()[std::min(i, nScale - 1)];
            m.SetScale(sc.x, 1, sc.y);
        }
        if (nOrient > 0) {
            const Float4& r = orientation.getValues()[std::min(i, nOrient - 1)];
            m.PostMultiply(AxisRotation(Point3(r.v[0], r.v[1], r.v[2]), r.v[3]));
        }
        // The matrix has x, y and z as columns. Its inverse takes local cross-section coordinates
        // to world directions, and Invert runs with the flags marked unknown.
        Matrix4 axes;
        axes.SetIdentity();
        for (int row = 0; row < 3; ++row) axes(row, 0) = x[row], axes(row, 1) = y[row], axes(row, 2) = z[row];
        axes.flags = Matrix4::kUnknown;
        axes.Invert();
        m.PostMultiply(axes);
        m.PostTranslate(S[size_t(i)]);
        // Here the chained matrix maps the section point into world space.
        for (int k = 0; k < c; ++k) vertices[i * c + k] = TransformPoint(m, P[size_t(k)]);
        prevY = y;
    }

    // Texture coordinates of the side by index, then the caps' from the
    // cross-section's own box.
    PointArray parameters;
    parameters.SetLength(vertices.count);
    // Parameters are spaced by index, not by distance. With c=5, du=0.25, so u runs 0, 0.25, …, 1.
    // A single point steps by 0.
    const float du = c > 1 ? 1.0f / float(c - 1) : 0, dv = n > 1 ? 1.0f / float(n - 1) : 0;
    float v = 0;
    for (int i = 0; i < n; ++i, v += dv) {
        float u = 0;
        for (int k = 0; k < c; ++k, u += du) parameters[i * c + k] = Point3(u, v, 0);
    }
    // The side's quads, then the caps, written in place.
    IntArray faces;
    // Each side quad takes five ints, a count followed by four indices, and each cap takes c+1.
    // The defaults (n=2, c=5) give 20+6+6 = 32.
    faces.SetLength(5 * (n - 1) * (c - 1) + (capBegin ? c + 1 : 0) + (capEnd ? c + 1 : 0), true);
    int32_t* f = faces.data;
    for (int i = 0; i + 1 < n; ++i)
        for (int k = 0; k + 1 < c; ++k) {
            *f++ = 4;
            *f++ = i * c + k;
            *f++ = i * c + k + 1;
            *f++ = (i + 1) * c + k + 1;
            *f++ = (i + 1) * c + k;
        }
    PointArray section, capParameters;
    for (int k = 0; k < c; ++k) section.Append(Point3(P[size_t(k)].x, P[size_t(k)].z, 0));
    // Cap parameters come from the section's own 2-D box, so they do not depend on the spine.
    ComputeDefaultTexCoords(section.GetBox(), section, capParameters);
    int next = n * c;
    if (capBegin) {
        *f++ = c;
        for (int k = 0; k < c; ++k) {
            // Cap vertices are copies of the first or last ring, which gives them their own cap
            // parameters.
            vertices[next + k] = vertices[k];
            parameters[next + k] = capParameters[k];
        }
        // The begin cap is written in reverse and the end cap forward, so the two face opposite
        // ways.
        for (int k = c - 1; k >= 0; --k) *f++ = next + k;
        next += c;
    }
    if (capEnd) {
        *f++ = c;
        for (int k = 0; k < c; ++k) {
            vertices[next + k] = vertices[(n - 1) * c + k];
            parameters[next + k] = capParameters[k];
            *f++ = next + k;
        }
    }

    YShell* shell;
    // A creaseAngle below 0.5 gives a shell marked faceted.
    if (creaseAngle.getValue() < 0.5f) {
        shell = new YShellI(std::move(vertices), std::move(faces), true);
        shell->props |= YShell::kFaceted;
    } else if (closedSpine || closedSection) {
        auto* indexed = new YShellI(std::move(vertices), std::move(faces), false);
        indexed->vertexRecords.MakeOwned();
        VertexRecord* r = indexed->vertexRecords.data;
        if (closedSection)
            for (int i = 0; i < n; ++i) {
                r[i * c + c - 1].position = r[i * c].position;
                r[i * c + c - 1].normal = r[i * c].normal;
            }
        if (closedSpine)
            for (int k = 0; k < c; ++k) {
                r[(n - 1) * c + k].position = r[k].position;
                r[(n - 1) * c + k].normal = r[k].normal;
            }
        shell = indexed;
    } else {
        shell = new YShell();
        shell->SetVertices(std::move(vertices));
        shell->SetFaceList(std::move(faces));
    }
    shell->SetVertexParameters(std::move(parameters));
    // Non-convex faces, caps included, are triangulated after the shell is built.
    if (!convex.getValue()) shell->TriangulateFaces();
    setShell(shell);
    return 1;
}

int YvExtrusion::Do(YglRenderTraversal& t) { return RenderInShape(t, solid.getValue(), ccw.getValue()); }

int YvExtrusion::Do(YBBoxTraversal& t) {
    // Without a built shell, the spine's box is used. It leaves out the cross-section's width.
    if (YShell* shell = getShell()) {
        shell->Traverse(&t);
        return 0;
    }
    Box3 box;
    if (spine.getBBox(box)) t.AddBox(box);
    return 0;
}

int YvExtrusion::DoRaySelect(YPathTraversal& base) {
    // The traversal passed in must be a YRaySelectTraversal for this cast to hold.
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickShell(t, solid.getValue(), ccw.getValue());
}
