// The software transform-and-light path of shells: vertices are projected to the
// screen and lit from the render state's light and material records here, and the
// device receives transformed, lit vertices.
#include <algorithm>
#include <cmath>

#include "geometry/ShellDeviceData.h"
#include "geometry/YShell.h"
#include "geometry/YShellI.h"
#include "render/RenderRecords.h"
#include "render/RenderState.h"
#include "render/ShellDraw.h"
#include "render/ShellLighting.h"
#include "render/ShellRenderer.h"
#include "render/YD3Device.h"
#include "vrml/YStackableAttribute.h"
#include "vrml/YTraversal.h"

using namespace drawstate;

namespace {

// Runs of faces drawn by one call when the shell has more vertices than this.
constexpr int kChunkVertices = 20000;
// Edges on this path are drawn with 16-bit indices over all the transformed vertices. A shell with
// more vertices than this draws no edges and returns -1.
constexpr int kMaxLineVertices = 65000;
// w at or below this: the vertex is at or behind the viewer's plane.
constexpr float kMinW = 1e-5f;

Point3 Rgb(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b}; }
Point3 Times(const Point3& a, const Point3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// A zero vector is returned as it is, not divided by its zero length. A degenerate normal or light
// direction so stays zero and adds no light.
Point3 Unit(const Point3& v) {
    const float len = v.Length();
    return len > 0 ? v * (1.0f / len) : v;
}

// The lights of the last SoftwareLighting made, kept so that a frame allocates
// nothing. Drawing runs on one thread; each thread has its own.
thread_local std::vector<SoftwareLight> softwareLights;
// Per-thread scratch reused by each ShellRenderTL call. The first holds the frame's rebuilt index
// list (cleared first). The second holds the screen vertices plus the corners that near clipping
// adds, copied anew whenever a vertex is behind.
thread_local std::vector<uint16_t> frameIndices;
thread_local std::vector<D3DTLVERTEX> clippedVertices;

// The device vertices of a shell on this path are its own vertices, or for an
// indexed shell of faces its vertex records, whose faces name records: each
// record takes its position, normal, colour and parameter through its indices.
// An indexed shell is so drawn as it stands, with no copy made for drawing.
const VertexRecord* RecordsOf(const YShell& shell) {
    // Only the record-faces form reads vertex records. Every other form gets null, and the helpers
    // below then index the shell's own vertices directly.
    return shell.Form() == ShellForm::kRecordFaces ? static_cast<const YShellI&>(shell).vertexRecords.data : nullptr;
}
int DeviceVertexCount(const YShell& shell, const VertexRecord* records) {
    return records ? static_cast<const YShellI&>(shell).vertexRecords.count : shell.vertices.count;
}
const Point3& DevicePosition(const YShell& shell, const VertexRecord* records, int i) {
    static const Point3 kNowhere(0, 0, 0);
    if (!records) return shell.vertices[i];
    // A record whose position index is out of range is placed at the origin rather than read
    // outside the vertex array. The static keeps the returned reference valid.
    return ValidIndex(records[i].position, shell.vertices.count) ? shell.vertices[records[i].position] : kNowhere;
}

// The viewer's position in world coordinates: the translation of the inverse view.
Point3 ViewerPosition(const RenderState& rs) {
    // These matrices keep translation in m[12..14]; points are multiplied as rows, as in
    // TransformVertices' clip sums. So the inverse view's last row is the eye's world position.
    const Matrix4 inv = Inverse(rs.viewMatrix);
    return {inv.m[12], inv.m[13], inv.m[14]};
}

// Signed double area of a screen triangle, as the chunked culling test reads it.
float ScreenWinding(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    // Callers skip a triangle whose value is positive when culling in software. Screen y grows
    // downwards, so this sign is read in screen space. Only the first three corners are used.
    return a.sx * b.sy - a.sy * b.sx + b.sx * c.sy - b.sy * c.sx + c.sx * a.sy - c.sy * a.sx;
}

}  // namespace

// lights binds to the per-thread list and clears it. Making a second SoftwareLighting on the same
// thread empties the first one's lights, so only one may be in use at a time.
SoftwareLighting::SoftwareLighting(const RenderState& rs, const Matrix4& toSpace, const Point3& viewerPosition)
    : lights(softwareLights) {
    lights.clear();
    const D3DMATERIAL& m = rs.currentMaterial ? rs.currentMaterial->desc : rs.defaultMaterialValues;
    emissive = Rgb(m.emissive);
    diffuse = Rgb(m.diffuse);
    specular = Rgb(m.specular);
    power = m.power;
    // Every packed word takes its alpha from the emissive alpha, clamped to 0..1 and rounded. For
    // example, 0.5 gives lround(127.5) = 128.
    alpha = uint32_t(std::lround(std::clamp(m.emissive.a, 0.0f, 1.0f) * 255.0f));
    // Specular is only computed when some material specular channel is positive. Otherwise Light
    // leaves the specular word at 0.
    hasSpecular = specular.x > 0 || specular.y > 0 || specular.z > 0;
    twoSided = !rs.cullWanted;
    viewer = viewerPosition;
    toWorld = Inverse(toSpace);
    const Matrix4 linear = WithoutTranslation(toWorld);
    float lengths[3];
    // Each unit axis of the lighting space is mapped through toWorld's linear part. rigid drops
    // when an image's length differs from 1 by more than 1e-4. For example, with every image of
    // length 0.5, rigid is false but similar can stay true.
    for (int axis = 0; axis < 3; ++axis) {
        Point3 unit(0, 0, 0);
        (axis == 0 ? unit.x : axis == 1 ? unit.y : unit.z) = 1;
        worldAxes[axis] = TransformVector(linear, unit);
        lengths[axis] = worldAxes[axis].Length();
        if (std::fabs(lengths[axis] - 1) > 1e-4f) rigid = false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const float a = lengths[axis], b = lengths[(axis + 1) % 3];
        // Each pair of axes, taken cyclically, must be orthogonal (dot small against their
        // lengths) for either flag. They must also be of equal length for similar. Images of
        // lengths 1, 2, 1 clear similar.
        if (std::fabs(Dot(worldAxes[axis], worldAxes[(axis + 1) % 3])) > 1e-4f * a * b) rigid = similar = false;
        if (std::fabs(a - b) > 1e-4f * std::max(a, b)) similar = false;
    }
    // A space that is not the world turned and scaled alike on every axis is
    // lit in the world: the lights stay as they are and the viewer goes back.
    Matrix4 lightsTo = toSpace;
    // The space is lit in the world, where distances are already world lengths. So rigid is set
    // again, and WorldLength takes the plain length.
    if (!similar) {
        rigid = true;
        lightsTo.SetIdentity();
        viewer = TransformPoint(toWorld, viewerPosition);
        const float* m = toSpace.m;
        // Row r of toSpace's upper 3x3. Light dots each row with the normal, which applies the
        // transpose of toSpace's linear part.
        for (int row = 0; row < 3; ++row) normalRows[row] = Point3(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
    }
    const Point3 ambientMaterial = Rgb(m.ambient);
    // Every record in effect lights: directional lights entered at their
    // index and the lights switched on by SetLight alone (headlight, point
    // and spot lights) alike.
    for (const RenderLight* l = rs.lights; l; l = l->next) {
        // Only lights marked added are used, and only the types from D3DLIGHT_POINT to
        // D3DLIGHT_PARALLELPOINT in the enumeration's order. Any other type is ignored.
        if (!l->added) continue;
        const D3DLIGHT& d = l->desc;
        if (d.dltType < D3DLIGHT_POINT || d.dltType > D3DLIGHT_PARALLELPOINT) continue;
        SoftwareLight ml;
        ml.light = l;
        ml.position = TransformPoint(lightsTo, Point3(d.dvPosition.x, d.dvPosition.y, d.dvPosition.z));
        // The direction is made unit again because a scaled lighting space changes its length.
        // Light relies on it being unit for the spot cosine.
        ml.direction = Unit(
            TransformVector(WithoutTranslation(lightsTo), Point3(d.dvDirection.x, d.dvDirection.y, d.dvDirection.z)));
        ml.colour = Rgb(d.dcvColor);
        // The products with the material are formed once here. Light then only scales them per
        // vertex by the attenuation, cone and angle terms.
        ml.specular = Times(ml.colour, specular);
        ml.ambient = Times(Point3(l->ambient[0], l->ambient[1], l->ambient[2]), ambientMaterial);
        lights.push_back(ml);
    }
}

float SoftwareLighting::WorldLength(const Point3& v) const {
    // A rigid space already measures world lengths. Otherwise the vector is rebuilt in the world
    // from the axis images. For example, with each image of length 0.5, a space vector of length 4
    // measures 2.
    if (rigid) return v.Length();
    return (worldAxes[0] * v.x + worldAxes[1] * v.y + worldAxes[2] * v.z).Length();
}

void SoftwareLighting::Light(const Point3& modelP, Point3 N, const Point3* vertexColour, uint32_t& colourOut,
                             uint32_t& specularOut) const {
    Point3 P = modelP;
    // Outside a similar space the point is taken to the world. The normal goes through normalRows
    // and is made unit again, since that transform does not keep length.
    if (!similar) {
        P = TransformPoint(toWorld, modelP);
        N = Unit(Point3(Dot(normalRows[0], N), Dot(normalRows[1], N), Dot(normalRows[2], N)));
    }
    const Point3 V = Unit(viewer - P);
    // In two-sided lighting, a normal turned away from the viewer is reversed, so the side seen is
    // the side lit.
    if (twoSided && Dot(N, V) < 0) N = N * -1.0f;
    Point3 colour = emissive;
    Point3 spec(0, 0, 0);
    // A given vertex colour replaces the material diffuse as the diffuse source. Emissive is added
    // once, whatever the lights.
    const Point3 source = vertexColour ? *vertexColour : diffuse;
    for (const SoftwareLight& ml : lights) {
        const D3DLIGHT& d = ml.light->desc;
        Point3 L;
        float f = 1;
        if (d.dltType == D3DLIGHT_DIRECTIONAL) {
            // A directional light shines along its direction, so the vector towards it is the
            // reverse. It has no position, range, attenuation or cone.
            L = ml.direction * -1.0f;
        } else {
            const Point3 toLight = ml.position - P;
            const float length = toLight.Length();
            L = length > 0 ? toLight * (1.0f / length) : Point3(0, 0, 0);
            // Range and attenuation use the world distance. L stays a unit vector of the lighting
            // space, where N lives.
            const float dist = WorldLength(toLight);
            // Bit 0x04 of the light's kind enables the range cut-off, and bit 0x10 enables the
            // attenuation. A light with neither bit keeps f at 1 at any distance.
            if ((ml.light->kind & 0x04) && dist > d.dvRange) continue;
            if (ml.light->kind & 0x10) f = LightAttenuation(d.dvAttenuation0, d.dvAttenuation1, d.dvAttenuation2, dist);
            if (d.dltType == D3DLIGHT_SPOT) {
                const float c = -Dot(L, ml.direction);
                const float cosInner = ml.light->cosTheta, cosOuter = ml.light->cosPhi;
                // c is the cosine between the spot axis and the direction from the light to the
                // point. Outside the outer cone the light is skipped. Between the cones f falls
                // linearly: cosInner 0.9, cosOuter 0.7 and c 0.8 give f times 0.5.
                if (c <= 0 || c < cosOuter) continue;
                if (c < cosInner) f *= (c - cosOuter) / (cosInner - cosOuter);
            }
            if (f <= 0) continue;
        }
        const float nl = Dot(N, L);
        if (nl > 0) colour = colour + Times(source, ml.colour) * (f * nl);
        if (hasSpecular) {
            // Specular uses h = N·H, with H the unit half vector of L and V, and s = h / (h +
            // power - power*h). s is 1 at h = 1 and falls faster with higher power: h 0.5 with
            // power 10 gives 0.5/5.5, about 0.09. A non-positive denominator gives full strength.
            const float h = Dot(N, Unit(L + V));
            if (h > 0) {
                const float denominator = h + power - power * h;
                const float s = denominator > 0 ? std::clamp(h / denominator, 0.0f, 1.0f) : 1.0f;
                spec = spec + ml.specular * (f * s);
            }
        }
        // Bit 0x01 of kind adds the light's ambient times the material ambient. It is scaled by
        // attenuation and cone but not by the angle to the normal.
        if (ml.light->kind & 0x01) colour = colour + ml.ambient * f;
    }
    // The sums can exceed 1 per channel; PackColorRounded packs them. Both words carry the
    // material alpha.
    colourOut = PackColorRounded(colour.x, colour.y, colour.z, alpha);
    specularOut = hasSpecular ? PackColorRounded(spec.x, spec.y, spec.z, alpha) : 0;
}

int32_t ShellRenderer::DrawTransformed(RenderState& rs, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, int count,
                                       const uint16_t* indices, int indexCount, uint32_t flags) {
    // The level-6 device with flexible-format flags is tried first, then the level-5 device with
    // its vertex type. With neither, the invalid-device error becomes the caller's result.
    if (rs.level6 && rs.lpD3DDevice3) {
        return indices ? rs.lpD3DDevice3->DrawIndexedPrimitive(type, D3DFVF_TLVERTEX, vertices, DWORD(count), indices,
                                                               DWORD(indexCount), flags)
                       : rs.lpD3DDevice3->DrawPrimitive(type, D3DFVF_TLVERTEX, vertices, DWORD(count), flags);
    }
    if (rs.lpD3DDevice2) {
        return indices ? rs.lpD3DDevice2->DrawIndexedPrimitive(type, D3DVT_TLVERTEX, vertices, DWORD(count), indices,
                                                               DWORD(indexCount), flags)
                       : rs.lpD3DDevice2->DrawPrimitive(type, D3DVT_TLVERTEX, vertices, DWORD(count), flags);
    }
    return D3DERR_INVALID_DEVICE;
}

bool ShellRenderer::TransformVertices(YShell& shell, YglRenderTraversal& t, std::vector<D3DTLVERTEX>& out,
                                      bool shellPath, bool attributes, bool bothSides) {
    // The clip coordinates, behind marks, viewport and near plane written here into the cache are
    // what NearClipper reads later. They must come from the same call as the screen vertices being
    // clipped.
    ShellDeviceCache& device = Cache(shell);
    std::vector<uint8_t>& behind = device.behind;
    bool anyBehind = false;
    RenderState& rs = *RenderStateOf(t);
    const VertexRecord* records = RecordsOf(shell);
    const int V = DeviceVertexCount(shell, records);
    const bool prelit = LightsNothing(rs);
    // Prelit vertices have no side to light. So bothSides is dropped when the render state lights
    // nothing, and only V slots are made.
    bothSides = bothSides && !prelit;
    const size_t slots = size_t(V) * (bothSides ? 2 : 1);
    out.resize(slots);
    behind.assign(slots, 0);
    YMatrixStack* element = t.GetModelMatrixElement();
    Matrix4 model, inverse;
    model.SetIdentity();
    inverse.SetIdentity();
    if (element) {
        model = element->matrix;
        inverse = element->GetInverse();
    }
    const Matrix4 mvp = MatrixProduct(model, rs.viewProjection);
    int x = 0, y = 0, w = 0, h = 0;
    // Without a device the viewport stays 0 by 0. For a 640x480 viewport at (0, 0): halfW 320,
    // halfH 240, centre (320, 240). A clip x equal to w lands at sx 640, and a clip y equal to w
    // at sy 0.
    if (rs.device) rs.device->GetViewport(x, y, w, h);
    const float halfW = w / 2.0f, halfH = h / 2.0f;
    const float centreX = x + halfW, centreY = (y + h) - halfH;
    // Kept so that corners made by near clipping are projected with this same viewport.
    device.viewport[0] = centreX, device.viewport[1] = centreY, device.viewport[2] = halfW, device.viewport[3] = halfH;
    device.clip.resize(slots * 4);
    const bool reversed = rs.reversedDepth;
    // The plane index NearDistance uses for the near side. Plane 0 (z at or above 0) is the usual
    // one; plane 2 (z at or below w) applies under reversed depth.
    device.nearPlane = reversed ? 2 : 0;

    // Lighting runs in model space. The viewer is taken there by the inverse model matrix, and
    // that inverse is also the lighting's toSpace.
    const Point3 viewer = TransformPoint(inverse, ViewerPosition(rs));
    const PointArray* normals = prelit ? nullptr : &shell.GetVertexNormals();
    SoftwareLighting lighting(rs, inverse, viewer);
    // Lit from both sides, each face takes the side it shows (the drawing
    // chooses); a normal turned to the viewer vertex by vertex would light
    // the rims of a shape's dark side.
    if (bothSides) lighting.twoSided = false;
    // Normals are negated when clockwise faces are front faces, so the lit side matches the front
    // the device uses.
    const float negate = rs.clockwiseFront ? -1.0f : 1.0f;
    uint32_t alpha = 255;
    // On the shell path alpha follows the current colour; on the others it follows the material's
    // diffuse alpha. Prelit vertices without a colour take the current colour's RGB with this
    // alpha.
    if (shellPath) {
        alpha = uint32_t(std::lround(std::clamp(rs.currentColor[3], 0.0f, 1.0f) * 255.0f));
    } else {
        const D3DMATERIAL& m = rs.currentMaterial ? rs.currentMaterial->desc : rs.defaultMaterialValues;
        alpha = uint32_t(std::lround(std::clamp(m.diffuse.a, 0.0f, 1.0f) * 255.0f));
    }
    const uint32_t plainColour = (rs.currentColorPacked & 0x00FFFFFF) | alpha << 24;
    // Vertex fog of transformed vertices takes its factor from the alpha of the
    // specular word: without one every vertex would be wholly fogged. The
    // factor follows the eye distance (the clip w), so it is written in every
    // frame, also where the colours are kept.
    const bool vertexFog = rs.fogApplied && rs.rgbLighting && rs.vertexFog;
    const float* m = mvp.m;
    for (int i = 0; i < V; ++i) {
        const Point3& p = DevicePosition(shell, records, i);
        const int32_t colour = records ? records[i].color : i;
        D3DTLVERTEX& v = out[size_t(i)];
        const float cx = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        const float cy = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        const float cz = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
        const float cw = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
        float* c = &device.clip[size_t(i) * 4];
        c[0] = cx, c[1] = cy, c[2] = cz, c[3] = cw;
        // A vertex is behind when w is at or under kMinW, or is NaN (the test is negated). It is
        // also behind when past the near plane: z below 0, or z above w under reversed depth.
        if (!(cw > kMinW) || (reversed ? cw - cz : cz) < 0) {
            // Primitives reaching it are clipped before they are drawn.
            behind[size_t(i)] = 1;
            anyBehind = true;
        }
        if (!(cw > kMinW)) {
            // Projecting would mirror it through the eye.
            v.sx = v.sy = v.sz = 0;
            v.rhw = 1;
        } else {
            const float rhw = 1.0f / cw;
            v.rhw = rhw;
            v.sx = centreX + cx * rhw * halfW;
            v.sy = centreY - cy * rhw * halfH;
            v.sz = cz * rhw;
        }
        // With attributes false on the shell path, the texture coordinates and prelit colours left
        // in out by an earlier frame are kept. Lit colours are computed every time.
        if (attributes || !shellPath) {
            if (records) RecordTexCoord(static_cast<const YShellI&>(shell), rs, records[i].parameter, v.tu, v.tv);
            else TexCoord(shell, rs, i, v.tu, v.tv);
        }
        // On an indexed shell the colour index comes from the record. An index outside the colour
        // array means no vertex colour, so the material diffuse is used.
        const Point3* vertexColour = ValidIndex(colour, shell.vertexColors.count) ? &shell.vertexColors[colour] : nullptr;
        if (prelit) {
            if (attributes || !shellPath) {
                v.color = vertexColour ? PackColorRounded(vertexColour->x, vertexColour->y, vertexColour->z, alpha)
                                       : plainColour;
                v.specular = 0;
            }
        } else {
            const int32_t normal = records ? records[i].normal : i;
            // A normal index out of range gives a zero normal. That vertex then gets no diffuse or
            // specular term, only emissive and ambient.
            const Point3 n = (ValidIndex(normal, normals->count) ? (*normals)[normal] : Point3(0, 0, 0)) * negate;
            lighting.Light(p, n, vertexColour, v.color, v.specular);
            if (bothSides) {
                // The back copy, V slots further on, shares the front copy's screen position,
                // texture coordinates, clip coordinates and behind mark. Only its lighting
                // differs, taken from the reversed normal.
                D3DTLVERTEX& back = out[size_t(V) + size_t(i)];
                back = v;
                lighting.Light(p, n * -1.0f, vertexColour, back.color, back.specular);
                std::copy_n(c, 4, &device.clip[(size_t(V) + size_t(i)) * 4]);
                behind[size_t(V) + size_t(i)] = behind[size_t(i)];
            }
        }
        if (vertexFog) {
            // The distance from the eye: a vertex behind the viewer (w below 0)
            // is as far in the fog as one as far in front, so that the parts of
            // a large face that the near plane cuts off do not lighten the rest.
            const uint32_t fog = uint32_t(std::lround(std::clamp(rs.GetFogFactor(std::fabs(cw)), 0.0f, 1.0f) * 255.0f))
                                 << 24;
            v.specular = (v.specular & 0x00FFFFFF) | fog;
            if (bothSides) out[size_t(V) + size_t(i)].specular = (out[size_t(V) + size_t(i)].specular & 0x00FFFFFF) | fog;
        }
    }
    // ShellRenderTL reads these to decide whether attributes must be redone: a prelit frame after
    // a lit one, or a changed packed colour.
    device.vbPrelit = prelit;
    if (prelit) device.vbMaterialColor = rs.currentColorPacked;
    if (attributes || !shellPath) device.vbTextureSerial = TextureSerial(rs);
    return anyBehind;
}

void ShellRenderer::TransformAndLight(YShell& shell, YglRenderTraversal& t, std::vector<D3DTLVERTEX>& out) {
    // Always writes texture coordinates and colours, with the material's diffuse alpha and no back
    // copies.
    TransformVertices(shell, t, out, false, true);
}

// Returns -1 when nothing is drawn (no vertices, the whole shell culled, no edges or triangles
// left). Otherwise it returns 0. The chunked path also returns 0 when a draw call fails or a face
// has more than kChunkVertices corners.
int ShellRenderer::ShellRenderTL(YShell& shell, YglRenderTraversal& t) {
    ShellDeviceCache& device = Cache(shell);
    RenderState& rs = *RenderStateOf(t);
    const VertexRecord* records = RecordsOf(shell);
    const int V = DeviceVertexCount(shell, records);
    if (V == 0) return -1;

    bool softwareCull = false;
    // With device culling the device culls. Otherwise device culling is switched off, and when
    // culling is wanted, faces turned away are skipped here.
    if (rs.deviceCulling) {
        SetCullMode(rs, CullModeFor(rs));
    } else {
        SetCullMode(rs, D3DCULL_NONE);
        softwareCull = rs.cullWanted;
    }
    YMatrixStack* element = t.GetModelMatrixElement();
    Matrix4 inverse;
    inverse.SetIdentity();
    if (element) inverse = element->GetInverse();
    const Point3 viewer = TransformPoint(inverse, ViewerPosition(rs));
    const float side = rs.clockwiseFront ? -1.0f : 1.0f;
    // A planar shell faces one way. When its first face normal, signed by the front side, points
    // away from the viewer at the first vertex, the whole shell is culled.
    if (softwareCull && (shell.props & YShell::kPlanar)) {
        const PointArray& fn = shell.GetFaceNormals();
        if (fn.count > 0 && side * Dot(fn[0], Unit(viewer - DevicePosition(shell, records, 0))) <= 0) return -1;
    }

    // A rebuild drops the cached index list so that CachedIndices makes it anew.
    if (shell.stale & YShell::kStaleDeviceRebuild) {
        device.indices.clear();
        device.indexKind = kIndexNone;
    }
    const bool prelit = LightsNothing(rs);
    const int kind = ShellDrawKind(rs);
    // Faces that are not culled are lit on the side they show: the vertices
    // lit from the back follow those lit from the front, V further on.
    const bool bothSides = !prelit && !rs.cullWanted && kind != RenderState::kVertices && kind != RenderState::kEdges;
    // Returns V, the offset to the back-lit copies, when the face's normal points away from the
    // viewer. The normal comes from its first three corners, signed by the front side. Otherwise
    // it returns 0.
    auto backOffset = [&](int a, int b, int c) {
        if (!bothSides) return 0;
        const Point3& p = DevicePosition(shell, records, a);
        const Point3 n = Cross(DevicePosition(shell, records, b) - p, DevicePosition(shell, records, c) - p);
        return side * Dot(n, viewer - p) < 0 ? V : 0;
    };
    std::vector<D3DTLVERTEX>& screen = device.screenVertices;
    // Attributes are rewritten when the shell changed or the screen vertices were never filled.
    // They are also rewritten when the vertex count is wrong for the sidedness, or a prelit frame
    // follows a lit one or another current colour.
    const bool attributes = (shell.stale & (YShell::kStaleDeviceRebuild | YShell::kStaleDeviceRefill)) ||
                            !device.screenFilled || screen.size() != size_t(V) * (bothSides ? 2 : 1) ||
                            (prelit && (!device.vbPrelit || rs.currentColorPacked != device.vbMaterialColor));
    const bool anyBehind = TransformVertices(shell, t, screen, true, attributes, bothSides);
    const std::vector<uint8_t>& behind = device.behind;
    device.screenFilled = 1;

    if (kind == RenderState::kVertices)
        return DrawPointsInFront(shell, rs, screen, anyBehind, D3DDP_DONOTUPDATEEXTENTS);
    if (kind == RenderState::kEdges) {
        if (V > kMaxLineVertices) return -1;
        if (!CachedIndices(shell, kIndexLines, V)) return -1;
        return DrawLinesInFront(shell, rs, screen, anyBehind, D3DDP_DONOTUPDATEEXTENTS);
    }

    // Above kChunkVertices each visible face's vertices, or its clipped polygons, are copied into
    // a chunk kept under kChunkVertices. That way the 16-bit indices into the chunk cannot
    // overflow.
    if (V > kChunkVertices) {
        // Runs of faces, each face's vertices copied anew, drawn one call per run.
        std::vector<D3DTLVERTEX> chunk;
        std::vector<uint16_t> chunkIndices;
        chunk.reserve(kChunkVertices + 2);
        std::vector<D3DTLVERTEX> unused;
        // ClipTriangle only reads the cache and writes into its out array, so this clipper needs
        // no vertex list of its own.
        const NearClipper clipper(device, unused);
        int triangles = 0;
        // Draws the chunk, adds a third of its index count to triangles and empties it. It returns
        // false when the device reports failure, which ends the whole draw.
        auto flush = [&]() {
            if (!chunkIndices.empty()) {
                rs.lastResult =
                    DrawTransformed(rs, D3DPT_TRIANGLELIST, chunk.data(), int(chunk.size()), chunkIndices.data(),
                                    int(chunkIndices.size()), D3DDP_DONOTUPDATEEXTENTS);
                triangles += int(chunkIndices.size() / 3);
            }
            chunk.clear();
            chunkIndices.clear();
            return !DxFailed(rs.lastResult);
        };
        FaceWalker walk(shell.faces);
        FaceEntry e;
        while (walk.Next(e)) {
            if (e.n < 3) continue;
            if (e.n > kChunkVertices) return 0;
            bool inside = true, front = true;
            for (int k = 0; k < e.n && inside; ++k) {
                // A face naming any vertex outside 0..V-1 is skipped. A face is in front only when
                // none of its corners is behind.
                inside = e.indices[k] >= 0 && e.indices[k] < V;
                front = front && inside && !behind[size_t(e.indices[k])];
            }
            if (!inside) continue;
            const int back = backOffset(e.indices[0], e.indices[1], e.indices[2]);
            if (!front) {
                // Each fan triangle cut at the near side and copied as its own polygon.
                for (int i = 1; i + 1 < e.n; ++i) {
                    D3DTLVERTEX poly[5];
                    const int n =
                        clipper.ClipTriangle(back + e.indices[0], back + e.indices[i], back + e.indices[i + 1], poly);
                    if (n == 0) continue;
                    if (softwareCull && ScreenWinding(poly[0], poly[1], poly[2]) > 0) continue;
                    if (int(chunk.size()) + n > kChunkVertices && !flush()) return 0;
                    const uint16_t base = uint16_t(chunk.size());
                    chunk.insert(chunk.end(), poly, poly + n);
                    for (int k = 1; k + 1 < n; ++k)
                        chunkIndices.insert(chunkIndices.end(), {base, uint16_t(base + k), uint16_t(base + k + 1)});
                }
                continue;
            }
            if (softwareCull && ScreenWinding(screen[size_t(e.indices[0])], screen[size_t(e.indices[1])],
                                              screen[size_t(e.indices[2])]) > 0)
                continue;
            if (int(chunk.size()) + e.n > kChunkVertices && !flush()) return 0;
            const uint16_t base = uint16_t(chunk.size());
            // The back offset, chosen once per face from its first three corners, picks front- or
            // back-lit copies for all of its vertices.
            for (int k = 0; k < e.n; ++k) chunk.push_back(screen[size_t(back + e.indices[k])]);
            for (int i = 1; i + 1 < e.n; ++i)
                chunkIndices.insert(chunkIndices.end(), {base, uint16_t(base + i), uint16_t(base + i + 1)});
        }
        if (!flush()) return 0;
        CountShellDraw(shell.faceCount, V, triangles);
        rs.shellsDrawn += 1;
        rs.primitivesDrawn += triangles;
        return 0;
    }

    // Below the chunk limit one call draws everything. The indices are the cached list, or a list
    // rebuilt in frame when faces are culled, clipped or take back copies.
    const std::vector<uint16_t>* list = &device.indices;
    std::vector<uint16_t>& frame = frameIndices;
    frame.clear();
    std::vector<D3DTLVERTEX>& extended = clippedVertices;
    if (anyBehind) extended.assign(screen.begin(), screen.end());
    NearClipper clipper(device, extended);
    if (softwareCull) {
        // Rebuilt every frame: only faces turned towards the viewer.
        const PointArray& fn = shell.GetFaceNormals();
        FaceWalker walk(shell.faces);
        FaceEntry e;
        int face = -1;
        while (walk.Next(e)) {
            if (e.IsHole()) continue;
            // face counts only non-hole entries, so it indexes the face normals. Faces past the
            // end of the normal list are not culled.
            ++face;
            if (e.n < 3) continue;
            bool inside = true;
            for (int k = 0; k < e.n && inside; ++k) inside = e.indices[k] >= 0 && e.indices[k] < V;
            if (!inside) continue;
            if (face < fn.count && side * Dot(viewer - DevicePosition(shell, records, e.indices[0]), fn[face]) < 0)
                continue;
            // Triangle returns false once extended would pass 65535 vertices. The rest of that
            // face is dropped, but later faces are still tried.
            for (int i = 1; i + 1 < e.n; ++i)
                if (!clipper.Triangle(uint16_t(e.indices[0]), uint16_t(e.indices[i]), uint16_t(e.indices[i + 1]),
                                      frame))
                    break;
        }
        list = &frame;
    } else {
        CachedIndices(shell, kIndexTriangles, V);
        // Without culling, the cached list is used as it stands unless a vertex is behind (then it
        // is clipped) or back copies are in play (then indices are offset).
        if (anyBehind || bothSides) {
            const std::vector<uint16_t>& all = device.indices;
            for (size_t k = 0; k + 2 < all.size(); k += 3) {
                const int back = backOffset(all[k], all[k + 1], all[k + 2]);
                const uint16_t a = uint16_t(back + all[k]), b = uint16_t(back + all[k + 1]),
                               c = uint16_t(back + all[k + 2]);
                // Here a false from Triangle ends the whole loop. The triangles gathered until
                // then are still drawn.
                if (!anyBehind) frame.insert(frame.end(), {a, b, c});
                else if (!clipper.Triangle(a, b, c, frame)) break;
            }
            list = &frame;
        }
    }
    // Counted before the empty check, so a shell culled entirely is still counted as drawn, with
    // zero triangles.
    const int triangles = int(list->size() / 3);
    CountShellDraw(shell.faceCount, V, triangles);
    rs.shellsDrawn += 1;
    rs.primitivesDrawn += triangles;
    if (list->empty()) return -1;
    // Indices made by clipping point past screen.size() into extended. So extended is the array
    // drawn whenever any vertex is behind.
    const std::vector<D3DTLVERTEX>& drawn = anyBehind ? extended : screen;
    rs.lastResult = DrawTransformed(rs, D3DPT_TRIANGLELIST, drawn.data(), int(drawn.size()), list->data(),
                                    int(list->size()), D3DDP_DONOTUPDATEEXTENTS);
    return 0;
}

// ---- Near clipping ----

namespace {

// Clip coordinates are kept beside the screen vertex. Each plane cut interpolates in clip space,
// and the point is projected only afterwards.
struct ClipVertex {
    float c[4];
    D3DTLVERTEX v;
};

// Each of the four 8-bit channels is interpolated on its own. A channel going from 255 to 0 at t =
// 0.25 gives lround(191.25) = 191.
uint32_t LerpColour(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(std::clamp(x + t * (y - x), 0.0f, 255.0f))) << shift;
    }
    return out;
}

// Signed distance to the planes that bound the near side: z >= 0 (plane 0),
// w >= kMinW (plane 1), and z <= w where depth is reversed (plane 2).
float NearDistance(const ClipVertex& p, int plane) {
    return plane == 0 ? p.c[2] : plane == 1 ? p.c[3] - kMinW : p.c[3] - p.c[2];
}

// Sutherland–Hodgman clipping against one plane. Corners at distance 0 or more are kept, and an
// edge crossing the plane adds its cut point. With dp 2 and dq -2, t is 0.5, the midpoint. The cut
// point copies p's other fields and interpolates colours and texture coordinates.
int ClipAgainst(const ClipVertex* in, int n, ClipVertex* out, int plane, const float viewport[4]) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % n];
        const float dp = NearDistance(p, plane), dq = NearDistance(q, plane);
        if (dp >= 0) out[m++] = p;
        if ((dp >= 0) != (dq >= 0)) {
            const float t = dp / (dp - dq);
            ClipVertex r;
            for (int k = 0; k < 4; ++k) r.c[k] = p.c[k] + t * (q.c[k] - p.c[k]);
            r.v = p.v;
            r.v.color = LerpColour(p.v.color, q.v.color, t);
            r.v.specular = LerpColour(p.v.specular, q.v.specular, t);
            r.v.tu = p.v.tu + t * (q.v.tu - p.v.tu);
            r.v.tv = p.v.tv + t * (q.v.tv - p.v.tv);
            out[m++] = r;
        }
    }
    return m;
}

void Project(ClipVertex& p, const float viewport[4]) {
    // w is held at kMinW or above so that a cut point lying on plane 1 projects with a finite rhw.
    const float w = p.c[3] > kMinW ? p.c[3] : kMinW;
    const float rhw = 1.0f / w;
    p.v.rhw = rhw;
    p.v.sx = viewport[0] + p.c[0] * rhw * viewport[2];
    p.v.sy = viewport[1] - p.c[1] * rhw * viewport[3];
    p.v.sz = p.c[2] * rhw;
}

}  // namespace

// Clips against w first, then against the cache's near plane, growing from 3 corners to at most 5.
// Returns the projected corner count, or 0 when fewer than 3 remain.
int NearClipper::ClipTriangle(int a, int b, int c, D3DTLVERTEX* out) const {
    ClipVertex poly[3];
    const int corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        std::copy_n(&cache_.clip[size_t(corners[k]) * 4], 4, poly[k].c);
        poly[k].v = cache_.screenVertices[size_t(corners[k])];
    }
    ClipVertex first[4], second[5];
    const int n1 = ClipAgainst(poly, 3, first, 1, cache_.viewport);
    const int n2 = n1 ? ClipAgainst(first, n1, second, cache_.nearPlane, cache_.viewport) : 0;
    for (int k = 0; k < n2; ++k) {
        Project(second[k], cache_.viewport);
        out[k] = second[k].v;
    }
    return n2 >= 3 ? n2 : 0;
}

bool NearClipper::Triangle(uint16_t a, uint16_t b, uint16_t c, std::vector<uint16_t>& out) {
    if (!cache_.behind[a] && !cache_.behind[b] && !cache_.behind[c]) {
        out.insert(out.end(), {a, b, c});
        return true;
    }
    D3DTLVERTEX poly[5];
    const int n = ClipTriangle(a, b, c, poly);
    if (n == 0) return true;
    // New corners go into vertices_ and are indexed with uint16, so the list must stay within
    // 65535. On false nothing has been added.
    if (vertices_.size() + size_t(n) > 65535) return false;
    const uint16_t base = uint16_t(vertices_.size());
    vertices_.insert(vertices_.end(), poly, poly + n);
    for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {base, uint16_t(base + i), uint16_t(base + i + 1)});
    return true;
}

bool NearClipper::Line(uint16_t a, uint16_t b, std::vector<uint16_t>& out) {
    if (!cache_.behind[a] && !cache_.behind[b]) {
        out.insert(out.end(), {a, b});
        return true;
    }
    ClipVertex segment[2];
    const int ends[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        std::copy_n(&cache_.clip[size_t(ends[k]) * 4], 4, segment[k].c);
        segment[k].v = cache_.screenVertices[size_t(ends[k])];
    }
    // A segment is a polygon of two corners: clipping keeps its front part.
    for (const int plane : {1, cache_.nearPlane}) {
        const float d0 = NearDistance(segment[0], plane), d1 = NearDistance(segment[1], plane);
        // Both ends lie beyond this plane, so the segment is dropped and reported as handled.
        if (d0 < 0 && d1 < 0) return true;
        if ((d0 >= 0) != (d1 >= 0)) {
            ClipVertex out2[3];
            // A two-corner polygon clips to the kept end and the cut point, in segment order. The
            // closing edge repeats the cut point in a third slot, which is ignored.
            ClipAgainst(segment, 2, out2, plane, cache_.viewport);
            segment[0] = out2[0], segment[1] = out2[1];
        }
    }
    // Both ends are projected and appended even when one was already in front. The clipped segment
    // always draws from two new vertices.
    if (vertices_.size() + 2 > 65535) return false;
    const uint16_t base = uint16_t(vertices_.size());
    for (ClipVertex& p : segment) {
        Project(p, cache_.viewport);
        vertices_.push_back(p.v);
    }
    out.insert(out.end(), {base, uint16_t(base + 1)});
    return true;
}
