// Material, light and buffer records of the render state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/RenderState.h"

namespace {

// A new record goes directly after the head; the first becomes the head.
template <class R>
void Link(R*& head, R* r) {
    // An empty list takes the record as its head without touching its links, so a new record must
    // arrive with null prev and next.
    if (!head) {
        head = r;
        return;
    }
    // Otherwise the record is spliced in right after the head, so the head never changes: with A →
    // B, linking C gives A → C → B.
    r->prev = head;
    r->next = head->next;
    if (head->next) head->next->prev = r;
    head->next = r;
}

template <class R>
void Unlink(R*& head, R* r) {
    // The record must be in the list that starts at head. Its neighbours are joined past it, and
    // when it is the head the next record takes over, which leaves head null when it was the only
    // one.
    if (r->prev) r->prev->next = r->next;
    if (r->next) r->next->prev = r->prev;
    if (head == r) head = r->next;
    // Cleared links let the record be linked into a list again.
    r->next = r->prev = nullptr;
}

D3DCOLORVALUE Rgba(const Point3& c, float a) { return D3DCOLORVALUE{c.x, c.y, c.z, a}; }

// Alpha is ignored, so a specular colour with only alpha above 0 counts as no specular.
bool AnyAbove0(const D3DCOLORVALUE& c) { return c.r > 0 || c.g > 0 || c.b > 0; }

}  // namespace

// Each channel is clamped to 0..1, scaled to 0..255 and rounded by std::nearbyint in the current
// rounding mode. For rgba {1, 0, 0.5, 1}, blue is 0.5 × 255 = 127.5, which becomes 128, and the
// result is 0xFFFF0080. Values outside 0..1 saturate instead of spilling into the next byte.
uint32_t PackArgb(const float rgba[4]) {
    auto channel = [](float v) {
        return static_cast<uint32_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f));  // halves to even
    };
    return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}

// ---- Records -----------------------------------------------------------------------

RenderMaterial::RenderMaterial() {
    // dwSize must hold the structure size before the description is handed to Direct3D.
    desc.dwSize = sizeof desc;
    desc.dwRampSize = 16;
}

void RenderMaterial::Release() {
    // Any count at or below 0 releases the Direct3D object. The record itself stays linked in the
    // render state's list until a sweep deletes it.
    if (--refCount <= 0) ReleaseD3dObject();
}

void RenderMaterial::ReleaseD3dObject() {
    // Clearing handle and valid marks the record as needing a new object, which the material
    // setters create on their next call.
    DxRelease(d3dMaterial);
    handle = 0;
    textureHandle = 0;
    valid = false;
}

// An empty slot is only cleared. After the call the slot never holds the old pointer, so a later
// release through it does nothing.
void ReleaseMaterialRef(RenderMaterial*& slot) {
    if (slot) slot->Release();
    slot = nullptr;
}

RenderLight::RenderLight() {
    desc.dwSize = sizeof desc;
    desc.dltType = D3DLIGHT_DIRECTIONAL;
    desc.dcvColor = {0.9f, 0.9f, 0.9f, 1};
    desc.dvDirection = {0, 0, -1};
    desc.dvAttenuation0 = 1;
}

// The light object knows the viewport it is in (a viewport that goes first
// lets go of its lights), so a viewport that is gone is never touched.
void RenderLight::ReleaseD3dLight() {
    if (d3dLight && d3dLight->Viewport()) d3dLight->Viewport()->DeleteLight(d3dLight);
    viewport = nullptr;
    DxRelease(d3dLight);
}

void RenderBuffer::ReleaseBuffer() {
    // A locked buffer is unlocked before release. The write pointers, capacity and vertex byte
    // count are cleared so nothing writes into memory of the released buffer.
    if (buffer && buffer->Locked()) buffer->Unlock();
    DxRelease(buffer);
    position = start = nullptr;
    capacity = 0;
    vertexBytes = 0;
}

bool InitD3dMaterial(IDirect3D* d3d, IDirect3DDevice* device, const float rgba[4], D3DTEXTUREHANDLE texture,
                     IDirect3DMaterial*& material, D3DMATERIALHANDLE& handle) {
    if (!d3d || !device) return false;
    // An existing material is reused and only its description is reset. A failed creation leaves
    // the reference null, so the next call tries again.
    if (!material && DxFailed(d3d->CreateMaterial(&material, nullptr))) {
        material = nullptr;
        return false;
    }
    D3DMATERIAL m;
    m.dwSize = sizeof m;
    m.diffuse = m.ambient = D3DCOLORVALUE{rgba[0], rgba[1], rgba[2], rgba[3]};
    m.hTexture = texture;
    m.dwRampSize = 1;
    // The handle is fetched on every call. When SetMaterial or GetHandle fails, the material
    // object is kept and false is returned.
    return !DxFailed(material->SetMaterial(&m)) && !DxFailed(material->GetHandle(device, &handle));
}

// ---- Materials -------------------------------------------------------------------------

RenderMaterial* RenderState::NewMaterial() {
    // The record starts with one reference, which the caller takes over. The list keeps it until a
    // sweep or the destructor deletes it.
    auto* m = new RenderMaterial();
    Link(materials, m);
    return m;
}

bool RenderState::SetMaterial(RenderMaterial*& slot, const Point3& ambient, const Point3& diffuseIn,
                              const Point3& specularIn, const Point3& emissive, float alpha, float power,
                              bool whiteDiffuse) {
    // With whiteDiffuse the diffuse colour is forced to white, and that white also becomes the
    // current colour.
    const Point3 diffuse = whiteDiffuse ? Point3{1, 1, 1} : diffuseIn;
    // The current colour and its packed form change before any Direct3D call, so they hold the new
    // colour even when a later step fails.
    currentColor[0] = diffuse.x, currentColor[1] = diffuse.y, currentColor[2] = diffuse.z,
    currentColor[3] = alpha;
    currentColorPacked = PackArgb(currentColor);
    // A missing slot gets a new record, whose single reference the slot then holds.
    if (!slot) slot = NewMaterial();
    RenderMaterial& r = *slot;
    Point3 spec = specularIn;
    // Only for Direct3D lighting outside RGB mode with some specular: each specular channel is
    // raised to the largest of diffuse, specular and emissive, capped at 1. For diffuse (0.8, 0.2,
    // 0), specular (0.5, 0.5, 0.5) and black emissive, the result is (0.8, 0.5, 0.5).
    if (!ownVertexProcessing && !rgbLighting && (spec.x > 0 || spec.y > 0 || spec.z > 0)) {
        spec = {std::min(1.0f, std::max({diffuse.x, spec.x, emissive.x})),
                std::min(1.0f, std::max({diffuse.y, spec.y, emissive.y})),
                std::min(1.0f, std::max({diffuse.z, spec.z, emissive.z}))};
    }
    lit = true;
    r.desc.diffuse = Rgba(diffuse, alpha);
    r.desc.ambient = Rgba(ambient, alpha);
    r.desc.specular = Rgba(spec, alpha);
    r.desc.emissive = Rgba(emissive, alpha);
    r.desc.power = power;
    r.hasSpecular = AnyAbove0(r.desc.specular);
    r.whiteDiffuse = whiteDiffuse;
    // With the renderer's own vertex processing no Direct3D object is made; the record only
    // becomes the current material and materialChanged is set.
    if (ownVertexProcessing) {
        currentMaterial = &r;
        materialChanged = true;
        r.valid = true;
        return true;
    }
    // The texture handle and ramp size in force now are written into the description.
    r.textureHandle = currentTextureHandle;
    r.desc.hTexture = currentTextureHandle;
    r.desc.dwRampSize = static_cast<DWORD>(rampSize);
    if (!lpD3D || !lpD3DDevice) return false;
    if (!r.d3dMaterial) {
        if (DxFailed(lastResult = lpD3D->CreateMaterial(&r.d3dMaterial, nullptr))) {
            r.d3dMaterial = nullptr;
            return false;
        }
        // Without its handle the object is of no use: the record stays without it
        // and is set up again on the next call instead of sending handle 0.
        if (DxFailed(lastResult = r.d3dMaterial->GetHandle(lpD3DDevice, &r.handle))) {
            DxRelease(r.d3dMaterial);
            r.handle = 0;
            return false;
        }
    }
    // SetMaterial runs on every call, so an existing object takes the new description.
    if (DxFailed(lastResult = r.d3dMaterial->SetMaterial(&r.desc))) return false;
    r.valid = true;
    SetExecuteLightState(D3DLIGHTSTATE_MATERIAL, static_cast<int>(r.handle));
    return true;
}

// Unlike SetMaterial, this clears lit, so what follows is drawn unlit in the given colour.
bool RenderState::SetBaseColor(RenderMaterial*& slot, const float rgba[4]) {
    if (!slot) slot = NewMaterial();
    RenderMaterial& r = *slot;
    std::copy_n(rgba, 4, currentColor);
    currentColorPacked = PackArgb(currentColor);
    lit = false;
    if (ownVertexProcessing) {
        // The colour goes into diffuse and emissive, with black ambient and specular and power 0.
        r.desc.diffuse = r.desc.emissive = D3DCOLORVALUE{rgba[0], rgba[1], rgba[2], rgba[3]};
        r.desc.ambient = r.desc.specular = D3DCOLORVALUE{};
        r.desc.power = 0;
        r.hasSpecular = false;
        currentMaterial = &r;
        r.valid = true;
        r.whiteDiffuse = false;
        materialChanged = true;
        return true;
    }
    // The Direct3D path puts the colour into diffuse and ambient through InitD3dMaterial, and
    // lastResult is not updated here.
    if (!InitD3dMaterial(lpD3D, lpD3DDevice, rgba, currentTextureHandle, r.d3dMaterial, r.handle))
        return false;
    r.textureHandle = currentTextureHandle;
    r.valid = true;
    SetExecuteLightState(D3DLIGHTSTATE_MATERIAL, static_cast<int>(r.handle));
    return true;
}

bool RenderState::SetDefaultMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc) {
    if (!slot) slot = NewMaterial();
    // The white-diffuse variant is taken only when texturing is on, a texture is current and
    // textures replace diffuse.
    if (texturingOn && currentTexture && texturesReplaceDiffuse)
        return SetDefaultTexturedMaterial(slot, desc);
    return ApplyDefaultMaterial(slot, desc, false);
}

bool RenderState::SetDefaultTexturedMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc) {
    if (!slot) slot = NewMaterial();
    // The caller's description is copied, and only its diffuse red, green and blue become 1; alpha
    // is kept.
    D3DMATERIAL white = desc;
    white.diffuse.r = white.diffuse.g = white.diffuse.b = 1;
    return ApplyDefaultMaterial(slot, white, true);
}

bool RenderState::ApplyDefaultMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc, bool white) {
    // slot must already hold a record; both callers make one first.
    RenderMaterial& r = *slot;
    // A material lights what follows, as SetMaterial does: an unlit base colour
    // left by the last shape drawn does not carry over.
    lit = true;
    r.desc = desc;
    // dwSize is rewritten so a description with a wrong size still goes to Direct3D correctly.
    r.desc.dwSize = sizeof r.desc;
    r.hasSpecular = AnyAbove0(desc.specular);
    r.whiteDiffuse = white;
    if (ownVertexProcessing) {
        // In this path the current colour is the description's diffuse colour, alpha included.
        currentColor[0] = desc.diffuse.r, currentColor[1] = desc.diffuse.g, currentColor[2] = desc.diffuse.b,
        currentColor[3] = desc.diffuse.a;
        currentColorPacked = PackArgb(currentColor);
        currentMaterial = &r;
        materialChanged = true;
        r.valid = true;
        return true;
    }
    if (!lpD3D || !lpD3DDevice) return false;
    if (!r.d3dMaterial && DxFailed(lastResult = lpD3D->CreateMaterial(&r.d3dMaterial, nullptr))) {
        r.d3dMaterial = nullptr;
        return false;
    }
    // The texture handle recorded is the one in the description, not currentTextureHandle as
    // SetMaterial uses.
    r.textureHandle = desc.hTexture;
    if (DxFailed(lastResult = r.d3dMaterial->SetMaterial(&r.desc))) return false;
    // Unlike SetMaterial, the handle is fetched on every call here, and a failure keeps the
    // object.
    if (DxFailed(lastResult = r.d3dMaterial->GetHandle(lpD3DDevice, &r.handle))) return false;
    r.valid = true;
    SetExecuteLightState(D3DLIGHTSTATE_MATERIAL, static_cast<int>(r.handle));
    return true;
}

void RenderState::ReleaseMaterials() {
    // Every record's Direct3D object goes, but the records stay linked, so the next setter call
    // remakes them.
    for (RenderMaterial* m = materials; m; m = m->next) m->ReleaseD3dObject();
    // The background and default slots drop their references and are cleared, so those records can
    // be swept once nothing else holds them.
    ReleaseMaterialRef(backgroundMaterial);
    ReleaseMaterialRef(defaultMaterial);
    currentMaterial = nullptr;
    materialChanged = true;
}

void RenderState::ReleaseMaterialHandles() {
    for (RenderMaterial* m = materials; m; m = m->next) {
        // Only materials set with a texture handle are released, since that handle is part of
        // their description.
        if (m->textureHandle) m->ReleaseD3dObject();
    }
    backgroundTexture = nullptr;
    backgroundTextureHandle = 0;
    currentMaterial = nullptr;
}

void RenderState::DeleteUnusedMaterials() {
    // next is read before the record may be deleted.
    for (RenderMaterial* m = materials; m;) {
        RenderMaterial* next = m->next;
        if (m->refCount <= 0) {
            m->ReleaseD3dObject();
            Unlink(materials, m);
            delete m;
        }
        m = next;
    }
    // currentMaterial may point at a deleted record, so it is cleared and materialChanged set.
    currentMaterial = nullptr;
    materialChanged = true;
}

// ---- Lights ---------------------------------------------------------------------------------

RenderLight* RenderState::NewLight() {
    auto* l = new RenderLight();
    Link(lights, l);
    return l;
}

bool RenderState::SetLight(RenderLight*& slot) {
    // Unlike the material setters, no record is made for an empty slot.
    if (!slot) return false;
    RenderLight& l = *slot;
    if (ownVertexProcessing) {
        // The attenuation bit needs all three terms changed from 1, 0, 0; changing only one leaves
        // it clear. For ambientIntensity 0.3, range 0 and attenuation 1, 0, 0, kind is 0x01.
        l.kind =
            (l.ambientIntensity > 0 ? 0x01 : 0) | (l.desc.dvRange > 0 ? 0x04 : 0) |
            (l.desc.dvAttenuation0 != 1 && l.desc.dvAttenuation1 != 0 && l.desc.dvAttenuation2 != 0 ? 0x10
                                                                                                    : 0);
        l.added = true;
        // Both transformChanged entries are zeroed and materialChanged is set whenever a light is
        // set.
        transformChanged[0] = transformChanged[1] = 0;
        materialChanged = true;
        // The cosines of the description's two cone angles are computed once here.
        l.cosTheta = std::cos(l.desc.dvTheta);
        l.cosPhi = std::cos(l.desc.dvPhi);
        return true;
    }
    bool ok = true;
    // The light object is made once. With no Direct3D interface or a failed creation, the
    // reference stays null and ok turns false.
    if (!l.d3dLight && (!lpD3D || DxFailed(lastResult = lpD3D->CreateLight(&l.d3dLight, nullptr)))) {
        l.d3dLight = nullptr;
        ok = false;
    }
    if (ok && DxFailed(lastResult = l.d3dLight->SetLight(&l.desc))) ok = false;
    // A light is added to the viewport only once, and the viewport is remembered on success.
    if (ok && !l.added) {
        if (!lpD3DViewport || DxFailed(lastResult = lpD3DViewport->AddLight(l.d3dLight))) {
            ok = false;
        } else {
            l.added = true;
            l.viewport = lpD3DViewport;
        }
    }
    // The ambient sum is refreshed even when a step failed.
    UpdateAmbientLight();
    return ok;
}

bool RenderState::AddLightAtIndex(int index, RenderLight*& slot) {
    if (index < 0 || !slot) return false;
    // The array grows to index + 1 with null entries, so index 5 on an empty array gives six
    // entries, five of them null.
    if (static_cast<size_t>(index) >= lightArray.size()) lightArray.resize(static_cast<size_t>(index) + 1);
    if (ownVertexProcessing) {
        transformChanged[0] = transformChanged[1] = 0;
        materialChanged = true;
        lightArray[static_cast<size_t>(index)] = slot;
        slot->added = true;
        return true;
    }
    // The light is added only when it is not yet added, has a light object and a viewport exists.
    bool newlyAdded = false;
    if (!slot->added && slot->d3dLight && lpD3DViewport &&
        !DxFailed(lpD3DViewport->AddLight(slot->d3dLight))) {
        slot->added = true;
        slot->viewport = lpD3DViewport;
        newlyAdded = true;
    }
    // The entry is stored whatever happened above. The result is true only when this call added
    // the light; a light added earlier is stored but gives false.
    lightArray[static_cast<size_t>(index)] = slot;
    UpdateAmbientLight();
    return newlyAdded;
}

bool RenderState::RemoveLightAtIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= lightArray.size()) return false;
    RenderLight*& entry = lightArray[static_cast<size_t>(index)];
    if (ownVertexProcessing) {
        if (entry) entry->added = false;
        entry = nullptr;
        return true;
    }
    bool ok = true;
    if (entry && entry->added) {
        entry->added = false;
        entry->viewport = nullptr;
        // Removal goes through the viewport the light object reports. Without a light object or
        // viewport ok is false, but the entry is cleared either way.
        Direct3DViewport* v = entry->d3dLight ? entry->d3dLight->Viewport() : nullptr;
        ok = v && !DxFailed(v->DeleteLight(entry->d3dLight));
        UpdateAmbientLight();
    }
    entry = nullptr;
    return ok;
}

void RenderState::UpdateAmbientLight() {
    if (!rgbLighting) {
        std::fill_n(ambientColor, 4, 0.0f);
        SetLightState(D3DLIGHTSTATE_AMBIENT, 0);
        return;
    }
    float sum[4] = {0, 0, 0, 0};
    // Every added light in the list counts, not only those in lightArray. Each channel is capped
    // at 1 and alpha is 0: red ambients 0.6 and 0.7 sum to 1.3, are capped to 1 and pack as
    // 0x00FF0000 when green and blue are 0.
    for (RenderLight* l = lights; l; l = l->next) {
        if (!l->added) continue;
        for (int i = 0; i < 3; ++i) sum[i] += l->ambient[i];
    }
    for (int i = 0; i < 3; ++i) ambientColor[i] = std::min(sum[i], 1.0f);
    ambientColor[3] = 0;
    SetLightState(D3DLIGHTSTATE_AMBIENT, static_cast<int>(PackArgb(ambientColor)));
}

void RenderState::ReleaseLights() {
    // Records stay linked with their settings, and added is cleared so SetLight adds the new
    // object to a viewport again.
    for (RenderLight* l = lights; l; l = l->next) {
        l->ReleaseD3dLight();
        l->added = false;
    }
}

void RenderState::DeleteLight(RenderLight* light) {
    if (!light) return;
    // The record is unlinked, its light is released and every lightArray entry pointing at it is
    // nulled, so nothing refers to the freed record. This ignores refCount.
    Unlink(lights, light);
    light->ReleaseD3dLight();
    std::replace(lightArray.begin(), lightArray.end(), light, static_cast<RenderLight*>(nullptr));
    delete light;
}

void RenderState::DeleteUnusedLights() {
    for (RenderLight* l = lights; l;) {
        // next is read first because DeleteLight frees the record.
        RenderLight* next = l->next;
        if (l->refCount <= 0) DeleteLight(l);
        l = next;
    }
}

// ---- Buffers -----------------------------------------------------------------------------------

RenderBuffer* RenderState::NewBuffer() {
    auto* b = new RenderBuffer();
    Link(buffers, b);
    return b;
}

void RenderState::ReleaseBuffers() {
    // Buffers are released but stay linked, so their records survive a device change.
    for (RenderBuffer* b = buffers; b; b = b->next) b->ReleaseBuffer();
}

void RenderState::DeleteUnusedBuffers() {
    for (RenderBuffer* b = buffers; b;) {
        RenderBuffer* next = b->next;
        if (b->refCount <= 0) {
            b->ReleaseBuffer();
            Unlink(buffers, b);
            delete b;
        }
        b = next;
    }
}

bool RenderState::NewVertexBuffer(RenderVertexBuffer*& slot, DWORD format, DWORD count) {
    if (!lpD3D3) return false;
    auto* v = new RenderVertexBuffer();
    v->desc.dwSize = sizeof v->desc;
    v->desc.dwCaps = D3DVBCAPS_SYSTEMMEMORY;
    v->desc.dwFVF = format;
    v->desc.dwNumVertices = count;
    // On failure the new record is deleted and the slot keeps its old buffer.
    if (DxFailed(lastResult = lpD3D3->CreateVertexBuffer(&v->desc, &v->buffer, 0, nullptr))) {
        delete v;
        return false;
    }
    Link(vertexBuffers, v);
    // The slot's old reference is dropped; at 0 only its buffer goes, and the record waits for
    // DeleteUnusedVertexBuffers. The new record's one reference passes to the slot.
    if (slot && --slot->refCount <= 0) slot->ReleaseBuffer();
    slot = v;
    return true;
}

void RenderState::ReleaseVertexBuffers() {
    for (RenderVertexBuffer* v = vertexBuffers; v; v = v->next) v->ReleaseBuffer();
}

void RenderState::DeleteUnusedVertexBuffers() {
    for (RenderVertexBuffer* v = vertexBuffers; v;) {
        RenderVertexBuffer* next = v->next;
        // The sweep matches the other record lists: next is read first, and records at or below 0
        // are unlinked and deleted.
        if (v->refCount <= 0) {
            v->ReleaseBuffer();
            Unlink(vertexBuffers, v);
            delete v;
        }
        v = next;
    }
}
