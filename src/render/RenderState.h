// RenderState: the one object through which everything that draws talks to the
// Direct3D device. It holds the interfaces of the level in use (6, 5 or 3), a
// cache of every render state it has set (a state is sent only when its value
// changes), the transforms, the draw style, the window and viewport sizes and
// the record lists of materials, lights and buffers.
//
// Routing: at level 6 render states and the texture and material handles go
// to the device directly; at level 5 render and light states go directly and
// the handles through the pending execute buffer; at level 3 every state is an
// instruction in that buffer, which runs at the next flush. Without a device
// states are only cached.
//
// Texture records (RenderStateTextures.cpp) are counted records in one list,
// shared by name and url; a texture that does not fit in video memory goes
// through OnTextureMemoryOverflow's fixed sequence of lowerings.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Matrix4.h"
#include "platform/d3d/DxObjects.h"
#include "render/RenderRecords.h"
#include "render/RenderStateInterface.h"
#include "render/RenderTexture.h"

class YD3Device;
class YCamera;
class YTraversal;
class YvNode;

class RenderState : public RenderStateInterface {
public:
    // Render-state numbers used by callers.
    enum : int { kTextureHandle = 1, kShadeMode = 9, kCullMode = 22 };
    // Cull modes.
    enum : int { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };
    // Draw kinds, in the order of the draw-kind words.
    enum : int { kVertices = 0, kSpare = 1, kEdges = 2, kFaces = 3, kBoxes = 4 };
    // Bits of a draw-kind word.
    enum : int32_t {
        kDraw = 0x01,
        kLit = 0x02,
        kSmooth = 0x04,
        kTextured = 0x08,
        kKindFlag = 0x10,
        kKeepColor = 0x20
    };
    static constexpr int kStateBufferSize = 512;

    RenderState();
    virtual ~RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // ---- Device binding, capabilities, state blocks ----
    void AttachDevice(YD3Device* device);
    // Rebuilds all device-side state after AttachDevice; false when the state
    // buffer could not be made.
    bool SetState();
    bool QueryDeviceCaps();
    // Index of the device texture format equal to 'wanted' (flags, bit count,
    // masks), copied to 'out'; else the RGB format in use, else the 8-bit
    // palette format (copied); else -1.
    int FindTextureFormat(const DDPIXELFORMAT& wanted, DDPIXELFORMAT& out) const;
    void ClassifyTextureFormats();
    void ApplyAllStates();
    void ApplyGlobalStates();
    // Releases every Direct3D object the records and the state hold; the
    // records and their counts stay.
    void ReleaseDeviceObjects();
    void EmptyHook() {}
    void ToggleFlag() {}

    // ---- The pending execute buffer ----
    // Runs the pending instructions; nothing pending: 0. Returns the lock's
    // error when the buffer cannot be locked again, else its capacity.
    int FlushExecuteBuffer();
    // Appends one instruction of 8-byte state records. Flushes first when the
    // instruction and the closing EXIT would not fit. Without a locked buffer
    // (a relock failed) one lock is tried; when it fails the records are
    // dropped and counted in droppedStates. False when dropped.
    bool AppendStates(uint8_t opcode, const D3DSTATE* records, int count);
    int PendingBytes() const { return bufferStart_ ? static_cast<int>(bufferPos_ - bufferStart_) : 0; }
    int BufferCapacity() const { return bufferCapacity_; }
    bool BufferLocked() const { return bufferStart_ != nullptr; }
    IDirect3DExecuteBuffer* StateBuffer() const { return stateBuffer_; }

    // ---- One state, routed, not cached ----
    virtual int SetRenderState(int state, int value);
    virtual int SetExecuteState(int state, int value);
    virtual int SetLightState(int state, int value);
    virtual int SetExecuteLightState(int state, int value);

    // ---- Cached setters ----
    void SetShadeMode(int mode);
    void SetCullMode(int mode);
    // Stores the two flags and sets the cull mode from them.
    void SetCullFlags(bool cull, bool clockwiseFront);
    // The cull mode from two flags: none unless culling is wanted, else clockwise
    // or counter-clockwise. Nothing is sent when the device cannot cull.
    void SetCulling(bool cull, bool clockwiseFront);
    // Texturing on or off; off clears the current texture handle.
    void SetTexturing(bool on);
    void ClearTexture();
    void SetTextureAddressing(bool wrapU, bool wrapV);
    void EmitTextureFilterStates();
    int SetMinFilterByName(const char* name);
    int SetMagFilterByName(const char* name);

    // ---- Materials (RenderRecords.cpp) ----
    RenderMaterial* NewMaterial();
    bool SetMaterial(RenderMaterial*& slot, const Point3& ambient, const Point3& diffuse,
                     const Point3& specular, const Point3& emissive, float alpha, float power,
                     bool whiteDiffuse);
    bool SetBaseColor(RenderMaterial*& slot, const float rgba[4]);
    bool SetDefaultMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc);
    bool SetDefaultTexturedMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc);
    void ReleaseMaterials();
    void ReleaseMaterialHandles();
    void DeleteUnusedMaterials();

    // ---- Lights ----
    RenderLight* NewLight();
    bool SetLight(RenderLight*& slot);
    bool AddLightAtIndex(int index, RenderLight*& slot);
    // Switches the light at the index off and clears the entry; false when
    // the index is beyond the array.
    virtual bool RemoveLightAtIndex(int index);
    void UpdateAmbientLight();
    void ReleaseLights();
    void DeleteLight(RenderLight* light);
    void DeleteUnusedLights();

    // ---- Buffers ----
    RenderBuffer* NewBuffer();
    void ReleaseBuffers();
    void DeleteUnusedBuffers();
    bool NewVertexBuffer(RenderVertexBuffer*& slot, DWORD format, DWORD count);
    void ReleaseVertexBuffers();
    void DeleteUnusedVertexBuffers();

    // ---- Fog, background, ambient (RenderStateFog.cpp) ----
    void ApplyFog();
    bool UpdateBackgroundMaterial();
    float GetFogFactor(float distance) const;

    // ---- Texture records (RenderStateTextures.cpp) ----
    bool SelectTexture(RenderTexture*& texture) override;
    bool CreateTextureFromImage(RenderTexture*& texture, ImageBuffer* image, bool scale) override;
    bool CreateTextureFromPixels(RenderTexture*& texture, int unused, int width, int height, int components,
                                 const unsigned char* pixels) override;
    bool LoadTexture(RenderTexture*& texture, const char* name, const char* url, int fileType,
                     bool reload) override;
    bool FindTexture(RenderTexture*& texture, const char* url) override;
    // LoadTexture for a texture node that can wait for its picture: with
    // picturesOffFrame the file is read on a decode worker, and the record
    // stays kDecoding (not ready) until a later Load of it takes the picture.
    // True when the texture was made or shared, or its picture is on its way.
    bool StartTextureLoad(RenderTexture*& texture, const char* name, const char* url, int fileType, bool reload);
    // Pictures of texture files are read off the frame loop (StartTextureLoad).
    bool picturesOffFrame = false;
    bool FitTextureSize(int* width, int* height, int threshold) override;
    void ReleaseTextureSurfaces() override;
    bool ReleaseUnusedTextureSurfaces(int n) override;
    bool ReleaseMismatchedTextureSurfaces(int n) override;
    bool GetLargestTextureSize(short* width, short* height) override;
    void DeleteAllTextures() override;
    bool DeleteUnusedTextures() override;
    bool OnTextureMemoryOverflow(RenderTexture* texture) override;
    // A new record at the head of the list, count 1.
    D3dRenderTexture* NewTexture();
    void DeleteTexture(RenderTexture* texture);
    // A movie frame: as CreateTextureFromImage, from a surface's rectangle.
    bool CreateTextureFromSurfaces(RenderTexture*& texture, IDirectDrawSurface* surface,
                                   IDirectDrawPalette* palette, const DDSURFACEDESC& desc, const RECT& rect,
                                   int targetWidth = 0, int targetHeight = 0);
    // Maximum := the largest powers of two not above; the current limit := the maximum.
    void SetMaxTextureSize(int w, int h);
    // The current limit := per axis the smaller of the maximum and the largest
    // power of two not above the request.
    void SetTextureSize(int w, int h);
    void GetMaxTextureSize(int& w, int& h) const;
    // Makes the record's handle current (TEXTUREHANDLE sent).
    void MakeTextureCurrent(RenderTexture* texture);
    int TextureCount() const;

    // ---- Texture matrix (RenderStateTextureMatrix.cpp) ----
    // Stores the matrix (null: the identity) and the id that names its value;
    // the matrix counts as the identity exactly when the id is 0.
    void SetTextureMatrix(const Matrix4* matrix, int id) override;
    // Stores a matrix without an id of its own: the id moves on by one, so
    // texture coordinates are always transformed again.
    void LoadTextureMatrix(const Matrix4* matrix) override;
    // Back to the identity when it is not already; the id is kept.
    void ResetTextureMatrix() override;
    // A fresh id for a node whose texture matrix changed: the counter moves on
    // by one, skipping 0, which stands for the identity.
    int32_t NewTextureMatrixId();

    // ---- Draw styles, transforms, viewport (RenderStateView.cpp) ----
    int SetDrawStyle(int style);
    // The z test on (a w-buffer when the render state uses one) or off; sent
    // only when it changes.
    void SetZBuffer(bool on);
    // Makes the matrix the device's world matrix; the device's result.
    virtual int SetWorldMatrix(const Matrix4& m);
    int SetCamera(YCamera& camera);
    int ClearBuffers();
    int ClearForLayer(bool target, bool depth);
    int SetViewportRect(int x, int y, int w, int h);
    int SetFullViewport();
    void GetViewportRect(int& x, int& y, int& w, int& h) const;
    void SetResolutionMode(int mode);
    bool IsFullResolution() const { return resolutionMode == 0; }
    void SetWindowSize(int w, int h);
    void SetRenderSize(int w, int h);

    // ---- Device binding ----
    YD3Device* device = nullptr;
    IDirectDraw* lpDD = nullptr;
    IDirect3D* lpD3D = nullptr;
    IDirect3DDevice* lpD3DDevice = nullptr;
    IDirect3DViewport* lpD3DViewport = nullptr;
    bool level5 = false;
    IDirect3D2* lpD3D2 = nullptr;
    IDirect3DDevice2* lpD3DDevice2 = nullptr;
    IDirect3DViewport2* lpD3DViewport2 = nullptr;
    bool level6 = false;
    IDirect3D3* lpD3D3 = nullptr;
    IDirect3DDevice3* lpD3DDevice3 = nullptr;
    IDirect3DViewport3* lpD3DViewport3 = nullptr;
    HRESULT lastResult = 0;

    // ---- Frame bookkeeping ----
    int32_t frameNumber = 0;
    int32_t shellsDrawn = 0, primitivesDrawn = 0;
    int32_t lastShellsDrawn = 0, lastPrimitivesDrawn = 0;

    // ---- Capabilities ----
    int32_t maxBufferSize = 0;
    int32_t maxVertexCount = 1024;
    bool canCull = false;
    bool rgbLighting = true;
    // Scales the colour of every scene light (the view's lightScale setting).
    float lightScale = 1.0f;
    bool vertexFog = false;
    bool tableFog = false;
    bool mipMap = false;
    int32_t bestFilter = 1;
    bool alphaTest = false;
    bool noTextureAlpha = true;
    bool squareOnly = false;
    bool textureBorder = false;
    int32_t bestBlend = 2;
    int32_t maxTextureWidth = 1024, maxTextureHeight = 1024;
    int32_t textureWidth = 1024, textureHeight = 1024;
    int32_t minTextureWidth = 1, minTextureHeight = 1;
    bool textureMemoryOk = true;
    bool mipMapOption = false;  // mip-map even when the min filter is not a mip filter

    // ---- Texture formats (indices into the device's table, -1 absent) ----
    int32_t palette8Format = -1, palette4Format = -1, rgbFormat = -1, rgb24Format = -1, rgb16Format = -1,
            rgbaFormat = -1, rgba32Format = -1, rgbaMultiAlphaFormat = -1, rgbaOneAlphaFormat = -1;
    int32_t spareFormats[2] = {-1, -1};
    int32_t textureCaps = 0x110;

    // ---- Own vertex processing ----
    bool softwareTransformOption = true;
    bool ownVertexProcessing = false;
    bool materialChanged = true;
    bool vertexBuffersOn = false;

    // ---- Shell drawing ----
    // Faces keep their winding as given: the execute-buffer builders neither
    // reverse it nor add a two-sided pass.
    bool keepWinding = false;
    // Shells with vertex colours are drawn with those colours as they are (pre-lit).
    bool vertexColorMode = false;
    // Face colours are drawn as vertex colours (each vertex the mean of its faces);
    // follows the vertex colour option, which is on.
    bool faceColorsAsVertexColors = true;
    // Smooth shading even for faceted shells.
    bool forceSmooth = false;
    // In own vertex processing: the device culls back faces itself; otherwise the
    // shells cull in software.
    bool deviceCulling = false;

    // ---- Matrix handles ----
    D3DMATRIXHANDLE viewHandle = 0, projectionHandle = 0, worldHandle = 0;

    // ---- Cached render states ----
    bool zBuffering = true;
    bool wBuffering = false;
    // Depth runs from 1 at the near plane to 0 at the far one, in a z-buffer
    // that keeps it in floating point: the precision of a small near plane
    // then reaches the far end of a large world. Chosen with the device.
    bool reversedDepth = false;
    int32_t zFunc = 4;
    bool zWrites = true;
    bool dithering = false;
    bool alphaStipple = true;  // transparency drawn stippled (the option)
    bool specular = true;
    bool lighting = false;
    int32_t shadeMode = 2;  // Gouraud
    int32_t fillMode = 3;   // solid
    bool cullWanted = false;
    bool clockwiseFront = false;
    int32_t cullModeSent = kCullNone;
    bool texturingOn = false;
    bool texturesEnabled = false;  // the option
    int32_t antialias = 0;
    bool blending = false;
    bool blending2 = false;
    int32_t srcBlend = 5, destBlend = 6;
    bool alphaTesting = false;
    int32_t alphaFunc = 8, alphaRef = 255;
    bool colorKey = true;
    bool texturePerspective = true;
    bool wrapU = true, wrapV = true;
    int32_t minFilter = 1, magFilter = 1;
    int32_t textureBlend = 1;  // Decal
    uint32_t currentTextureHandle = 0;

    // ---- Texture placement: the texture options' transformation, also the
    // placement of a single object's texture (rotation about z in the third
    // component; translation and scale in s and t) ----
    Point3 textureRotation{0, 0, 0};
    Point3 textureScale{1, 1, 1};
    Point3 textureTranslation{0, 0, 0};

    // ---- Options stored for the drawing code (the browser's view options) ----
    bool twoSidedLighting = false;
    bool localViewer = false;
    bool antialiasedLines = false;
    bool triStrips = false;
    // The second material record of the material dialog; never applied.
    D3DMATERIAL secondMaterialValues;
    // The texture of single objects, loaded from an image file; one reference.
    RenderTexture* defaultTexture = nullptr;
    bool defaultTextureActive = false;

    // ---- Texture matrix ----
    Matrix4 textureMatrix;
    bool textureMatrixIdentity = true;
    int32_t textureMatrixId = 0;
    int32_t textureMatrixIdCounter = 0;  // the last id handed out

    // ---- Records ----
    RenderMaterial* materials = nullptr;
    RenderLight* lights = nullptr;
    RenderBuffer* buffers = nullptr;
    RenderVertexBuffer* vertexBuffers = nullptr;
    RenderTexture* textures = nullptr;
    std::vector<RenderLight*> lightArray;  // by light index; not owned
    RenderMaterial* defaultMaterial = nullptr;
    RenderMaterial* backgroundMaterial = nullptr;
    RenderTexture* backgroundTexture = nullptr;
    RenderTexture* currentTexture = nullptr;
    D3DTEXTUREHANDLE backgroundTextureHandle = 0;
    RenderMaterial* currentMaterial = nullptr;
    float currentColor[4] = {1, 1, 1, 1};
    uint32_t currentColorPacked = 0xFFFFFFFF;
    bool lit = true;
    int32_t rampSize = 16;
    D3DMATERIAL defaultMaterialValues;
    bool texturesReplaceDiffuse = true;
    // Lights in effect, kept by the light state element.
    int32_t lightsInEffect = 0;

    // ---- Fog, background, ambient ----
    bool fogOn = false;
    int32_t fogMode = 1;
    float fogStart = 0, fogEnd = 1, fogDensity = 1;
    bool fogColorFromBackground = false;
    float fogColor[4] = {0, 0, 0, 1};
    bool fogApplied = false;
    float backgroundColor[4] = {0, 0, 0, 1};
    float ambientColor[4] = {0.1f, 0.1f, 0.1f, 1};

    // ---- Draw kinds and style ----
    std::array<int32_t, 5> drawKinds{};
    std::array<std::array<float, 4>, 5> drawKindColors{};
    int32_t drawStyle = 6;  // Gouraud
    bool unlit = false;
    bool shadedWire = false;
    // Per-kind flag (0x10) of the kind applied last.
    bool kindFlag = false;

    // ---- Transforms ----
    Matrix4 worldMatrix;
    Matrix4 viewMatrix;
    Matrix4 projectionMatrix;
    Matrix4 viewProjection;
    uint8_t transformChanged[2] = {0, 0};
    bool worldChanged = true;

    // ---- Window and resolution ----
    int32_t windowWidth = 0, windowHeight = 0;
    int32_t resolutionMode = 0;
    int32_t renderWidth = 0, renderHeight = 0;

    // ---- The state buffer ----
    int32_t sceneNesting = 0;   // non-zero inside the caller's BeginScene/EndScene
    int32_t droppedStates = 0;  // records dropped while the buffer could not be locked

    // The current VRML 1.0 material pair, set by the material state element; the
    // VRML 1.0 shapes apply it when they draw. materialApplied is cleared whenever
    // the pair changes.
    YvNode* vrml1Material = nullptr;
    YvNode* vrml1BaseColor = nullptr;
    int32_t materialApplied = 0;

private:
    // LoadTexture, the picture read off the frame loop when offFrame.
    bool LoadTextureFile(RenderTexture*& texture, const char* name, const char* url, int fileType, bool reload,
                         bool offFrame);
    bool ApplyDefaultMaterial(RenderMaterial*& slot, const D3DMATERIAL& desc, bool white);
    bool LockStateBuffer();
    void ReleaseStateBuffer();
    // One state as a single-record instruction.
    bool AppendState(uint8_t opcode, int state, int value);
    void SetMatrixHandle(D3DMATRIXHANDLE& handle, const Matrix4& m);
    void SendBackground();

    IDirect3DExecuteBuffer* stateBuffer_ = nullptr;
    uint8_t* bufferStart_ = nullptr;
    uint8_t* bufferPos_ = nullptr;
    int32_t bufferCapacity_ = 0;
    int32_t vertexBytes_ = 0;
};

// The render state a traversal draws through: that of a YRenderStateTraversal
// (null when it has none), null for every other traversal.
RenderState* RenderStateOf(YTraversal& t);
