/*
 * Builds the drawable shells of the VRML 2.0 IndexedFaceSet, IndexedLineSet and PointSet nodes
 * from their Coordinate, Color, Normal and TextureCoordinate children, and keeps those shells
 * current when the children change. BuildShell turns the -1 separated coordIndex list into a
 * count-prefixed face list. It uses a plain shell when every attribute follows the coordinate
 * index, and an indexed shell with per-corner vertex records otherwise. It stores how many entries
 * of each attribute the faces use, and the update methods check new child data against those
 * counts to patch the shell in place or drop it for a fresh build. A face set whose indexed shell
 * has face colours is drawn as part shapes, one per colour, made under the current appearance and
 * remade when that appearance changes.
 */
#include "nodes/geometry/Yv2IndexedFaceSet.h"

#include <algorithm>
#include <new>
#include <vector>

#include "geometry/CreaseNormals.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YPolyShells.h"
#include "nodes/geometry/ShellToVrml.h"
#include "interaction/YRaySelectTraversal.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"
#include "nodes/geometry/YvGeometryData.h"
#include "nodes/geometry/YvShape.h"

RT_DEFINE_TYPE(Yv2IndexedFaceSet, YvNodeShell);
RT_DEFINE_TYPE(Yv2IndexedLineSet, YvNodeShell);
RT_DEFINE_TYPE(Yv2PointSet, YvNodeShell);

namespace {
using F = Yv2IndexedFaceSet;
// Every field of the three nodes is an exposedField; each table is chained to the YvNodeShell
// fields by the class field objects below.
const YvFieldDecl kFaceSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&F::color>},
    {"coord", kYvExposedField, yvFieldOf<&F::coord>},
    {"normal", kYvExposedField, yvFieldOf<&F::normal>},
    {"texCoord", kYvExposedField, yvFieldOf<&F::texCoord>},
    {"ccw", kYvExposedField, yvFieldOf<&F::ccw>},
    {"colorIndex", kYvExposedField, yvFieldOf<&F::colorIndex>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&F::colorPerVertex>},
    {"convex", kYvExposedField, yvFieldOf<&F::convex>},
    {"coordIndex", kYvExposedField, yvFieldOf<&F::coordIndex>},
    {"creaseAngle", kYvExposedField, yvFieldOf<&F::creaseAngle>},
    {"normalIndex", kYvExposedField, yvFieldOf<&F::normalIndex>},
    {"normalPerVertex", kYvExposedField, yvFieldOf<&F::normalPerVertex>},
    {"solid", kYvExposedField, yvFieldOf<&F::solid>},
    {"texCoordIndex", kYvExposedField, yvFieldOf<&F::texCoordIndex>},
};
using L = Yv2IndexedLineSet;
const YvFieldDecl kLineSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&L::color>},
    {"coord", kYvExposedField, yvFieldOf<&L::coord>},
    {"colorIndex", kYvExposedField, yvFieldOf<&L::colorIndex>},
    {"colorPerVertex", kYvExposedField, yvFieldOf<&L::colorPerVertex>},
    {"coordIndex", kYvExposedField, yvFieldOf<&L::coordIndex>},
};
const YvFieldDecl kPointSetFields[] = {
    {"color", kYvExposedField, yvFieldOf<&Yv2PointSet::color>},
    {"coord", kYvExposedField, yvFieldOf<&Yv2PointSet::coord>},
};
}  // namespace

YvClassFields Yv2IndexedFaceSet::fields(kFaceSetFields, &YvNodeShell::fields);
YvClassFields Yv2IndexedLineSet::fields(kLineSetFields, &YvNodeShell::fields);
YvClassFields Yv2PointSet::fields(kPointSetFields, &YvNodeShell::fields);

Yv2IndexedFaceSet::Yv2IndexedFaceSet() { fields.attach(this); }
YvFieldData* Yv2IndexedFaceSet::getFieldData() { return fields.data(); }

Yv2IndexedLineSet::Yv2IndexedLineSet() { fields.attach(this); }
YvFieldData* Yv2IndexedLineSet::getFieldData() { return fields.data(); }

Yv2PointSet::Yv2PointSet() { fields.attach(this); }
YvFieldData* Yv2PointSet::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- IndexedFaceSet

namespace {

// The entry of an attribute index list at position p when the list is in use,
// p lies within it and the entry is in [0, count); else the fallback.
int32_t AttributeIndex(const YvMFInt32& list, bool inUse, int p, int32_t count, int32_t fallback) {
    // Falls back for a position past the end of a shorter list, and for a negative or too large
    // entry: with count 4, an entry of 7 or -2 gives the fallback.
    if (!inUse || p >= list.getNum()) return fallback;
    const int32_t v = list.getValues()[p];
    return v >= 0 && v < count ? v : fallback;
}

// The count-prefixed face list under construction: a count slot is open for
// the current face.
struct FaceListBuilder {
    // The builder starts with a count slot already open, so the first face needs no Open call.
    explicit FaceListBuilder(int reserve) {
        list.reserve(size_t(reserve));
        Open();
    }
    void Open() {
        slot = list.size();
        list.push_back(0);
        open = true;
    }
    // The entries pushed after the open slot; 0 once the face is closed.
    int Size() const { return open ? int(list.size() - slot - 1) : 0; }
    // Stores the open face when it has 3 or more vertices, else drops its
    // entries; opens the next one when asked. Whether the face was kept.
    bool Close(bool openNext) {
        // Example: a list holding the slot and then 5 6 has Size 2, so it is cut back to the slot
        // position. A face of one or two vertices leaves nothing behind, not even its count.
        const bool kept = Size() >= 3;
        if (kept) list[slot] = Size();
        else list.resize(slot);
        open = false;
        if (openNext) Open();
        return kept;
    }
    std::vector<int32_t> list;
    size_t slot = 0;
    bool open = false;
};

}  // namespace

// Returns 0 without usable coordinates or with fewer than three coordIndex entries, -1 when no
// shell can be allocated, and otherwise 1. Each call first drops the previous shell and part
// shapes.
int Yv2IndexedFaceSet::BuildShell(YTraversal& t) {
    BuildMessages messages(&t);
    setShell(nullptr);
    partShapes.allocValues(0);
    YvCoordinate* coordNode = UsableCoordinate(coord, &t);
    YvColor* colorNode = UsableColor(color, &t);
    Yv2Normal* normalNode = UsableNormal(normal, &t);
    YvTextureCoordinate* texNode = UsableTexCoord(texCoord, &t);
    const int32_t nCoord = coordNode ? coordNode->point.getNum() : 0;
    const int32_t nColor = colorNode ? colorNode->color.getNum() : 0;
    const int32_t nNormal = normalNode ? normalNode->vector.getNum() : 0;
    const int32_t nTex = texNode ? texNode->point.getNum() : 0;
    const int length = coordIndex.getNum();
    if (!coordNode || length < 3) return 0;

    // An empty index list is marked default, so the in-use tests below need only the default mark
    // and the count.
    if (colorIndex.getNum() == 0) colorIndex.setDefault(true);
    if (normalIndex.getNum() == 0) normalIndex.setDefault(true);
    if (texCoordIndex.getNum() == 0) texCoordIndex.setDefault(true);
    const bool colorIndexed = !colorIndex.isDefault() && colorIndex.getNum() > 0;
    const bool normalIndexed = !normalIndex.isDefault() && normalIndex.getNum() > 0;
    const bool texIndexed = !texCoordIndex.isDefault() && texCoordIndex.getNum() > 0;

    // Vertex normals need a Normal node or a crease angle of at least 0.0001; with creaseAngle 0
    // and no Normal node, each face gets one normal.
    const bool perVertexNormals =
        normalPerVertex.getValue() && (creaseAngle.getValue() >= 0.0001f || normalNode);
    bool faceNormals = !perVertexNormals;
    // Crease normals are computed only when nothing else supplies vertex normals and the angle is
    // below 3.1. At a larger angle, each corner keeps the normal index of its coordinate.
    bool crease = perVertexNormals && !normalNode && !normalIndexed && creaseAngle.getValue() < 3.1f;
    const bool faceColors = !colorPerVertex.getValue() && colorNode;
    // separate is set when some index list breaks the one-entry-per-coordinate rule, so corners
    // need records of their own.
    bool separate = texIndexed || (normalPerVertex.getValue() && normalIndexed) ||
                    (colorPerVertex.getValue() && colorIndexed);

    const int32_t* indices = coordIndex.getValues();
    Point3* points = coordNode->point.getValuesForWrite();
    IntArray creaseIndex;
    // The crease computation gives a normal index per coordIndex position in creaseIndex. A
    // positive result forces the indexed shell; any other result turns creasing off, and -1 also
    // switches to face normals.
    if (crease) {
        PointArray creaseNormals;
        const int32_t r = ComputeCreaseNormals(length, indices, nCoord, points, creaseAngle.getValue(),
                                               ccw.getValue(), creaseNormals, creaseIndex);
        if (r > 0) {
            separate = true;
        } else {
            crease = false;
            if (r == -1) faceNormals = true;
        }
    }

    FaceListBuilder faces(2 * length);
    // The largest index of each attribute among kept corners. They stay -1 when there are none, so
    // the in-use counts below become 0.
    int32_t maxCoord = -1, maxNormal = -1, maxColor = -1, maxTex = -1;
    YShell* shell = nullptr;
    // An indexed shell is needed as soon as any attribute cannot simply follow the coordinate
    // index.
    if (faceNormals || faceColors || separate) {
        auto* indexed = new (std::nothrow) YShellI();
        if (!indexed) return -1;
        setShell(indexed);
        shell = indexed;
        indexed->SetVerticesNoCopy(nCoord, points);
        VertRecordTable table;
        table.Init(&indexed->vertexRecords, nCoord);
        // With a normal or colour per face nearly every corner has a record of
        // its own; else most corners share the record of their coordinate.
        table.Reserve(faceNormals || faceColors ? length : nCoord);
        // face counts every -1 terminated group, kept or dropped, and is the number stored for
        // face normals and face colours.
        int face = 0;
        for (int p = 0; p < length; ++p) {
            const int32_t v = indices[p];
            if (v < 0) {
                const int n = faces.Size();
                // The next face is opened only when entries follow, so a list ending in -1 leaves
                // no open face for the final close below.
                if (!faces.Close(p + 1 < length))
                    messages.Verbose("IndexedFaceSet: face %d has only %d vertices at list positon %d number of coordinates %d",
                                     face, n, p, nCoord);
                ++face;
                continue;
            }
            // An out-of-range coordinate is skipped, and the face goes on with its remaining
            // entries.
            if (v >= nCoord) {
                messages.Verbose("IndexedFaceSet: coordIndex value %d at list positon %d exceedes max number of coordinates %d",
                                 v, p, nCoord);
                continue;
            }
            VertexRecord r;
            r.position = v;
            if (faceNormals) {
                r.normal = face;
            } else if (crease && p < creaseIndex.count && creaseIndex[p] >= 0) {
                r.normal = creaseIndex[p];
            } else {
                // Without a Normal node an index can name no vector: entries from
                // the coordinate count up keep the coordinate index, so that the
                // normal table stays as long as the coordinates.
                r.normal = AttributeIndex(normalIndex, perVertexNormals && normalIndexed, p,
                                          normalNode ? nNormal : nCoord, v);
            }
            // Face colours use the face number, as face normals do. Otherwise the colour follows
            // colorIndex when colours go per vertex and the list is in use, else the coordinate.
            r.color = faceColors ? face
                                 : AttributeIndex(colorIndex, colorPerVertex.getValue() && colorIndexed, p, nColor, v);
            r.parameter = AttributeIndex(texCoordIndex, texIndexed, p, nTex, v);
            maxCoord = std::max(maxCoord, r.position);
            maxNormal = std::max(maxNormal, r.normal);
            maxColor = std::max(maxColor, r.color);
            maxTex = std::max(maxTex, r.parameter);
            // Corners with equal records share one vertex record; the face list stores record
            // indices, not coordinate indices.
            faces.list.push_back(table.FindOrAdd(r, true));
        }
        // A last face without a closing -1 is closed here.
        if (faces.open) {
            const int n = faces.Size();
            if (!faces.Close(false))
                messages.Verbose("IndexedFaceSet: face %d has only %d vertices at list positon %d number of coordinates %d",
                                 face, n, length - 1, nCoord);
        }
        indexed->SetFaceList(int(faces.list.size()), faces.list.data());
        indexed->GetFaceCount();
        if (indexed->vertices.count < maxCoord + 1) {
            messages.Always("IndexedFaceSet: to few coordinates %d Required : %d \n", indexed->vertices.count,
                            maxCoord + 1);
            indexed->vertices.MakeOwned();
            const int old = indexed->vertices.count;
            indexed->vertices.SetLength(maxCoord + 1);
            for (int i = old; i < indexed->vertices.count; ++i) indexed->vertices[i].Set(0, 0, 0);
        }
        // The indexed shell's normal table gets one zeroed entry per normal index in use; given
        // normals replace it further on.
        indexed->vertexNormals.MakeOwned();
        indexed->vertexNormals.SetLength(maxNormal + 1);
        for (Point3& n : indexed->vertexNormals) n.Set(0, 0, 0);
    } else {
        for (int p = 0; p < length; ++p) {
            const int32_t v = indices[p];
            if (v < 0) {
                const int n = faces.Size();
                if (!faces.Close(p + 1 < length))
                    messages.Verbose("IndexedFaceSet: face has only %d vertices at list positon %d number of coordinates %d",
                                     n, p, nCoord);
                continue;
            }
            if (v >= nCoord) {
                messages.Verbose("IndexedFaceSet: coordIndex value %d  at list positon %d exceedes max number of coordinates %d",
                                 v, p, nCoord);
                continue;
            }
            // A repeat of the face's first coordinate is skipped, so a face written closed, such
            // as 0 1 2 0 -1, keeps three vertices. Only this plain path drops such repeats.
            if (faces.Size() > 0 && v == faces.list[faces.slot + 1]) continue;
            maxCoord = std::max(maxCoord, v);
            faces.list.push_back(v);
        }
        if (faces.open) {
            const int n = faces.Size();
            if (!faces.Close(false))
                messages.Verbose("IndexedFaceSet: face has only %d vertices at list positon %d number of coordinates %d",
                                 n, length - 1, nCoord);
        }
        shell = new (std::nothrow) YShell();
        if (!shell) return -1;
        setShell(shell);
        shell->SetVerticesNoCopy(nCoord, points);
        shell->SetFaceList(int(faces.list.size()), faces.list.data());
        // In a plain shell every attribute is indexed by coordinate, so each table needs nCoord
        // entries.
        maxNormal = maxColor = maxTex = nCoord - 1;
    }
    shell->Update();
    // Later updates check a new child against these counts before patching the shell in place.
    coordsInUse_ = maxCoord + 1;
    normalsInUse_ = maxNormal + 1;
    colorsInUse_ = maxColor + 1;
    texCoordsInUse_ = maxTex + 1;

    if (normalNode) {
        if (!faceNormals) {
            // Given vertex normals are set only when they cover every normal index in use;
            // otherwise only a message is issued.
            if (nNormal >= maxNormal + 1) {
                shell->SetVertexNormals(maxNormal + 1, normalNode->vector.getValues(), true);
                GivenNormalsFaceTheFront(shell->vertexNormals, ccw.getValue());
            } else
                messages.Verbose("IndexedFaceSet: to few vertex normals %d  Required : %d", nNormal, maxNormal + 1);
        } else {
            const int faceCount = shell->GetFaceCount();
            // Face normals must cover every kept face, and are then padded with 0 0 1 up to
            // maxNormal + 1. Example: four faces with the second dropped give a face count of 3
            // and face numbers 0, 2 and 3, so three given normals gain one padded entry.
            if (nNormal >= faceCount) {
                // Dropped faces still count in the records' face numbers.
                PointArray normals;
                normals.Assign(nNormal, normalNode->vector.getValues());
                for (int i = nNormal; i < maxNormal + 1; ++i) normals.Append(Point3(0, 0, 1));
                shell->SetVertexNormals(normals, true);
                GivenNormalsFaceTheFront(shell->vertexNormals, ccw.getValue());
            } else {
                messages.Verbose("IndexedFaceSet: to few face normals %d  Required : %d", nNormal, faceCount);
            }
            // The shell is marked faceted whenever normals go per face, even when too few normals
            // were given.
            shell->props |= YShell::kFaceted;
        }
    }
    if (colorNode) {
        if (!faceColors) {
            // Vertex colours are set only when the node covers every colour index in use.
            if (nColor >= maxColor + 1)
                shell->SetVertexColorsNoCopy(nColor, colorNode->color.getValuesForWrite());
            else
                messages.Verbose("IndexedFaceSet: to few vertex colors %d  Required : %d", nColor, maxColor + 1);
        } else if (colorIndexed) {
            // Face colours follow colorIndex when it is in use, and otherwise run in face order.
            shell->SetFaceColorsIndexed(colorIndex.getNum(), colorIndex.getValues(), nColor, colorNode->color.getValues());
        } else {
            shell->SetFaceColors(nColor, colorNode->color.getValues());
        }
    }
    PointArray parameters;
    if (texNode) {
        // Given texture coordinates are brought to at least maxTex + 1 entries; a shorter node
        // only adds a message.
        TexCoordsAtLeast(texNode, maxTex + 1, parameters);
        if (nTex < maxTex + 1)
            messages.Verbose("IndexedFaceSet: to few texture coordinates %d  Required : %d", nTex, maxTex + 1);
    } else {
        // Without a TextureCoordinate node, coordinates are derived from the shell's bounding box,
        // through the vertex records on an indexed shell.
        parameters.SetLength(maxTex + 1 > 0 ? maxTex + 1 : 0);
        const Box3& box = shell->GetBoundingBox();
        if (shell->IsA(&YShellI::classType))
            ComputeDefaultTexCoordsIndexed(box, static_cast<YShellI*>(shell)->vertexRecords, shell->vertices, parameters);
        else
            ComputeDefaultTexCoords(box, shell->vertices, parameters);
    }
    shell->SetVertexParameters(parameters);
    if (faceNormals) shell->props |= YShell::kFaceted;
    // Non-convex faces are triangulated only after every attribute table is in place.
    if (!convex.getValue()) shell->TriangulateFaces();
    // Submeshes are wanted when the face list is shorter than the vertex table or the vertex count
    // exceeds the shell vertex limit.
    const bool submeshes = shell->faces.count < shell->vertices.count || shell->vertices.count > GetShellVertexLimit();

    // An indexed shell with face colours is not stripped and drawn itself; its faces go to part
    // shapes, one per colour.
    if (shell->IsA(&YShellI::classType) && shell->faceColors.count > 0) {
        MakePartShapes(t);
        return 1;
    }
    if (!shell->IsA(&YShellI::classType) && faceColors) shell->ComputeVertexColors();
    if (submeshes && !shell->submeshes) shell->CreateSubmeshes(GetShellVertexLimit());
    shell->UpdateAndStrip();
    return 1;
}

Yv2IndexedFaceSet::PartKey Yv2IndexedFaceSet::PartKeyOf(YTraversal& t) {
    // When the traversal holds a real Appearance node, its own material, texture and texture
    // transform form the key; otherwise the traversal's current ones do. Only the appearance's
    // material is resolved through effectiveNode.
    PartKey key;
    YvNode* a = t.currentAppearance;
    if (a && a != kYvNotApplied && a->IsA(&YvAppearance::classType)) {
        auto* appearance = static_cast<YvAppearance*>(a);
        YvNode* m = appearance->material.getValue();
        key.material = m ? m->effectiveNode(&t) : nullptr;
        key.texture = appearance->texture.getValue();
        key.textureTransform = appearance->textureTransform.getValue();
    } else {
        key.material = t.currentMaterial;
        key.texture = t.currentTexture;
        key.textureTransform = t.currentTextureTransform;
    }
    return key;
}

void Yv2IndexedFaceSet::MakePartShapes(YTraversal& t) {
    partShapes.allocValues(0);
    YShell* shell = getShell();
    // Part shapes are made only from an indexed shell; any other shell keeps none.
    if (!shell || !shell->IsA(&YShellI::classType)) return;
    partKey_ = PartKeyOf(t);
    // A shape without material is unlit: its face colours become emissive.
    const bool unlit = !partKey_.material || partKey_.material == kYvNotApplied;
    // Faces are reversed when ccw is false. Polylines are emissive just as unlit shapes are.
    ShellToShapesByColor(*static_cast<YShellI*>(shell), partKey_.material, partKey_.texture,
                         partKey_.textureTransform, solid.getValue(), !ccw.getValue(),
                         shell->IsA(&YPolylineI::classType) || unlit, partShapes);
    // Each new part shape gets this node's browser.
    for (int i = 0; i < partShapes.getNum(); ++i)
        if (YvNode* part = partShapes.get1Value(i)) part->setBrowser(getBrowser());
}

int Yv2IndexedFaceSet::Do(YglRenderTraversal& t) {
    // Part shapes carry the appearance they were made under: a face set used
    // under another appearance splits its shell again.
    if (getShell() && partShapes.getNum() > 0 && !(PartKeyOf(t) == partKey_)) MakePartShapes(t);
    // The face set passes its solid and ccw flags to the shared VRML 2 renderer.
    Vrml2Render how;
    how.solid = solid.getValue();
    how.ccw = ccw.getValue();
    return RenderVrml2(t, how);
}

int Yv2IndexedFaceSet::DoRaySelect(YPathTraversal& base) {
    auto& t = static_cast<YRaySelectTraversal&>(base);
    return PickShell(t, solid.getValue(), ccw.getValue());
}

namespace {
// The shell's box, else the points of the Coordinate node; never builds.
int ShellOrCoordinateBox(YvNodeShell& shellNode, YvSFNode& coord, YBBoxTraversal& t) {
    // A built shell answers for itself; only without one are the raw coordinates boxed.
    if (YShell* shell = shellNode.getShell()) return shell->Traverse(&t);
    YvNode* node = coord.getValue();
    if (!node) return 0;
    // A PROTO instance whose body has no first node stands for nothing.
    node = node->effectiveNode();
    if (!node || !node->IsA(&YvCoordinate::classType)) return 0;
    Box3 box;
    if (static_cast<YvCoordinate*>(node)->point.getBBox(box)) t.AddBox(box);
    return 1;
}
}  // namespace

int Yv2IndexedFaceSet::Do(YBBoxTraversal& t) { return ShellOrCoordinateBox(*this, coord, t); }

// Every update ends here, so the browser is touched on each change; the result passes through
// unchanged.
int Yv2IndexedFaceSet::Updated(int result) {
    touchBrowser();
    return result;
}

int Yv2IndexedFaceSet::OnFieldChanged(YvField* field) {
    int result;
    // Only the four node fields are handled here; the base YvNode hook still runs after the shell
    // update.
    if (field == &coord) result = updateCoordinates();
    else if (field == &color) result = updateColors();
    else if (field == &normal) result = updateNormals();
    else if (field == &texCoord) result = updateTexCoords();
    else return YvNodeShell::OnFieldChanged(field);
    YvNode::OnFieldChanged(field);
    return result;
}

int Yv2IndexedFaceSet::OnChildChanged(YvNode* child) {
    // A child counts when it is held directly or is the effective node of the held node.
    auto holds = [child](const YvSFNode& f) {
        YvNode* n = f.getValue();
        return n && (n == child || n->effectiveNode() == child);
    };
    // The first matching field wins, so a child held in two fields updates only the first.
    if (holds(coord)) return updateCoordinates();
    if (holds(color)) return updateColors();
    if (holds(normal)) return updateNormals();
    if (holds(texCoord)) return updateTexCoords();
    return 0;
}

namespace {
// The common start of the updates: 1 without a shell (the next build reads the
// new data), 0 after dropping a shell that has part shapes, -1 to go on.
int UpdateStart(YvNodeShell& node) {
    if (!node.getShell()) return 1;
    if (node.partShapes.getNum() > 0) {
        node.setShell(nullptr);
        node.partShapes.allocValues(0);
        return 0;
    }
    return -1;
}

void RefreshSubmeshes(YShell& shell) {
    // The shell is updated before any submeshes, which then take the new data.
    shell.Update();
    if (shell.submeshes) shell.UpdateSubmeshes();
}
}  // namespace

int Yv2IndexedFaceSet::updateColors() {
    // UpdateStart deals with a missing shell and with part shapes; only a shell that can be
    // patched in place gets past it.
    if (int r = UpdateStart(*this); r >= 0) return Updated(r);
    YShell& shell = *getShell();
    YvColor* node = UsableColor(color);
    if (!node) {
        // Without a usable Color node, both colour tables are cleared and marked changed.
        shell.vertexColors = PointArray();
        shell.faceColors = PointArray();
        shell.changed |= YShell::kChangedVertexAttributes | YShell::kChangedFaceAttributes;
        RefreshSubmeshes(shell);
        return Updated(1);
    }
    const int32_t n = node->color.getNum();
    if (colorPerVertex.getValue()) {
        // Too few colours for the indices in use: the shell goes uncoloured.
        if (n >= colorsInUse_) shell.SetVertexColors(n, node->color.getValues());
        else shell.vertexColors = PointArray();
        shell.faceColors = PointArray();
        shell.changed |= YShell::kChangedVertexAttributes | YShell::kChangedFaceAttributes;
        RefreshSubmeshes(shell);
        return Updated(1);
    }
    // For per-face colours, the face table is rebuilt and vertex colours are then computed from
    // it.
    if (colorIndex.getNum() > 0)
        shell.SetFaceColorsIndexed(colorIndex.getNum(), colorIndex.getValues(), n, node->color.getValues());
    else
        shell.SetFaceColors(n, node->color.getValues());
    shell.ComputeVertexColors();
    RefreshSubmeshes(shell);
    return Updated(0);
}

int Yv2IndexedFaceSet::updateCoordinates() {
    if (int r = UpdateStart(*this); r >= 0) return Updated(r);
    YShell& shell = *getShell();
    YvCoordinate* node = UsableCoordinate(coord);
    // A list shorter than the indices in use cannot be drawn in place.
    if (!node || node->point.getNum() < coordsInUse_) {
        setShell(nullptr);
        // Returns 0 when the field still holds a node that cannot be used, and 1 when the field is
        // empty.
        return Updated(coord.getValue() ? 0 : 1);
    }
    shell.SetVerticesNoCopy(node->point.getNum(), node->point.getValuesForWrite());
    shell.Update();
    // With a usable Normal node, the stale vertex-normal mark is cleared after the coordinate
    // update.
    if (UsableNormal(normal)) shell.stale &= ~YShell::kStaleVertexNormals;
    if (shell.submeshes) shell.UpdateSubmeshes();
    return Updated(1);
}

int Yv2IndexedFaceSet::updateNormals() {
    if (int r = UpdateStart(*this); r >= 0) return Updated(r);
    YShell& shell = *getShell();
    Yv2Normal* node = UsableNormal(normal);
    // New normals are ignored, with a result of 0, when there is no usable node, when normals go
    // per face, or when there are fewer vectors than the in-use count.
    if (!node || !normalPerVertex.getValue() || node->vector.getNum() < normalsInUse_) return Updated(0);
    shell.SetVertexNormals(node->vector.getNum(), node->vector.getValues(), true);
    GivenNormalsFaceTheFront(shell.vertexNormals, ccw.getValue());
    RefreshSubmeshes(shell);
    return Updated(1);
}

int Yv2IndexedFaceSet::updateTexCoords() {
    if (int r = UpdateStart(*this); r >= 0) return Updated(r);
    YShell& shell = *getShell();
    YvTextureCoordinate* node = UsableTexCoord(texCoord);
    if (!node) {
        YvNode* held = texCoord.getValue();
        YvNode* effective = held ? held->effectiveNode() : nullptr;
        // A held node that is not a TextureCoordinate leaves the shell as it is; only an empty
        // field clears the parameters.
        if (held && (!effective || !effective->IsA(&YvTextureCoordinate::classType))) return Updated(0);
        shell.vertexParameters = PointArray();
        shell.changed |= YShell::kChangedVertexAttributes;
        RefreshSubmeshes(shell);
        return Updated(1);
    }
    PointArray parameters;
    // The new coordinates are brought to at least the in-use count, as in the build.
    TexCoordsAtLeast(node, texCoordsInUse_, parameters);
    shell.SetVertexParameters(parameters);
    RefreshSubmeshes(shell);
    return Updated(1);
}

// ---------------------------------------------------------------- IndexedLineSet

int Yv2IndexedLineSet::BuildShell(YTraversal& t) {
    // Returns 0 without coordinates or with a default coordIndex. Unlike faces, polylines of any
    // length are kept.
    BuildMessages messages(&t);
    setShell(nullptr);
    compacted_ = false;
    YvCoordinate* coordNode = UsableCoordinate(coord, &t);
    YvColor* colorNode = UsableColor(color, &t);
    if (!coordNode || coordIndex.isDefault()) return 0;
    const int32_t nCoord = coordNode->point.getNum();
    const int32_t nColor = colorNode ? colorNode->color.getNum() : 0;
    // perPolyline means one colour per polyline, which can be set only when a Color node exists.
    const bool perPolyline = !colorPerVertex.getValue() && colorNode;
    if (colorIndex.getNum() == 0) colorIndex.setDefault(true);
    const bool colorIndexed = !colorIndex.isDefault() && colorIndex.getNum() > 0;
    const int length = coordIndex.getNum();
    const int32_t* indices = coordIndex.getValues();
    Point3* points = coordNode->point.getValuesForWrite();

    std::vector<int32_t> list;
    list.reserve(size_t(length) + 2);
    size_t slot = 0;
    // open and close keep a count-prefixed polyline list like the face builder, but never drop
    // short entries.
    auto open = [&] {
        slot = list.size();
        list.push_back(0);
    };
    auto close = [&] { list[slot] = int32_t(list.size() - slot - 1); };
    open();
    int32_t maxCoord = -1, maxColor = -1;
    YShell* shell = nullptr;
    // Vertex records are needed only when per-vertex colours come with their own index list.
    if (colorPerVertex.getValue() && colorIndexed) {
        auto* indexed = new YPolylineI();
        setShell(indexed);
        shell = indexed;
        indexed->SetVerticesNoCopy(nCoord, points);
        VertRecordTable table;
        table.Init(&indexed->vertexRecords, nCoord);
        for (int p = 0; p < length; ++p) {
            const int32_t v = indices[p];
            if (v < 0) {
                // A new polyline starts only when entries follow the -1.
                if (p + 1 < length) close(), open();
                continue;
            }
            if (v >= nCoord) continue;
            // An entry that names no colour falls back to the position.
            const int32_t c = p < colorIndex.getNum() ? colorIndex.getValues()[p] : p;
            VertexRecord r{v, v, c >= 0 && c < nColor ? c : p, v};
            maxCoord = std::max(maxCoord, v);
            maxColor = std::max(maxColor, r.color);
            list.push_back(table.FindOrAdd(r, true));
        }
        close();
        indexed->SetFaceList(int(list.size()), list.data());
        indexed->GetFaceCount();
        if (indexed->vertices.count < maxCoord + 1)
            messages.Always("to few coordinates %d %d \n", indexed->vertices.count, maxCoord + 1);
        indexed->vertexNormals.MakeOwned();
        indexed->vertexNormals.SetLength(maxCoord + 1);
        // Every normal entry is set to 0 1 0.
        for (Point3& n : indexed->vertexNormals) n.Set(0, 1, 0);
    } else {
        for (int p = 0; p < length; ++p) {
            const int32_t v = indices[p];
            if (v < 0) {
                if (p + 1 < length) close(), open();
                continue;
            }
            if (v >= nCoord) continue;
            maxCoord = std::max(maxCoord, v);
            list.push_back(v);
        }
        close();
        shell = new YPolyline();
        setShell(shell);
        shell->SetVerticesNoCopy(nCoord, points);
        shell->SetFaceList(int(list.size()), list.data());
        maxColor = nCoord - 1;
    }
    shell->Update();
    coordsInUse_ = maxCoord + 1;
    colorsInUse_ = maxColor + 1;

    if (colorNode && !perPolyline) {
        if (nColor >= maxColor + 1)
            shell->SetVertexColorsNoCopy(nColor, colorNode->color.getValuesForWrite());
        else
            messages.Verbose("IndexedLineSet: to few vertex colors %d  Required : %d", nColor, maxColor + 1);
    } else if (perPolyline) {
        // One colour per polyline, picked by colorIndex when it is in use (negative entries clamp
        // to 0) and otherwise by polyline number.
        const int count = shell->GetFaceCount();
        PointArray colors;
        colors.SetLength(count > 0 ? count : 0);
        for (int i = 0; i < count; ++i) {
            int32_t k = i;
            if (colorIndexed && i < colorIndex.getNum()) k = std::max(colorIndex.getValues()[i], 0);
            colors[i] = colorNode->color.get1Value(k);
        }
        shell->SetFaceColors(colors);
        shell->ComputeVertexColors();
    }
    // When the face list is shorter than the vertex table, the indexed polyline is replaced by a
    // compacted copy. compacted_ then makes coordinate updates drop the shell instead of patching
    // it.
    if (shell->IsA(&YShellI::classType) && shell->faces.count < shell->vertices.count) {
        YShellI* compact = YShellI::Compact(*static_cast<YShellI*>(shell), nullptr, true, false);
        setShell(compact);
        compacted_ = true;
    }
    getShell()->UpdateAndStrip();
    return 1;
}

int Yv2IndexedLineSet::Do(YglRenderTraversal& t) {
    Vrml2Render how;
    // Lines and points are drawn without the facing setup.
    how.invisibleResult = 0;
    how.setFacing = false;
    return RenderVrml2(t, how);
}

int Yv2IndexedLineSet::Do(YBBoxTraversal& t) { return ShellOrCoordinateBox(*this, coord, t); }

int Yv2IndexedLineSet::OnFieldChanged(YvField* field) {
    int result;
    if (field == &coord) result = updateCoordinates();
    else if (field == &color) result = updateColors();
    else return YvNodeShell::OnFieldChanged(field);
    YvNode::OnFieldChanged(field);
    return result;
}

namespace {
bool Holds(const YvSFNode& field, YvNode* child) {
    YvNode* n = field.getValue();
    return n && (n == child || n->effectiveNode() == child);
}

// The colour update of lines and points: the Color node's buffer as vertex
// colours when it has `needed` colours, else none.
int BorrowColors(YvNodeShell& node, YvSFNode& color, int32_t needed) {
    YShell& shell = *node.getShell();
    YvColor* c = UsableColor(color);
    YvNode* colorNode = color.getValue() ? color.getValue()->effectiveNode() : nullptr;
    // A held node that is not a Color leaves the shell untouched and returns 0.
    if (!c && color.getValue() && (!colorNode || !colorNode->IsA(&YvColor::classType))) return 0;
    if (c && c->color.getNum() >= needed) shell.SetVertexColorsNoCopy(c->color.getNum(), c->color.getValuesForWrite());
    else shell.vertexColors = PointArray();
    shell.faceColors = PointArray();
    shell.changed |= YShell::kChangedVertexAttributes | YShell::kChangedFaceAttributes;
    RefreshSubmeshes(shell);
    return 1;
}
}  // namespace

int Yv2IndexedLineSet::OnChildChanged(YvNode* child) {
    if (Holds(coord, child)) return updateCoordinates();
    if (Holds(color, child)) return updateColors();
    return 0;
}

int Yv2IndexedLineSet::updateColors() {
    if (int r = UpdateStart(*this); r >= 0) {
        touchBrowser();
        return r;
    }
    int result = 0;
    // Colours per polyline cannot be patched in place, so the shell is dropped and 0 returned.
    if (!colorPerVertex.getValue()) setShell(nullptr);
    else result = BorrowColors(*this, color, colorsInUse_);
    touchBrowser();
    return result;
}

int Yv2IndexedLineSet::updateCoordinates() {
    if (int r = UpdateStart(*this); r >= 0) {
        touchBrowser();
        return r;
    }
    YvCoordinate* node = UsableCoordinate(coord);
    int result = 1;
    if (!node || compacted_ || node->point.getNum() < coordsInUse_) {
        setShell(nullptr);
        // The result is 1 only when the coord field is empty.
        result = !node && !coord.getValue() ? 1 : 0;
    } else {
        YShell& shell = *getShell();
        shell.SetVerticesNoCopy(node->point.getNum(), node->point.getValuesForWrite());
        RefreshSubmeshes(shell);
    }
    touchBrowser();
    return result;
}

// ---------------------------------------------------------------- PointSet

int Yv2PointSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    YvCoordinate* coordNode = UsableCoordinate(coord, &t);
    if (!coordNode) return 0;
    const int n = coordNode->point.getNum();
    auto* shell = new YPoints(n, coordNode->point.getValues());
    setShell(shell);
    // Colours are taken only when there is one for every point.
    if (YvColor* c = UsableColor(color, &t); c && c->color.getNum() >= n) shell->SetVertexColors(n, c->color.getValues());
    shell->UpdateAndStrip();
    return 1;
}

int Yv2PointSet::Do(YglRenderTraversal& t) {
    Vrml2Render how;
    how.invisibleResult = 0;
    how.setFacing = false;
    // Points also turn deferral off.
    how.defer = false;
    return RenderVrml2(t, how);
}

int Yv2PointSet::Do(YBBoxTraversal& t) { return ShellOrCoordinateBox(*this, coord, t); }

int Yv2PointSet::OnChildChanged(YvNode* child) {
    if (Holds(coord, child)) return updateCoordinates();
    if (Holds(color, child)) return updateColors();
    return 0;
}

int Yv2PointSet::updateColors() {
    if (int r = UpdateStart(*this); r >= 0) {
        touchBrowser();
        return r;
    }
    // The colours needed are one per current point.
    const int result = BorrowColors(*this, color, getShell()->vertices.count);
    touchBrowser();
    return result;
}

int Yv2PointSet::updateCoordinates() {
    if (int r = UpdateStart(*this); r >= 0) {
        touchBrowser();
        return r;
    }
    YvCoordinate* node = UsableCoordinate(coord);
    if (!node) {
        setShell(nullptr);
        touchBrowser();
        return coord.getValue() ? 0 : 1;
    }
    YShell& shell = *getShell();
    shell.SetVerticesNoCopy(node->point.getNum(), node->point.getValuesForWrite());
    // Colours are one per point: fewer than the new points go.
    if (shell.vertexColors.count < shell.vertices.count) shell.vertexColors = PointArray();
    RefreshSubmeshes(shell);
    touchBrowser();
    return 1;
}
