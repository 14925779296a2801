// YD3Device: the one object through which a view reaches DirectDraw and
// Direct3D. It finds adapters, display modes and drivers, chooses a driver and
// a mode, opens in a window or full screen, switches between them, changes
// driver or adapter, and owns the surfaces, z-buffer, Direct3D device and
// viewport that every frame clears and presents.
//
// Operations answer 1 for success and 0 for failure and keep the last result
// code and an error text. Driver and mode codes: kDecide (-25) the device
// decides, kWindow (-24, as a mode) render in the window, kNone (-100) none
// found.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "render/YDeviceCallbacks.h"
#include "platform/d3d/DxObjects.h"

class RenderWindow;

struct YD3Adapter {
    std::string driverName;
    std::string description;
    GUID guid;
    bool primaryDisplay = false;  // reported without a GUID
};

struct YD3Driver {
    std::string name;         // the Direct3D device name, used to select a driver
    std::string displayName;  // what menus show
    std::string description;
    D3DDEVICEDESC desc;  // hardware description for hardware, else emulation
    GUID guid;
    bool hardware = false;
    bool mmx = false, mmxSpeed = false;
    bool doesTextures = false;
    bool doesZBuffer = false;
    bool canRenderInWindow = false;
    bool linearFiltering = false;
};

struct YD3Mode {
    int32_t width = 0, height = 0, depth = 0;
    bool driverRendersDepth = false;
};

struct YD3TextureFormat {
    DDSURFACEDESC desc;
    BOOL palettized = 0;
    int32_t redBits = 0, blueBits = 0, greenBits = 0, alphaBits = 0, indexBits = 0;
};
static_assert(sizeof(YD3TextureFormat) == 108 + 24);

class YD3Device {
public:
    static constexpr int kDecide = -25;
    static constexpr int kWindow = -24;
    static constexpr int kNone = -100;
    static constexpr int kMaxAdapters = 10;
    static constexpr int kMaxDrivers = 15;
    static constexpr int kMaxModes = 60;
    static constexpr int kMaxTextureFormats = 20;
    static constexpr int kMaxClearRects = 30;
    static constexpr int kMinBufferSize = 50;
    static constexpr size_t kErrorTextSize = 256;  // including the terminating byte

    // Option flags of CreateFromHWND.
    static constexpr int kOnlySystemMemory = 1, kOnlyEmulation = 2, kPreferHardware = 0x10, kPreferRgb = 0x20;
    // Flag of ChangeDriver and ChangeDevice: stay in (or go to) the window.
    static constexpr int kInWindow = 8;

    // 'system' is the DirectX the device opens on; the default machine when null.
    explicit YD3Device(DxSystem* system = nullptr);
    ~YD3Device();
    YD3Device(const YD3Device&) = delete;
    YD3Device& operator=(const YD3Device&) = delete;

    // ---- Opening, switching, closing ----
    int CreateFromHWND(int options, const char* driverName, int driver, int mode, RenderWindow* renderWindow,
                       RenderWindow* frameWindow, YD3CreateCallback createCallback, void* createContext,
                       YD3ReleaseCallback releaseCallback, void* releaseContext);
    int ReleaseDevice();
    int FullscreenMode(int mode);
    int WindowMode(int width, int height);
    int ChangeDriver(int driver, int flags);
    int ChangeDevice(int adapter, int flags);
    int VerifyDriverAndMode(int& driver, int& mode);
    int PickDriver(DWORD depths) const;
    int PickDisplayMode(int driver) const;

    // ---- Display modes ----
    int SetDisplayModeIndex(int mode);
    int SelectDisplayMode(const char* text);
    int SelectDisplayMode(int width, int height, int depth);
    int GetDisplayModeText(std::string& text) const;
    static DWORD DepthToBits(int depth);

    // ---- Information ----
    int GetInfo(int code);
    DWORD GetTotalVideoMemory();
    DWORD GetFreeVideoMemory();
    const char* GetErrorText() const { return errorText.c_str(); }
    HRESULT GetLastResult() const { return lastResult; }
    static const char* GetErrorName(HRESULT code);
    static int ErrorNameCount();  // rows of the table behind GetErrorName
    bool IsDriverOkForWindowMode(int driver, int width, int height);
    bool IsCurrentDriverHardware() const;
    bool HasHardwareDriver(int flags) const;
    int ChangeToHardwareDriver(int flags);
    // Stores the code and the text: "%s" in 'message' becomes the code's name,
    // and the text ends with "\r\n" and is cut to fit kErrorTextSize. Returns 0.
    int SetError(HRESULT code, const std::string& message);

    // ---- Surfaces, viewport and presentation ----
    int CreateBuffers(RenderWindow* window, int width, int height, int depth, bool fullscreen);
    int CreatePalette();
    int CreateZBuffer(int width, int height, int driver);
    int CreateD3DDevice(int driver);
    void ReleaseSurfaces();
    int CreateViewport(int width, int height);
    void ReleaseViewport();
    int SetViewport(int x, int y, int width, int height);
    int ResetViewport();
    void GetViewport(int& x, int& y, int& width, int& height) const;
    int SetClearRects(int count, const D3DRECT* rects, int flags);
    int ClearBackBuffer(int flags);
    int ShowBackBuffer(int flags);
    int RestoreSurfaces(bool& restored);
    int Resize(RenderWindow* window, int sizeType, int width, int height);
    void OnMove();
    int Pause(bool pause);
    int RestorePalette();
    int RealizePalette();
    // Merges two rectangle lists into 'out' (at most 30); returns the count.
    static int MergeRects(const RECT* a, int countA, const RECT* b, int countB, RECT* out);
    // The frame last presented, top-down, 4 bytes (R, G, B, A) per pixel.
    bool ReadFrontBuffer(std::vector<uint8_t>& rgba, int& width, int& height);
    // The back buffer's pixels the same way: the whole buffer, of which a
    // frame fills the top left renderWidth x renderHeight.
    bool ReadBackBuffer(std::vector<uint8_t>& rgba, int& width, int& height);

    void SetClientSize(RenderWindow* window, int width, int height, bool fromFullscreen);
    void GetClientWin();
    int SetCooperativeLevel(RenderWindow* window, bool fullscreen);
    int SetDisplayMode(int width, int height, int depth);
    int RestoreDisplayMode();
    int FillBuffersBlack();

    // ---- State (the view reads these directly) ----
    RenderWindow* hwndRender = nullptr;
    RenderWindow* hwndFrame = nullptr;
    RenderWindow* hwndPrevParent = nullptr;
    RenderWindow* hwndFullscreen = nullptr;

    IDirect3D* lpD3D = nullptr;
    IDirect3DDevice* lpD3DDevice = nullptr;
    IDirect3DViewport* lpD3DViewport = nullptr;
    bool dx5InUse = false;
    IDirect3D2* lpD3D2 = nullptr;
    IDirect3DDevice2* lpD3DDevice2 = nullptr;
    IDirect3DViewport2* lpD3DViewport2 = nullptr;
    bool dx6InUse = false;
    IDirect3D3* lpD3D3 = nullptr;
    IDirect3DDevice3* lpD3DDevice3 = nullptr;
    IDirect3DViewport3* lpD3DViewport3 = nullptr;
    int32_t dxlevel = 0;

    std::array<YD3Adapter, kMaxAdapters> adapters;
    int numAdapters = 0;
    int primaryAdapter = -1;
    int currentAdapter = 0;

    std::array<YD3Driver, kMaxDrivers> drivers;
    int numDrivers = 0;
    int currentDriver = kNone;
    YD3Driver currentDriverRecord;
    int firstWindowEmulationDriver = -1;

    std::array<YD3TextureFormat, kMaxTextureFormats> textureFormats;
    int numTextureFormats = 0;
    int defaultTextureFormat = -1;
    int currentTextureFormat = -1;
    YD3TextureFormat currentTextureFormatRecord;

    IDirectDraw* lpDD = nullptr;
    IDirectDraw4* lpDD4 = nullptr;
    bool exclusiveRetried = false;
    DDDEVICEIDENTIFIER deviceIdentifier;
    bool adapterIsPrimary = false;

    IDirectDrawSurface* lpFrontBuffer = nullptr;
    IDirectDrawSurface* lpBackBuffer = nullptr;
    IDirectDrawSurface4* lpFrontBuffer4 = nullptr;
    IDirectDrawSurface4* lpBackBuffer4 = nullptr;
    IDirectDrawSurface* lpZBuffer = nullptr;
    bool backInVideoMemory = false;
    bool zInVideoMemory = false;
    // The z-buffer keeps depth in floating point: reversed depth (1 near, 0
    // far) then holds its precision from the near plane to the far one.
    bool floatDepth = false;

    std::array<YD3Mode, kMaxModes> modes;
    int numModes = 0;
    int currentMode = 0;
    YD3Mode currentFullscreenMode;

    bool fullscreen = false;
    YD3Mode desktopMode;
    int renderWidth = 0, renderHeight = 0;
    POINT clientOrigin;
    RECT screenRect;
    RECT viewportRect;

    bool paused = false;
    bool minimized = false;
    bool onlySystemMemory = false;
    bool onlyEmulation = false;
    bool bRenderingIsOK = false;

    YD3CreateCallback createCallback = nullptr;
    void* createContext = nullptr;
    YD3ReleaseCallback releaseCallback = nullptr;
    void* releaseContext = nullptr;
    int createBalance = 0;  // create calls not yet balanced by a release call

    HRESULT lastResult = 0;
    std::string errorText;

    // A: presented last time; B: to clear in the back buffer and present
    // next; C: to clear in the z-buffer.
    std::array<RECT, kMaxClearRects> clearRectsA, clearRectsB, clearRectsC;
    int numClearRectsA = 0, numClearRectsB = 0, numClearRectsC = 0;

    IDirectDrawClipper* lpClipper = nullptr;
    IDirectDrawPalette* lpPalette = nullptr;
    std::array<PALETTEENTRY, 256> workingPalette{};
    std::array<PALETTEENTRY, 256> systemPalette{};

    bool created = false;
    bool palettized = false;
    bool paletteSet = false;
    bool inDisplayChange = false;
    int savedWindowWidth = 0, savedWindowHeight = 0;
    int bufferWidth = kMinBufferSize, bufferHeight = kMinBufferSize;

private:
    int CreateDirectDraw();
    int ReadDesktopMode();
    int EnumDisplayModes();
    int CreateD3DInterfaces();
    int EnumDrivers();
    int EnumTextureFormats();
    int BuildAfterVerify(int driver, int mode);
    int FailOpen();
    void ReleaseInterfaces();
    void ReleaseDeviceInterfaces();
    int CallCreate(int width, int height);
    int CallRelease();
    void SetClearRectsWhole();
    void MarkModesForDriver(int driver);
    bool Renders(int driver, int depth) const;
    HRESULT MakeSurface(DDSURFACEDESC2& desc, IDirectDrawSurface4** out);
    HRESULT MakeSurface(DDSURFACEDESC& desc, IDirectDrawSurface** out);
    HRESULT DescribeSurface(DDSURFACEDESC& desc, IDirectDrawSurface* surface);
    int BlitToScreen(RECT source, RECT dest);
    void RestoreAfterLoss();

    static BOOL AdapterCallback(GUID* guid, const char* description, const char* driverName, void* context);
    static HRESULT ModeCallback(DDSURFACEDESC* desc, void* context);
    static HRESULT DriverCallback(GUID* guid, const char* description, const char* name,
                                  D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation, void* context);
    static HRESULT TextureFormatCallback(DDSURFACEDESC* desc, void* context);

    DxSystem* system_;
    bool preferHardware_ = false;
    bool preferRgb_ = false;
};
