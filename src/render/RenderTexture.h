// Texture records of the render state: RenderTexture, the counted record that
// nodes share by name and url, and D3dRenderTexture, which makes its Direct3D
// texture from an image file, an image in memory, raw pixels or DirectDraw
// surfaces (movie frames).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d/DxObjects.h"

class ImageBuffer;
class PictureJob;
class RenderState;
class YD3Device;

class RenderTexture {
public:
    // Flag bits.
    static constexpr uint32_t kLoadFailed = 0x01;   // image unreadable or surfaces not made
    static constexpr uint32_t kTranslucent = 0x02;  // carries a used alpha channel
    static constexpr uint32_t kColourKeyed = 0x04;  // a source colour key is set
    static constexpr uint32_t kGrey = 0x08;         // a grey image
    static constexpr uint32_t kResident = 0x10;     // wants a surface
    static constexpr uint32_t kUsed = 0x20;         // selected since the last sweep
    static constexpr uint32_t kDecoding = 0x40;     // its picture is read off the frame loop

    RenderTexture() = default;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;
    virtual ~RenderTexture() = default;
    // Releases the device objects and marks the record as wanting a reload.
    virtual void ReleaseSurface() { flags |= kResident; }
    virtual bool IsReady() const = 0;

    bool Resident() const { return (flags & kResident) != 0; }

    int32_t refCount = 0;
    RenderTexture* next = nullptr;
    RenderTexture* previous = nullptr;
    std::string name;  // key for sharing by name
    std::string url;   // key for sharing by url
    int32_t fileType = 0;
    uint32_t flags = kResident;
    int16_t width = 0, height = 0;
    int16_t format = -1;  // device texture-format index
    int32_t frameStamp = 0;
    D3DTEXTUREHANDLE handle = 0;
};

class D3dRenderTexture : public RenderTexture {
public:
    ~D3dRenderTexture() override;
    void ReleaseSurface() override;
    // Ready: not resident, or surface and handle both present.
    bool IsReady() const override { return !Resident() || (surface && handle); }

    // (Re)makes the texture from the image file named by the record. With
    // offFrame the picture is read on a decode worker: the record is then
    // kDecoding and not ready, and the result false, until a later Load finds
    // the picture read and makes the texture of it. A Load while the picture
    // is on its way makes nothing and answers false.
    bool Load(YD3Device* device, RenderState& rs, bool offFrame = false);
    bool LoadFile(RenderState& rs, const char* name, int fileType, const char* url, bool offFrame = false);
    // Raw pixels of 1 to 4 components, rows bottom first.
    bool LoadPixels(RenderState& rs, int width, int height, int components, const unsigned char* pixels);
    bool LoadImage(RenderState& rs, ImageBuffer* image, bool scale);
    // Makes the texture from a prepared image (converted in place).
    bool LoadFromImage(YD3Device* device, RenderState& rs, ImageBuffer* image);
    // A movie frame: the source rectangle of a surface, turned upside down, at
    // the target size when both extents are positive, else fitted. The
    // record's device surface takes the frame when it has the frame's size
    // and format.
    bool LoadFromSurfaces(YD3Device* device, RenderState& rs, IDirectDrawSurface* source, IDirectDrawPalette* palette,
                          const DDSURFACEDESC& sourceDesc, const RECT& sourceRect, int targetWidth = 0,
                          int targetHeight = 0);

    IDirectDrawSurface* surface = nullptr;  // the texture's surface (device or system memory)
    IDirect3DTexture* texture = nullptr;
    std::shared_ptr<PictureJob> picture;    // the picture being read off the frame loop

private:
    enum class Made { Done, Failed, Again };
    // How a texture is made: with mip levels, with the retry of a refused
    // texture above 1024, always through a device surface (else a device
    // that textures from system memory keeps the system surface), and into
    // the record's device surface when it has one of the same size and format.
    struct Making {
        bool mips = false;
        bool sizeRetry = false;
        bool alwaysDevice = false;
        bool reuseSurface = false;
    };
    Made MakeFromImage(YD3Device* device, RenderState& rs, ImageBuffer& image, Making how);
    Made PlaceOnDevice(YD3Device* device, RenderState& rs, IDirectDrawSurface* system, Making how);
    Made MakeDeviceSurface(YD3Device* device, RenderState& rs, const DDSURFACEDESC2& system, Making how);
    void StartLoad();
};

// Drops one reference; at 0 the record's surfaces are released (it stays in
// the list for the sweep).
void RefCountedRelease(RenderTexture* texture);
