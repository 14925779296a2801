/*
 * Keeps the renderer's Direct3D state for one device and routes state changes to it. AttachDevice
 * copies the device's interface pointers and level flags. SetState must follow it: it reads the
 * caps, makes and locks a state execute buffer, loads the matrices and the default material, and
 * sorts the texture formats. Setters send straight to a level 5 or level 6 device or append
 * records to the execute buffer, which FlushExecuteBuffer closes with an exit, runs and locks
 * again. Cached setters skip values already sent. ReleaseDeviceObjects drops Direct3D objects but
 * keeps records so they can be remade, and the destructor frees every record.
 */
#include "render/RenderState.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "render/RenderNames.h"
#include "render/YD3Device.h"

namespace {

// Largest power of two at or below n (n >= 1).
int32_t FloorPowerOfTwo(DWORD n) { return n ? static_cast<int32_t>(std::bit_floor(n)) : 1; }

}  // namespace

// Every matrix starts as identity. The default material values are filled in and copied to
// secondMaterialValues.
RenderState::RenderState() {
    worldMatrix.SetIdentity();
    viewMatrix.SetIdentity();
    projectionMatrix.SetIdentity();
    viewProjection.SetIdentity();
    textureMatrix.SetIdentity();
    D3DMATERIAL& m = defaultMaterialValues;
    m.dwSize = sizeof m;
    m.diffuse = {1, 0.5f, 1, 1};
    m.ambient = {0.2f, 0.2f, 0.2f, 1};
    m.specular = {0.9f, 0.9f, 0.9f, 1};
    m.emissive = {0, 0, 0, 1};
    m.power = 30;
    m.dwRampSize = 16;
    secondMaterialValues = m;
    // Faces and edges start enabled; lit, smooth, keeping the current colour.
    drawKinds.fill(0x27 & ~(kTextured | kKindFlag));
    // The draw bit is then cleared for vertices, the spare kind and boxes.
    for (int kind : {kVertices, kSpare, kBoxes}) drawKinds[kind] &= ~kDraw;
    drawKindColors[kVertices] = {1, 1, 0, 1};
    drawKindColors[kSpare] = {1, 0, 0, 1};
    drawKindColors[kEdges] = {1, 1, 1, 1};
    drawKindColors[kFaces] = {0.5f, 0.5f, 0.5f, 1};
    drawKindColors[kBoxes] = {0, 1, 0, 1};
}

// Unreferenced records go first, then every remaining one.
RenderState::~RenderState() {
    // The three texture references are released and the pointers cleared first, so the sweeps
    // below do not count them as still in use.
    RefCountedRelease(backgroundTexture);
    RefCountedRelease(currentTexture);
    RefCountedRelease(defaultTexture);
    backgroundTexture = nullptr;
    currentTexture = nullptr;
    defaultTexture = nullptr;
    DeleteUnusedTextures();
    DeleteAllTextures();
    // The sweeps delete records whose count is at or below 0; the loops after them delete every
    // record left, whatever its count.
    DeleteUnusedBuffers();
    DeleteUnusedMaterials();
    DeleteUnusedLights();
    DeleteUnusedVertexBuffers();
    // Each loop advances the head instead of unlinking, since the whole list goes.
    while (buffers) {
        RenderBuffer* b = buffers;
        buffers = b->next;
        b->ReleaseBuffer();
        delete b;
    }
    while (materials) {
        RenderMaterial* m = materials;
        materials = m->next;
        m->ReleaseD3dObject();
        delete m;
    }
    while (lights) DeleteLight(lights);
    while (vertexBuffers) {
        RenderVertexBuffer* v = vertexBuffers;
        vertexBuffers = v->next;
        v->ReleaseBuffer();
        delete v;
    }
    lightArray.clear();
    ReleaseStateBuffer();
}

// ---- Device binding ----------------------------------------------------------------

void RenderState::AttachDevice(YD3Device* d) {
    // A null device clears every interface pointer and both level flags.
    device = d;
    lpDD = d ? d->lpDD : nullptr;
    lpD3D = d ? d->lpD3D : nullptr;
    lpD3DDevice = d ? d->lpD3DDevice : nullptr;
    lpD3DViewport = d ? d->lpD3DViewport : nullptr;
    level5 = d && d->dx5InUse;
    lpD3D2 = d ? d->lpD3D2 : nullptr;
    lpD3DDevice2 = d ? d->lpD3DDevice2 : nullptr;
    lpD3DViewport2 = d ? d->lpD3DViewport2 : nullptr;
    level6 = d && d->dx6InUse;
    lpD3D3 = d ? d->lpD3D3 : nullptr;
    lpD3DDevice3 = d ? d->lpD3DDevice3 : nullptr;
    lpD3DViewport3 = d ? d->lpD3DViewport3 : nullptr;
    // A level counts only with its device.
    level6 = level6 && lpD3DDevice3;
    level5 = level5 && lpD3DDevice2;
}

bool RenderState::QueryDeviceCaps() {
    // Caps come from the highest level whose device is attached.
    IDirect3DDevice* d = level6 ? lpD3DDevice3 : level5 ? lpD3DDevice2 : lpD3DDevice;
    if (!d) return false;
    D3DDEVICEDESC hardware, emulation;
    // Both descriptions get a size that depends on the level in use.
    hardware.dwSize = emulation.dwSize = level6 ? 252 : level5 ? 204 : 172;
    lastResult = d->GetCaps(&hardware, &emulation);
    if (DxFailed(lastResult)) return false;
    // The hardware description is used when it names a colour model; otherwise the emulation one
    // is used.
    const D3DDEVICEDESC& c = hardware.dcmColorModel ? hardware : emulation;
    // A reported buffer size of 0 keeps the previous maxBufferSize, and a vertex count of 0 falls
    // back to 1024.
    if (c.dwMaxBufferSize) maxBufferSize = static_cast<int32_t>(c.dwMaxBufferSize);
    maxVertexCount = c.dwMaxVertexCount ? static_cast<int32_t>(c.dwMaxVertexCount) : 1024;
    const D3DPRIMCAPS& t = c.dpcTriCaps;
    const DWORD cullAll = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    // Culling counts as available only when none, clockwise and counter-clockwise are all
    // supported.
    canCull = (t.dwMiscCaps & cullAll) == cullAll;
    // RGB lighting comes from the colour model, else from the lighting model, else it is assumed.
    if (c.dcmColorModel)
        rgbLighting = (c.dcmColorModel & D3DCOLOR_RGB) != 0;
    else if (c.dlcLightingCaps.dwLightingModel)
        rgbLighting = c.dlcLightingCaps.dwLightingModel == D3DLIGHTINGMODEL_RGB;
    else
        rgbLighting = true;
    vertexFog = (t.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
    tableFog = (t.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
    const DWORD f = t.dwTextureFilterCaps;
    mipMap = true;
    // The best filter is the first supported of linear-mip-linear, mip-linear and mip-nearest.
    // Without any of them mipmapping is off and only plain linear filtering is checked.
    if (f & D3DPTFILTERCAPS_LINEARMIPLINEAR)
        bestFilter = 6;
    else if (f & D3DPTFILTERCAPS_MIPLINEAR)
        bestFilter = 4;
    else if (f & D3DPTFILTERCAPS_MIPNEAREST)
        bestFilter = 3;
    else {
        mipMap = false;
        bestFilter = (f & D3DPTFILTERCAPS_LINEAR) ? 2 : 1;
    }
    bestBlend = (t.dwTextureBlendCaps & D3DPTBLENDCAPS_MODULATEALPHA) ? 4 : 2;
    noTextureAlpha = !(t.dwTextureCaps & D3DPTEXTURECAPS_ALPHA);
    alphaTest = (t.dwAlphaCmpCaps & D3DPCMPCAPS_GREATER) != 0;
    squareOnly = (t.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    textureBorder = (t.dwTextureCaps & D3DPTEXTURECAPS_BORDER) != 0;
    // Limits are floored to a power of two, so a reported maximum width of 1000 gives 512. When
    // either maximum is 0, both become 1024.
    if (c.dwMaxTextureWidth && c.dwMaxTextureHeight) {
        maxTextureWidth = FloorPowerOfTwo(c.dwMaxTextureWidth);
        maxTextureHeight = FloorPowerOfTwo(c.dwMaxTextureHeight);
    } else {
        maxTextureWidth = maxTextureHeight = 1024;
    }
    textureWidth = maxTextureWidth;
    textureHeight = maxTextureHeight;
    if (c.dwMinTextureWidth && c.dwMinTextureHeight) {
        // Minimums are capped at the maxima and then floored: a minimum of 3 with a maximum of
        // 1024 gives 2. A 0 in either gives 1.
        minTextureWidth = FloorPowerOfTwo(std::min<DWORD>(c.dwMinTextureWidth, maxTextureWidth));
        minTextureHeight = FloorPowerOfTwo(std::min<DWORD>(c.dwMinTextureHeight, maxTextureHeight));
    } else {
        minTextureWidth = minTextureHeight = 1;
    }
    return true;
}

void RenderState::ReleaseStateBuffer() {
    if (stateBuffer_ && stateBuffer_->Locked()) stateBuffer_->Unlock();
    DxRelease(stateBuffer_);
    bufferStart_ = bufferPos_ = nullptr;
    bufferCapacity_ = 0;
    vertexBytes_ = 0;
}

bool RenderState::LockStateBuffer() {
    if (!stateBuffer_) return false;
    D3DEXECUTEBUFFERDESC desc;
    desc.dwSize = sizeof desc;
    void* data = nullptr;
    lastResult = stateBuffer_->Lock(&desc, &data);
    // A failed lock leaves the write pointers null, which AppendStates reads as no open buffer.
    if (DxFailed(lastResult) || !data) {
        bufferStart_ = bufferPos_ = nullptr;
        return false;
    }
    bufferStart_ = bufferPos_ = static_cast<uint8_t*>(data);
    // The capacity is what Lock reports, not the requested size.
    bufferCapacity_ = static_cast<int32_t>(desc.dwBufferSize);
    return true;
}

bool RenderState::SetState() {
    // Every format index is reset to -1, meaning none, before ClassifyTextureFormats fills them.
    textureMemoryOk = true;
    squareOnly = false;
    for (int32_t* f :
         {&palette8Format, &palette4Format, &rgbFormat, &rgb24Format, &rgb16Format, &rgbaFormat,
          &rgba32Format, &rgbaMultiAlphaFormat, &rgbaOneAlphaFormat, &spareFormats[0], &spareFormats[1]}) {
        *f = -1;
    }
    QueryDeviceCaps();

    // Any old state buffer goes before a new one of kStateBufferSize is made and locked. ok is
    // true only when both steps succeed.
    ReleaseStateBuffer();
    bool ok = false;
    if (lpD3DDevice) {
        D3DEXECUTEBUFFERDESC desc;
        desc.dwSize = sizeof desc;
        desc.dwFlags = D3DDEB_BUFSIZE;
        desc.dwBufferSize = kStateBufferSize;
        lastResult = lpD3DDevice->CreateExecuteBuffer(&desc, &stateBuffer_, nullptr);
        ok = !DxFailed(lastResult) && LockStateBuffer();
    }

    UpdateBackgroundMaterial();
    // The cached cull mode is reset to none, so SetCullMode sends any other mode.
    cullModeSent = kCullNone;

    // Own vertex processing needs the option, RGB lighting and a level 5 or level 6 device.
    ownVertexProcessing = softwareTransformOption && rgbLighting && (level5 || level6);
    reversedDepth = device && device->floatDepth;
    // Reversed depth is dropped when its render state cannot be set.
    if (reversedDepth && DxFailed(SetRenderState(D3DRENDERSTATE_DEPTHREVERSED, 1))) reversedDepth = false;
    // The first clear already needs it: an execute buffer runs it now.
    if (reversedDepth && !level5 && !level6) FlushExecuteBuffer();
    if (ownVertexProcessing) SetRenderState(kCullMode, kCullNone);

    // Matrix handles are made when missing and loaded: view and projection from the stored
    // matrices, world as identity.
    SetMatrixHandle(viewHandle, viewMatrix);
    SetMatrixHandle(projectionHandle, projectionMatrix);
    Matrix4 identity;
    identity.SetIdentity();
    SetMatrixHandle(worldHandle, identity);
    if (ownVertexProcessing) worldChanged = true;

    // The three handles are bound through the execute buffer at every level.
    const D3DSTATE transforms[3] = {{D3DTRANSFORMSTATE_WORLD, worldHandle},
                                    {D3DTRANSFORMSTATE_VIEW, viewHandle},
                                    {D3DTRANSFORMSTATE_PROJECTION, projectionHandle}};
    AppendStates(D3DOP_STATETRANSFORM, transforms, 3);

    // The default material is sent and texture formats are sorted; the result reports only the
    // state buffer.
    SetDefaultMaterial(defaultMaterial, defaultMaterialValues);
    ClassifyTextureFormats();
    return ok;
}

// Creates the handle when missing and sets the matrix; a failed creation
// skips setting it.
void RenderState::SetMatrixHandle(D3DMATRIXHANDLE& handle, const Matrix4& m) {
    if (!lpD3DDevice) return;
    if (!handle && DxFailed(lpD3DDevice->CreateMatrix(&handle))) {
        handle = 0;
        return;
    }
    D3DMATRIX d;
    // d.m is filled byte for byte from the Matrix4's m.
    std::memcpy(d.m, m.m, sizeof d.m);
    lastResult = lpD3DDevice->SetMatrix(handle, &d);
}

void RenderState::ClassifyTextureFormats() {
    if (!device) return;
    // lastPlain tracks the last format that is neither indexed nor palettized, as the final
    // fallback for rgbFormat.
    int lastPlain = -1;
    // Later matches overwrite earlier ones, so the last format of each kind wins.
    for (int i = 0; i < device->numTextureFormats; ++i) {
        const YD3TextureFormat& f = device->textureFormats[i];
        const DDPIXELFORMAT& pf = f.desc.ddpfPixelFormat;
        if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
            palette8Format = i;
        } else if (pf.dwFlags & DDPF_PALETTEINDEXED4) {
            palette4Format = i;
        } else if (!f.palettized) {
            // A 24-bit format with 8 red bits and no alpha is both the 24-bit and the default RGB
            // choice.
            if (pf.dwRGBBitCount == 24 && f.redBits == 8 && f.alphaBits == 0) {
                rgb24Format = rgbFormat = i;
            } else if (f.redBits >= 5 && f.redBits <= 7 && f.alphaBits == 0) {
                rgb16Format = i;
            } else if (pf.dwRGBBitCount == 32 && f.redBits == 8 && f.alphaBits == 8) {
                rgba32Format = rgbaFormat = i;
            } else if (f.redBits && f.alphaBits) {
                (f.alphaBits == 1 ? rgbaOneAlphaFormat : rgbaMultiAlphaFormat) = i;
            }
            lastPlain = i;
        }
    }
    // RGB prefers 24-bit, then 16-bit, then any plain format. RGBA prefers 32-bit, then multi-bit
    // alpha, then one-bit alpha.
    if (rgbFormat < 0) rgbFormat = rgb16Format;
    if (rgbaFormat < 0) rgbaFormat = rgbaMultiAlphaFormat >= 0 ? rgbaMultiAlphaFormat : rgbaOneAlphaFormat;
    if (rgbFormat < 0) rgbFormat = lastPlain;
    // textureCaps gets one bit for each format group found.
    textureCaps = 0;
    if (palette4Format >= 0) textureCaps |= 0x08;
    if (palette8Format >= 0) textureCaps |= 0x10;
    if (rgbFormat >= 0) textureCaps |= 0x0100;
    if (rgbaFormat >= 0) textureCaps |= 0x0400;
}

int RenderState::FindTextureFormat(const DDPIXELFORMAT& wanted, DDPIXELFORMAT& out) const {
    if (!device) return -1;
    for (int i = 0; i < device->numTextureFormats; ++i) {
        const DDPIXELFORMAT& pf = device->textureFormats[i].desc.ddpfPixelFormat;
        // A match needs equal flags, bit count and all four masks.
        if (pf.dwFlags == wanted.dwFlags && pf.dwRGBBitCount == wanted.dwRGBBitCount &&
            pf.dwRBitMask == wanted.dwRBitMask && pf.dwGBitMask == wanted.dwGBitMask &&
            pf.dwBBitMask == wanted.dwBBitMask && pf.dwRGBAlphaBitMask == wanted.dwRGBAlphaBitMask) {
            out = pf;
            return i;
        }
    }
    // The RGB fallback returns its index without writing out; the 8-bit palette fallback fills
    // out.
    if (rgbFormat >= 0) return rgbFormat;
    if (palette8Format >= 0) {
        out = device->textureFormats[palette8Format].desc.ddpfPixelFormat;
        return palette8Format;
    }
    return -1;
}

// ---- The pending execute buffer ------------------------------------------------------

bool RenderState::AppendStates(uint8_t opcode, const D3DSTATE* records, int count) {
    // For example, 3 records take 4 + 3 × 8 = 28 bytes, and 4 more are kept free for the exit
    // instruction FlushExecuteBuffer appends.
    const int bytes = static_cast<int>(sizeof(D3DINSTRUCTION) + sizeof(D3DSTATE) * count);
    const int exitBytes = static_cast<int>(sizeof(D3DINSTRUCTION));
    // The buffer is locked on first use. When that fails, the records are only counted in
    // droppedStates.
    if (!bufferStart_ && !LockStateBuffer()) {
        droppedStates += count;
        return false;
    }
    // A full buffer is flushed and locked again. Records that do not fit even in the empty buffer
    // are dropped and counted.
    if (PendingBytes() + bytes + exitBytes > bufferCapacity_) {
        FlushExecuteBuffer();
        if (!bufferStart_ || bytes + exitBytes > bufferCapacity_) {
            droppedStates += count;
            return false;
        }
    }
    D3DINSTRUCTION in;
    // Each instruction header names the opcode, the record size and the count, and its records
    // follow directly.
    in.bOpcode = opcode;
    in.bSize = sizeof(D3DSTATE);
    in.wCount = static_cast<WORD>(count);
    std::memcpy(bufferPos_, &in, sizeof in);
    std::memcpy(bufferPos_ + sizeof in, records, sizeof(D3DSTATE) * count);
    bufferPos_ += bytes;
    return true;
}

bool RenderState::AppendState(uint8_t opcode, int state, int value) {
    const D3DSTATE record{static_cast<DWORD>(state), static_cast<DWORD>(value)};
    return AppendStates(opcode, &record, 1);
}

int RenderState::FlushExecuteBuffer() {
    // An empty or missing buffer returns 0 without executing.
    if (!stateBuffer_ || !bufferStart_ || bufferPos_ == bufferStart_) return 0;
    D3DINSTRUCTION exit;
    exit.bOpcode = D3DOP_EXIT;
    // AppendStates keeps room for this exit after its own records.
    std::memcpy(bufferPos_, &exit, sizeof exit);
    bufferPos_ += sizeof exit;
    stateBuffer_->Unlock();
    D3DEXECUTEDATA data;
    data.dwSize = sizeof data;
    // Vertices sit at the start as 32-byte records, with the instructions after them; with
    // vertexBytes_ 0 the whole written part is instructions.
    data.dwVertexCount = static_cast<DWORD>(vertexBytes_ / 32);
    data.dwInstructionOffset = static_cast<DWORD>(vertexBytes_);
    data.dwInstructionLength = static_cast<DWORD>(bufferPos_ - bufferStart_ - vertexBytes_);
    stateBuffer_->SetExecuteData(&data);
    if (lpD3DDevice && lpD3DViewport) {
        // BeginScene and EndScene wrap the execution only when no scene is open; inside a scene it
        // just runs.
        const bool wrap = sceneNesting == 0;
        if (wrap) {
            lpD3DDevice->BeginScene();
            sceneNesting = 1;
        }
        lastResult = lpD3DDevice->Execute(stateBuffer_, lpD3DViewport, D3DEXECUTE_UNCLIPPED);
        if (wrap) {
            lpD3DDevice->EndScene();
            sceneNesting = 0;
        }
    }
    // The buffer is locked again for further records. The capacity is returned, or lastResult when
    // the lock fails.
    bufferStart_ = bufferPos_ = nullptr;
    if (!LockStateBuffer()) return lastResult;
    return bufferCapacity_;
}

// ---- Routing -------------------------------------------------------------------------

int RenderState::SetRenderState(int state, int value) {
    // Level 6 goes straight to the third device and level 5 to the second; otherwise the record is
    // appended. The result is 0 when there is no state buffer or the record was appended, and
    // lastResult when it was dropped.
    if (level6) return lpD3DDevice3->SetRenderState(state, value);
    if (level5) return lpD3DDevice2->SetRenderState(state, value);
    if (!stateBuffer_) return 0;
    return AppendState(D3DOP_STATERENDER, state, value) ? 0 : lastResult;
}

int RenderState::SetExecuteState(int state, int value) {
    // Only level 6 bypasses the buffer here; a level 5 device gets the record through the execute
    // buffer.
    if (level6) return lpD3DDevice3->SetRenderState(state, value);
    if (!stateBuffer_) return 0;
    return AppendState(D3DOP_STATERENDER, state, value) ? 0 : lastResult;
}

int RenderState::SetLightState(int state, int value) {
    // Only level 5 sends light states directly; otherwise they go into the execute buffer.
    if (level5) return lpD3DDevice2->SetLightState(state, value);
    if (!stateBuffer_) return 0;
    return AppendState(D3DOP_STATELIGHT, state, value) ? 0 : lastResult;
}

int RenderState::SetExecuteLightState(int state, int value) {
    // Only level 6 sends directly here; level 5 uses the execute buffer.
    if (level6) return lpD3DDevice3->SetLightState(state, value);
    if (!stateBuffer_) return 0;
    return AppendState(D3DOP_STATELIGHT, state, value) ? 0 : lastResult;
}

// ---- Cached setters ------------------------------------------------------------------

void RenderState::SetShadeMode(int mode) {
    // A repeated mode is not sent again.
    if (mode == shadeMode) return;
    shadeMode = mode;
    SetRenderState(kShadeMode, mode);
}

void RenderState::SetCullMode(int mode) {
    // Nothing is sent when the device cannot cull or the mode equals the one sent last.
    if (!canCull || mode == cullModeSent) return;
    cullModeSent = mode;
    SetRenderState(kCullMode, mode);
}

void RenderState::SetCulling(bool cull, bool clockwise) {
    SetCullMode(!cull ? kCullNone : clockwise ? kCullClockwise : kCullCounterClockwise);
}

void RenderState::SetCullFlags(bool cull, bool clockwise) {
    // The wanted culling is stored so ApplyGlobalStates can send it again.
    cullWanted = cull;
    clockwiseFront = clockwise;
    SetCulling(cull, clockwise);
}

void RenderState::ClearTexture() {
    if (currentTextureHandle == 0) return;
    currentTextureHandle = 0;
    SetExecuteState(kTextureHandle, 0);
}

void RenderState::SetTexturing(bool on) {
    // Turning off clears the texture handle before the flag changes; turning on sends nothing.
    if (!on) ClearTexture();
    texturingOn = on;
}

void RenderState::SetTextureAddressing(bool u, bool v) {
    // Only level 5 devices take this, and an unchanged pair is skipped. Wrapping sends 1,
    // otherwise 3.
    if (!level5 || (u == wrapU && v == wrapV)) return;
    wrapU = u;
    wrapV = v;
    lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, u ? 1 : 3);
    lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, v ? 1 : 3);
}

void RenderState::EmitTextureFilterStates() {
    // These three records go into the execute buffer at every level.
    const D3DSTATE records[3] = {{D3DRENDERSTATE_TEXTUREMAG, static_cast<DWORD>(magFilter)},
                                 {D3DRENDERSTATE_TEXTUREMIN, static_cast<DWORD>(minFilter)},
                                 {D3DRENDERSTATE_TEXTUREMAPBLEND, static_cast<DWORD>(textureBlend)}};
    AppendStates(D3DOP_STATERENDER, records, 3);
}

int RenderState::SetMinFilterByName(const char* name) {
    // An unknown name gives -1 and leaves the filter unchanged; the value is returned either way.
    const int value = FilterFromName(name);
    if (value != -1) minFilter = value;
    return value;
}

int RenderState::SetMagFilterByName(const char* name) {
    const int value = FilterFromName(name);
    if (value != -1) magFilter = value;
    return value;
}

// ---- State blocks ----------------------------------------------------------------------

void RenderState::SendBackground() { UpdateBackgroundMaterial(); }

void RenderState::ApplyAllStates() {
    const D3DSTATE transforms[3] = {{D3DTRANSFORMSTATE_WORLD, worldHandle},
                                    {D3DTRANSFORMSTATE_VIEW, viewHandle},
                                    {D3DTRANSFORMSTATE_PROJECTION, projectionHandle}};
    // The transforms, the texture reset and the background run as one execute before the state
    // blocks.
    AppendStates(D3DOP_STATETRANSFORM, transforms, 3);
    if (currentTextureHandle) {
        currentTextureHandle = 0;
        SetExecuteState(kTextureHandle, 0);
    }
    SendBackground();
    FlushExecuteBuffer();
    auto d = [](bool b) { return static_cast<DWORD>(b ? 1 : 0); };
    const DWORD fogColour = PackArgb(fogColor);
    // The render block must list exactly 24 records, the count passed to AppendStates.
    const D3DSTATE render[24] = {
        {D3DRENDERSTATE_SHADEMODE, static_cast<DWORD>(shadeMode)},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, d(texturePerspective)},
        {D3DRENDERSTATE_ZENABLE, zBuffering ? (wBuffering ? D3DZB_USEW : D3DZB_TRUE) : D3DZB_FALSE},
        // Without texture alpha transparency is stippled, unless the
        // stippled-transparency option is off.
        {D3DRENDERSTATE_STIPPLEDALPHA, d(noTextureAlpha && alphaStipple)},
        {D3DRENDERSTATE_STIPPLEENABLE, d(noTextureAlpha && alphaStipple)},
        {D3DRENDERSTATE_ZWRITEENABLE, d(zWrites)},
        {D3DRENDERSTATE_ZFUNC, static_cast<DWORD>(zFunc)},
        {D3DRENDERSTATE_BLENDENABLE, d(blending)},
        {D3DRENDERSTATE_ALPHATESTENABLE, d(alphaTesting)},
        {D3DRENDERSTATE_SRCBLEND, static_cast<DWORD>(srcBlend)},
        {D3DRENDERSTATE_DESTBLEND, static_cast<DWORD>(destBlend)},
        {D3DRENDERSTATE_ALPHAFUNC, static_cast<DWORD>(alphaFunc)},
        {D3DRENDERSTATE_TEXTUREADDRESS, 1},
        {D3DRENDERSTATE_WRAPU, 0},
        {D3DRENDERSTATE_WRAPV, 0},
        {D3DRENDERSTATE_TEXTUREMAG, static_cast<DWORD>(magFilter)},
        {D3DRENDERSTATE_TEXTUREMIN, static_cast<DWORD>(minFilter)},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, static_cast<DWORD>(textureBlend)},
        {D3DRENDERSTATE_FILLMODE, static_cast<DWORD>(fillMode)},
        {D3DRENDERSTATE_DITHERENABLE, d(dithering)},
        {D3DRENDERSTATE_SPECULARENABLE, d(specular)},
        {D3DRENDERSTATE_ANTIALIAS, static_cast<DWORD>(antialias)},
        {D3DRENDERSTATE_FOGENABLE, d(fogOn)},
        {D3DRENDERSTATE_FOGCOLOR, fogColour},
    };
    AppendStates(D3DOP_STATERENDER, render, 24);
    // Ambient goes out with alpha forced to 0, fog mode as 0 while fog is off, and the fog floats
    // as their raw bit patterns.
    const float ambient[4] = {ambientColor[0], ambientColor[1], ambientColor[2], 0};
    auto bits = [](float f) { return std::bit_cast<DWORD>(f); };
    const D3DSTATE light[5] = {
        {D3DLIGHTSTATE_AMBIENT, PackArgb(ambient)},
        {D3DLIGHTSTATE_FOGMODE, fogOn ? static_cast<DWORD>(fogMode) : 0u},
        {D3DLIGHTSTATE_FOGSTART, bits(fogStart)},
        {D3DLIGHTSTATE_FOGEND, bits(fogEnd)},
        {D3DLIGHTSTATE_FOGDENSITY, bits(fogDensity)},
    };
    AppendStates(D3DOP_STATELIGHT, light, 5);
    // A second flush runs both blocks before the direct states below.
    FlushExecuteBuffer();
    // Level 5 devices also get these states directly. Others only get texture perspective
    // appended, which stays pending until the next flush.
    if (level5) {
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, d(colorKey));
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_BLENDENABLE, d(blending2));
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, d(texturePerspective));
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_ANTIALIAS, static_cast<DWORD>(antialias));
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSU, wrapU ? 1 : 3);
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_TEXTUREADDRESSV, wrapV ? 1 : 3);
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_ALPHAREF, static_cast<DWORD>(alphaRef));
        lpD3DDevice2->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, static_cast<DWORD>(alphaFunc));
    } else {
        AppendState(D3DOP_STATERENDER, D3DRENDERSTATE_TEXTUREPERSPECTIVE, texturePerspective ? 1 : 0);
    }
}

void RenderState::ApplyGlobalStates() {
    // All of these go through SetRenderState, so by level they reach the device directly or
    // through the execute buffer.
    SetRenderState(D3DRENDERSTATE_ZENABLE, zBuffering ? (wBuffering ? D3DZB_USEW : D3DZB_TRUE) : D3DZB_FALSE);
    if (reversedDepth) SetRenderState(D3DRENDERSTATE_DEPTHREVERSED, 1);
    SetRenderState(D3DRENDERSTATE_SHADEMODE, shadeMode);
    SetRenderState(D3DRENDERSTATE_FILLMODE, fillMode);
    SendBackground();
    // Fog is turned off only once, when fogApplied says it was on.
    if (fogOn) {
        ApplyFog();
    } else if (fogApplied) {
        fogApplied = false;
        SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
    }
    const float ambient[4] = {ambientColor[0], ambientColor[1], ambientColor[2], 0};
    SetLightState(D3DLIGHTSTATE_AMBIENT, static_cast<int>(PackArgb(ambient)));
    SetCulling(cullWanted, clockwiseFront);
    SetCulling(cullWanted, clockwiseFront);
    // A texture handle left while texturing is off is cleared.
    if (!texturingOn && currentTextureHandle) ClearTexture();
}

void RenderState::ReleaseDeviceObjects() {
    // Device objects go, but every record stays linked, so later setter calls can remake them for
    // a new device.
    for (RenderLight* l = lights; l; l = l->next) {
        l->ReleaseD3dLight();
        l->added = false;
    }
    for (RenderMaterial* m = materials; m; m = m->next) m->ReleaseD3dObject();
    ReleaseMaterialRef(backgroundMaterial);
    ReleaseMaterialRef(defaultMaterial);
    currentMaterial = nullptr;
    materialChanged = true;
    ReleaseTextureSurfaces();
    for (RenderBuffer* b = buffers; b; b = b->next) b->ReleaseBuffer();
    for (RenderVertexBuffer* v = vertexBuffers; v; v = v->next) v->ReleaseBuffer();
    // A matrix handle is zeroed when it is deleted or when no device is left; a failed delete
    // keeps the handle.
    for (D3DMATRIXHANDLE* h : {&viewHandle, &projectionHandle, &worldHandle}) {
        if (*h && lpD3DDevice && !DxFailed(lpD3DDevice->DeleteMatrix(*h))) *h = 0;
        if (!lpD3DDevice) *h = 0;
    }
    ReleaseStateBuffer();
}
