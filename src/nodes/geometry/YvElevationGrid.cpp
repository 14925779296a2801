/*
 * Implements ElevationGrid and ImageElevationGrid: an X by Z grid of vertices, raised by the
 * height field and spaced along x and z, with two triangles per cell. BuildShell drops the old
 * shell and then makes vertices, faces, texture parameters, normals and colours, in that order,
 * before stripping. Rendering and picking go through the shape helpers with solid and ccw. Field
 * edits patch the existing shell where the counts still match and otherwise drop it.
 * ImageElevationGrid fills the heights, dimensions and spacings from one image before the shared
 * build, and can take per-vertex colours from a second image.
 */
#include "nodes/geometry/YvElevationGrid.h"

#include <vector>

#include "geometry/YShell.h"
#include "interaction/YRaySelectTraversal.h"
#include "nodes/media/YvPixelTexture.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvGeometryData.h"
#include "nodes/geometry/YvShape.h"

RT_DEFINE_TYPE(YvElevationGrid, YvNodeShell);
RT_DEFINE_TYPE(YvImageElevationGrid, YvElevationGrid);

namespace {
using G = YvElevationGrid;
const YvFieldDecl kElevationGridFields[] = {
    {"xDimension", kYvExposedField, yvFieldOf<&G::xDimension>},
    {"xSpacing", kYvExposedField, yvFieldOf<&G::xSpacing>},
    {"zDimension", kYvExposedField, yvFieldOf<&G::zDimension>},
    {"zSpacing", kYvExposedField, yvFieldOf<&G::zSpacing>},
    {"height", kYvExposedField, yvFieldOf<&G::height>},
    {"color", kYvExposedField, yvFieldOf<&G::color>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&G::colorPerVertex>},
    {"normal", kYvExposedField, yvFieldOf<&G::normal>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&G::normalPerVertex>},
    {"texCoord", kYvExposedField, yvFieldOf<&G::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&G::ccw>},
    {"solid", kYvExposedField, yvFieldOf<&G::solid>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&G::creaseAngle>},
};
// Its own table, in its own order (height after creaseAngle).
using I = YvImageElevationGrid;
const YvFieldDecl kImageElevationGridFields[] = {
    {"xDimension", kYvExposedField, yvFieldOf<&I::xDimension>},
    {"xSpacing", kYvExposedField, yvFieldOf<&I::xSpacing>},
    {"zDimension", kYvExposedField, yvFieldOf<&I::zDimension>},
    {"zSpacing", kYvExposedField, yvFieldOf<&I::zSpacing>},
    {"color", kYvExposedField, yvFieldOf<&I::color>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&I::colorPerVertex>},
    {"normal", kYvExposedField, yvFieldOf<&I::normal>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&I::normalPerVertex>},
    {"texCoord", kYvExposedField, yvFieldOf<&I::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&I::ccw>},
    {"solid", kYvExposedField, yvFieldOf<&I::solid>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&I::creaseAngle>},
    {"height", kYvExposedField, yvFieldOf<&I::height>},
    {"heightScale", kYvExposedField, yvFieldOf<&I::heightScale>},
    {"heightImage", kYvExposedField, yvFieldOf<&I::heightImage>},
    {"colorImage", kYvExposedField, yvFieldOf<&I::colorImage>},
    {"colorPerHeight", kYvExposedField, yvFieldOf<&I::colorPerHeight>},
};
}  // namespace

YvClassFields YvElevationGrid::fields(kElevationGridFields, &YvNodeShell::fields);
// This set also chains to the shell base and not to the ElevationGrid set, which is why the table
// lists every shared field itself.
YvClassFields YvImageElevationGrid::fields(kImageElevationGridFields, &YvNodeShell::fields);

YvElevationGrid::YvElevationGrid() { fields.attach(this); }
YvFieldData* YvElevationGrid::getFieldData() { return fields.data(); }
// The plain grid has no further colour source, so it reports 0 colours.
int YvElevationGrid::getVertexColors(YTraversal&, PointArray&) { return 0; }

YvImageElevationGrid::YvImageElevationGrid() {
    // The spacings of this class default to 0.
    xSpacing.value = 0;
    zSpacing.value = 0;
    fields.attach(this);
    // Unlike the plain grid, this node is marked non-standard.
    setFlag(kStandardNode, false);
}
YvFieldData* YvImageElevationGrid::getFieldData() { return fields.data(); }

namespace {
// Grids above this many vertices are refused: the product of the dimensions
// is taken in 64 bits and never reaches an allocation unchecked.
constexpr int64_t kMaxGridVertices = int64_t(1) << 26;

// Follows the field's node to its effective node and returns it only when it is a YvImage; an
// empty field or any other type gives null.
YvImage* ImageOf(const YvSFNode& field) {
    YvNode* n = field.getValue();
    if (n) n = n->effectiveNode();
    return n && n->IsA(&YvImage::classType) ? static_cast<YvImage*>(n) : nullptr;
}
}  // namespace


// Fails when a dimension is not positive, when X*Z exceeds 1<<26 (67,108,864), or when there are
// fewer heights than X*Z. Extra heights are ignored.
bool YvElevationGrid::MakeVertices(PointArray& vertices) {
    const int32_t X = xDimension.getValue(), Z = zDimension.getValue();
    if (X <= 0 || Z <= 0) return false;
    const int64_t count = int64_t(X) * int64_t(Z);
    if (count > kMaxGridVertices || height.getNum() < count) return false;
    // A zero spacing is written back into the field as 1/X (or 1/Z). For example, X=4 stores 0.25,
    // and x then runs 0, 0.25, 0.5, 0.75.
    if (xSpacing.getValue() == 0) xSpacing.setValue(1.0f / float(X));
    if (zSpacing.getValue() == 0) zSpacing.setValue(1.0f / float(Z));
    const float xs = xSpacing.getValue(), zs = zSpacing.getValue();
    vertices.SetLength(int(count));
    const float* h = height.getValues();
    for (int i = 0; i < Z; ++i)
        for (int j = 0; j < X; ++j) vertices[i * X + j] = Point3(float(j) * xs, h[i * X + j], float(i) * zs);
    return true;
}

// Returns false, leaving the shell untouched, when there is no usable normal node or it has too
// few vectors.
bool YvElevationGrid::ApplyNormals(YShell& shell) {
    Yv2Normal* node = UsableNormal(normal);
    if (!node) return false;
    const int n = node->vector.getNum();
    if (normalPerVertex.getValue()) {
        if (n < shell.vertices.count) return false;
        shell.SetVertexNormals(n, node->vector.getValues(), true);
        GivenNormalsFaceTheFront(shell.vertexNormals, ccw.getValue());
        return true;
    }
    const int faces = shell.GetFaceCount();
    // Per-face normals are given one per cell, and each cell holds two triangles, so every vector
    // is doubled. For example, a 3x3 grid has 8 triangles and needs at least 4 vectors.
    if (int64_t(2) * n < faces) return false;
    PointArray twice;
    twice.SetLength(2 * n);
    for (int i = 0; i < n; ++i) twice[2 * i] = twice[2 * i + 1] = node->vector.getValues()[i];
    GivenNormalsFaceTheFront(twice, ccw.getValue());
    shell.SetFaceNormals(twice, true);
    return true;
}

// Same counting as the normals: one colour per vertex, or one per cell doubled for its two
// triangles.
bool YvElevationGrid::ApplyColors(YShell& shell) {
    YvColor* node = UsableColor(color);
    if (!node) return false;
    const int n = node->color.getNum();
    if (colorPerVertex.getValue()) {
        if (n < shell.vertices.count) return false;
        // The field's writable buffer is passed to the shell through the no-copy setter.
        shell.SetVertexColorsNoCopy(n, node->color.getValuesForWrite());
        return true;
    }
    if (int64_t(2) * n < shell.GetFaceCount()) return false;
    PointArray twice;
    twice.SetLength(2 * n);
    for (int i = 0; i < n; ++i) twice[2 * i] = twice[2 * i + 1] = node->color.getValues()[i];
    shell.SetFaceColors(twice);
    return true;
}

int YvElevationGrid::BuildShell(YTraversal& t) {
    // Dropping the old shell first means that any failure below leaves the node without one and
    // returns 0.
    setShell(nullptr);
    PointArray vertices;
    if (!MakeVertices(vertices)) return 0;
    const int X = xDimension.getValue(), Z = zDimension.getValue();
    std::vector<int32_t> faces;
    // Eight ints per cell: each of its two triangles is a count of 3 followed by three indices.
    faces.reserve(size_t(X - 1 > 0 ? X - 1 : 0) * size_t(Z - 1 > 0 ? Z - 1 : 0) * 8);
    for (int i = 0; i + 1 < Z; ++i)
        for (int j = 0; j + 1 < X; ++j) {
            const int v = i * X + j;
            // The cell at corner v gives triangles (v, v+X, v+1) and (v+1, v+X, v+X+1); for
            // example, X=3 and v=0 give (0,3,1) and (1,3,4).
            faces.insert(faces.end(), {3, v, v + X, v + 1, 3, v + 1, v + X, v + X + 1});
        }
    auto* shell = new YShell(vertices.count, vertices.data, int(faces.size()), faces.data());
    const bool normalNode = UsableNormal(normal) != nullptr;
    // The shell is faceted when normals are per face, or when they are per vertex with a crease
    // angle below 0.5 and no normal node to supply them.
    if (!normalPerVertex.getValue() || (creaseAngle.getValue() < 0.5f && !normalNode)) shell->props |= YShell::kFaceted;
    setShell(shell);
    YvTextureCoordinate* tex = UsableTexCoord(texCoord);
    PointArray parameters;
    // The node's texture coordinates are used only when there is one per vertex. Otherwise u runs
    // 0..1 along x and v runs 0..1 along z; for example, X=3 gives u = 0, 0.5, 1.
    if (tex && tex->point.getNum() >= shell->vertices.count) {
        tex->point.getValues(parameters);
    } else {
        // A single row or column keeps coordinate 0 along it.
        parameters.SetLength(shell->vertices.count);
        const float du = X > 1 ? 1.0f / float(X - 1) : 0, dv = Z > 1 ? 1.0f / float(Z - 1) : 0;
        float v = 0;
        for (int i = 0; i < Z; ++i, v += dv) {
            float u = 0;
            for (int j = 0; j < X; ++j, u += du) parameters[i * X + j] = Point3(u, v, 0);
        }
    }
    shell->SetVertexParameters(parameters);
    // The result is not checked; without usable normals the shell is left as built.
    ApplyNormals(*shell);
    // Node colours come first. Only when they are missing or too few is getVertexColors asked,
    // which only the image grid fills.
    if (!ApplyColors(*shell)) {
        PointArray colors;
        if (getVertexColors(t, colors) > 0) shell->SetVertexColors(colors);
    }
    shell->UpdateAndStrip();
    // Returns 0 whether or not a shell was made; the box pass checks getShell instead of this
    // result.
    return 0;
}

int YvElevationGrid::Do(YglRenderTraversal& t) { return RenderInShape(t, solid.getValue(), ccw.getValue()); }

int YvElevationGrid::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickShell(t, solid.getValue(), ccw.getValue());
}

// Builds the shell when there is none, and lets it add its own box. Without a shell, it adds a box
// from 0 to spacing times dimension in x and z and 0..1 in y, where a non-positive dimension
// counts as 100.
int YvElevationGrid::Do(YBBoxTraversal& t) {
    if (!getShell()) BuildShell(t);
    if (YShell* shell = getShell()) {
        shell->Traverse(&t);
        return 1;
    }
    const int X = xDimension.getValue(), Z = zDimension.getValue();
    Box3 box;
    box.min.Set(0, 0, 0);
    box.max.Set(xSpacing.getValue() * float(X > 0 ? X : 100), 1, zSpacing.getValue() * float(Z > 0 ? Z : 100));
    t.AddBox(box);
    return 1;
}

// Only edits of height, the spacings, color, normal and texCoord are handled here; all other edits
// go to the shell base. With no shell, nothing is patched and 0 is returned.
int YvElevationGrid::OnFieldChanged(YvField* field) {
    YShell* shell = getShell();
    const bool data = field == &height || field == &xSpacing || field == &zSpacing || field == &color ||
                      field == &normal || field == &texCoord;
    if (!data) return YvNodeShell::OnFieldChanged(field);
    int result = 0;
    if (shell) {
        result = 1;
        if (field == &height || field == &xSpacing || field == &zSpacing) {
            PointArray vertices;
            // New vertices must match the faces: the same count or a rebuild.
            if (MakeVertices(vertices) && vertices.count == shell->vertices.count) {
                shell->SetVertices(vertices);
                shell->UpdateAndStrip();
            } else {
                // The vertices cannot be made, or their count differs, so the shell is dropped;
                // the box pass builds it again.
                setShell(nullptr);
            }
        } else if (field == &color) {
            // Colours that no longer fit are cleared from both vertices and faces and marked
            // changed, so no stale colours stay on the shell.
            if (!ApplyColors(*shell)) {
                shell->vertexColors = PointArray();
                shell->faceColors = PointArray();
                shell->changed |= YShell::kChangedVertexAttributes | YShell::kChangedFaceAttributes;
            }
            shell->UpdateAndStrip();
        } else if (field == &normal) {
            // The result follows ApplyNormals; on failure the old normals stay.
            result = ApplyNormals(*shell) ? 1 : 0;
            shell->UpdateAndStrip();
        } else {
            YvTextureCoordinate* tex = UsableTexCoord(texCoord);
            if (tex && tex->point.getNum() >= shell->vertices.count) {
                PointArray parameters;
                tex->point.getValues(parameters);
                shell->SetVertexParameters(parameters);
                shell->UpdateAndStrip();
            } else {
                // Too few texture points keep the old parameters and report 0.
                result = 0;
            }
        }
        // The browser is notified only when the shell was actually changed.
        if (result) touchBrowser();
    }
    // Runs for every handled field, whether or not there was a shell.
    YvNode::OnFieldChanged(field);
    return result;
}

// A change to the colour, normal or texture-coordinate node, directly or through its effective
// node, is handled as an edit of that field. Any other child reports 0.
int YvElevationGrid::OnChildChanged(YvNode* child) {
    for (YvSFNode* f : {&color, &normal, &texCoord}) {
        YvNode* n = f->getValue();
        if (n && (n == child || n->effectiveNode() == child)) return OnFieldChanged(f);
    }
    return 0;
}

// ---------------------------------------------------------------- ImageElevationGrid

int YvImageElevationGrid::BuildShell(YTraversal& t) {
    YvImage* node = ImageOf(heightImage);
    // With no image node, the grid has no shell and returns -1, unlike the 0 returned for an image
    // without pixels.
    if (!node) {
        setShell(nullptr);
        return -1;
    }
    const YvSFImage* image = node->getImage(t);
    if (!image || !image->pixels || image->width < 1 || image->height < 1) {
        setShell(nullptr);
        return 0;
    }
    const int w = image->width, h = image->height, b = image->components;
    // Each height is the first component of its pixel scaled to 0..heightScale; for example, with
    // scale 2, byte 255 gives 2 and byte 51 gives 0.4.
    height.allocValues(w * h);
    float* values = height.getValuesForWrite();
    for (int i = 0; i < w * h; ++i) values[i] = float(image->pixels[size_t(i) * size_t(b)]) * heightScale.getValue() / 255.0f;
    // Listeners of height are told of the direct write into its values.
    height.sendChanged();
    xDimension.setValue(w);
    // Spacing 1/w makes a 4-wide image span x from 0 to 0.75, the same as the zero-spacing default
    // of the base.
    xSpacing.setValue(1.0f / float(w));
    zDimension.setValue(h);
    zSpacing.setValue(1.0f / float(h));
    return YvElevationGrid::BuildShell(t);
}

int YvImageElevationGrid::Do(YglRenderTraversal& t) {
    // Each image node present is polled with the render traversal before the shared drawing.
    if (YvImage* image = ImageOf(heightImage)) image->pollImage(t);
    if (YvImage* image = ImageOf(colorImage)) image->pollImage(t);
    return YvElevationGrid::Do(t);
}

// Three or more components give RGB from the first three bytes; fewer give grey from the first
// byte.
int YvImageElevationGrid::getVertexColors(YTraversal& t, PointArray& colors) {
    YvImage* node = ImageOf(colorImage);
    const YvSFImage* image = node ? node->getImage(t) : nullptr;
    if (!image || !image->pixels || image->width < 1 || image->height < 1) return 0;
    const int w = image->width, h = image->height, b = image->components;
    const int X = xDimension.getValue(), Z = zDimension.getValue();
    // The same vertex limit as MakeVertices, checked in 64 bits.
    if (X <= 0 || Z <= 0 || int64_t(X) * Z > kMaxGridVertices) return 0;
    auto pixel = [&](int row, int column) {
        const unsigned char* p = image->pixels + (size_t(row) * size_t(w) + size_t(column)) * size_t(b);
        return b >= 3 ? Point3(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f)
                      : Point3(p[0] / 255.0f, p[0] / 255.0f, p[0] / 255.0f);
    };
    colors.SetLength(X * Z);
    for (int i = 0; i < Z; ++i)
        for (int j = 0; j < X; ++j) {
            // When the image matches the grid, each vertex takes its own pixel. Otherwise indices
            // are scaled down to the image: row = i*(h-1)/(Z-1), so Z=3 and h=5 give rows 0, 2 and
            // 4.
            if (w == X && h == Z) {
                colors[i * X + j] = pixel(i, j);
                continue;
            }
            // A single row or column samples the image's first one.
            const int row = Z > 1 ? int(int64_t(i) * (h - 1) / (Z - 1)) : 0;
            const int column = X > 1 ? int(int64_t(j) * (w - 1) / (X - 1)) : 0;
            colors[i * X + j] = pixel(row, column);
        }
    // Returns X*Z colours, or 0 from the early returns above.
    return colors.count;
}
