// The shells of the VRML 1.0 sets: the indexed face, line and triangle-strip
// sets, and the point, face and triangle-strip sets and quad mesh that run
// through the current coordinates from startIndex. Every index and count taken
// from a file is checked against the list it names: entries naming a missing
// coordinate are dropped, attribute indices outside their list fall back to the
// coordinate index, and no list is grown from a file value.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "base/Reporter.h"
#include "geometry/CreaseNormals.h"
#include "geometry/ShellBuilders.h"
#include "geometry/YMesh.h"
#include "geometry/YPolyShells.h"
#include "geometry/YShellI.h"
#include "nodes/geometry/ShellToVrml.h"
#include "render/RenderState.h"
#include "render/YYvglRenderTraversal.h"
#include "vrml/YTraversal.h"
#include "vrml/YvElement.h"
#include "nodes/geometry/YvCoordinate3.h"
#include "nodes/geometry/YvCube.h"
#include "nodes/geometry/YvMaterial.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvShapeHints.h"
#include "nodes/grouping/YvTransform.h"

namespace {

YvElement* ElementOf(YTraversal& t, int kind) { return static_cast<YvElement*>(t.GetElement(kind)); }

template <class Node>
Node* NodeOf(YTraversal& t, int kind) {
    YvElement* e = ElementOf(t, kind);
    return e && e->node && e->node->IsA(&Node::classType) ? static_cast<Node*>(e->node) : nullptr;
}

// The state a set is built from.
struct SetState {
    explicit SetState(YTraversal& t, int defaultNormalBinding) {
        if (auto* c = NodeOf<YvCoordinate3>(t, YvCoordinate3Element::Kind()); c && c->point.getNum() > 0) coords = c;
        if (auto* n = NodeOf<YvNormal>(t, YvNormalElement::Kind()); n && n->vector.getNum() > 0) normals = n;
        auto* nb = NodeOf<YvNormalBinding>(t, YvNormalBindingElement::Kind());
        normalBinding = nb ? nb->value.getValue() : defaultNormalBinding;
        auto* mb = NodeOf<YvMaterialBinding>(t, YvMaterialBindingElement::Kind());
        materialBinding = mb ? mb->value.getValue() : kYvBindingOverall;
        if (auto* tc = NodeOf<YvTextureCoordinate2>(t, YvTextureCoordinate2Element::Kind()); tc && tc->point.getNum() > 0)
            texCoords = tc;
        material = static_cast<YvMaterialElement*>(t.GetElement(YvMaterialElement::Kind()));
        if (material && !material->node && !material->baseColor) material = nullptr;
        hints = NodeOf<YvShapeHints>(t, YvShapeHintsElement::Kind());
    }
    int coordCount() const { return coords ? coords->point.getNum() : 0; }
    int normalCount() const { return normals ? normals->vector.getNum() : 0; }
    int texCount() const { return texCoords ? texCoords->point.getNum() : 0; }
    // The line and strip sets' colour list: the base colour's or the diffuse colours.
    const YvMFColor* colorList() const { return material ? MaterialColorField(*material) : nullptr; }
    int colorCount() const { return colorList() ? colorList()->getNum() : 0; }
    void texParameters(int from, PointArray& out) const {
        out.SetLength(0);
        for (int i = from; i < texCount(); ++i) {
            const YvVec2& p = texCoords->point.values[i];
            out.Append(Point3(p.x, p.y, 0));
        }
    }

    YvCoordinate3* coords = nullptr;
    YvNormal* normals = nullptr;
    int32_t normalBinding = kYvBindingDefault;
    int32_t materialBinding = kYvBindingOverall;
    YvTextureCoordinate2* texCoords = nullptr;
    YvMaterialElement* material = nullptr;
    YvShapeHints* hints = nullptr;
};

bool IsSet(const YvMFLong& field) { return !field.isDefault(); }
bool IsFaceBinding(int32_t b) { return b >= kYvBindingPerPart && b <= kYvBindingPerFaceIndexed; }

// A file index into a list of `count`: inside it as given, else the fallback.
int32_t Checked(int32_t index, int count, int32_t fallback) { return index >= 0 && index < count ? index : fallback; }

// Colours of n faces from materialIndex: a negative index counts as 0, one past
// the list as the last colour; faces past the end of materialIndex (all of
// them when it is not given) take the first colour, as a one-entry Material
// colours every face.
void IndexedFaceColors(const YvMFLong& materialIndex, const YvMFColor& list, int faces, PointArray& out) {
    out.SetLength(faces);
    const int given = IsSet(materialIndex) ? materialIndex.getNum() : 0;
    for (int i = 0; i < faces; ++i) {
        const int32_t k = i < given ? std::clamp(materialIndex.values[i], 0, list.getNum() - 1) : 0;
        out[i] = list.values[k];
    }
}

// The three index fields of the indexed sets and how their records are made.
struct RecordRules {
    const YvMFLong* normalIndex = nullptr;  // null when not taken from the field
    const YvMFLong* colorIndex = nullptr;
    const YvMFLong* texIndex = nullptr;
    int normalCount = 0, colorCount = 0, texCount = 0;  // list lengths the indices must stay below
    // The face set's colour indices: one past the list is its last colour,
    // a negative one and those past the end of materialIndex the first.
    bool clampColors = false;

    // The record of coordIndex value v (a present coordinate) at position k.
    VertexRecord Record(int32_t v, int k) const {
        VertexRecord r;
        r.position = r.normal = r.color = r.parameter = v;
        if (normalIndex) r.normal = Checked(k < normalIndex->getNum() ? normalIndex->values[k] : v, normalCount, v);
        if (colorIndex && clampColors)
            r.color = k < colorIndex->getNum() ? std::clamp(colorIndex->values[k], 0, std::max(colorCount - 1, 0)) : 0;
        else if (colorIndex)
            r.color = Checked(k < colorIndex->getNum() ? colorIndex->values[k] : k, colorCount, v);
        if (texIndex) r.parameter = Checked(k < texIndex->getNum() ? texIndex->values[k] : k, texCount, v);
        return r;
    }
};

// Count-prefixed runs of record or coordinate indices; runs shorter than
// `minimum` are dropped.
struct RunList {
    explicit RunList(int minimum) : minimum(minimum) {}
    void Add(int32_t index) {
        if (slot < 0) {
            slot = int(list.size());
            list.push_back(0);
        }
        list.push_back(index);
    }
    void Close() {
        if (slot < 0) return;
        const int n = int(list.size()) - slot - 1;
        if (n >= minimum) {
            list[slot] = n;
            ++runs;
        } else {
            list.resize(size_t(slot));
        }
        slot = -1;
    }
    int minimum;
    int slot = -1;
    int runs = 0;
    std::vector<int32_t> list;
};

// The colour of each face of a shell from the element's colour list, cyclically.
bool CyclicFaceColors(const SetState& s, int faces, PointArray& out) {
    return s.material && MaterialColors(*s.material, faces, out) > 0;
}

// The value of entry k of a material field whose values repeat; the VRML 1.0
// default when the field has none.
Point3 EntryOf(const YvMFColor& f, int k, const Point3& none) {
    return f.getNum() > 0 ? f.values[k % f.getNum()] : none;
}
float EntryOf(const YvMFFloat& f, int k, float none) { return f.getNum() > 0 ? f.values[k % f.getNum()] : none; }

// The parts a face set bound to a VRML 1.0 material per face or part is drawn
// as are made with their faces' colour alone. Each takes the other terms of
// the material entry of that colour (the first entry whose diffuse colour it
// is; entry 0 for the colours of a BaseColor or of the emissive list):
// ambient, specular and emissive colours, shininess and transparency.
void TakeVrml1MaterialTerms(const YvMaterialElement& e, YvMFNode& parts) {
    YvMaterial* m = e.node && e.node->IsA(&YvMaterial::classType) ? static_cast<YvMaterial*>(e.node) : nullptr;
    if (!m) return;
    const bool diffuseList = !(e.baseColor && e.baseColor->IsA(&YvBaseColor::classType)) &&
                             m->emissiveColor.getNum() <= m->diffuseColor.getNum();
    for (int i = 0; i < parts.getNum(); ++i) {
        YvNode* part = parts.get1Value(i);
        if (!part || !part->IsA(&YvShape::classType)) continue;
        YvNode* a = static_cast<YvShape*>(part)->appearance.getValue();
        YvNode* node =
            a && a->IsA(&YvAppearance::classType) ? static_cast<YvAppearance*>(a)->material.getValue() : nullptr;
        if (!node || !node->IsA(&Yv2Material::classType)) continue;
        auto& pm = *static_cast<Yv2Material*>(node);
        int entry = 0;
        for (int k = 0; diffuseList && k < m->diffuseColor.getNum(); ++k) {
            const Point3& c = m->diffuseColor.values[k];
            if (c.x == pm.diffuseColor.red && c.y == pm.diffuseColor.green && c.z == pm.diffuseColor.blue) {
                entry = k;
                break;
            }
        }
        const Point3 ambient = EntryOf(m->ambientColor, entry, Point3(0.2f, 0.2f, 0.2f));
        const Point3 specular = EntryOf(m->specularColor, entry, Point3(0, 0, 0));
        pm.ambientIntensity.setValue((ambient.x + ambient.y + ambient.z) / 3);
        pm.specularColor.setValue(specular.x, specular.y, specular.z);
        if (m->emissiveColor.getNum() <= m->diffuseColor.getNum()) {
            const Point3 emissive = EntryOf(m->emissiveColor, entry, Point3(0, 0, 0));
            pm.emissiveColor.setValue(emissive.x, emissive.y, emissive.z);
        }
        pm.shininess.setValue(EntryOf(m->shininess, entry, 0.2f));
        pm.transparency.setValue(EntryOf(m->transparency, entry, 0));
    }
}

}  // namespace

// ---------------------------------------------------------------- state key

YvShapeStateKey YvShapeStateKey::Of(YTraversal& t) {
    YvShapeStateKey key;
    const int kinds[] = {YvCoordinate3Element::Kind(),     YvNormalElement::Kind(),
                         YvNormalBindingElement::Kind(),   YvMaterialBindingElement::Kind(),
                         YvMaterialElement::Kind(),        YvTextureCoordinate2Element::Kind(),
                         YvShapeHintsElement::Kind(),      YvTexture2Element::Kind()};
    int slot = 0;
    for (int kind : kinds) {
        YvElement* e = ElementOf(t, kind);
        YvNode* node = e ? e->node : nullptr;
        key.nodes[slot] = node;
        key.edits[slot] = node ? node->getEditCount() : 0;
        ++slot;
    }
    auto* m = static_cast<YvMaterialElement*>(t.GetElement(YvMaterialElement::Kind()));
    YvNode* base = m ? m->baseColor : nullptr;
    key.nodes[slot] = base;
    key.edits[slot] = base ? base->getEditCount() : 0;
    return key;
}

void YvStateShell::checkState(YTraversal& t) {
    if (!getShell() && partShapes.getNum() == 0) return;
    if (YvShapeStateKey::Of(t) == builtFrom_) return;
    setShell(nullptr);
    partShapes.allocValues(0);
}

int YvStateShell::Do(YglRenderTraversal& t) {
    checkState(t);
    return YvNodeShell::Do(t);
}
int YvStateShell::Do(YBBoxTraversal& t) {
    checkState(t);
    return YvNodeShell::Do(t);
}
int YvStateShell::Do(YTraversal& t) {
    checkState(t);
    return YvNodeShell::Do(t);
}

// ---------------------------------------------------------------- indexed sets

namespace {

// An index list of one -1, or of nothing, names no index: the default.
void ResetLoneMinusOne(YvMFLong& field) {
    if (field.getNum() == 0 || (field.getNum() == 1 && field.values[0] == -1)) field.setDefault(true);
}

// Walks coordIndex into runs of records (indexed) or coordinates (plain). An
// entry naming a missing coordinate is dropped. maxVertex is the largest vertex
// index named, present or not. positionNormals, when given, holds the normal
// index of each coordIndex position (crease normals, normals given in order); a
// negative one falls back to the vertex index.
struct IndexWalk {
    int32_t maxVertex = -1, maxNormal = -1, maxColor = -1, maxParameter = -1;
};

IndexWalk WalkRuns(const YvMFLong& coordIndex, int coordCount, const RecordRules* rules, YShellI* indexed,
                   RunList& runs, const int32_t* positionNormals, int positionCount) {
    IndexWalk w;
    VertRecordTable table;
    if (indexed) table.Init(&indexed->vertexRecords, coordCount);
    const int length = coordIndex.getNum();
    for (int k = 0; k < length; ++k) {
        const int32_t v = coordIndex.values[k];
        if (v < 0) {
            runs.Close();
            continue;
        }
        w.maxVertex = std::max(w.maxVertex, v);
        if (v >= coordCount) continue;
        if (!indexed) {
            runs.Add(v);
            continue;
        }
        VertexRecord r = rules->Record(v, k);
        if (positionNormals && k < positionCount) r.normal = positionNormals[k] >= 0 ? positionNormals[k] : v;
        w.maxNormal = std::max(w.maxNormal, r.normal);
        w.maxColor = std::max(w.maxColor, r.color);
        w.maxParameter = std::max(w.maxParameter, r.parameter);
        runs.Add(table.FindOrAdd(r, true));
    }
    runs.Close();
    if (!indexed) w.maxNormal = w.maxColor = w.maxParameter = coordCount - 1;
    return w;
}

RecordRules RulesOf(const SetState& s, YvMFLong& normalIndex, YvMFLong& materialIndex, YvMFLong& texIndex,
                    bool linesOrStrips, int32_t normalBinding) {
    RecordRules r;
    const int n = s.coordCount();
    if (normalBinding == kYvBindingPerVertexIndexed && IsSet(normalIndex) && (!linesOrStrips || s.normals)) {
        r.normalIndex = &normalIndex;
        r.normalCount = s.normals ? s.normalCount() : n;
    }
    if (s.materialBinding == kYvBindingPerVertexIndexed && IsSet(materialIndex) && (!linesOrStrips || s.material)) {
        r.colorIndex = &materialIndex;
        r.colorCount = std::max(s.colorCount(), 0);
    }
    if (IsSet(texIndex) && (!linesOrStrips || s.texCoords)) {
        r.texIndex = &texIndex;
        r.texCount = s.texCoords ? s.texCount() : n;
    }
    return r;
}

bool CommonIndexed(const SetState& s, const RecordRules& r) {
    return r.normalIndex || r.colorIndex || (s.texCoords && r.texIndex);
}

// Texture coordinates repeated from their start until there are at least n,
// or the default mapping over the shell's box.
void SetParameters(const SetState& s, YShell& shell, int n, bool recordsFromField) {
    if (n <= 0) return;
    PointArray parameters;
    if (s.texCoords) {
        PointArray list;
        s.texParameters(0, list);
        for (int i = 0; parameters.count < n; i = (i + 1) % list.count) parameters.Append(list[i]);
    } else {
        parameters.SetLength(n);
        const Box3& box = shell.GetBoundingBox();
        if (recordsFromField && shell.IsA(&YShellI::classType))
            ComputeDefaultTexCoordsIndexed(box, static_cast<YShellI&>(shell).vertexRecords, shell.vertices, parameters);
        else
            ComputeDefaultTexCoords(box, shell.vertices, parameters);
    }
    shell.SetVertexParameters(parameters);
}

}  // namespace

int YvIndexedFaceSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    partShapes.allocValues(0);
    noteState(t);
    SetState s(t, kYvBindingPerVertexIndexed);
    const int n = s.coordCount();
    if (!s.coords || !IsSet(coordIndex) || coordIndex.getNum() < 2) return 1;
    ResetLoneMinusOne(materialIndex);
    ResetLoneMinusOne(normalIndex);
    ResetLoneMinusOne(textureCoordIndex);
    int32_t nb = s.normalBinding == kYvBindingDefault ? kYvBindingPerVertexIndexed : s.normalBinding;
    const Point3* points = s.coords->point.values;

    IntArray positionNormals;  // a normal index per coordIndex position
    bool crease = false;
    // Without a ShapeHints, the default one's crease angle (0.5) and unknown
    // vertex ordering hold: a box of faces is drawn with sharp edges.
    if ((nb == kYvBindingPerVertex || nb == kYvBindingPerVertexIndexed) && !s.normals && !IsSet(normalIndex)) {
        const float angle = s.hints ? s.hints->creaseAngle.getValue() : YvShapeHints::kDefaultCreaseAngle;
        if (angle >= 0.0001f && angle < 3.1f) {
            PointArray creaseNormals;
            const bool unknown = !s.hints || s.hints->vertexOrdering.getValue() == YvShapeHints::kUnknownOrdering;
            ComputeCreaseNormals(coordIndex.getNum(), coordIndex.values, n, points, angle, !unknown, creaseNormals,
                                 positionNormals);
            crease = positionNormals.count > 0;
            if (crease) nb = kYvBindingPerVertexIndexed;
        }
    }
    // Normals given PER_VERTEX are taken in order, one for each vertex of each
    // face; OVERALL gives the first to every vertex. A list too short for the
    // faces repeats its last normal.
    const bool givenInOrder = s.normals && (nb == kYvBindingPerVertex || nb == kYvBindingOverall);
    if (givenInOrder) {
        positionNormals.SetLength(coordIndex.getNum());
        int32_t ordinal = 0;
        for (int k = 0; k < coordIndex.getNum(); ++k) {
            if (coordIndex.values[k] < 0) {
                positionNormals[k] = -1;
                continue;
            }
            positionNormals[k] = nb == kYvBindingOverall ? 0 : std::min(ordinal++, s.normalCount() - 1);
        }
    }
    RecordRules rules = RulesOf(s, normalIndex, materialIndex, textureCoordIndex, false, nb);
    rules.clampColors = true;
    const bool perFaceColors = s.material && (s.materialBinding == kYvBindingPerFace ||
                                              s.materialBinding == kYvBindingPerFaceIndexed);
    const bool indexedShell = CommonIndexed(s, rules) || crease || givenInOrder || perFaceColors;

    RunList runs(3);
    YShell* shell = nullptr;
    IndexWalk w;
    if (indexedShell) {
        auto* indexed = new (std::nothrow) YShellI();
        if (!indexed) return 1;
        setShell(indexed);
        indexed->SetVertices(n, points);
        w = WalkRuns(coordIndex, n, &rules, indexed, runs, crease || givenInOrder ? positionNormals.data : nullptr,
                     positionNormals.count);
        indexed->SetFaceList(int(runs.list.size()), runs.list.data());
        if (n < w.maxVertex + 1)
            ReportWarning(theReporter, "VRML1 IndexedFaceSet: to few coordinates %d %d \n", n, w.maxVertex + 1);
        indexed->vertexNormals.SetLength(std::max(w.maxNormal + 1, 0));
        for (Point3& v : indexed->vertexNormals) v.Set(0, 0, 0);
        shell = indexed;
    } else {
        w = WalkRuns(coordIndex, n, nullptr, nullptr, runs, nullptr, 0);
        shell = new (std::nothrow) YShell(n, points, int(runs.list.size()), runs.list.data());
        if (!shell) return 1;
        setShell(shell);
    }
    shell->Update();
    const int faces = runs.runs;

    // Normals.
    if (s.normals) {
        if (IsFaceBinding(nb)) {
            shell->props |= YShell::kFaceted;
        } else if ((nb == kYvBindingPerVertexIndexed || givenInOrder) && s.normalCount() >= w.maxNormal + 1) {
            shell->SetVertexNormals(w.maxNormal + 1, s.normals->vector.values, true);
        }
    } else if (IsFaceBinding(nb)) {
        shell->props |= YShell::kFaceted;
    }
    // Colours.
    if (s.material) {
        PointArray colors;
        switch (s.materialBinding) {
            case kYvBindingPerPart:
            case kYvBindingPerFace:
                if (CyclicFaceColors(s, faces, colors)) shell->SetFaceColors(colors);
                break;
            case kYvBindingPerPartIndexed:
            case kYvBindingPerFaceIndexed:
                if (const YvMFColor* list = MaterialColorField(*s.material); list && list->getNum() > 0) {
                    IndexedFaceColors(materialIndex, *list, faces, colors);
                    shell->SetFaceColors(colors);
                }
                break;
            case kYvBindingPerVertexIndexed:
                // Without materialIndex the first colour holds for every vertex:
                // the Material's own.
                if (IsSet(materialIndex) && MaterialColors(*s.material, w.maxColor + 1, colors) > 0)
                    shell->SetVertexColors(colors);
                break;
            default: break;
        }
    }
    SetParameters(s, *shell, w.maxParameter + 1, indexedShell && IsSet(textureCoordIndex));
    if (s.hints && s.hints->faceType.getValue() == YvShapeHints::kUnknownFaceType) shell->TriangulateFaces();

    if (indexedShell && shell->faceColors.count > 0) {
        YvNode* material = NodeOf<YvNode>(t, YvMaterialElement::Kind());
        if (material && !material->IsA(&Yv2Material::classType)) material = nullptr;
        const bool solid = s.hints && s.hints->shapeType.getValue() == YvShapeHints::kSolid;
        const bool clockwise = s.hints && s.hints->IsClockwise();
        ShellToShapesByColor(*static_cast<YShellI*>(shell), material, NodeOf<YvNode>(t, YvTexture2Element::Kind()),
                             nullptr, solid, clockwise, false, partShapes);
        if (!material && s.material) TakeVrml1MaterialTerms(*s.material, partShapes);
        for (int i = 0; i < partShapes.getNum(); ++i)
            if (YvNode* part = partShapes.get1Value(i)) part->setBrowser(getBrowser());
        return 1;
    }
    if (indexedShell && shell->faces.count < shell->vertices.count) {
        if (YShellI* compact = YShellI::Compact(*static_cast<YShellI*>(shell), nullptr, true, false))
            setShell(compact);
    }
    // An indexed shell with more vertex records than one draw may take is cut
    // into sub-shells here, once, as the VRML 2.0 face set cuts its own; left
    // whole, it would be sliced into new sub-shells at every frame.
    YShell* built = getShell();
    if (indexedShell && !built->submeshes &&
        static_cast<YShellI*>(built)->vertexRecords.count > GetShellVertexLimit())
        built->CreateSubmeshes(GetShellVertexLimit());
    return 1;
}

namespace {

// Normals and colours of the line and strip sets, per polyline or triangle.
// A line set ignores normals bound PER_PART_INDEXED (lines is false for the
// strip set, which shades them flat).
void LineStripAttributes(const SetState& s, YShell& shell, int parts, int32_t nb, const YvMFLong& materialIndex,
                         bool lines) {
    if (s.normals) {
        const int count = s.normalCount();
        switch (nb) {
            case kYvBindingPerPart:
            case kYvBindingPerFace:
                shell.props |= YShell::kFaceted;
                if (count >= parts) shell.SetFaceNormals(parts, s.normals->vector.values, true);
                break;
            case kYvBindingPerPartIndexed:
                if (!lines) shell.props |= YShell::kFaceted;
                break;
            case kYvBindingPerFaceIndexed: shell.props |= YShell::kFaceted; break;
            case kYvBindingPerVertex:
            case kYvBindingPerVertexIndexed: shell.SetVertexNormals(count, s.normals->vector.values, true); break;
            default: break;
        }
    }
    const YvMFColor* list = s.colorList();
    if (list && list->getNum() > 0) {
        PointArray colors;
        switch (s.materialBinding) {
            case kYvBindingPerPart:
            case kYvBindingPerFace:
                if (list->getNum() >= parts) shell.SetFaceColors(parts, list->values);
                break;
            case kYvBindingPerPartIndexed:
            case kYvBindingPerFaceIndexed:
                IndexedFaceColors(materialIndex, *list, parts, colors);
                shell.SetFaceColors(colors);
                break;
            case kYvBindingPerVertexIndexed: shell.SetVertexColors(list->getNum(), list->values); break;
            default: break;
        }
    }
    if (s.texCoords) {
        PointArray parameters;
        s.texParameters(0, parameters);
        shell.SetVertexParameters(parameters);
    }
}

}  // namespace

int YvIndexedLineSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    SetState s(t, kYvBindingPerVertexIndexed);
    const int n = s.coordCount();
    if (!s.coords || !IsSet(coordIndex)) return 1;
    const int32_t nb = s.normalBinding == kYvBindingDefault ? kYvBindingPerVertexIndexed : s.normalBinding;
    const RecordRules rules = RulesOf(s, normalIndex, materialIndex, textureCoordIndex, true, nb);
    RunList runs(1);
    YShell* shell = nullptr;
    if (CommonIndexed(s, rules)) {
        auto* indexed = new (std::nothrow) YPolylineI();
        if (!indexed) return 1;
        setShell(indexed);
        indexed->SetVertices(n, s.coords->point.values);
        WalkRuns(coordIndex, n, &rules, indexed, runs, nullptr, 0);
        indexed->SetFaceList(int(runs.list.size()), runs.list.data());
        shell = indexed;
    } else {
        WalkRuns(coordIndex, n, nullptr, nullptr, runs, nullptr, 0);
        shell = new (std::nothrow) YPolyline(n, s.coords->point.values, int(runs.list.size()), runs.list.data());
        if (!shell) return 1;
        setShell(shell);
    }
    shell->Update();
    LineStripAttributes(s, *shell, runs.runs, nb, materialIndex, true);
    return 1;
}

int YvIndexedTriangleStripSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    SetState s(t, kYvBindingPerVertexIndexed);
    const int n = s.coordCount();
    if (!s.coords || !IsSet(coordIndex)) return 1;
    const int32_t nb = s.normalBinding == kYvBindingDefault ? kYvBindingPerVertexIndexed : s.normalBinding;
    const RecordRules rules = RulesOf(s, normalIndex, materialIndex, textureCoordIndex, true, nb);
    const bool indexedShell = CommonIndexed(s, rules);
    YShellI* indexed = nullptr;
    VertRecordTable table;
    if (indexedShell) {
        indexed = new (std::nothrow) YShellI();
        if (!indexed) return 1;
        setShell(indexed);
        indexed->SetVertices(n, s.coords->point.values);
        table.Init(&indexed->vertexRecords, n);
    }
    std::vector<int32_t> faces;
    int triangles = 0;
    int32_t a = -1, b = -1;
    int inStrip = 0;
    for (int k = 0; k < coordIndex.getNum(); ++k) {
        const int32_t v = coordIndex.values[k];
        if (v < 0) {
            a = b = -1;
            inStrip = 0;
            continue;
        }
        if (v >= n) continue;  // a missing coordinate is dropped from the strip
        const int32_t c = indexed ? table.FindOrAdd(rules.Record(v, k), true) : v;
        if (inStrip >= 2) {
            const bool odd = ((inStrip - 2) & 1) != 0;
            faces.insert(faces.end(), {3, odd ? b : a, odd ? a : b, c});
            ++triangles;
        }
        a = b;
        b = c;
        ++inStrip;
        if (inStrip >= 2 && a < 0) a = b;
    }
    YShell* shell = indexed;
    if (indexed) {
        indexed->SetFaceList(int(faces.size()), faces.data());
    } else {
        shell = new (std::nothrow) YShell(n, s.coords->point.values, int(faces.size()), faces.data());
        if (!shell) return 1;
        setShell(shell);
    }
    shell->Update();
    LineStripAttributes(s, *shell, triangles, nb, materialIndex, false);
    return 1;
}

// ---------------------------------------------------------------- line and point drawing

namespace {
// Sets the device's fill mode (points, wireframe, solid) and the render
// state's copy of it.
void SetFillMode(RenderState& rs, int32_t mode) {
    if (rs.fillMode == mode) return;
    rs.FlushExecuteBuffer();
    rs.fillMode = mode;
    rs.SetRenderState(D3DRENDERSTATE_FILLMODE, mode);
}

// Draws a shell without faces as its own kind: while faces are drawn, the
// faces flag moves to `kind`. A point set has no edges either: while faces or
// edges are drawn (solid or wireframe), only its vertices are, as points, so
// that it does not vanish in wireframe; the fill mode follows the points flag
// for the time of the draw.
int DrawAs(YvNodeShell& node, YglRenderTraversal& t, int kind, int (*draw)(YvNodeShell&, YglRenderTraversal&)) {
    RenderState* rs = RenderStateOf(t);
    if (!rs) return draw(node, t);
    auto drawn = [rs](int k) { return (rs->drawKinds[k] & RenderState::kDraw) != 0; };
    const bool points = kind == RenderState::kVertices;
    if (!drawn(RenderState::kFaces) && !(points && drawn(RenderState::kEdges))) return draw(node, t);
    const auto kinds = rs->drawKinds;
    const int32_t fill = rs->fillMode;
    rs->drawKinds[RenderState::kFaces] &= ~RenderState::kDraw;
    if (points) rs->drawKinds[RenderState::kEdges] &= ~RenderState::kDraw;
    rs->drawKinds[kind] |= RenderState::kDraw;
    if (points) SetFillMode(*rs, D3DFILL_POINT);
    const int result = draw(node, t);
    SetFillMode(*rs, fill);
    rs->drawKinds = kinds;
    return result;
}
}  // namespace

int YvIndexedLineSet::Do(YglRenderTraversal& t) {
    return DrawAs(*this, t, RenderState::kEdges,
                  [](YvNodeShell& n, YglRenderTraversal& tt) { return static_cast<YvIndexedLineSet&>(n).YvStateShell::Do(tt); });
}
int YvIndexedLineSet::DoRaySelect(YPathTraversal&) { return 0; }

int YvPointSet::Do(YglRenderTraversal& t) {
    return DrawAs(*this, t, RenderState::kVertices,
                  [](YvNodeShell& n, YglRenderTraversal& tt) { return static_cast<YvPointSet&>(n).YvStateShell::Do(tt); });
}

// ---------------------------------------------------------------- sets from startIndex

namespace {

// The coordinates present from startIndex: s and the count available (0 when s
// is outside the list).
struct Span {
    int start = 0;
    int available = 0;
};
Span SpanOf(const SetState& s, int32_t startIndex) {
    Span span;
    const int n = s.coordCount();
    if (startIndex < 0 || startIndex >= n) return span;
    span.start = startIndex;
    span.available = n - startIndex;
    return span;
}

// numVertices into run lengths within the coordinates available: -1 takes all
// remaining, other negative counts count as 0, and a run is cut at the end.
std::vector<int> RunLengths(const YvMFLong& numVertices, int available) {
    std::vector<int> runs;
    int64_t used = 0;
    for (int i = 0; i < numVertices.getNum() && used < available; ++i) {
        int64_t count = numVertices.values[i];
        if (count == -1) count = available - used;
        if (count < 0) count = 0;
        count = std::min<int64_t>(count, available - used);
        runs.push_back(int(count));
        used += count;
    }
    return runs;
}

// A list from position `from` (normals, colours), as points.
void ListFrom(const Point3* values, int count, int from, PointArray& out) {
    out.SetLength(0);
    for (int i = from; i < count; ++i) out.Append(values[i]);
}

// The per-face entries of a list for the shell's faces: face f takes entry
// slots[f] (the face's own position when slots is empty); false when the list
// is too short for them.
bool FaceEntries(const Point3* values, int count, int faces, const std::vector<int>& slots, PointArray& out) {
    if (faces <= 0) return false;
    const int needed = slots.empty() ? faces : slots.back() + 1;
    if (count < needed) return false;
    out.SetLength(faces);
    for (int f = 0; f < faces; ++f) out[f] = values[slots.empty() ? f : slots[f]];
    return true;
}

// Vertex and face attributes of the face set, strip set and quad mesh. slots,
// when not empty, gives for each face the position of its entry in the
// per-face lists (a face set's entry too short to make a face keeps its place).
void VertexSetAttributes(const SetState& s, YShell& shell, int start, int faces, bool quadMesh,
                         const std::vector<int>& slots = {}) {
    const int32_t nb = s.normalBinding;
    PointArray perFace;
    if (s.normals && nb >= kYvBindingPerPart && nb <= kYvBindingPerVertexIndexed) {
        PointArray list;
        ListFrom(s.normals->vector.values, s.normalCount(), start, list);
        if (nb >= kYvBindingPerVertex) {
            shell.SetVertexNormals(list, true);
        } else {
            shell.props |= YShell::kFaceted;
            const bool faceNormals = !quadMesh || nb == kYvBindingPerFace || nb == kYvBindingPerFaceIndexed;
            if (faceNormals && FaceEntries(list.data, list.count, faces, slots, perFace))
                shell.SetFaceNormals(faces, perFace.data, true);
        }
    } else if (IsFaceBinding(nb)) {
        shell.props |= YShell::kFaceted;
    }
    const YvMFColor* colors = s.colorList();
    const int32_t mb = s.materialBinding;
    if (colors && colors->getNum() > 0 && mb >= kYvBindingPerPart && mb <= kYvBindingPerVertexIndexed) {
        if (mb >= kYvBindingPerVertex) {
            PointArray list;
            ListFrom(colors->values, colors->getNum(), start, list);
            shell.SetVertexColors(list);
        } else if (FaceEntries(colors->values, colors->getNum(), faces, slots, perFace)) {
            shell.SetFaceColors(faces, perFace.data);
        }
    }
    if (s.texCoords) {
        PointArray parameters;
        s.texParameters(start, parameters);
        shell.SetVertexParameters(parameters);
    }
}

}  // namespace

int YvPointSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    SetState s(t, kYvBindingPerVertex);
    const Span span = SpanOf(s, startIndex.getValue());
    if (span.available <= 0) return 0;
    int64_t count = numPoints.getValue();
    if (count == -1) count = span.available;
    count = std::clamp<int64_t>(count, 0, span.available);
    auto* shell = new (std::nothrow) YShell(int(count), s.coords->point.values + span.start, 0, nullptr);
    if (!shell) return 1;
    setShell(shell);
    const int32_t nb = s.normalBinding, mb = s.materialBinding;
    PointArray list;
    if (s.normals && nb >= kYvBindingPerPart && nb <= kYvBindingPerVertexIndexed) {
        ListFrom(s.normals->vector.values, s.normalCount(), span.start, list);
        shell->SetVertexNormals(list, true);
    }
    if (const YvMFColor* colors = s.colorList(); colors && mb >= kYvBindingPerPart && mb <= kYvBindingPerVertexIndexed) {
        ListFrom(colors->values, colors->getNum(), span.start, list);
        shell->SetVertexColors(list);
    }
    if (s.texCoords) {
        s.texParameters(span.start, list);
        shell->SetVertexParameters(list);
    }
    return 1;
}

namespace {
// The shell of the face and strip sets: the coordinates present from startIndex
// with the faces that `makeFaces` lists from the run lengths (its answer is the
// face count).
// With slotPerRun, each run's faces take the per-face entry of the run (a face
// set's faces), else the faces count on (a strip set's triangles).
template <class MakeFaces>
int BuildRunShell(YvNodeShell& node, YTraversal& t, int32_t startIndex, const YvMFLong& numVertices,
                  bool slotPerRun, MakeFaces makeFaces) {
    SetState s(t, kYvBindingPerVertex);
    const Span span = SpanOf(s, startIndex);
    if (span.available <= 0) return 0;
    std::vector<int32_t> faces;
    std::vector<int> slots;
    int first = 0, count = 0, run = 0;
    for (int length : RunLengths(numVertices, span.available)) {
        const int made = makeFaces(first, length, faces);
        if (slotPerRun) slots.insert(slots.end(), made, run);
        count += made;
        first += length;
        ++run;
    }
    auto* shell = new (std::nothrow)
        YShell(span.available, s.coords->point.values + span.start, int(faces.size()), faces.data());
    if (!shell) return 1;
    node.setShell(shell);
    shell->Update();
    VertexSetAttributes(s, *shell, span.start, count, false, slots);
    return 1;
}
}  // namespace

int YvFaceSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    return BuildRunShell(*this, t, startIndex.getValue(), numVertices, true,
                         [](int first, int length, std::vector<int32_t>& faces) {
                             if (length < 3) return 0;
                             faces.push_back(length);
                             for (int i = 0; i < length; ++i) faces.push_back(first + i);
                             return 1;
                         });
}

// Triangle k of a strip is (k, k+1, k+2) for even k and (k+1, k, k+2) for odd
// k, so that all face the same way.
int YvTriangleStripSet::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    return BuildRunShell(*this, t, startIndex.getValue(), numVertices, false,
                         [](int first, int length, std::vector<int32_t>& faces) {
                             int count = 0;
                             for (int k = 0; k + 2 < length; ++k, ++count) {
                                 const int p = first + k;
                                 if (k % 2 == 0) faces.insert(faces.end(), {3, p, p + 1, p + 2});
                                 else faces.insert(faces.end(), {3, p + 1, p, p + 2});
                             }
                             return count;
                         });
}

int YvQuadMesh::BuildShell(YTraversal& t) {
    setShell(nullptr);
    noteState(t);
    SetState s(t, kYvBindingPerVertex);
    if (!s.coords) return 0;
    const Span span = SpanOf(s, startIndex.getValue());
    const int64_t rows = std::max<int64_t>(verticesPerColumn.getValue(), 0);
    const int64_t columns = std::max<int64_t>(verticesPerRow.getValue(), 0);
    // The grid must fit into the coordinates present from startIndex.
    if (rows < 2 || columns < 2 || rows * columns > span.available) return 1;
    auto* shell = new (std::nothrow) YMesh();
    if (!shell) return 1;
    setShell(shell);
    shell->rows = int32_t(rows);
    shell->cols = int32_t(columns);
    shell->SetVertices(int(rows * columns), s.coords->point.values + span.start);
    shell->Update();
    const int faces = int((rows - 1) * (columns - 1));
    const int32_t mb = s.materialBinding;
    if ((mb == kYvBindingPerPart || mb == kYvBindingPerPartIndexed) && s.colorList() && s.colorCount() > 0) {
        // One colour per column of quads: part i takes colour i, the last when short.
        const YvMFColor& list = *s.colorList();
        PointArray colors;
        for (int part = 0; part < columns - 1; ++part)
            for (int row = 0; row < rows - 1; ++row) colors.Append(list.values[std::min(part, list.getNum() - 1)]);
        shell->SetFaceColors(colors);
        SetState noColors = s;
        noColors.material = nullptr;
        VertexSetAttributes(noColors, *shell, span.start, faces, true);
        return 1;
    }
    VertexSetAttributes(s, *shell, span.start, faces, true);
    return 1;
}
