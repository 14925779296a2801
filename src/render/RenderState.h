// RenderState: the one object through which everything that draws talks to the
// render device. It caches every render state it has set and sends a state only
// when its value changes.
//
// This holds the state that traversal elements write: the world matrix, culling,
// texturing, the lights in effect and the current VRML 1.0 material. The device
// binding, the records and the texture operations of RenderStateInterface belong
// to the device layer; until a device is attached, states are kept in the cache
// and SetRenderState sends nothing.
#pragma once

#include <cstdint>

#include "base/Matrix4.h"
#include "render/RenderStateInterface.h"

class YvNode;

class RenderState : public RenderStateInterface {
public:
    // Render-state numbers used here.
    enum : int { kTextureHandle = 1, kShadeMode = 9, kCullMode = 22 };
    // Cull modes.
    enum : int { kCullNone = 1, kCullClockwise = 2, kCullCounterClockwise = 3 };

    RenderState();
    virtual ~RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Sends one render state to the device; not cached. Without a device nothing
    // is sent. Returns 0 or the device's result.
    virtual int SetRenderState(int state, int value);
    // Makes the matrix the device's world matrix; returns 0 or the device's result.
    virtual int SetWorldMatrix(const Matrix4& m);

    // Cached setters: each sends its state only when the value differs.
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

    // Device capabilities.
    bool canCull = false;

    // World transform.
    Matrix4 worldMatrix;
    bool worldChanged = true;

    // Cached render states.
    int32_t shadeMode = 2;  // Gouraud
    bool cullWanted = false;
    bool clockwiseFront = false;
    int32_t cullModeSent = kCullNone;
    bool texturingOn = false;
    bool texturesEnabled = false;  // the option
    uint32_t currentTextureHandle = 0;

    // Switches the light at the index off and clears the entry; false when there
    // is none. Light records live with the device; without them there is nothing
    // to remove.
    virtual bool RemoveLightAtIndex(int index);

    // Lights: the number of lights in effect, kept by the light state element.
    int32_t lightsInEffect = 0;

    // The current VRML 1.0 material pair, set by the material state element; the
    // VRML 1.0 shapes apply it when they draw. materialApplied is cleared whenever
    // the pair changes.
    YvNode* vrml1Material = nullptr;
    YvNode* vrml1BaseColor = nullptr;
    int32_t materialApplied = 0;

    // Texture matrix.
    Matrix4 textureMatrix;
    bool textureMatrixIdentity = true;
    int32_t textureMatrixId = 0;
};
