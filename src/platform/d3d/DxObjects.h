// The DirectDraw/Direct3D stand-in: plain reference-counted C++ objects with
// the operations, arguments and result codes the renderer uses, drawn with
// OpenGL framebuffer objects. One object serves every interface level of its
// kind: the level names are aliases, and asking an object for another level
// returns the same object (when the machine offers that level).
//
// Surfaces are top-down, as the renderer sees them; the GL framebuffers behind
// them are bottom-up. Rows are turned over in exactly two places: when a
// rectangle is handed to GL (clears, scissors, blits) and when pixels are read
// back.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/DxTypes.h"
#include "platform/d3d/MachineProfile.h"

class RenderWindow;
class DxSystem;
class DirectDraw;
class DirectDrawSurface;
class Direct3DDevice;
class Direct3DViewport;
class Direct3DExecuteBuffer;
class Direct3DLight;
class Direct3DVertexBuffer;

class DxUnknown {
public:
    DxUnknown() = default;
    DxUnknown(const DxUnknown&) = delete;
    DxUnknown& operator=(const DxUnknown&) = delete;

    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();
    // S_OK with a counted reference in *out, or E_NOINTERFACE.
    virtual HRESULT QueryInterface(const GUID& iid, void** out);

protected:
    virtual ~DxUnknown() = default;
    uint32_t refs_ = 1;
};

// Releases a reference held in 'p' and clears it.
template <class T>
void DxRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

class DirectDrawPalette : public DxUnknown {
public:
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, PALETTEENTRY* entries) const;
    HRESULT SetEntries(DWORD flags, DWORD base, DWORD count, const PALETTEENTRY* entries);

private:
    friend class DirectDraw;
    friend class DirectDrawSurface;
    friend class Direct3DTexture;
    std::array<PALETTEENTRY, 256> entries_{};
};

class DirectDrawClipper : public DxUnknown {
public:
    HRESULT SetHWnd(DWORD flags, RenderWindow* window);
    RenderWindow* Window() const { return window_; }

private:
    RenderWindow* window_ = nullptr;
};

class Direct3DTexture;

// Blt's flag for a copy that leaves out the source's colour-key pixels.
constexpr DWORD DDBLT_KEYSRC = 0x8000;

// A surface: a primary surface (the window's image on screen), an off-screen
// colour surface (back buffers), a z-buffer or a texture. Texture surfaces
// keep their pixels in memory in their own pixel format (DxTextures.cpp);
// they become a GL texture when a device loads or draws with them.
class DirectDrawSurface : public DxUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) const;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) const;
    HRESULT GetAttachedSurface(const DDSCAPS* caps, DirectDrawSurface** out);
    HRESULT GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out);
    HRESULT AddAttachedSurface(DirectDrawSurface* surface);
    HRESULT DeleteAttachedSurface(DWORD flags, DirectDrawSurface* surface);
    HRESULT SetClipper(DirectDrawClipper* clipper);
    HRESULT SetPalette(DirectDrawPalette* palette);
    HRESULT GetPalette(DirectDrawPalette** out);
    // Copies (scaled when the sizes differ) or, with DDBLT_COLORFILL, fills.
    // Null rectangles mean the whole surface. On the primary surface the
    // destination is in screen coordinates. With DDBLT_KEYSRC a colour-keyed
    // source leaves the destination alone where its pixels have the key.
    HRESULT Blt(const RECT* dest, DirectDrawSurface* source, const RECT* sourceRect, DWORD flags,
                const DDBLTFX* fx);
    // Primary of a flipping chain: shows the back buffer, scaled to the window.
    HRESULT Flip(DirectDrawSurface* target, DWORD flags);
    HRESULT IsLost() const { return lost_ ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore();

    // Test hook: the surface behaves as if its memory had gone.
    void MarkLost() { lost_ = true; }
    // The surface's pixels, top-down, 4 bytes (R, G, B, A) each. For the
    // primary surface: the window's client image. False when there is none.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Puts a picture (top-down R, G, B, A rows of width x height) at the
    // top-left corner of an off-screen colour surface, as a GDI copy into the
    // surface's DC would; the part beyond the surface is dropped.
    HRESULT WritePixels(const uint8_t* rgba, int width, int height);

    // ---- Texture surfaces (DxTextures.cpp) ----
    // Hands out the pixels of a texture surface (the whole surface; the
    // pitch in desc). One lock at a time.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void** data);
    HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, DWORD flags, void** data);
    HRESULT Unlock(const RECT* rect);
    HRESULT SetColorKey(DWORD flags, const DDCOLORKEY* key);
    HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) const;
    bool IsTexture() const { return kind_ == Kind::Texture; }
    bool InVideoMemory() const { return videoMemory_; }
    // The GL texture of a texture surface's whole chain, uploaded when its
    // pixels changed since; 0 when it cannot be made.
    uint32_t GlTexture();
    int MipLevels() const;

    bool IsPrimary() const { return kind_ == Kind::Primary; }
    uint32_t Framebuffer() const { return framebuffer_; }
    int Width() const { return static_cast<int>(desc_.dwWidth); }
    int Height() const { return static_cast<int>(desc_.dwHeight); }
    DirectDrawSurface* ZBuffer() const { return zbuffer_; }
    DirectDraw* Owner() const { return owner_; }

private:
    friend class DirectDraw;
    friend class Direct3DTexture;
    enum class Kind { Primary, Colour, Depth, Texture };
    DirectDrawSurface(DirectDraw* owner, Kind kind, const DDSURFACEDESC2& desc);
    ~DirectDrawSurface() override;

    bool MakeGl();
    void FreeGl();
    HRESULT QueryTexture(void** out);
    HRESULT TextureBlt(const RECT* dest, DirectDrawSurface* source, const RECT* sourceRect, DWORD flags,
                       const DDBLTFX* fx);
    // The colour-keyed copy between GL colour surfaces; the rectangles are in
    // GL's bottom-up coordinates, the destination's within width x height.
    void KeyedBlt(const RECT& glDest, int width, int height, DirectDrawSurface* source, const RECT& glSource);
    bool UploadTexture();
    DirectDrawSurface* Top() { return mipTop_ ? mipTop_ : this; }
    RenderWindow* PresentWindow() const;
    bool SyncScreenImage();
    void PresentScreenImage();

    DirectDraw* owner_;
    Kind kind_;
    DDSURFACEDESC2 desc_;
    bool lost_ = false;
    bool videoMemory_ = false;
    DWORD bytes_ = 0;
    uint32_t framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;   // primary: size of the window image
    DirectDrawSurface* backBuffer_ = nullptr;  // primary of a flipping chain: owned
    DirectDrawSurface* chainFront_ = nullptr;  // back buffer of a chain: its primary
    DirectDrawSurface* zbuffer_ = nullptr;     // counted
    DirectDrawClipper* clipper_ = nullptr;     // counted
    DirectDrawPalette* palette_ = nullptr;     // counted
    // Texture surfaces: pixels in the surface's format, rows lPitch apart.
    std::vector<uint8_t> texels_;
    bool locked_ = false;
    bool texelsChanged_ = true;  // the GL texture (of the chain's top) is out of date
    bool colourKeyed_ = false;
    DDCOLORKEY colourKey_;
    DirectDrawSurface* mipNext_ = nullptr;  // the next smaller level: counted
    DirectDrawSurface* mipTop_ = nullptr;   // a lower level's top: not counted
    DWORD textureCharge_ = 0;               // texture memory charged (top of a chain)
};

using IDirectDrawSurface = DirectDrawSurface;
using IDirectDrawSurface4 = DirectDrawSurface;
using IDirectDrawClipper = DirectDrawClipper;
using IDirectDrawPalette = DirectDrawPalette;

using LPDDENUMMODESCALLBACK = HRESULT (*)(DDSURFACEDESC* desc, void* context);
constexpr HRESULT DDENUMRET_CANCEL = 0, DDENUMRET_OK = 1;

// DirectDraw on one adapter of the machine profile. Serves IDirectDraw and
// IDirectDraw4; queried as IDirect3D (any level) it hands out the adapter's
// Direct3D object.
class DirectDraw : public DxUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT GetDisplayMode(DDSURFACEDESC* desc) const;
    HRESULT EnumDisplayModes(DWORD flags, const DDSURFACEDESC* filter, void* context,
                             LPDDENUMMODESCALLBACK callback) const;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD depth);
    HRESULT RestoreDisplayMode();
    HRESULT SetCooperativeLevel(RenderWindow* window, DWORD flags);
    HRESULT CreateSurface(const DDSURFACEDESC* desc, DirectDrawSurface** out, void* outer);
    HRESULT CreateSurface(const DDSURFACEDESC2* desc, DirectDrawSurface** out, void* outer);
    HRESULT CreateClipper(DWORD flags, DirectDrawClipper** out, void* outer);
    HRESULT CreatePalette(DWORD flags, const PALETTEENTRY* entries, DirectDrawPalette** out, void* outer);
    HRESULT GetCaps(DDCAPS* driver, DDCAPS* emulation) const;
    HRESULT GetAvailableVidMem(const DDSCAPS2* caps, DWORD* total, DWORD* free) const;
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* id, DWORD flags) const;
    HRESULT FlipToGDISurface();

    const DxProfileAdapter& Adapter() const { return adapter_; }
    DxSystem& System() const { return *system_; }
    RenderWindow* CooperativeWindow() const { return window_; }
    // Test hook: every surface of this DirectDraw object becomes lost.
    void LoseAllSurfaces();

private:
    friend class DxSystem;
    friend class DirectDrawSurface;
    friend class Direct3D;
    DirectDraw(DxSystem* system, const DxProfileAdapter& adapter);
    ~DirectDraw() override;

    DxSystem* system_;
    DxProfileAdapter adapter_;
    DxProfileMode mode_;
    RenderWindow* window_ = nullptr;
    bool exclusive_ = false;
    int exclusiveRefusals_ = 0;
    DWORD videoUsed_ = 0;
    DWORD textureUsed_ = 0;  // device textures placed in texture memory
    HRESULT CreateTextureSurface(const DDSURFACEDESC2& desc, DirectDrawSurface** out);
    std::vector<DirectDrawSurface*> surfaces_;  // not counted: every live surface
    class Direct3D* d3d_ = nullptr;             // not counted: lives while referenced
};

using IDirectDraw = DirectDraw;
using IDirectDraw4 = DirectDraw;

// ---- The Direct3D objects the device opens ------------------------------

using LPD3DENUMDEVICESCALLBACK = HRESULT (*)(GUID* guid, const char* description, const char* name,
                                             D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                                             void* context);
using LPD3DENUMTEXTUREFORMATSCALLBACK = HRESULT (*)(DDSURFACEDESC* desc, void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);
constexpr HRESULT D3DENUMRET_CANCEL = 0, D3DENUMRET_OK = 1;

class Direct3DMaterial : public DxUnknown {
public:
    HRESULT SetMaterial(const D3DMATERIAL* material);
    HRESULT GetMaterial(D3DMATERIAL* material) const;
    HRESULT GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* handle);
    const D3DMATERIAL& Data() const { return material_; }

private:
    friend class Direct3D;
    friend class Direct3DDevice;
    Direct3DMaterial() = default;
    ~Direct3DMaterial() override;
    D3DMATERIAL material_;
    Direct3DDevice* device_ = nullptr;
    D3DMATERIALHANDLE handle_ = 0;
};

// Direct3D of one DirectDraw object, at the adapter's highest level.
class Direct3D : public DxUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) const;
    // The two signatures of the two levels: without 'outer' a level-5 device
    // (IDirect3DDevice2), with it a level-6 device (IDirect3DDevice3).
    HRESULT CreateDevice(const GUID& driver, DirectDrawSurface* target, Direct3DDevice** out);
    HRESULT CreateDevice(const GUID& driver, DirectDrawSurface* target, Direct3DDevice** out, void* outer);
    HRESULT CreateViewport(Direct3DViewport** out, void* outer);
    HRESULT CreateMaterial(Direct3DMaterial** out, void* outer);
    HRESULT CreateLight(Direct3DLight** out, void* outer);
    // Level 6: a vertex buffer of the description's flexible format.
    HRESULT CreateVertexBuffer(const D3DVERTEXBUFFERDESC* desc, Direct3DVertexBuffer** out, DWORD flags,
                               void* outer);

    int Level() const { return level_; }
    // Test hook: the next 'n' vertex-buffer creations fail.
    int failVertexBuffers = 0;
    DirectDraw* Owner() const { return owner_; }

private:
    friend class DirectDraw;
    friend class DirectDrawSurface;
    Direct3D(DirectDraw* owner, int level);
    ~Direct3D() override;
    HRESULT MakeDevice(const GUID& driver, DirectDrawSurface* target, int level, Direct3DDevice** out);

    DirectDraw* owner_;  // counted
    int level_;
};

// The Direct3D face of a texture surface (its QueryInterface hands one out):
// a handle for TEXTUREHANDLE and the load from a system-memory copy. A load
// uploads the pixels to GL at once.
class Direct3DTexture : public DxUnknown {
public:
    HRESULT GetHandle(Direct3DDevice* device, D3DTEXTUREHANDLE* handle);
    // Copies the source chain's pixels, palette and colour key into this
    // surface's chain (same format, sizes and levels) and uploads them.
    HRESULT Load(Direct3DTexture* source);
    // Frees the GL texture; the next draw uploads it again.
    HRESULT Unload();
    DirectDrawSurface* Surface() const { return surface_; }
    // The live texture of a handle, or null.
    static Direct3DTexture* FromHandle(D3DTEXTUREHANDLE handle);

private:
    friend class DirectDrawSurface;
    explicit Direct3DTexture(DirectDrawSurface* surface);
    ~Direct3DTexture() override;
    DirectDrawSurface* surface_;  // counted
    D3DTEXTUREHANDLE handle_ = 0;
};

using IDirect3DTexture = Direct3DTexture;
using IDirect3DTexture2 = Direct3DTexture;
using IDirect3D = Direct3D;
using IDirect3D2 = Direct3D;
using IDirect3D3 = Direct3D;
using IDirect3DMaterial = Direct3DMaterial;

// One call that reached a recording device: a state (render, light or
// transform), an instruction of an executed buffer, an execution or a draw.
struct DxRecord {
    enum Kind { RenderState, LightState, Transform, Instruction, Execute, Draw };
    Kind kind;
    DWORD what;       // state or transform type, opcode, primitive type
    DWORD value;      // value, handle, record count, primitive count
    bool fromBuffer;  // came from an execute buffer's instruction stream
    bool operator==(const DxRecord&) const = default;
};

// Everything a device keeps between calls, in one record that all three
// interface levels share.
struct D3DDeviceState {
    DirectDrawSurface* target = nullptr;  // counted
    const DxProfileDriver* driver = nullptr;
    std::vector<Direct3DViewport*> viewports;  // counted
    Direct3DViewport* currentViewport = nullptr;
    std::map<D3DMATERIALHANDLE, Direct3DMaterial*> materials;  // not counted
    D3DMATERIALHANDLE nextMaterialHandle = 1;

    // The device's own state: what the renderer last set, whatever the route.
    std::array<DWORD, kD3DRenderStateCount> renderStates{};
    std::array<DWORD, kD3DLightStateCount> lightStates{};
    DWORD worldHandle = 0, viewHandle = 0, projectionHandle = 0;
    std::map<D3DMATRIXHANDLE, D3DMATRIX> matrices;
    D3DMATRIXHANDLE nextMatrixHandle = 1;
    int sceneDepth = 0;  // BeginScene without its EndScene
    // Vertices of the last PROCESSVERTICES of an executing buffer (32 bytes
    // each) and their format; TRIANGLE instructions draw from them.
    std::vector<uint8_t> processed;
    DWORD processedFormat = 0;
    DWORD processedCount = 0;

    // Recording: every call appended to 'log' while 'recording' is set.
    bool recording = false;
    std::vector<DxRecord> log;
    // Draws made (primitives handed to GL), counted always.
    int draws = 0;
    // Vertices drawn since GL last got the work (the draw path flushes it), in
    // this scene, and in the largest scene so far.
    DWORD verticesSinceFlush = 0;
    DWORD sceneVertices = 0;
    DWORD largestSceneVertices = 0;
    // Whether more lights than GL has were reported since they went over it.
    bool lightsOverTraced = false;
};

class Direct3DDevice : public DxUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT AddViewport(Direct3DViewport* viewport);
    HRESULT DeleteViewport(Direct3DViewport* viewport);
    HRESULT SetCurrentViewport(Direct3DViewport* viewport);
    HRESULT GetCurrentViewport(Direct3DViewport** out);
    HRESULT EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) const;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) const;
    HRESULT GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) const;
    // Test hook: the next 'n' material handle requests on this device fail.
    int failMaterialHandles = 0;

    // ---- Scenes, execute buffers and matrix handles (every level) ----
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT CreateExecuteBuffer(const D3DEXECUTEBUFFERDESC* desc, Direct3DExecuteBuffer** out, void* outer);
    // Runs the buffer's instruction stream: states take effect and triangles
    // are drawn now, in stream order. Only inside a scene.
    HRESULT Execute(Direct3DExecuteBuffer* buffer, Direct3DViewport* viewport, DWORD flags);
    HRESULT CreateMatrix(D3DMATRIXHANDLE* out);
    HRESULT SetMatrix(D3DMATRIXHANDLE handle, const D3DMATRIX* matrix);
    HRESULT GetMatrix(D3DMATRIXHANDLE handle, D3DMATRIX* matrix) const;
    HRESULT DeleteMatrix(D3DMATRIXHANDLE handle);

    // ---- States (level 5 and 6) ----
    HRESULT SetRenderState(DWORD state, DWORD value);
    HRESULT GetRenderState(DWORD state, DWORD* value) const;
    HRESULT SetLightState(DWORD state, DWORD value);
    HRESULT GetLightState(DWORD state, DWORD* value) const;

    // ---- Drawing (level 5: vertex types; level 6: flexible formats) ----
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices, DWORD count,
                          DWORD flags);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType, const void* vertices,
                                 DWORD count, const WORD* indices, DWORD indexCount, DWORD flags);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, const void* vertices, DWORD count,
                          DWORD flags);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD format, const void* vertices, DWORD count,
                                 const WORD* indices, DWORD indexCount, DWORD flags);
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, Direct3DVertexBuffer* buffer, DWORD start, DWORD count,
                            DWORD flags);
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, Direct3DVertexBuffer* buffer, const WORD* indices,
                                   DWORD indexCount, DWORD flags);

    int Level() const { return level_; }
    Direct3D* Owner() const { return d3d_; }
    D3DDeviceState& State() { return state_; }
    const D3DDeviceState& State() const { return state_; }

private:
    friend class Direct3D;
    friend class Direct3DMaterial;
    friend class Direct3DViewport;
    friend class DxGlDraw;
    Direct3DDevice(Direct3D* d3d, int level);
    ~Direct3DDevice() override;
    void Record(DxRecord::Kind kind, DWORD what, DWORD value, bool fromBuffer);
    HRESULT ApplyRenderState(DWORD state, DWORD value, bool fromBuffer);
    HRESULT ApplyLightState(DWORD state, DWORD value, bool fromBuffer);
    DWORD ProcessedDrawFlags(DWORD executeFlags) const;
    HRESULT Draw(D3DPRIMITIVETYPE type, DWORD format, const uint8_t* vertices, DWORD count,
                 const WORD* indices, DWORD indexCount, DWORD flags);

    Direct3D* d3d_;  // counted
    int level_;
    D3DDeviceState state_;
};

using IDirect3DDevice = Direct3DDevice;
using IDirect3DDevice2 = Direct3DDevice;
using IDirect3DDevice3 = Direct3DDevice;

class Direct3DViewport : public DxUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;

    HRESULT SetViewport(const D3DVIEWPORT* data);
    HRESULT GetViewport(D3DVIEWPORT* data) const;
    HRESULT SetViewport2(const D3DVIEWPORT2* data);
    HRESULT GetViewport2(D3DVIEWPORT2* data) const;
    HRESULT SetBackground(D3DMATERIALHANDLE material);
    HRESULT GetBackground(D3DMATERIALHANDLE* material, BOOL* valid) const;
    HRESULT AddLight(Direct3DLight* light);
    HRESULT DeleteLight(Direct3DLight* light);
    const std::vector<Direct3DLight*>& Lights() const { return lights_; }
    // Clears the rectangles (surface coordinates, clipped to the viewport) in
    // the target (background colour) and/or the z-buffer (far).
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags);

    Direct3DDevice* Device() const { return device_; }
    RECT Rect() const;

private:
    friend class Direct3D;
    friend class Direct3DDevice;
    explicit Direct3DViewport(Direct3D* d3d);
    ~Direct3DViewport() override;

    Direct3D* d3d_;
    Direct3DDevice* device_ = nullptr;  // not counted: the device holds the viewport
    bool set_ = false;
    D3DVIEWPORT2 data_;
    D3DMATERIALHANDLE background_ = 0;
    std::vector<Direct3DLight*> lights_;  // counted
};

class Direct3DLight : public DxUnknown {
public:
    HRESULT SetLight(const D3DLIGHT* light);
    HRESULT GetLight(D3DLIGHT* light) const;
    const D3DLIGHT& Data() const { return light_; }
    Direct3DViewport* Viewport() const { return viewport_; }

private:
    friend class Direct3D;
    friend class Direct3DViewport;
    Direct3DLight() = default;
    ~Direct3DLight() override = default;
    D3DLIGHT light_;
    bool set_ = false;
    Direct3DViewport* viewport_ = nullptr;  // not counted: the viewport holds the light
};

// An execute buffer: vertices and an instruction stream in one block of
// memory, written while locked and run by Direct3DDevice::Execute.
class Direct3DExecuteBuffer : public DxUnknown {
public:
    // Locks the whole buffer; its address in *data and its size in desc.
    HRESULT Lock(D3DEXECUTEBUFFERDESC* desc, void** data);
    HRESULT Unlock();
    HRESULT SetExecuteData(const D3DEXECUTEDATA* data);
    HRESULT GetExecuteData(D3DEXECUTEDATA* data) const;
    DWORD Size() const { return static_cast<DWORD>(bytes_.size()); }
    bool Locked() const { return locked_; }
    const uint8_t* Bytes() const { return bytes_.data(); }
    // Test hook: the next 'n' locks fail.
    int failLocks = 0;

private:
    friend class Direct3DDevice;
    explicit Direct3DExecuteBuffer(DWORD size) : bytes_(size, 0) {}
    ~Direct3DExecuteBuffer() override = default;
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
    D3DEXECUTEDATA data_;
};

// A vertex buffer of one flexible format in system memory.
class Direct3DVertexBuffer : public DxUnknown {
public:
    HRESULT Lock(DWORD flags, void** data, DWORD* size);
    HRESULT Unlock();
    HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) const;
    bool Locked() const { return locked_; }
    const uint8_t* Bytes() const { return bytes_.data(); }

private:
    friend class Direct3D;
    explicit Direct3DVertexBuffer(const D3DVERTEXBUFFERDESC& desc);
    ~Direct3DVertexBuffer() override = default;
    D3DVERTEXBUFFERDESC desc_;
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
};

// Bytes of one vertex of a flexible format; 0 for a format the stand-in does
// not draw (no position, or more than one set of texture coordinates).
DWORD FlexibleVertexSize(DWORD format);

// Diagnostics of the stand-in (a state GL cannot hold in full) go to the trace
// sink, which the renderer sets; nothing is sent while none is set. DxTrace
// formats one text printf-style and hands it to the sink.
void SetDxTraceSink(std::function<void(const char*)> sink);
void DxTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

using IDirect3DViewport = Direct3DViewport;
using IDirect3DViewport2 = Direct3DViewport;
using IDirect3DViewport3 = Direct3DViewport;
using IDirect3DLight = Direct3DLight;
using IDirect3DExecuteBuffer = Direct3DExecuteBuffer;
using IDirect3DVertexBuffer = Direct3DVertexBuffer;

// ---- The machine ----------------------------------------------------------

using LPDDENUMCALLBACKA = BOOL (*)(GUID* guid, const char* description, const char* driverName,
                                   void* context);

class GlContext;

// The stand-in's "installed DirectX": a machine profile and the GL context
// that draws every surface. The process has a default one; tests make their
// own with fixture profiles.
class DxSystem {
public:
    explicit DxSystem(MachineProfile profile);
    ~DxSystem();
    static DxSystem& Default();

    const MachineProfile& Profile() const { return profile_; }
    HRESULT DirectDrawEnumerate(LPDDENUMCALLBACKA callback, void* context) const;
    HRESULT DirectDrawCreate(const GUID* adapter, DirectDraw** out);
    // The 256 entries of the system palette (the 20 static colours, black between).
    void GetSystemPaletteEntries(DWORD start, DWORD count, PALETTEENTRY* entries) const;

    // The context that draws; the first call opens the surfaceless one unless
    // the GUI has set its own. Null when no GL can be had (see GlError).
    GlContext* Context();
    void SetContext(GlContext* context) { external_ = context; }
    const std::string& GlError() const { return glError_; }

private:
    MachineProfile profile_;
    GlContext* external_ = nullptr;
    std::string glError_;
};
