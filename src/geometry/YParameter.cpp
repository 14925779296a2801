// Texture-coordinate generation from shell attributes through surfaces.
#include "geometry/YParameter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/YCurves.h"
#include "geometry/YShell.h"

namespace {

// Pairs a dialog name with its enum value; the three tables below are searched by exact,
// case-sensitive match.
struct NamedValue {
    const char* name;
    int32_t value;
};

// No entry names kVertexMatrix, so SetSource cannot select it; only a direct assignment to source
// can.
const NamedValue kSources[] = {
    {"native", YParameter::kNative},
    {"vertex", YParameter::kVertex},
    {"vertex normal", YParameter::kVertexNormal},
    {"vertex parameter", YParameter::kVertexParameter},
    {"vertex color", YParameter::kVertexColor},
};
const NamedValue kSurfaces[] = {
    {"xyz", YParameter::kXYZ},
    {"xzy", YParameter::kXZY},
    {"yzx", YParameter::kYZX},
};
// "none" and "project" both give kProject; SetMapping stores the name it was given, so mappingName
// keeps which of the two was used.
const NamedValue kMappings[] = {
    {"none", YParameter::kProject},
    {"project", YParameter::kProject},
    {"intersect reflected eye ray", YParameter::kReflectedEyeRay},
    {"intersect eye ray", YParameter::kEyeRay},
    {"intersect point + normal", YParameter::kPointNormal},
    {"intersect center + normal", YParameter::kCenterNormal},
};

// Linear scan where the first match wins; a null or unknown name gives -1, which each setter uses
// to return early and leave its fields as they were.
template <size_t N>
int Lookup(const NamedValue (&table)[N], const char* name) {
    if (!name) return -1;
    for (const NamedValue& e : table)
        if (std::strcmp(e.name, name) == 0) return e.value;
    return -1;
}

// Reorders coordinates for the permutation kinds; kXYZ and every other value, kSurfaceObject
// included, pass the point through unchanged. Example: kYZX maps (1, 2, 3) to (2, 3, 1).
Point3 Swizzle(int32_t kind, const Point3& p) {
    switch (kind) {
    case YParameter::kXZY: return {p.x, p.z, p.y};
    case YParameter::kYZX: return {p.y, p.z, p.x};
    default: return p;
    }
}

}  // namespace

// With identity matrices, sourceMatrix returns positions as they are, and the transform pair maps
// points to themselves until SetTranslation is called.
YParameter::YParameter() {
    sourceMatrix.SetIdentity();
    transform.SetIdentity();
    inverseTransform.SetIdentity();
}

YParameter::~YParameter() = default;

int YParameter::SetSource(const char* name) {
    int value = Lookup(kSources, name);
    if (value < 0) return -1;
    source = value;
    sourceName = name;
    return value;
}

// Permutation names are tried first. Otherwise one of three object names builds a new surface that
// replaces the held one. Any other name returns -1 and keeps the previous surface object and kind.
int YParameter::SetSurface(const char* name) {
    int value = Lookup(kSurfaces, name);
    if (value < 0) {
        YSurface* made = nullptr;
        if (name && std::strcmp(name, "sphere") == 0) made = new YSphereSurface();
        else if (name && std::strcmp(name, "cylinder") == 0) made = new YCylinderSurface();
        else if (name && std::strcmp(name, "plane") == 0) made = new YXYPlaneSurface();
        if (!made) return -1;
        surface.assign(made);
        value = kSurfaceObject;
    }
    surfaceKind = value;
    surfaceName = name;
    return value;
}

int YParameter::SetMapping(const char* name) {
    int value = Lookup(kMappings, name);
    if (value < 0) return -1;
    mapping = value;
    mappingName = name;
    return value;
}

// For the surface object only x and y receive the surface parameters, and z keeps what out held on
// entry. Without a surface, or when GetParameter fails, out is left untouched. The result is 1 in
// every case.
int YParameter::MapPoint(const Point3& in, Point3& out) {
    if (surfaceKind == kSurfaceObject) {
        float uv[2];
        if (surface && surface->GetParameter(in, uv)) {
            out.x = uv[0];
            out.y = uv[1];
        }
    } else {
        out = Swizzle(surfaceKind, in);
    }
    return 1;
}

// Each point is brought into the generator's frame by the inverse, mapped, then sent back by the
// transform; out[i] is seeded with the local point, which stays when the surface gives no
// parameters. The sum equals count, and is 0 for a non-positive count.
int YParameter::MapPoints(int count, const Point3* in, Point3* out) {
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        Point3 local = hasTransform ? TransformPoint(inverseTransform, in[i]) : in[i];
        out[i] = local;
        sum += MapPoint(local, out[i]);
        if (hasTransform) out[i] = TransformPoint(transform, out[i]);
    }
    return sum;
}

// Translations accumulate: two calls compose both. The inverse is recomputed each time so the pair
// stays matched, and no shown code clears hasTransform once it is set.
void YParameter::SetTranslation(const Point3& point) {
    transform.PostMultiply(TranslationMatrix(point));
    inverseTransform = Inverse(transform);
    hasTransform = 1;
}

int YParameter::Apply(YShell& shell) {
    const int n = shell.vertices.count;
    const Point3* positions = shell.vertices.data;

    // 1. Parameters exist for every vertex: a copy of the positions at first. They
    // are written in place, so a borrowed buffer is copied first.
    if (shell.vertexParameters.count == 0) shell.SetVertexParameters(shell.vertices);
    shell.vertexParameters.MakeOwned();
    // Pads a parameter array shorter than the vertex count with the positions of the missing
    // vertices, so the final loop can write every index below n.
    if (shell.vertexParameters.count < n) {
        int old = shell.vertexParameters.count;
        shell.vertexParameters.SetLength(n);
        for (int i = old; i < n; ++i) shell.vertexParameters[i] = positions[i];
    }

    // 2. The shell's own parameterisation.
    std::vector<Point3> scratch;
    int scratchCount = 0;
    // Only the native source reads this copy; scratchCount is min(n, vertex count) as CopyVertices
    // returns it.
    if (source == kNative && n > 0) {
        scratch.resize(size_t(n));
        scratchCount = shell.CopyVertices(n, scratch.data());
    }

    // 3. Normalising to the box: the longest extent spans -1..1.
    Point3 boxCenter(0, 0, 0);
    float boxScale = 1;
    // Example: a box from (0,0,0) to (4,2,1) gives largest 4, boxScale 0.5 and centre (2,1,0.5),
    // so the corner (4,2,1) becomes (1,0.5,0.25). Only the default source branch below applies
    // this.
    if (normalizeToBox && n > 0) {
        const Box3& b = shell.GetBoundingBox();
        Point3 size = b.max - b.min;
        float largest = std::max(size.x, std::max(size.y, size.z));
        // A box without extent (one point) is only centred.
        if (largest > 0) boxScale = 2 / largest;
        boxCenter = b.min + size * 0.5f;
    }

    // Ray mappings from normals need vertex normals.
    const bool rays = mapping >= kReflectedEyeRay && mapping <= kCenterNormal;
    const bool needsNormals = mapping == kReflectedEyeRay || mapping == kPointNormal || mapping == kCenterNormal;
    const Point3* normals = nullptr;
    if (needsNormals) {
        const PointArray& computed = shell.GetVertexNormals();
        // Apply stops here with 0 when fewer normals than vertices are available; the padding from
        // step 1 has already happened and no change flag is set.
        if (computed.count < n) return 0;
        normals = computed.data;
    }
    Point3 shellCenter(0, 0, 0);
    if (mapping == kCenterNormal) shell.ComputeCenter(shellCenter);
    // Null for the permutation kinds, so the ray mappings then leave every result at its seed.
    YSurface* target = surfaceKind == kSurfaceObject ? surface.get() : nullptr;

    const PointArray& params = shell.vertexParameters;
    const PointArray& colors = shell.vertexColors;
    const PointArray& storedNormals = shell.vertexNormals;
    for (int i = 0; i < n; ++i) {
        // 4. The source point.
        Point3 p = positions[i];
        // An attribute source falls down the chain normal, parameter, colour, native whenever its
        // array is too short for vertex i. kVertex and unknown values reach the default branch:
        // the position, box-normalised when asked.
        switch (source) {
        case kVertexMatrix: p = TransformPoint(sourceMatrix, positions[i]); break;
        case kVertexNormal:
            if (i < storedNormals.count) {
                p = storedNormals[i];
                break;
            }
            [[fallthrough]];
        case kVertexParameter:
            if (i < params.count) {
                p = params[i];
                break;
            }
            [[fallthrough]];
        case kVertexColor:
            if (i < colors.count) {
                p = colors[i];
                break;
            }
            [[fallthrough]];
        case kNative: p = i < scratchCount ? scratch[size_t(i)] : positions[i]; break;
        default:
            if (normalizeToBox) p = (p - boxCenter) * boxScale;
            break;
        }

        // 5. The mapping.
        Point3 result = p;
        if (rays) {
            SurfaceRay ray;
            bool throughInverse = hasTransform != 0;
            bool normalise = true;
            switch (mapping) {
            // Reflects the unit eye direction d about the vertex normal: r = d - 2(n·d)n. Example:
            // d = (0,0,-1) and n = (0,0,1) give r = (0,0,1).
            case kReflectedEyeRay: {
                Point3 d = p - eye;
                d.Normalize();
                const Point3& nv = normals[i];
                ray = {p, d - nv * (2 * Dot(nv, d))};
                break;
            }
            case kEyeRay: ray = {eye, p - eye}; break;
            case kPointNormal:
                ray = {p, normals[i]};
                normalise = false;
                break;
            // The ray starts at the shell centre, is neither moved into the local frame nor
            // normalised, and the result is seeded with the local point so that a miss leaves it.
            default:  // kCenterNormal
                ray = {shellCenter, normals[i]};
                throughInverse = false;
                normalise = false;
                if (hasTransform) result = TransformPoint(inverseTransform, p);
                break;
            }
            if (throughInverse) {
                ray.origin = TransformPoint(inverseTransform, ray.origin);
                ray.direction = TransformVector(inverseTransform, ray.direction);
            }
            if (normalise) ray.direction.Normalize();
            Point3 hit;
            float uv[2];
            // x and y are replaced only when the ray hits and the hit has parameters; otherwise
            // the seed stays, and z always keeps the seed's value.
            if (target && target->IntersectPoint(ray, hit) && target->GetParameter(hit, uv)) {
                result.x = uv[0];
                result.y = uv[1];
            }
        } else {
            // The projection path follows MapPoints but never maps the result back through the
            // transform.
            const Point3 local = hasTransform ? TransformPoint(inverseTransform, p) : p;
            result = local;
            MapPoint(local, result);
        }
        // 6.
        shell.vertexParameters[i] = result;
    }
    // Update turns this flag into a device refill, or a rebuild when the vertex count also
    // changed. The result is 0 whether or not any ray hit.
    shell.changed |= YShell::kChangedVertexAttributes;
    return 0;
}
