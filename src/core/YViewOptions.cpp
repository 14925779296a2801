// The browser's view options: draw style, texturing and filtering, dithering,
// antialiasing, culling, lighting switches, vertex colours, normals,
// transparency, the depth buffer, strips, light scale, texture size, the
// background and ambient colours, the default material and texture; and the
// degraded options in force while the user navigates. Each setter stores its
// option and, where the device holds the state, passes it on only when it
// changes (the render state caches what is in force).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/CLocale.h"
#include "core/Ymodel.h"
#include "core/YViewHost.h"
#include "geometry/YShell.h"
#include "media/FileTypes.h"
#include "nodes/media/YvTexture.h"
#include "render/RenderNames.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"
#include "nodes/grouping/YvBindable.h"
#include "nodes/grouping/YvGroup.h"
#include "vrml/YvScene.h"

namespace {

// Filter codes of the Direct3D filter-name table.
constexpr int kLinear = 2;
// IsMipMapping treats any minification code above kLinear, such as this one, as mip-mapped.
constexpr int kNearestMipNearest = 3;
// Antialias modes: off and sort-independent.
constexpr int32_t kAntialiasOff = 0, kAntialiasSortIndependent = 2;
// The draw kinds whose words carry the vertex format of shells: vertices,
// edges and faces.
constexpr int kFormatKinds[3] = {RenderState::kVertices, RenderState::kEdges, RenderState::kFaces};

// The pending filter states to the device, when there is one.
void EmitFilters(RenderState& rs) {
    // The filter states are emitted before the flush so that the flush carries them.
    rs.EmitTextureFilterStates();
    rs.FlushExecuteBuffer();
}

// For example, word 5 with bit 2 on gives 7, and word 5 with bit 4 off gives 1.
void SetBit(int32_t& word, int32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

// The textured bit of the format words follows the texture flag; edges stay
// untextured while faces are drawn.
void UpdateTextureBits(RenderState& rs) {
    const bool on = rs.texturingOn;
    for (int kind : kFormatKinds) SetBit(rs.drawKinds[size_t(kind)], RenderState::kTextured, on);
    if (rs.drawKinds[RenderState::kFaces] & RenderState::kDraw)
        SetBit(rs.drawKinds[RenderState::kEdges], RenderState::kTextured, false);
}

D3DCOLORVALUE Colour(const float rgb[3], float alpha) { return {rgb[0], rgb[1], rgb[2], alpha}; }

void StoreMaterial(D3DMATERIAL& m, const float ambient[3], const float diffuse[3], const float specular[3],
                   const float emissive[3], float power, float alpha) {
    m.dwSize = sizeof m;
    // All four colours share one alpha, but ReadMaterial gives back only the diffuse one.
    m.ambient = Colour(ambient, alpha);
    m.diffuse = Colour(diffuse, alpha);
    m.specular = Colour(specular, alpha);
    m.emissive = Colour(emissive, alpha);
    m.power = power;
}

void ReadMaterial(const D3DMATERIAL& m, float ambient[3], float diffuse[3], float specular[3], float emissive[3],
                  float& power, float& alpha) {
    const D3DCOLORVALUE* from[4] = {&m.ambient, &m.diffuse, &m.specular, &m.emissive};
    float* to[4] = {ambient, diffuse, specular, emissive};
    for (int i = 0; i < 4; ++i) to[i][0] = from[i]->r, to[i][1] = from[i]->g, to[i][2] = from[i]->b;
    power = m.power;
    alpha = m.diffuse.a;
}

// Any positive channel counts; (0,0,0) or negative channels give false. SetMaterial stores the
// result as the render state's specular flag.
bool AnySpecular(const float specular[3]) { return specular[0] > 0 || specular[1] > 0 || specular[2] > 0; }

}  // namespace

// ---- Draw style and texturing ----

int YView::SetDrawStyle(int style) {
    // This always returns 0. SetDrawStyleByName returns the looked-up style instead and also
    // invalidates the view.
    ApplyDrawStyle(style);
    return 0;
}

int YView::SetDrawStyleByName(const char* name) {
    // A null name is read as an empty string.
    std::string lower = name ? name : "";
    // The cast to unsigned char keeps negative char values away from tolower. Lowercasing first
    // makes "Wireframe" and "wireframe" find the same style.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const int style = DrawStyleFromName(lower.c_str());
    SetDrawStyle(style);
    Invalidate();
    return style;
}

void YView::SetHeadlight(bool on) {
    // Both sides are compared as booleans; an unchanged setting does not invalidate the view.
    if ((headlight != 0) == on) return;
    headlight = on ? 1 : 0;
    Invalidate();
}

int YView::UseFullResolution() {
    // Returns 0 when there is no render state or mode 1 is already set, and 1 when it actually
    // switched.
    if (!renderState || renderState->resolutionMode == 1) return 0;
    renderState->SetResolutionMode(1);
    return 1;
}

int YView::RestoreDevice() {
    if (!device) return 0;
    bool restored = false;
    if (!device->RestoreSurfaces(restored)) return 0;
    // Textures are reloaded only when the device reports that surfaces were recreated.
    if (restored) ReloadTextures();
    return 1;
}

void YView::SetAvatarHeight(float value) { avatarHeight = avatarHeightDefault = value; }

void YView::SetCollisionDistance(float value) { collisionDistance = collisionDistanceDefault = value; }

void YView::SetVisibilityLimit(float value) {
    // The negated test rejects zero, negatives and NaN.
    if (!(value > 0)) return;
    visibilityLimit = visibilityLimitDefault = value;
    noVisibilityLimit = 0;
    // Here the far plane takes the limit unscaled, whereas SetVisibilityScale multiplies it by the
    // scale.
    if (camera) camera->zfar = value;
    sceneChanged = 1;
}

void YView::SetWalkSpeed(float value) {
    if (value < 0) return;
    navigationSpeed = navigationSpeedDefault = value;
    UpdateNavigationValues();
}

// Without a render state the reported style is 6.
int YView::GetDrawStyle() const { return renderState ? renderState->drawStyle : 6; }

int YView::SetTexturing(int on) {
    texturing = on ? 1 : 0;
    // The option is stored even when there is no render state to pass it to.
    if (!renderState) return texturing;
    RenderState& rs = *renderState;
    if (rs.texturingOn != (texturing != 0)) rs.SetTexturing(texturing != 0);
    // The format bits are brought in line on every call, even when the flag did not change.
    UpdateTextureBits(rs);
    return texturing;
}

// The switch itself: the render state's flag also follows each shape drawn
// (off after a shape without a texture), which says nothing of the option.
bool YView::GetTexturing() const { return texturing != 0; }

void YView::SetUseTextures(int on) {
    if ((useTextures != 0) == (on != 0)) return;
    useTextures = on ? 1 : 0;
    // Turning on only sets textureMode. Turning off releases material handles, texture surfaces,
    // unused textures and each movie texture of the scene info, then sets textureMode to 0.
    if (on) {
        textureMode = 2;
        return;
    }
    if (renderState) {
        RenderState& rs = *renderState;
        rs.ReleaseMaterialHandles();
        rs.ReleaseTextureSurfaces();
        rs.DeleteUnusedTextures();
    }
    if (sceneInfo)
        for (int32_t i = 0; i < sceneInfo->movies.getNum(); ++i)
            if (auto* movie = static_cast<YvTexture*>(sceneInfo->movies.get1Value(i))) movie->ReleaseTexture();
    textureMode = 0;
}

void YView::SetUseMovies(int on) {
    if ((useMovies != 0) == (on != 0)) return;
    useMovies = on ? 1 : 0;
    if (on) {
        movieMode = 2;
    } else {
        // Only turning movies off marks the scene as changed.
        sceneChanged = 1;
        movieMode = 0;
    }
}

int YView::SetTextureFiltering(int mode) {
    textureFilter = mode;
    if (!renderState) return mode;
    RenderState& rs = *renderState;
    // Mode 1 selects linear; any other value selects nearest, for both minification and
    // magnification.
    const char* name = mode == 1 ? "Linear" : "Nearest";
    rs.SetMinFilterByName(name);
    rs.SetMagFilterByName(name);
    // Without a ready device, the filter names stay in the render state unsent.
    if (DeviceReady()) EmitFilters(rs);
    return mode;
}

int YView::SetTextureMipMap(int on) {
    // Without a ready device nothing changes, and the argument is returned as is.
    if (!renderState || !DeviceReady()) return on;
    RenderState& rs = *renderState;
    if (!on) {
        // Off: both filters become 2 when filtering is on, else 1. On with filtering: mag 2 and
        // min bestFilter. On without filtering: mag 2 and min 3 if the device mip-maps, else 1.
        // For example, textureFilter 0, on, with mipMap gives min 3 and mag 2.
        rs.minFilter = rs.magFilter = textureFilter ? kLinear : 1;
    } else if (textureFilter) {
        rs.magFilter = kLinear;
        rs.minFilter = rs.bestFilter;
    } else {
        rs.minFilter = rs.mipMap ? kNearestMipNearest : 1;
        rs.magFilter = kLinear;
    }
    EmitFilters(rs);
    return on;
}

// A minification code of 3 gives true, and 2 or less gives false.
bool YView::IsMipMapping() const { return renderState && renderState->minFilter > kLinear; }

int YView::SetDithering(int on) {
    if (!renderState) return on;
    RenderState& rs = *renderState;
    // The cached flag stops repeated device calls when the value is unchanged.
    if (rs.dithering != (on != 0)) {
        rs.dithering = on != 0;
        rs.SetRenderState(D3DRENDERSTATE_DITHERENABLE, on ? 1 : 0);
    }
    return on;
}

bool YView::GetDithering() const { return renderState && renderState->dithering; }

bool YView::SetAntiAlias(int on) {
    if (!renderState) return false;
    RenderState& rs = *renderState;
    // "On" maps to mode 2, not 1, and the return value reads the state back.
    const int32_t mode = on ? kAntialiasSortIndependent : kAntialiasOff;
    if (rs.antialias != mode) {
        rs.antialias = mode;
        rs.SetRenderState(D3DRENDERSTATE_ANTIALIAS, mode);
    }
    return IsAntiAlias();
}

bool YView::IsAntiAlias() const { return renderState && renderState->antialias != 0; }

// ---- Culling, colours and lighting switches ----

namespace {

// A culling change: shells culled in software are built again; a device
// that culls gets the new mode.
void ChangeCulling(YView& view, bool& flag, bool on) {
    // Callers check renderState before calling. `flag` aliases either cullWanted or clockwiseFront
    // in the render state.
    RenderState& rs = *view.renderState;
    if (flag == on) return;
    if (!rs.deviceCulling) {
        // Software culling is built into the buffers, so they are dropped and the caches are
        // marked invalid before the flag changes.
        rs.ReleaseBuffers();
        view.renderCachesInvalid = 1;
    }
    flag = on;
    // This runs after the store, so SetCulling reads the new value through the alias.
    if (rs.deviceCulling) rs.SetCulling(rs.cullWanted, rs.clockwiseFront);
}

}  // namespace

int YView::SetBackfaceCulling(int on) {
    if (renderState) ChangeCulling(*this, renderState->cullWanted, on != 0);
    // Returns the resulting setting, which is false when there is no render state.
    return GetBackfaceCulling();
}

bool YView::GetBackfaceCulling() const { return renderState && renderState->cullWanted; }

int YView::SetReverseCulling(int on) {
    if (renderState) ChangeCulling(*this, renderState->clockwiseFront, on != 0);
    return GetReverseCulling();
}

bool YView::GetReverseCulling() const { return renderState && renderState->clockwiseFront; }

int YView::SetVertexColors(int on) {
    if (!renderState) return 0;
    RenderState& rs = *renderState;
    // One switch drives the vertex colour mode, the use of face colours as vertex colours and the
    // kKindFlag bit of all three format words.
    rs.vertexColorMode = on != 0;
    rs.faceColorsAsVertexColors = on != 0;
    for (int kind : kFormatKinds) SetBit(rs.drawKinds[size_t(kind)], RenderState::kKindFlag, on != 0);
    // Turning colours on forces Gouraud shading; turning them off leaves the shade mode as it is.
    if (on && rs.shadeMode != D3DSHADE_GOURAUD) rs.SetShadeMode(D3DSHADE_GOURAUD);
    return on != 0;
}

bool YView::GetVertexColors() const { return renderState && renderState->vertexColorMode; }

int YView::SetTwoSidedLighting(int on) {
    // Only the flag is stored; nothing is sent to the device here.
    if (renderState) renderState->twoSidedLighting = on != 0;
    return GetTwoSidedLighting();
}

bool YView::GetTwoSidedLighting() const { return renderState && renderState->twoSidedLighting; }

int YView::SetLocalViewer(int on) {
    if (renderState) renderState->localViewer = on != 0;
    return GetLocalViewer();
}

bool YView::GetLocalViewer() const { return renderState && renderState->localViewer; }

int YView::SetAntialiasedLines(int on) {
    if (renderState) renderState->antialiasedLines = on != 0;
    return GetAntialiasedLines();
}

bool YView::GetAntialiasedLines() const { return renderState && renderState->antialiasedLines; }

int YView::SetLightedWireframe(int on) {
    lightedWireframe = on ? 1 : 0;
    if (renderState) {
        renderState->shadedWire = lightedWireframe != 0;
        // Reapplying the current style makes the new shadedWire value take effect.
        renderState->SetDrawStyle(renderState->drawStyle);
    }
    return lightedWireframe;
}

int YView::SetShowNormals(int on) {
    showNormals = on ? 1 : 0;
    // The draw bit of the kSpare kind follows the normals switch.
    if (renderState) SetBit(renderState->drawKinds[RenderState::kSpare], RenderState::kDraw, showNormals != 0);
    return showNormals;
}

int YView::SetTransparency(int on) {
    // Only the view's flag changes; the render state is not touched here.
    transparency = on ? 1 : 0;
    return transparency;
}

int YView::SetZBufferOff(int on) {
    zBufferOff = on ? 1 : 0;
    if (!renderState) {
        // Without a render state, only the mode is recorded: 1 for off, 2 for on.
        zBufferMode = on ? 1 : 2;
        return zBufferOff;
    }
    RenderState& rs = *renderState;
    if (on) {
        zBufferMode = 1;
        // Each device state is sent only when its cached flag differs.
        if (rs.zBuffering) {
            rs.zBuffering = false;
            rs.SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
        }
        if (rs.zWrites) {
            rs.zWrites = false;
            rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        }
    } else {
        if (!rs.zBuffering) {
            rs.zBuffering = true;
            // Enabled with 2 when the render state uses w-buffering, else 1, matching Direct3D's w
            // and z buffer types.
            rs.SetRenderState(D3DRENDERSTATE_ZENABLE, rs.wBuffering ? 2 : 1);
        }
        if (!rs.zWrites) {
            rs.zWrites = true;
            rs.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        }
        zBufferMode = 2;
    }
    return zBufferOff;
}

int YView::SetTriStrips(int on) {
    if (renderState) renderState->triStrips = on != 0;
    // The shell-wide default is set even without a render state, and GetTriStrips reads that
    // default, not the render state flag.
    YShell::SetDefaultBuildStrips(on != 0);
    return on != 0;
}

bool YView::GetTriStrips() const { return (YShell::GetDefaultProps() & YShell::kBuildStrips) != 0; }

int YView::SetLightScale(float factor) {
    lightScale = factor;
    if (renderState) renderState->lightScale = factor;
    // This always returns 1.
    return 1;
}

// ---- Sizes and distances ----

int YView::SetTextureSizeLimit(int n) {
    // An unchanged limit does no work. With n of 0 or less, the device maxima are used unchanged.
    if (n == textureSizeLimit) return textureSizeLimit;
    textureSizeLimit = n;
    if (!renderState) return textureSizeLimit;
    RenderState& rs = *renderState;
    int width = 0, height = 0;
    rs.GetMaxTextureSize(width, height);
    if (n > 0) {
        // 2^(n-1), but never past the device's largest size: a large n from
        // the settings must not overflow the shift.
        const int largest = std::max(width, height);
        int limit = 1;
        // For example, n=8 with a 2048x1024 device gives limit 128, so the size is 128x128. With
        // n=20 the loop stops at 2048, giving 2048x1024. A 1000-wide device stops the loop at 1024
        // and keeps 1000.
        for (int i = 1; i < n && limit < largest; ++i) limit *= 2;
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    rs.SetTextureSize(width, height);
    rs.ReleaseMismatchedTextureSurfaces(999);
    return textureSizeLimit;
}

void YView::SetVisibilityScale(float factor) {
    // Unchanged factors, factors of 0.001 or less, and NaN are ignored. For example, scale 2 with
    // limit 100 puts the far plane at 200.
    if (factor == visibilityScale || !(factor > 0.001f)) return;
    visibilityScale = factor;
    if (visibilityLimit > 0 && camera) camera->zfar = factor * visibilityLimit;
    sceneChanged = 1;
}

float YView::SetTargetFrameRate(float fps) {
    // Whatever fuzzy.Initialize returns is clamped, so 5 becomes 10 and 120 becomes 80.
    nurbsTargetFps = std::clamp(fuzzy.Initialize(fps), 10.0f, 80.0f);
    return nurbsTargetFps;
}

// ---- Colours, material and the default texture ----

int YView::SetBackgroundColor(float red, float green, float blue) {
    // Returns 1 even when there is no render state. Alpha is always stored as 1.
    if (!renderState) return 1;
    RenderState& rs = *renderState;
    const float colour[4] = {red, green, blue, 1.0f};
    std::copy(colour, colour + 4, rs.backgroundColor);
    // The background material is updated only after the new colour is stored.
    rs.UpdateBackgroundMaterial();
    return 1;
}

void YView::GetBackgroundColor(float& red, float& green, float& blue) const {
    const float black[4] = {0, 0, 0, 1};
    // Without a render state the colour reads as black.
    const float* c = renderState ? renderState->backgroundColor : black;
    red = c[0], green = c[1], blue = c[2];
}

int YView::SetBackgroundColorInfo(float red, float green, float blue) {
    // The colour is applied before the Info node is written, and even when there is no scene info.
    SetBackgroundColor(red, green, blue);
    char text[96];
    FormatC(text, sizeof text, "%f %f %f", double(red), double(green), double(blue));
    if (!sceneInfo) return 1;
    YvSceneInfo& info = *sceneInfo;
    // An existing BackgroundColor Info only has its text replaced.
    if (YvInfo* node = info.FindInfo("BackgroundColor")) {
        node->string.setValue(text);
        return 1;
    }
    YvRef<YvInfo> node{new YvInfo()};
    node->string.setValue(text);
    node->setName(YvAtom("BackgroundColor"), IsVrml2Scene());
    // The new node fills the scene info slot whose table name matches, and is added under the
    // first top-level node only when that node is a group.
    for (int i = 0; i < YvSceneInfo::kInfoCount; ++i)
        if (std::string(YvSceneInfo::kInfoNames[i]) == "BackgroundColor") info.infos[i] = node.get();
    YvNode* root = scene && scene->children.getNum() > 0 ? scene->children.get1Value(0) : nullptr;
    if (root && root->IsA(&YvGroup::classType)) static_cast<YvGroup*>(root)->addChild(node.get());
    return 1;
}

int YView::SetAmbientLightString(const char* text) {
    float c[4] = {0, 0, 0, 1};
    {
        CNumericScope numbers;
        // Values that are missing keep their defaults, so "0.5 0.5" gives (0.5, 0.5, 0, 1). A null
        // text gives opaque black. The C-number scope ends at the brace.
        std::sscanf(text ? text : "", "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
    }
    if (!renderState) return 1;
    RenderState& rs = *renderState;
    std::copy(c, c + 4, rs.ambientColor);
    rs.SetLightState(D3DLIGHTSTATE_AMBIENT, static_cast<int>(PackArgb(c)));
    return 1;
}

std::string YView::GetAmbientLightString() const {
    // Without a render state this returns 0.1 grey, which is not what SetAmbientLightString
    // stores.
    const float fallback[4] = {0.1f, 0.1f, 0.1f, 1};
    const float* c = renderState ? renderState->ambientColor : fallback;
    char text[128];
    FormatC(text, sizeof text, "%g %g %g %g", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
    return text;
}

int YView::SetMaterial(const float ambient[3], const float diffuse[3], const float specular[3],
                       const float emissive[3], float power, float alpha) {
    if (!renderState) return 1;
    RenderState& rs = *renderState;
    StoreMaterial(rs.defaultMaterialValues, ambient, diffuse, specular, emissive, power, alpha);
    rs.specular = AnySpecular(specular);
    // The current texture handle is copied in before SetDefaultMaterial, so the default material
    // carries it.
    rs.defaultMaterialValues.hTexture = rs.currentTextureHandle;
    rs.SetDefaultMaterial(rs.defaultMaterial, rs.defaultMaterialValues);
    return 1;
}

int YView::GetMaterial(float ambient[3], float diffuse[3], float specular[3], float emissive[3], float& power,
                       float& alpha) const {
    // Without a render state, every output reads as zero.
    const D3DMATERIAL none{};
    ReadMaterial(renderState ? renderState->defaultMaterialValues : none, ambient,
                 diffuse, specular, emissive, power, alpha);
    return 1;
}

int YView::SetSecondMaterial(const float ambient[3], const float diffuse[3], const float specular[3],
                             const float emissive[3], float power, float alpha) {
    // The second material is only stored; nothing is sent to the device here.
    if (renderState)
        StoreMaterial(renderState->secondMaterialValues, ambient, diffuse, specular, emissive, power, alpha);
    return 1;
}

int YView::GetSecondMaterial(float ambient[3], float diffuse[3], float specular[3], float emissive[3],
                             float& power, float& alpha) const {
    const D3DMATERIAL none{};
    ReadMaterial(renderState ? renderState->secondMaterialValues : none, ambient,
                 diffuse, specular, emissive, power, alpha);
    return 1;
}

int YView::SetDefaultTexture(const char* path, uint32_t loadFlags) {
    if (!renderState) return 0;
    RenderState& rs = *renderState;
    // Blending is sent to the device only when its cached flag changes.
    auto setBlending = [&rs](bool on) {
        if (rs.blending == on) return;
        rs.blending = on;
        rs.SetRenderState(D3DRENDERSTATE_BLENDENABLE, on ? 1 : 0);
    };
    // A null or empty path drops the default texture, turns blending off, clears textureFile and
    // returns 0.
    if (!path || !*path) {
        RefCountedRelease(rs.defaultTexture);
        rs.defaultTexture = nullptr;
        rs.ClearTexture();
        setBlending(false);
        rs.defaultTextureActive = false;
        textureFile.clear();
        return 0;
    }
    const int32_t caps = rs.textureCaps;
    // Nonzero load flags stand in for the texture caps during this one load only. The old caps are
    // put back whether or not the load succeeds.
    if (loadFlags) rs.textureCaps = int32_t(loadFlags);
    const bool loaded = rs.LoadTexture(rs.defaultTexture, path, path, FileTypeFromPath(path), false);
    rs.textureCaps = caps;
    // The texture is marked active and its path kept even when the load fails, in which case the
    // method returns -1.
    rs.defaultTextureActive = true;
    // Blending follows the loaded texture's translucency, and is off when there is no texture.
    setBlending(rs.defaultTexture && (rs.defaultTexture->flags & RenderTexture::kTranslucent));
    textureFile = path;
    return loaded ? 1 : -1;
}

// ---- Degraded rendering ----

namespace {

// The time of the Browser node, to the avatar's eventIn of that event (the
// avatar itself, not the wrappers inserted around it).
void SendAvatarTime(YView& view, YView::AvatarEvent event) {
    if (view.avatarFollowsViewer) view.SendAvatarEvent(event);
}

}  // namespace

int YView::OnNavigationStart() {
    // The begin-move event fires only on the first start. A pending degradation needs the degrade
    // option to be set.
    if (!degraded) SendAvatarTime(*this, YView::kBeginMove);
    degraded = 1;
    if (degrade) degradePending = 1;
    return degradePending;
}

void YView::BeginDegradedRendering() {
    if (!renderState) return;
    RenderState& rs = *renderState;
    SavedOptions& saved = savedOptions;
    // The current options, including the draw-kind words, are saved before any degraded option is
    // applied, so EndDegradedRendering can put them back.
    saved.drawStyle = rs.drawStyle;
    saved.texturing = texturing;
    saved.transparency = transparency;
    saved.lightedWireframe = lightedWireframe;
    std::copy(rs.drawKinds.begin(), rs.drawKinds.end(), saved.drawKinds);
    // The smaller style wins: current 4 with degradeStyle 1 gives 1, and current 0 stays 0.
    ApplyDrawStyle(std::min(int(rs.drawStyle), int(degradeStyle)));
    // Going through SetTexturing also updates the textured bits of the format words.
    SetTexturing(degradeTexturing);
    lightedWireframe = degradeLightedWireframe;
    rs.shadedWire = lightedWireframe != 0;
    transparency = degradeTransparency;
    // Reapplied after shadedWire changes so that the lit-wireframe choice takes effect.
    rs.SetDrawStyle(rs.drawStyle);
    degradeActive = 1;
}

int YView::EndDegradedRendering() {
    // Returns whether degraded rendering was active.
    const int wasActive = degradeActive;
    if (degradeActive && renderState) {
        RenderState& rs = *renderState;
        const SavedOptions& saved = savedOptions;
        ++cameraChangeCount;
        ApplyDrawStyle(saved.drawStyle);
        texturing = saved.texturing;
        // The flag is restored directly without UpdateTextureBits; the saved words copied below
        // supply the bits.
        if (rs.texturingOn != (saved.texturing != 0)) rs.SetTexturing(saved.texturing != 0);
        transparency = saved.transparency;
        lightedWireframe = saved.lightedWireframe;
        rs.shadedWire = lightedWireframe != 0;
        rs.SetDrawStyle(rs.drawStyle);
        // The five saved words are copied last, after the calls that reapply the draw style, so
        // they are what remain.
        std::copy(saved.drawKinds, saved.drawKinds + 5, rs.drawKinds.begin());
    }
    // These flags are cleared even when nothing was active or there is no render state.
    degradeActive = 0;
    degradePending = 0;
    if (degraded) SendAvatarTime(*this, YView::kEndMove);
    degraded = 0;
    return wasActive;
}

void YView::ResetDegradedSettings() {
    // Resets the defaults: style 1, texturing, transparency and lit wireframe off, and the saved
    // options emptied.
    degradeStyle = 1;
    degradeTexturing = degradeTransparency = degradeLightedWireframe = 0;
    savedOptions = SavedOptions();
}

// ---- Avatar movement events ----

namespace {

void ChangeAvatarState(YView& view, uint8_t& state, bool on, YView::AvatarEvent begin, YView::AvatarEvent end) {
    // An event goes out only when the state changes, and the stored byte is normalised to 0 or 1.
    if ((state != 0) != on) SendAvatarTime(view, on ? begin : end);
    state = on ? 1 : 0;
}

}  // namespace

// SetMoving shares the degraded byte with OnNavigationStart and EndDegradedRendering, so a move
// started through one is ended by the others without a second begin event.
void YView::SetMoving(bool on) { ChangeAvatarState(*this, degraded, on, kBeginMove, kEndMove); }
void YView::SetColliding(bool on) { ChangeAvatarState(*this, colliding, on, kBeginCollision, kEndCollision); }
void YView::SetFlying(bool on) { ChangeAvatarState(*this, flying, on, kBeginFly, kEndFly); }
