/*
 * Converts shells, which are polygon meshes with vertex, normal, colour and texture-parameter
 * arrays plus a face list, into VRML nodes. The Make*Node helpers copy an attribute array into a
 * new Coordinate, Normal, Color or TextureCoordinate node, transforming it when a matrix is given.
 * Their Subset and Indexed variants first pick entries, either by a plain index list or through
 * vertex records. On top of these sit whole-shell converters to a Polygon or an IndexedFaceSet, a
 * per-face converter that emits one IndexedFaceSet for each face, and a splitter that groups faces
 * by face colour into Shapes, each with its own copied material. An index that falls outside its
 * array yields 0 0 0 instead of failing.
 */
#include "nodes/geometry/ShellToVrml.h"

#include <functional>
#include <vector>

#include "base/Matrix4.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "vrml/YTraversal.h"
#include "vrml/YvMFNode.h"
#include "nodes/geometry/Yv2IndexedFaceSet.h"
#include "nodes/geometry/YvPolygon.h"
#include "nodes/geometry/YvShape.h"

YvCoordinate* MakeCoordinateNode(const PointArray& points, const Matrix4* matrix) {
    auto* node = new YvCoordinate();
    PointArray copy;
    copy.Assign(points.count, points.data);
    // The matrix is applied to the local array filled from points, never to points itself, which
    // is only read.
    if (matrix) copy.Transform(*matrix);
    node->point.setValues(copy);
    return node;
}

namespace {

// The matrix that carries normals along with matrix: the inverse of its 3x3
// part, transposed. The translation stays out of it altogether: inverted and
// transposed with the rest, it would land in the w column and divide every
// normal.
Matrix4 NormalMatrix(const Matrix4& matrix) {
    // linear starts as the identity and takes over only the upper-left 3x3 block. The translation
    // and the fourth row and column therefore stay as in the identity.
    Matrix4 linear;
    linear.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) linear.m[row * 4 + column] = matrix.m[row * 4 + column];
    linear.ClassifyFlags();
    Matrix4 n = Transpose(Inverse(linear));
    n.ClassifyFlags();
    return n;
}

}  // namespace

Yv2Normal* MakeNormalNode(const PointArray& vectors, const Matrix4* matrix) {
    auto* node = new Yv2Normal();
    PointArray copy;
    copy.Assign(vectors.count, vectors.data);
    if (matrix) {
        const Matrix4 n = NormalMatrix(*matrix);
        // Each vector goes through n rather than matrix. Example: under a scale of 2 along x, the
        // normal (1,1,0) of a 45-degree face becomes (0.5,1,0), which stays perpendicular to the
        // stretched face.
        for (Point3& v : copy) v = TransformVector(n, v);
    }
    node->vector.setValues(copy);
    return node;
}

YvColor* MakeColorNode(const PointArray& colors) {
    auto* node = new YvColor();
    node->color.setValues(colors);
    return node;
}

YvTextureCoordinate* MakeTexCoordNode(const PointArray& parameters, const Matrix4* textureMatrix) {
    auto* node = new YvTextureCoordinate();
    PointArray copy;
    copy.Assign(parameters.count, parameters.data);
    if (textureMatrix)
        for (Point3& p : copy) p = TransformPoint(*textureMatrix, Point3(p.x, p.y, 0));
    node->point.setValues(copy);
    return node;
}

namespace {

// The entries the index list picks; 0 0 0 for an index outside the array.
PointArray Picked(const PointArray& array, int count, const int32_t* indices) {
    PointArray out;
    // A null index list, or a count of 0 or less, gives an empty array.
    for (int i = 0; i < count && indices; ++i)
        out.Append(indices[i] >= 0 && indices[i] < array.count ? array[indices[i]] : Point3(0, 0, 0));
    return out;
}

// The same through the vertex records: field picks one index of each record
// (a record index outside the table picks 0 0 0).
PointArray PickedByRecord(const PointArray& array, int count, const int32_t* indices, const VertexRecord* records,
                          int recordCount, int32_t VertexRecord::*field) {
    PointArray out;
    for (int i = 0; i < count && indices; ++i) {
        const int32_t r = indices[i];
        // k becomes -1 when records is null or r lies outside the table. Any negative or too-large
        // k then gives 0 0 0.
        const int32_t k = records && r >= 0 && r < recordCount ? records[r].*field : -1;
        out.Append(k >= 0 && k < array.count ? array[k] : Point3(0, 0, 0));
    }
    return out;
}

}  // namespace

YvCoordinate* MakeCoordinateNodeSubset(const PointArray& points, int count, const int32_t* indices,
                                       const Matrix4* matrix) {
    // Example: indices {2,0,7} over a 3-point array give point 2, point 0, and 0 0 0.
    return MakeCoordinateNode(Picked(points, count, indices), matrix);
}

Yv2Normal* MakeNormalNodeSubset(const PointArray& vectors, int count, const int32_t* indices, const Matrix4* matrix) {
    return MakeNormalNode(Picked(vectors, count, indices), matrix);
}

YvColor* MakeColorNodeSubset(const PointArray& colors, int count, const int32_t* indices) {
    return MakeColorNode(Picked(colors, count, indices));
}

YvTextureCoordinate* MakeTexCoordNodeSubset(const PointArray& parameters, int count, const int32_t* indices,
                                            const Matrix4* textureMatrix) {
    return MakeTexCoordNode(Picked(parameters, count, indices), textureMatrix);
}

YvCoordinate* MakeCoordinateNodeIndexed(const PointArray& points, int count, const int32_t* indices,
                                        const Matrix4* matrix, const VertexRecord* records, int recordCount) {
    // In the Indexed variants, each index names a vertex record, and the chosen field of that
    // record names the array entry.
    return MakeCoordinateNode(
        PickedByRecord(points, count, indices, records, recordCount, &VertexRecord::position), matrix);
}

Yv2Normal* MakeNormalNodeIndexed(const PointArray& vectors, int count, const int32_t* indices, const Matrix4* matrix,
                                 const VertexRecord* records, int recordCount) {
    return MakeNormalNode(PickedByRecord(vectors, count, indices, records, recordCount, &VertexRecord::normal),
                          matrix);
}

YvColor* MakeColorNodeIndexed(const PointArray& colors, int count, const int32_t* indices,
                              const VertexRecord* records, int recordCount) {
    return MakeColorNode(PickedByRecord(colors, count, indices, records, recordCount, &VertexRecord::color));
}

YvTextureCoordinate* MakeTexCoordNodeIndexed(const PointArray& parameters, int count, const int32_t* indices,
                                             const Matrix4* textureMatrix, const VertexRecord* records,
                                             int recordCount) {
    return MakeTexCoordNode(
        PickedByRecord(parameters, count, indices, records, recordCount, &VertexRecord::parameter), textureMatrix);
}

namespace {

// One attribute of the records, written face by face like coordIndex: the
// index picked from each record, -1 after each face. `differs` tells whether
// any record's index differs from its position index.
template <class Pick>
std::vector<int32_t> RecordIndexList(const YShellI& shell, bool reverse, Pick pick, bool& differs) {
    // reserve is only a size hint taken from the face list's length; the list grows as needed.
    std::vector<int32_t> out;
    out.reserve(size_t(shell.faces.count));
    differs = false;
    const YArray<VertexRecord>& records = shell.vertexRecords;
    FaceWalker walk(shell.faces);
    FaceEntry e;
    while (walk.Next(e)) {
        for (int k = 0; k < e.n; ++k) {
            const int32_t r = e.indices[reverse ? e.n - 1 - k : k];
            // An index outside the record table is skipped without output. Every list built here
            // skips it the same way, coordIndex included, so the lists stay aligned entry for
            // entry.
            if (r < 0 || r >= records.count) continue;
            const int32_t v = pick(records[r]);
            // differs compares only against the position index. For example, if every record's
            // colour index equals its position index, colorIndex stays unset and VRML falls back
            // to coordIndex.
            if (v != records[r].position) differs = true;
            out.push_back(v);
        }
        // Every face ends with -1, even one whose records were all skipped.
        out.push_back(-1);
    }
    return out;
}

void SetIndices(YvMFInt32& field, const std::vector<int32_t>& list) {
    field.setValues(int32_t(list.size()), list.data());
}

// The face list as a VRML index list: each face's indices in face order (last
// to first with reverse) and -1; a hole is a face of its own, a face of count
// 0 a lone -1.
std::vector<int32_t> FaceIndexList(const IntArray& faces, bool reverse) {
    std::vector<int32_t> out;
    out.reserve(size_t(faces.count));
    FaceWalker walk(faces);
    FaceEntry e;
    while (walk.Next(e)) {
        for (int k = 0; k < e.n; ++k) out.push_back(e.indices[reverse ? e.n - 1 - k : k]);
        out.push_back(-1);
    }
    return out;
}

// Entry i of array, or 0 0 0 for an index outside it.
Point3 Pick(const PointArray& array, int32_t i) { return i >= 0 && i < array.count ? array[i] : Point3(0, 0, 0); }

// The face converters share everything but how a face entry picks each
// attribute: indices name vertices of a plain shell and records of an indexed one.
Yv2IndexedFaceSet* FaceSet(YTraversal& t, YShell& shell, int n, bool reverse, bool solid, const Matrix4* matrix,
                           const Matrix4* textureMatrix, const std::function<VertexIndices(int)>& entry) {
    // The attribute arrays are built in face-corner order, so corner k of the face becomes entry k
    // in every node. An attribute is collected only when the shell has that array.
    PointArray points, normals, colors, parameters;
    for (int k = 0; k < n; ++k) {
        const VertexIndices v = entry(k);
        points.Append(Pick(shell.vertices, v.position));
        if (shell.vertexNormals.count > 0) normals.Append(Pick(shell.vertexNormals, v.normal));
        if (shell.vertexColors.count > 0) colors.Append(Pick(shell.vertexColors, v.color));
        if (shell.vertexParameters.count > 0) parameters.Append(Pick(shell.vertexParameters, v.parameter));
    }
    auto* set = new Yv2IndexedFaceSet();
    set->coord.setValue(MakeCoordinateNode(points, matrix));
    if (!solid) set->solid.setValue(false);
    // A faceted shell gets normalPerVertex false and no normal node, so VRML generates one normal
    // per face. A smooth shell gets a crease angle above pi radians, so no edge is treated as a
    // crease.
    if (shell.props & YShell::kFaceted) {
        set->normalPerVertex.setValue(false);
    } else {
        set->creaseAngle.setValue(3.16f);
        // Vertex normals are sent only when the shell has them; otherwise the crease angle alone
        // decides the smoothing.
        if (normals.count > 0) {
            set->normal.setValue(MakeNormalNode(normals, matrix));
            set->normalPerVertex.setValue(true);
        }
    }
    if (colors.count > 0) {
        set->color.setValue(MakeColorNode(colors));
        set->colorPerVertex.setValue(true);
    }
    if (parameters.count > 0) set->texCoord.setValue(MakeTexCoordNode(parameters, textureMatrix));
    std::vector<int32_t> index;
    // Because the points were gathered corner by corner, the index list is simply 0..n-1, or
    // n-1..0 when reversed. Example: n = 4 reversed gives 3 2 1 0 -1.
    for (int k = 0; k < n; ++k) index.push_back(reverse ? n - 1 - k : k);
    index.push_back(-1);
    SetIndices(set->coordIndex, index);
    set->BuildShell(t);
    return set;
}

}  // namespace

YvPolygon* ShellToPolygon(YShell& shell, bool reverse, const Matrix4* matrix, const Matrix4* textureMatrix,
                          bool solid) {
    auto* polygon = new YvPolygon();
    if (!solid) polygon->solid.setValue(false);
    polygon->coord.setValue(MakeCoordinateNode(shell.vertices, matrix));
    if (shell.vertexColors.count > 0) polygon->color.setValue(MakeColorNode(shell.vertexColors));
    polygon->texCoord.setValue(MakeTexCoordNode(shell.vertexParameters, textureMatrix));
    // Faces, holes included, become one index list over the shell's whole vertex arrays. Reversal
    // flips each face's winding.
    SetIndices(polygon->coordIndex, FaceIndexList(shell.faces, reverse));
    return polygon;
}

Yv2IndexedFaceSet* FaceToIndexedFaceSet(YTraversal& t, YShell& shell, int n, const int32_t* indices, bool reverse,
                                        bool solid, const Matrix4* matrix, const Matrix4* textureMatrix) {
    return FaceSet(t, shell, n, reverse, solid, matrix, textureMatrix, [indices](int k) {
        // In a plain shell, a face index names the same entry in every attribute array.
        return VertexIndices{indices[k], indices[k], indices[k], indices[k]};
    });
}

Yv2IndexedFaceSet* FaceIToIndexedFaceSet(YTraversal& t, YShellI& shell, int n, const int32_t* indices, bool reverse,
                                         bool solid, const Matrix4* matrix, const Matrix4* textureMatrix) {
    return FaceSet(t, shell, n, reverse, solid, matrix, textureMatrix, [&shell, indices](int k) {
        const int32_t r = indices[k];
        // A record index outside the table gives -1 for every attribute, which Pick turns into 0 0
        // 0.
        if (r < 0 || r >= shell.vertexRecords.count) return VertexIndices{-1, -1, -1, -1};
        const VertexRecord& v = shell.vertexRecords[r];
        return VertexIndices{v.position, v.normal, v.color, v.parameter};
    });
}

bool ShellToFaceSets(YTraversal& t, YShell& shell, bool reverse, bool solid, const Matrix4* matrix,
                     const Matrix4* textureMatrix, YvMFNode& out) {
    YShellI* indexed = shell.IsA(&YShellI::classType) ? static_cast<YShellI*>(&shell) : nullptr;
    FaceWalker walk(shell.faces);
    FaceEntry e;
    while (walk.Next(e)) {
        // Faces with two or fewer corners produce no IndexedFaceSet, so points and segments are
        // dropped.
        if (e.n <= 2) continue;
        out.add(indexed ? FaceIToIndexedFaceSet(t, *indexed, e.n, e.indices, reverse, solid, matrix, textureMatrix)
                        : FaceToIndexedFaceSet(t, shell, e.n, e.indices, reverse, solid, matrix, textureMatrix));
    }
    // Returns true whenever out holds any node at all, counting nodes that were already there
    // before the call.
    return out.getNum() > 0;
}

Yv2IndexedFaceSet* ShellIToIndexedFaceSet(YShellI& shell, bool reverse, const Matrix4* matrix,
                                          const Matrix4* textureMatrix, bool solid, bool noColor) {
    auto* set = new Yv2IndexedFaceSet();
    if (!solid) set->solid.setValue(false);
    set->coord.setValue(MakeCoordinateNode(shell.vertices, matrix));
    bool differs = false;
    // coordIndex comes from the records' position indices. Each RecordIndexList call overwrites
    // differs, so each check below reads only the result of its own list.
    SetIndices(set->coordIndex, RecordIndexList(shell, reverse, [](const VertexRecord& r) { return r.position; }, differs));
    if (!noColor) {
        if (shell.vertexColors.count > 0) {
            set->color.setValue(MakeColorNode(shell.vertexColors));
            set->colorPerVertex.setValue(true);
            auto list = RecordIndexList(shell, reverse, [](const VertexRecord& r) { return r.color; }, differs);
            // colorIndex is written only when some colour index differs from its position index;
            // otherwise VRML reuses coordIndex.
            if (differs) SetIndices(set->colorIndex, list);
        } else if (shell.faceColors.count > 0) {
            set->color.setValue(MakeColorNode(shell.faceColors));
            set->colorPerVertex.setValue(false);
        }
    }
    if (shell.vertexParameters.count > 0) {
        set->texCoord.setValue(MakeTexCoordNode(shell.vertexParameters, textureMatrix));
        auto list = RecordIndexList(shell, reverse, [](const VertexRecord& r) { return r.parameter; }, differs);
        // texCoordIndex follows the same rule as colorIndex.
        if (differs) SetIndices(set->texCoordIndex, list);
    }
    if (!(shell.props & YShell::kFaceted)) {
        set->creaseAngle.setValue(3.16f);
        if (!noColor) {
            auto list = RecordIndexList(shell, reverse, [](const VertexRecord& r) { return r.normal; }, differs);
            if (differs) SetIndices(set->normalIndex, list);
        }
    }
    return set;
}

void MarkMaterialDefaults(Yv2Material& m) {
    // The comparisons are exact, so a field is marked default only when it equals VRML's default
    // bit for bit. For example, a diffuse colour of 0.8 0.8 0.8 is marked, but 0.8000001 is not.
    auto colorIs = [](const YvSFColor& c, float r, float g, float b) {
        return c.red == r && c.green == g && c.blue == b;
    };
    if (m.ambientIntensity.getValue() == 0.2f) m.ambientIntensity.setDefault(true);
    if (colorIs(m.diffuseColor, 0.8f, 0.8f, 0.8f)) m.diffuseColor.setDefault(true);
    if (colorIs(m.specularColor, 0, 0, 0)) m.specularColor.setDefault(true);
    if (colorIs(m.emissiveColor, 0, 0, 0)) m.emissiveColor.setDefault(true);
    if (m.shininess.getValue() == 0.2f) m.shininess.setDefault(true);
    if (m.transparency.getValue() == 0) m.transparency.setDefault(true);
}

Yv2Material* CopyMaterial(YvNode* templateNode) {
    auto* copy = new Yv2Material();
    // A null template, kYvNotApplied, or a node that is not a Material gives a new material with
    // every field at its default.
    if (templateNode && templateNode != kYvNotApplied && templateNode->IsA(&Yv2Material::classType)) {
        auto* from = static_cast<Yv2Material*>(templateNode);
        if (!from->ambientIntensity.isDefault()) copy->ambientIntensity.setValue(from->ambientIntensity.getValue());
        // Only fields set away from their default are copied, so the copy's other fields keep
        // their own defaults.
        for (auto [src, dst] : {std::pair{&from->diffuseColor, &copy->diffuseColor},
                                std::pair{&from->specularColor, &copy->specularColor},
                                std::pair{&from->emissiveColor, &copy->emissiveColor}})
            if (!src->isDefault()) dst->setValue(src->red, src->green, src->blue);
        if (!from->shininess.isDefault()) copy->shininess.setValue(from->shininess.getValue());
        if (!from->transparency.isDefault()) copy->transparency.setValue(from->transparency.getValue());
    }
    // Marking runs after copying, so a template field that was explicitly set to the default value
    // is also written as a default.
    MarkMaterialDefaults(*copy);
    return copy;
}

bool ShellToShapesByColor(YShellI& shell, YvNode* material, YvNode* texture, YvNode* textureTransform,
                          bool solid, bool reverse, bool emissive, YvMFNode& out) {
    struct Group {
        Point3 color;
        YvRef<Yv2Material> material;
        IntArray faces;
    };
    std::vector<Group> groups;  // in the order the colours are met
    const PointArray& colors = shell.faceColors;
    FaceWalker walk(shell.faces);
    FaceEntry e;
    int face = -1;
    Group* current = nullptr;
    while (walk.Next(e)) {
        if (!e.IsHole()) {
            ++face;
            // Faces beyond the end of the face colour list count as white, 1 1 1.
            const Point3 c = face < colors.count ? colors[face] : Point3(1, 1, 1);
            current = nullptr;
            // Colours match only when exactly equal. The search is linear, so the work grows with
            // faces times distinct colours.
            for (Group& g : groups)
                if (g.color.x == c.x && g.color.y == c.y && g.color.z == c.z) current = &g;
            if (!current) {
                groups.push_back(Group{c, CopyMaterial(material), {}});
                current = &groups.back();
                // With emissive set, the colour goes into emissiveColor, and the copied diffuse
                // colour is kept unless the rule below applies.
                YvSFColor& target = emissive ? current->material->emissiveColor : current->material->diffuseColor;
                target.setValue(c.x, c.y, c.z);
                // Without a material the colour is drawn as given, unlit.
                if (emissive && (!material || material == kYvNotApplied))
                    current->material->diffuseColor.setValue(0, 0, 0);
            }
        }
        if (!current) continue;  // a hole before any face
        // Each entry is appended as its count followed by its indices. A hole therefore goes into
        // the group of the face before it and stays attached to its outer face.
        current->faces.Append(e.count);
        for (int k = 0; k < e.n; ++k) current->faces.Append(e.indices[k]);
    }
    const int before = out.getNum();
    // Groups are emitted from last met to first, so the shape for the last colour met is added to
    // out first.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        // The source with only this colour's faces and without face attributes.
        YvRef<YShellI> part(shell.IsA(&YPolylineI::classType) ? new YPolylineI() : new YShellI());
        part->SetVertices(shell.vertices);
        part->SetVertexRecords(shell.vertexRecords);
        if (shell.vertexNormals.count > 0) part->SetVertexNormals(shell.vertexNormals, false);
        if (shell.vertexColors.count > 0) part->SetVertexColors(shell.vertexColors);
        if (shell.vertexParameters.count > 0) part->SetVertexParameters(shell.vertexParameters);
        part->SetFaceList(g->faces);
        part->Update();
        YvRef<YShellI> compact(YShellI::Compact(*part, nullptr, true, false));
        // The faceted flag is taken from the source, overriding whatever Compact set, so every
        // part is shaded the way the whole shell is.
        compact->props = (compact->props & ~YShell::kFaceted) | (shell.props & YShell::kFaceted);
        auto* appearance = new YvAppearance();
        appearance->material.setValue(g->material.get());
        if (texture && texture != kYvNotApplied) appearance->texture.setValue(texture);
        if (textureTransform && textureTransform != kYvNotApplied) appearance->textureTransform.setValue(textureTransform);
        auto* shape = new YvShape();
        shape->appearance.setValue(appearance);
        // Converted without matrices and marked solid. The solid flag is cleared afterwards when
        // the caller asked for non-solid geometry.
        Yv2IndexedFaceSet* geometry = ShellIToIndexedFaceSet(*compact, reverse, nullptr, nullptr, true, false);
        if (!solid) geometry->solid.setValue(false);
        shape->geometry.setValue(geometry);
        out.add(shape);
    }
    // Unlike ShellToFaceSets, this counts only the shapes added by this call.
    return out.getNum() > before;
}

Yv2IndexedFaceSet* ShellToIndexedFaceSet(YShell& shell, bool reverse, const Matrix4* matrix,
                                         const Matrix4* textureMatrix, bool solid) {
    auto* set = new Yv2IndexedFaceSet();
    if (!solid) set->solid.setValue(false);
    set->coord.setValue(MakeCoordinateNode(shell.vertices, matrix));
    // Vertex colours take precedence over face colours. With neither, the set gets no color node.
    if (shell.vertexColors.count > 0) {
        set->color.setValue(MakeColorNode(shell.vertexColors));
        set->colorPerVertex.setValue(true);
    } else if (shell.faceColors.count > 0) {
        set->color.setValue(MakeColorNode(shell.faceColors));
        set->colorPerVertex.setValue(false);
    }
    if (shell.vertexParameters.count > 0) set->texCoord.setValue(MakeTexCoordNode(shell.vertexParameters, textureMatrix));
    if (!(shell.props & YShell::kFaceted)) set->creaseAngle.setValue(3.16f);
    // Same index list as ShellToPolygon. Unlike ShellIToIndexedFaceSet, no colour, normal or
    // texture index lists are written, so every attribute follows coordIndex.
    SetIndices(set->coordIndex, FaceIndexList(shell.faces, reverse));
    return set;
}
