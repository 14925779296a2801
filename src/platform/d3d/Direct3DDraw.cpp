// Drawing on GL. The device's render and light states, matrices, material and
// lights become fixed-function GL state at each draw; a shadow of what GL
// holds keeps unchanged states from reaching GL again. The framebuffer and the
// viewport are set on every draw, because clears, blits and presentation on
// the same context change them. Vertices reach GL as client arrays read in
// place from the caller's memory, one GL draw per device draw.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/d3d/DxGlDraw.h"
#include "platform/d3d/DxTextures.h"
#include "platform/d3d/GlCommon.h"

namespace {

using Mat = std::array<float, 16>;

struct LightKey {
    std::array<unsigned char, sizeof(D3DLIGHT) + sizeof(Mat)> bytes{};
    bool operator==(const LightKey&) const = default;
};

struct GlShadow {
    // The serial of the context the shadow holds: a context made later at the
    // address of a destroyed one is still another context with its own state.
    uint64_t context = 0;
    std::optional<Mat> projection, modelview;
    std::optional<bool> depthTest, depthMask, blend, alphaTest, cull, lighting, normalize, fog, colourSum, dither,
        stipple, texturing, firstVertexProvokes;
    std::optional<GLenum> depthFunc, shadeModel, polygonMode, frontFace, fogMode, fogSource, clipDepth;
    std::optional<int> stippleLevel;
    std::optional<std::array<GLenum, 2>> blendFunc;
    std::optional<std::pair<GLenum, float>> alphaFunc;
    std::optional<std::array<float, 4>> fogParams, fogColour, ambient;
    std::optional<std::array<float, 17>> material;
    std::array<std::optional<bool>, DxGlDraw::kMaxGlLights> lightOn;
    std::array<std::optional<LightKey>, DxGlDraw::kMaxGlLights> lights;
    // Client arrays switched on.
    std::optional<bool> vertexArray, colourArray, secondaryArray, normalArray, texCoordArray, fogArray;
};

GlShadow shadow;
// Vertices drawn between two hand-overs of the work to GL.
constexpr DWORD kVerticesPerFlush = 262144;
// Positions of transformed vertices as GL takes them, and fog coordinates;
// kept between draws so that a frame allocates nothing.
std::vector<float> clipPositions, fogCoords;
long stateCalls = 0;

template <class T>
bool Changed(std::optional<T>& held, const T& value) {
    if (held && *held == value) return false;
    held = value;
    ++stateCalls;
    return true;
}

void Enable(std::optional<bool>& held, GLenum cap, bool on) {
    if (Changed(held, on)) on ? glEnable(cap) : glDisable(cap);
}

Mat Product(const Mat& a, const Mat& b) {  // a x b, row vectors
    Mat r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

Mat MatrixOf(const D3DDeviceState& st, DWORD handle) {
    Mat m;
    auto it = st.matrices.find(handle);
    const D3DMATRIX value = it == st.matrices.end() ? D3DMATRIX{} : it->second;
    std::memcpy(m.data(), value.m, sizeof m);
    return m;
}

float Bits(DWORD v) {
    float f;
    std::memcpy(&f, &v, sizeof f);
    return f;
}

std::array<float, 4> Unpack(D3DCOLOR c) {
    return {((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

GLenum CompareOf(DWORD f) { return f >= D3DCMP_NEVER && f <= D3DCMP_ALWAYS ? GL_NEVER + (f - 1) : GL_ALWAYS; }

// A depth comparison with depth running the other way: nearer is greater.
GLenum ReversedCompare(GLenum f) {
    switch (f) {
        case GL_LESS: return GL_GREATER;
        case GL_LEQUAL: return GL_GEQUAL;
        case GL_GREATER: return GL_LESS;
        case GL_GEQUAL: return GL_LEQUAL;
        default: return f;
    }
}

GLenum BlendOf(DWORD b) {
    static const GLenum table[] = {GL_ZERO,      GL_ONE,
                                   GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
    return b >= 1 && b <= 10 ? table[b - 1] : GL_ONE;
}

GLenum FogModeOf(DWORD m) { return m == D3DFOG_EXP ? GL_EXP : m == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR; }

void ClientArray(std::optional<bool>& held, GLenum array, bool on) {
    if (Changed(held, on)) on ? glEnableClientState(array) : glDisableClientState(array);
}

void LoadMatrix(std::optional<Mat>& held, GLenum mode, const Mat& m) {
    if (!Changed(held, m)) return;
    glMatrixMode(mode);
    glLoadMatrixf(m.data());
}

// The viewport's lights, at most kMaxGlLights of them, with the view matrix
// that places them. More lights than GL has are reported once per excess of
// the device.
void ApplyLights(D3DDeviceState& st, const Mat& view) {
    std::array<const D3DLIGHT*, DxGlDraw::kMaxGlLights> on{};
    size_t count = 0, all = 0;
    if (st.currentViewport) {
        for (const Direct3DLight* l : st.currentViewport->Lights()) {
            if (count < on.size()) on[count++] = &l->Data();
            ++all;
        }
    }
    if (all > count) {
        if (!st.lightsOverTraced) {
            DxTrace("Direct3D: %d lights are on; GL lights only the first %d\n", static_cast<int>(all),
                    DxGlDraw::kMaxGlLights);
        }
        st.lightsOverTraced = true;
    } else {
        st.lightsOverTraced = false;
    }
    for (int i = 0; i < DxGlDraw::kMaxGlLights; ++i) {
        const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
        const bool used = static_cast<size_t>(i) < count;
        Enable(shadow.lightOn[i], id, used);
        if (!used) continue;
        LightKey key;
        std::memcpy(key.bytes.data(), on[i], sizeof(D3DLIGHT));
        std::memcpy(key.bytes.data() + sizeof(D3DLIGHT), view.data(), sizeof view);
        if (!Changed(shadow.lights[i], key)) continue;
        const D3DLIGHT& l = *on[i];
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.data());
        shadow.modelview.reset();
        const float colour[4] = {l.dcvColor.r, l.dcvColor.g, l.dcvColor.b, l.dcvColor.a};
        const float none[4] = {0, 0, 0, 1};
        glLightfv(id, GL_AMBIENT, none);
        glLightfv(id, GL_DIFFUSE, colour);
        glLightfv(id, GL_SPECULAR, colour);
        const bool directional = l.dltType == D3DLIGHT_DIRECTIONAL;
        const float position[4] = {
            directional ? -l.dvDirection.x : l.dvPosition.x, directional ? -l.dvDirection.y : l.dvPosition.y,
            directional ? -l.dvDirection.z : l.dvPosition.z, directional ? 0.0f : 1.0f};
        glLightfv(id, GL_POSITION, position);
        const float direction[3] = {l.dvDirection.x, l.dvDirection.y, l.dvDirection.z};
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        const float cutoff =
            l.dltType == D3DLIGHT_SPOT ? std::fmin(90.0f, l.dvPhi * 57.29578f) : 180.0f;
        glLightf(id, GL_SPOT_CUTOFF, cutoff);
        glLightf(id, GL_SPOT_EXPONENT, 0.0f);
        const bool attenuated =
            !directional && (l.dvAttenuation0 != 0 || l.dvAttenuation1 != 0 || l.dvAttenuation2 != 0);
        glLightf(id, GL_CONSTANT_ATTENUATION, attenuated ? l.dvAttenuation0 : 1.0f);
        glLightf(id, GL_LINEAR_ATTENUATION, attenuated ? l.dvAttenuation1 : 0.0f);
        glLightf(id, GL_QUADRATIC_ATTENUATION, attenuated ? l.dvAttenuation2 : 0.0f);
    }
}

// The diffuse alpha of the current material (1 without one).
float MaterialAlpha(const D3DDeviceState& st) {
    auto it = st.materials.find(st.lightStates[D3DLIGHTSTATE_MATERIAL]);
    return it != st.materials.end() ? it->second->Data().diffuse.a : 1.0f;
}

// A screen-door pattern letting level sixteenths of the pixels through, spread
// evenly by a 4 x 4 ordered-dither matrix: 32 rows of 32 bits, the leftmost
// pixel in the most significant bit, as glPolygonStipple reads it.
std::array<GLubyte, 128> StipplePattern(int level) {
    static const int kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::array<GLubyte, 128> pattern{};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (kOrder[y % 4][x % 4] < level) pattern[size_t(y * 4 + x / 8)] |= GLubyte(0x80 >> (x % 8));
    return pattern;
}

void ApplyMaterial(const D3DDeviceState& st) {
    D3DMATERIAL m;
    auto it = st.materials.find(st.lightStates[D3DLIGHTSTATE_MATERIAL]);
    if (it != st.materials.end()) m = it->second->Data();
    std::array<float, 17> key = {m.ambient.r,
                                 m.ambient.g,
                                 m.ambient.b,
                                 m.ambient.a,
                                 m.diffuse.r,
                                 m.diffuse.g,
                                 m.diffuse.b,
                                 m.diffuse.a,
                                 m.specular.r,
                                 m.specular.g,
                                 m.specular.b,
                                 m.specular.a,
                                 m.emissive.r,
                                 m.emissive.g,
                                 m.emissive.b,
                                 m.emissive.a,
                                 std::fmin(std::fmax(m.power, 0.0f), 128.0f)};
    if (!Changed(shadow.material, key)) return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &key[0]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &key[4]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &key[8]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &key[12]);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, key[16]);
}

}  // namespace

long DxGlDraw::StateCalls() { return stateCalls; }

HRESULT DxGlDraw::Draw(Direct3DDevice& device, D3DPRIMITIVETYPE type, DWORD format, const uint8_t* vertices,
                       DWORD count, const WORD* indices, DWORD indexCount, DWORD flags) {
    D3DDeviceState& st = device.State();
    DirectDrawSurface* target = st.target;
    if (!target) return D3DERR_INVALID_DEVICE;
    if (target->IsLost() != DD_OK) return DDERR_SURFACELOST;
    GlContext* context = device.Owner()->Owner()->System().Context();
    if (!context || !context->MakeCurrent()) return DDERR_GENERIC;
    if (shadow.context != context->Serial()) {
        shadow = GlShadow{};
        shadow.context = context->Serial();
    }
    const auto& rs = st.renderStates;
    const auto& ls = st.lightStates;

    // Layout of one vertex.
    const bool transformed = (format & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    const DWORD stride = FlexibleVertexSize(format);
    DWORD at = transformed ? 16 : 12;
    const int normalAt = (format & D3DFVF_NORMAL) ? static_cast<int>(at) : -1;
    if (format & D3DFVF_NORMAL) at += 12;
    if (format & D3DFVF_RESERVED1) at += 4;
    const int diffuseAt = (format & D3DFVF_DIFFUSE) ? static_cast<int>(at) : -1;
    if (format & D3DFVF_DIFFUSE) at += 4;
    const int specularAt = (format & D3DFVF_SPECULAR) ? static_cast<int>(at) : -1;
    if (format & D3DFVF_SPECULAR) at += 4;
    const int textureAt = (format & D3DFVF_TEXCOUNT_MASK) ? static_cast<int>(at) : -1;
    const bool lit = !transformed && normalAt >= 0 && !(flags & D3DDP_DONOTLIGHT);

    glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    const int surfaceHeight = target->Height();
    // Reversed depth arrives in the device's range 0..w and is kept as it is
    // (clip control); otherwise GL's -w..w takes it, as it always has.
    const bool reversed = rs[D3DRENDERSTATE_DEPTHREVERSED] != 0;
    if (dxgl::HasClipControl() &&
        Changed(shadow.clipDepth, static_cast<GLenum>(reversed ? GL_ZERO_TO_ONE : GL_NEGATIVE_ONE_TO_ONE)))
        glClipControl(GL_LOWER_LEFT, *shadow.clipDepth);
    const float depthScale = reversed ? 1.0f : 2.0f, depthOffset = reversed ? 0.0f : -1.0f;
    if (transformed) {
        // Screen pixels (rows down) to GL's clip space of the viewport, so that
        // GL clips what lies outside the viewport as the device does; positions
        // arrive multiplied by w so that GL interpolates with perspective.
        const RECT v = st.currentViewport ? st.currentViewport->Rect() : RECT{0, 0, target->Width(), surfaceHeight};
        const dxgl::GlRect r = dxgl::ToGl(v, surfaceHeight);
        glViewport(r.x, r.y, r.width, r.height);
        const float w = static_cast<float>(std::max<int32_t>(1, v.right - v.left));
        const float h = static_cast<float>(std::max<int32_t>(1, v.bottom - v.top));
        const float left = static_cast<float>(v.left), top = static_cast<float>(v.top);
        LoadMatrix(shadow.projection, GL_PROJECTION,
                   Mat{2 / w, 0, 0, 0, 0, -2 / h, 0, 0, 0, 0, depthScale, 0, -1 - 2 * left / w, 1 + 2 * top / h,
                       depthOffset, 1});
        LoadMatrix(shadow.modelview, GL_MODELVIEW, Mat{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    } else {
        const dxgl::GlRect r = dxgl::ToGl(st.currentViewport->Rect(), surfaceHeight);
        glViewport(r.x, r.y, r.width, r.height);
        const Mat view = MatrixOf(st, st.viewHandle);
        if (lit) ApplyLights(st, view);
        // The device's depth runs 0..w; GL's clip space runs -w..w.
        const Mat depth{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, depthScale, 0, 0, 0, depthOffset, 1};
        LoadMatrix(shadow.projection, GL_PROJECTION, Product(MatrixOf(st, st.projectionHandle), depth));
        LoadMatrix(shadow.modelview, GL_MODELVIEW, Product(MatrixOf(st, st.worldHandle), view));
    }

    const bool depthOn = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE && target->ZBuffer();
    Enable(shadow.depthTest, GL_DEPTH_TEST, depthOn);
    if (depthOn) {
        const GLenum compare = CompareOf(rs[D3DRENDERSTATE_ZFUNC]);
        if (Changed(shadow.depthFunc, reversed ? ReversedCompare(compare) : compare)) glDepthFunc(*shadow.depthFunc);
        if (Changed(shadow.depthMask, rs[D3DRENDERSTATE_ZWRITEENABLE] != 0))
            glDepthMask(*shadow.depthMask ? GL_TRUE : GL_FALSE);
    }
    // Culling by what the viewer sees: clockwise as seen on the screen.
    const DWORD cull = rs[D3DRENDERSTATE_CULLMODE];
    Enable(shadow.cull, GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    if (cull == D3DCULL_CW || cull == D3DCULL_CCW) {
        if (Changed(shadow.frontFace, static_cast<GLenum>(cull == D3DCULL_CW ? GL_CCW : GL_CW)))
            glFrontFace(*shadow.frontFace);
    }
    // Flat shading takes the colour of a primitive's first vertex.
    if (Changed(shadow.firstVertexProvokes, true)) glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    if (Changed(shadow.shadeModel,
                static_cast<GLenum>(rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH)))
        glShadeModel(*shadow.shadeModel);
    const DWORD fill = rs[D3DRENDERSTATE_FILLMODE];
    if (Changed(shadow.polygonMode, static_cast<GLenum>(fill == D3DFILL_POINT       ? GL_POINT
                                                        : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                                    : GL_FILL)))
        glPolygonMode(GL_FRONT_AND_BACK, *shadow.polygonMode);
    // Stippled alpha: a polygon whose alpha is below 1 covers that share of
    // its pixels through a screen-door pattern instead of being blended. The
    // alpha is the material's when lit, else the first vertex colour's.
    int stippleLevel = 16;
    if (rs[D3DRENDERSTATE_STIPPLEDALPHA] && type >= D3DPT_TRIANGLELIST) {
        float alpha = 1.0f;
        if (lit) alpha = MaterialAlpha(st);
        else if (diffuseAt >= 0 && count > 0) alpha = float(vertices[diffuseAt + 3]) / 255.0f;
        if (alpha < 1.0f) stippleLevel = std::clamp(int(alpha * 16.0f + 0.5f), 0, 15);
    }
    Enable(shadow.stipple, GL_POLYGON_STIPPLE, stippleLevel < 16);
    if (stippleLevel < 16 && Changed(shadow.stippleLevel, stippleLevel)) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPolygonStipple(StipplePattern(stippleLevel).data());
    }
    const bool blending = rs[D3DRENDERSTATE_BLENDENABLE] != 0 && stippleLevel == 16;
    Enable(shadow.blend, GL_BLEND, blending);
    if (blending) {
        if (Changed(shadow.blendFunc, std::array<GLenum, 2>{BlendOf(rs[D3DRENDERSTATE_SRCBLEND]),
                                                            BlendOf(rs[D3DRENDERSTATE_DESTBLEND])}))
            glBlendFunc((*shadow.blendFunc)[0], (*shadow.blendFunc)[1]);
    }
    Enable(shadow.dither, GL_DITHER, rs[D3DRENDERSTATE_DITHERENABLE] != 0);
    const bool textured = DxApplyTexture(st);
    Enable(shadow.texturing, GL_TEXTURE_2D, textured);
    // The key texels of a colour-keyed texture are not drawn: without an
    // alpha test of its own, the draw drops the texels of alpha 0.
    const bool alphaTest = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    const bool keyTest = !alphaTest && textured && DxTextureColourKeyed(st);
    Enable(shadow.alphaTest, GL_ALPHA_TEST, alphaTest || keyTest);
    if (alphaTest || keyTest) {
        const std::pair<GLenum, float> function =
            alphaTest ? std::pair<GLenum, float>{CompareOf(rs[D3DRENDERSTATE_ALPHAFUNC]),
                                                 (rs[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f}
                      : std::pair<GLenum, float>{GL_GREATER, 0.0f};
        if (Changed(shadow.alphaFunc, function)) glAlphaFunc(shadow.alphaFunc->first, shadow.alphaFunc->second);
    }

    // Fog: table fog works on depth (w of transformed vertices); vertex fog
    // takes the factor in the specular alpha, or the distance for lit vertices.
    const bool tableFog = rs[D3DRENDERSTATE_FOGTABLEMODE] != D3DFOG_NONE;
    bool fogOn = rs[D3DRENDERSTATE_FOGENABLE] != 0;
    GLenum fogSource = GL_FOG_COORD;
    GLenum fogMode = GL_LINEAR;
    std::array<float, 4> fogParams{1, 0, 1, 0};  // start, end, density: the factor itself
    bool factorFromSpecular = false;
    if (tableFog) {
        fogMode = FogModeOf(rs[D3DRENDERSTATE_FOGTABLEMODE]);
        fogParams = {Bits(rs[D3DRENDERSTATE_FOGTABLESTART]), Bits(rs[D3DRENDERSTATE_FOGTABLEEND]),
                     Bits(rs[D3DRENDERSTATE_FOGTABLEDENSITY]), 0};
        if (!transformed) fogSource = GL_FRAGMENT_DEPTH;
    } else if (specularAt >= 0 && !lit) {
        factorFromSpecular = true;
    } else if (!transformed && ls[D3DLIGHTSTATE_FOGMODE] != D3DFOG_NONE) {
        fogSource = GL_FRAGMENT_DEPTH;
        fogMode = FogModeOf(ls[D3DLIGHTSTATE_FOGMODE]);
        fogParams = {Bits(ls[D3DLIGHTSTATE_FOGSTART]), Bits(ls[D3DLIGHTSTATE_FOGEND]),
                     Bits(ls[D3DLIGHTSTATE_FOGDENSITY]), 0};
    } else {
        fogOn = false;
    }
    Enable(shadow.fog, GL_FOG, fogOn);
    if (fogOn) {
        if (Changed(shadow.fogSource, fogSource)) glFogi(GL_FOG_COORD_SRC, static_cast<GLint>(fogSource));
        if (Changed(shadow.fogMode, fogMode)) glFogi(GL_FOG_MODE, static_cast<GLint>(fogMode));
        if (Changed(shadow.fogParams, fogParams)) {
            glFogf(GL_FOG_START, fogParams[0]);
            glFogf(GL_FOG_END, fogParams[1]);
            glFogf(GL_FOG_DENSITY, fogParams[2]);
        }
        if (Changed(shadow.fogColour, Unpack(rs[D3DRENDERSTATE_FOGCOLOR])))
            glFogfv(GL_FOG_COLOR, shadow.fogColour->data());
    }

    const bool specularSum = !lit && specularAt >= 0 && rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    Enable(shadow.colourSum, GL_COLOR_SUM, specularSum);
    Enable(shadow.lighting, GL_LIGHTING, lit);
    if (lit) {
        // Normals reach the lights at unit length under any scale of the world
        // matrix (GL takes them through the inverse transpose, which does not
        // keep their length).
        Enable(shadow.normalize, GL_NORMALIZE, true);
        if (Changed(shadow.ambient, Unpack(ls[D3DLIGHTSTATE_AMBIENT] | 0xFF000000u)))
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, shadow.ambient->data());
        ApplyMaterial(st);
    }

    // Vertex arrays in place, with the stride of the format. Transformed
    // positions arrive multiplied by w so that GL interpolates with perspective.
    const bool fogCoordinates = fogOn && fogSource == GL_FOG_COORD;
    if (transformed) {
        clipPositions.resize(size_t{count} * 4);
        if (fogCoordinates) fogCoords.resize(count);
        for (DWORD i = 0; i < count; ++i) {
            float f[4];
            std::memcpy(f, vertices + size_t{i} * stride, 16);
            const float w = f[3] != 0.0f ? 1.0f / f[3] : 1.0f;
            float* p = &clipPositions[size_t{i} * 4];
            p[0] = f[0] * w, p[1] = f[1] * w, p[2] = f[2] * w, p[3] = w;
            if (fogCoordinates && tableFog) fogCoords[i] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, clipPositions.data());
    } else {
        glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), vertices);
    }
    ClientArray(shadow.vertexArray, GL_VERTEX_ARRAY, true);
    // Colours are stored B, G, R, A in memory: GL reads them as BGRA.
    ClientArray(shadow.colourArray, GL_COLOR_ARRAY, diffuseAt >= 0);
    if (diffuseAt >= 0) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), vertices + diffuseAt);
    } else {
        glColor4ub(255, 255, 255, 255);
    }
    ClientArray(shadow.secondaryArray, GL_SECONDARY_COLOR_ARRAY, specularSum);
    if (specularSum)
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), vertices + specularAt);
    if (fogCoordinates && factorFromSpecular) {
        fogCoords.resize(count);
        for (DWORD i = 0; i < count; ++i) fogCoords[i] = vertices[size_t{i} * stride + specularAt + 3] / 255.0f;
    }
    ClientArray(shadow.fogArray, GL_FOG_COORD_ARRAY, fogCoordinates);
    if (fogCoordinates) glFogCoordPointer(GL_FLOAT, 0, fogCoords.data());
    ClientArray(shadow.normalArray, GL_NORMAL_ARRAY, normalAt >= 0);
    if (normalAt >= 0) glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), vertices + normalAt);
    ClientArray(shadow.texCoordArray, GL_TEXTURE_COORD_ARRAY, textureAt >= 0);
    if (textureAt >= 0) glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), vertices + textureAt);

    static const GLenum modes[] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                   GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    if (indices) {
        glDrawRangeElements(modes[type], 0, count - 1, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                            indices);
    } else {
        glDrawArrays(modes[type], 0, static_cast<GLsizei>(count));
    }
    // Mesa's software rasteriser bins every triangle of a frame before it draws
    // any. While a scene grows past every earlier one, its bins would touch
    // fresh memory page by page (most of a process's first large frame):
    // handing GL the work every so many vertices keeps them small. Scenes no
    // larger than one already drawn reuse that memory and are not broken up.
    const DWORD drawn = indices ? indexCount : count;
    st.sceneVertices += drawn;
    st.verticesSinceFlush += drawn;
    if (st.sceneVertices > st.largestSceneVertices && st.verticesSinceFlush >= kVerticesPerFlush) {
        glFlush();
        st.verticesSinceFlush = 0;
    }
    ++st.draws;
    return glGetError() == GL_NO_ERROR ? D3D_OK : DDERR_GENERIC;
}
