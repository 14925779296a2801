/*
 * Builds the geometry and scenes behind the object commands. BuildObjectOfType picks a builder by
 * exact type name; the parametric surfaces get their radius and height fields set and go through
 * BuildParametricGrid. BuildObjectNode then wraps the shell to suit the world's VRML version. The
 * font logo passes through glyph contours, an optional plate, an optional sweep and triangulation,
 * and each step drops the shell it replaces. The rotation helpers change the angle between radians
 * and degrees through kDegree, so that FormatRotationDegrees and ParseRotationDegrees undo each
 * other.
 */
#include "app/ObjectCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/CLocale.h"
#include "core/YBuiltInScenes.h"
#include "geometry/ShellBuilders.h"
#include "geometry/Sweep.h"
#include "geometry/YCurves.h"
#include "geometry/YFont.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShell.h"
#include "geometry/YSphereSubdiv.h"
#include "nodes/media/YvPixelTexture.h"
#include "nodes/media/YvTexture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvElevationGrid.h"
#include "nodes/geometry/YvExtrusion.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvNodeShell.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/geometry/ShellToVrml.h"
#include "nodes/grouping/Yv2Group.h"
#include "nodes/grouping/YvTransform.h"

namespace {

// Radians per degree: FormatRotationDegrees divides by it and ParseRotationDegrees multiplies by
// it, so 90 degrees becomes about 1.5707963 radians.
constexpr float kDegree = 0.017453292f;
// Cap on the subdivision level of "sphere" and "spheresubdiv"; the default stepsX of 32 comes down
// to 5.
constexpr int kMaxSubdivLevel = 5;
// The wheel's teeth: their height and where their base lies on the radius.
constexpr float kWheelHeight = 0.2f, kWheelInner = 0.7f;

// A surface whose radius (and height) fields are set, sampled by the grid.
YMesh* SampleSurface(YSurface& surface, const CreateObjectValues& v) {
    // The dialog's ranges and step counts pass through unchanged; BuildParametricGrid raises step
    // counts below 1 to 1.
    return BuildParametricGrid(surface, v.umin, v.umax, v.vmin, v.vmax, v.stepsX, v.stepsY);
}

}  // namespace

// The names test against the strings in BuildObjectOfType. That function also takes "sphere" and
// "torus surface", which this list does not hold.
const std::vector<const char*> kObjectTypeNames = {
    "heightfield from image", "tilbo", "cube", "cube with parameters", "spherey", "cylinder", "cylindery",
    "coney", "icosahedron", "wheel", "plane", "sphere surface", "cylinder surface", "spheresubdiv"};

// kind starts as Built, and only the height-field branch and the fall-through at the end change
// it. A null return with Built therefore means a known type that built nothing, as "torus surface"
// does.
YShell* BuildObjectOfType(CreateObjectValues& v, ObjectKind& kind) {
    kind = ObjectKind::Built;
    const std::string& t = v.type;
    const float r = v.radius;
    if (t == "tilbo") return BuildBuiltinModelShell(nullptr, true);
    if (t == "cube") return BuildFacetedBoxShell(nullptr, 0, 0, 0, r, r, r);
    if (t == "cube with parameters") return BuildBoxShell(nullptr, 0, 0, 0, r, r, r);
    if (t == "cylinder") return BuildPrismShell(v.stepsX, nullptr, 0, 0, 0, r, v.height);
    if (t == "cylindery") return BuildCylinderShell(v.stepsX, -1, 0, 0, 0, r, v.height, nullptr);
    if (t == "coney") return BuildConeShell(v.stepsX, -1, 0, 0, 0, r, v.height, nullptr);
    if (t == "spherey") return BuildSphereShell(v.stepsX, v.stepsY, 0, 0, 0, r, nullptr);
    // A wheel gets at least three teeth: stepsX 2 becomes 3.
    if (t == "wheel") return BuildToothedWheelShell(std::max(v.stepsX, 3), r, kWheelHeight, kWheelInner);
    if (t == "icosahedron") return BuildIcosahedronShell(nullptr, true);
    if (t == "sphere" || t == "spheresubdiv") {
        // The clamp is written back into the caller's values, so the caller sees the level that
        // was actually used.
        v.stepsX = std::min(v.stepsX, kMaxSubdivLevel);
        return new YSphereSubdiv(Point3(0, 0, 0), r, v.stepsX, false);
    }
    if (t == "plane") {
        // The handle keeps the surface alive only while it is sampled, because the grid copies its
        // points and normals.
        YvRef<YXYPlaneSurface> plane(new YXYPlaneSurface());
        return SampleSurface(*plane, v);
    }
    if (t == "sphere surface") {
        YvRef<YSphereSurface> sphere(new YSphereSurface());
        sphere->r.setValue(r);
        return SampleSurface(*sphere, v);
    }
    if (t == "cylinder surface") {
        YvRef<YCylinderSurface> cylinder(new YCylinderSurface());
        cylinder->r.setValue(r);
        cylinder->h.setValue(v.height);
        return SampleSurface(*cylinder, v);
    }
    if (t == "torus surface") return nullptr;
    if (t == "heightfield from image") {
        kind = ObjectKind::HeightField;
        return nullptr;
    }
    kind = ObjectKind::Unknown;
    return nullptr;
}

// VRML 1.0 holds the shell itself in the node; VRML 2.0 converts it into a new IndexedFaceSet
// under a Shape.
YvNode* BuildObjectNode(YShell& shell, bool vrml2) {
    if (!vrml2) {
        auto* held = new YvNodeShell();
        held->setShell(&shell);
        return held;
    }
    auto* shape = new YvShape();
    auto* appearance = new YvAppearance();
    appearance->material.setValue(new Yv2Material());
    shape->appearance.setValue(appearance);
    shape->geometry.setValue(ShellToIndexedFaceSet(shell, false, nullptr, nullptr, false));
    return shape;
}

YMesh* BuildParametricGrid(YSurface& surface, float umin, float umax, float vmin, float vmax, int stepsX,
                           int stepsY) {
    // Clamping keeps du and dv finite and gives at least a 2 x 2 grid. For example, stepsX 32 over
    // [0, 1] gives du = 1/32 and 33 columns.
    stepsX = std::max(stepsX, 1);
    stepsY = std::max(stepsY, 1);
    const float du = (umax - umin) / float(stepsX), dv = (vmax - vmin) / float(stepsY);
    const int nu = stepsX + 1, nv = stepsY + 1;
    PointArray points, normals;
    int gaveNormals = 0;
    float uv[2];
    uv[1] = vmin;
    // u and v grow by repeated addition, so the last row and column land on vmax and umax only up
    // to float rounding.
    for (int j = 0; j < nv; ++j, uv[1] += dv) {
        uv[0] = umin;
        for (int i = 0; i < nu; ++i, uv[0] += du) {
            Point3 p(0, 0, 0), n(0, 0, 1);
            surface.EvalPoint(uv, p);
            // Only the last sample's answer is kept, so the normals go to the mesh when the final
            // evaluation reports them.
            gaveNormals = surface.EvalNormal(uv, n);
            points.Append(p);
            normals.Append(n);
        }
    }
    auto* mesh = new YMesh();
    mesh->cols = nu;
    mesh->rows = nv;
    mesh->SetVertices(points);
    mesh->MakeFaces(true);
    // Texture parameters span 0..1 whatever the u and v ranges are.
    mesh->SetParameterRange(0, 1, 0, 1);
    if (gaveNormals) mesh->SetVertexNormals(normals, false);
    return mesh;
}

// The children come in this order because in VRML 1.0 the texture, rotation and scale affect the
// siblings that follow them, here the elevation grid.
YvScene* BuildHeightFieldScene(const std::string& path) {
    auto* scene = new YvScene();
    scene->vrml2.setValue(false);
    auto* texture = new YvTexture2();
    texture->filename.setValue(path.c_str());
    scene->addChild(texture);
    scene->renameNode(texture, YvAtom("Texture"));
    auto* rotation = new YvRotation();
    rotation->rotation.setValue(1, 0, 0, -1.5707964f);
    scene->addChild(rotation);
    auto* scale = new YvScale();
    scale->scaleFactor.setValue(1, 0.2f, 1);
    scene->addChild(scale);
    auto* grid = new YvImageElevationGrid();
    auto* image = new YvImage();
    const char* url = path.c_str();
    image->url.setValues(1, &url);
    grid->heightImage.setValue(image);
    scene->addChild(grid);
    return scene;
}

YShell* BuildFontLogoShell(platform::FontContext& font, const FontLogoValues& v) {
    // Built with reference count 0 and handed on as such; a shell given up is
    // dropped through a handle.
    YShell* shell = v.outlineOnly ? static_cast<YShell*>(new YPolyline()) : new YShell();
    float penX = 0, penY = 0, widest = 0;
    // Contour points are doubled only when a sweep follows.
    const uint8_t doublePoints = v.extrude && !v.outlineOnly;
    // The alignment radio index shifts by one: 0, 1 and 2 become -1, 0 and 1, and "none" (-1)
    // becomes -2.
    YFont::BuildTextShell(font, v.text.c_str(), penX, penY, 0, 1.0f, 1.0f, -1.0f, 1.0f, v.alignment - 1, 0,
                          doublePoints, *shell, widest);
    if (shell->GetVertexCount() == 0) {
        YvRef<YShell> drop(shell);
        return nullptr;
    }

    if (v.invert) {
        // A plate around the text: it leads the face list, so that the letters'
        // outlines follow it as its holes (and their own holes as faces again).
        Box3 box;
        shell->ComputeBoundingBox(box);
        // A non-zero invertSize scales the box about its centre. A box from x 0 to 4 with
        // invertSize 2 has centre 2 and half-extent 4, so it spans -2..6. A value of 0 keeps the
        // tight box.
        if (v.invertSize != 0) {
            const Point3 centre = (box.min + box.max) * 0.5f;
            const Point3 half = (box.max - box.min) * (v.invertSize * 0.5f);
            box.min = centre - half;
            box.max = centre + half;
        }
        // The plate's four corners are appended after every glyph vertex, so their indices start
        // at the old vertex count.
        const int32_t first = shell->GetVertexCount();
        shell->vertices.Append(Point3(box.min.x, box.min.y, box.min.z));
        shell->vertices.Append(Point3(box.min.x, box.max.y, box.min.z));
        shell->vertices.Append(Point3(box.max.x, box.max.y, box.max.z));
        shell->vertices.Append(Point3(box.max.x, box.min.y, box.min.z));
        IntArray list;
        // A face-list entry is a count followed by that many vertex indices.
        const int32_t plate[5] = {4, first, first + 1, first + 2, first + 3};
        list.AppendRange(5, plate);
        ReorderContours(shell->faces, list);
        shell->SetFaceList(list);
        // Marks the vertices as changed after the appends.
        shell->changed |= YShell::kChangedVertices;
    }

    if (v.extrude && !v.outlineOnly) {
        uint32_t flags = 0x3000;
        // The path runs from z 0 to z extrusion; the top cap closes its last end and the bottom
        // cap its first end.
        if (v.top) flags |= kSweepCapLast;
        if (v.bottom) flags |= kSweepCapFirst;
        if (v.textureParameters) flags |= kSweepParameters;
        PointArray path;
        path.Append(Point3(0, 0, 0));
        path.Append(Point3(0, 0, v.extrusion));
        YShell* swept = SweepShell(flags, *shell, path);
        // The flat shell is released whether or not the sweep succeeds; when the sweep fails, null
        // is returned.
        YvRef<YShell> drop(shell);
        shell = swept;
        if (!shell) return nullptr;
    }
    // Every face goes through the polygon tessellator.
    shell->props = (shell->props | YShell::kConvexFaces) & ~YShell::kAllTriangles;
    // An outline-only polyline stays as contours and is not triangulated.
    if (!v.outlineOnly) shell->TriangulateFaces();
    return shell;
}

YvNode* BuildExtrusionScene(const YShell& contours) {
    // A square 0.2 on a side, closed by repeating its first point.
    static const YvVec2 kSquare[5] = {{0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}, {-0.1f, 0.1f}, {0.1f, 0.1f}};
    auto* group = new Yv2Group();
    const IntArray& list = contours.faces;
    // Each entry is a count (its sign is ignored) followed by that many indices. The list
    // {3,0,1,2,-2,3,4} gives a tube over vertices 0,1,2 and one over 3,4.
    for (int i = 0; i < list.count;) {
        const int n = std::abs(list[i]);
        // An entry that runs past the end of the list stops the walk.
        if (i + 1 + n > list.count) break;
        if (n > 1) {
            PointArray spine;
            for (int k = 0; k < n; ++k) {
                const int index = list[i + 1 + k];
                // Out-of-range indices are skipped, so a spine can have fewer than n points.
                if (index >= 0 && index < contours.vertices.count) spine.Append(contours.vertices[index]);
            }
            auto* tube = new YvExtrusion();
            tube->spine.setValues(spine);
            tube->crossSection.setValues(5, kSquare);
            group->addChild(tube);
        }
        i += 1 + n;
    }
    return group;
}

std::string FormatRotationDegrees(const YvSFRotation& r) {
    CNumericScope c;
    char text[128];
    // The angle goes out in degrees: 1.5707964 radians prints as 90.
    std::snprintf(text, sizeof text, "%g %g %g %g", r.x, r.y, r.z, r.angle / kDegree);
    return text;
}

bool ParseRotationDegrees(const std::string& text, float axis[3], float& radians) {
    float x = 0, y = 0, z = 1, degrees = 0;
    {
        // The braces end this scope right after the scan, before the arithmetic.
        CNumericScope c;
        std::sscanf(text.c_str(), "%f %f %f %f", &x, &y, &z, &degrees);
    }
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0) {
        x /= length;
        y /= length;
        z /= length;
    }
    axis[0] = x;
    axis[1] = y;
    axis[2] = z;
    radians = degrees * kDegree;
    // "0 1 0 0.0005" gives about 8.7e-6 radians, which is below the threshold, so the rotation
    // counts as unset.
    return std::fabs(radians) > 0.00001f;
}
