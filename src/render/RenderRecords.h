// The renderer's records of Direct3D objects: materials, lights, execute
// buffers and vertex buffers. Nodes, shells and the view hold counted
// references; a record outlives a device change (only its Direct3D object is
// released and made again on next use) and is deleted by the render state's
// periodic sweep once its count is 0.
#pragma once

#include <cstdint>

#include "platform/d3d/DxObjects.h"

struct RenderMaterial {
    D3DMATERIAL desc;  // size 80, ramp size 16 on creation
    bool hasSpecular = false;
    int32_t refCount = 1;
    RenderMaterial* next = nullptr;
    RenderMaterial* prev = nullptr;
    IDirect3DMaterial* d3dMaterial = nullptr;
    D3DMATERIALHANDLE handle = 0;
    D3DTEXTUREHANDLE textureHandle = 0;  // the texture handle it was last set with
    bool whiteDiffuse = false;
    bool valid = false;

    RenderMaterial();
    // Drops one reference; at 0 the Direct3D object goes (the record stays).
    void Release();
    // Releases the Direct3D object whatever the count.
    void ReleaseD3dObject();
};

// Drops the reference held in the slot (at 0 the record's Direct3D object is
// released) and clears the slot.
void ReleaseMaterialRef(RenderMaterial*& slot);

struct RenderLight {
    D3DLIGHT desc;                    // directional, colour 0.9, direction (0, 0, -1), attenuation 1, 0, 0
    float ambient[4] = {0, 0, 0, 0};  // the light's ambient contribution
    float homogeneous[3][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    float cosTheta = 0, cosPhi = 0;
    // Own vertex processing: 0x01 ambient, 0x04 range, 0x10 attenuation.
    int32_t kind = 0;
    int32_t refCount = 1;
    RenderLight* next = nullptr;
    RenderLight* prev = nullptr;
    float ambientIntensity = 0;
    bool added = false;
    IDirect3DLight* d3dLight = nullptr;
    IDirect3DViewport* viewport = nullptr;  // the viewport it was added to

    RenderLight();
    // Removes the light from its viewport when added and releases the light.
    void ReleaseD3dLight();
};

// One cached execute buffer of a shell.
struct RenderBuffer {
    uint8_t* position = nullptr;
    uint8_t* start = nullptr;
    int32_t capacity = 0;
    int32_t vertexBytes = 0;
    IDirect3DExecuteBuffer* buffer = nullptr;
    int32_t refCount = 1;
    RenderBuffer* next = nullptr;
    RenderBuffer* prev = nullptr;

    void ReleaseBuffer();
};

// One system-memory vertex buffer.
struct RenderVertexBuffer {
    int32_t refCount = 1;
    RenderVertexBuffer* next = nullptr;
    RenderVertexBuffer* prev = nullptr;
    IDirect3DVertexBuffer* buffer = nullptr;
    D3DVERTEXBUFFERDESC desc;

    void ReleaseBuffer() { DxRelease(buffer); }
};

// Makes the material when missing and sets a description whose diffuse and
// ambient colours are 'rgba', with the texture handle and ramp size 1; true
// on success.
bool InitD3dMaterial(IDirect3D* d3d, IDirect3DDevice* device, const float rgba[4], D3DTEXTUREHANDLE texture,
                     IDirect3DMaterial*& material, D3DMATERIALHANDLE& handle);

// Packs a colour as ARGB: each channel times 255, rounded to nearest (halves
// to even), alpha in the top byte.
uint32_t PackArgb(const float rgba[4]);
