// Draw styles, the world, view and projection transforms, clearing, the
// viewport rectangle and the reduced-resolution mode of the render state.
#include <cmath>
#include <cstring>

#include "vrml/YCamera.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"

void RenderState::SetZBuffer(bool on) {
    // The depth mode is worked out before the early return. Only the on flag is compared, so
    // switching wBuffering while the buffer stays on sends nothing.
    const int value = on ? (wBuffering ? D3DZB_USEW : D3DZB_TRUE) : D3DZB_FALSE;
    if (on == zBuffering) return;
    zBuffering = on;
    SetRenderState(D3DRENDERSTATE_ZENABLE, value);
}

// The execute buffer is flushed on both sides, so queued primitives are drawn under the old state
// and the new style starts empty. The lambdas send a render state only when it differs from the
// cached value. An unknown style changes nothing but drawStyle. The result is always 0.
int RenderState::SetDrawStyle(int style) {
    FlushExecuteBuffer();
    auto setFill = [this](int mode) {
        if (mode == fillMode) return;
        fillMode = mode;
        SetRenderState(D3DRENDERSTATE_FILLMODE, mode);
    };
    auto setBlend = [this](int blend) {
        if (blend == textureBlend) return;
        textureBlend = blend;
        SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, blend);
    };
    auto on = [this](int kind, bool draw) {
        // Touches only the kDraw bit of a kind, keeping its other bits, such as kKindFlag, which
        // the wireframe case reads.
        drawKinds[kind] = draw ? (drawKinds[kind] | kDraw) : (drawKinds[kind] & ~kDraw);
    };
    auto set = [this](int kind, int32_t bit, bool value) {
        drawKinds[kind] = value ? (drawKinds[kind] | bit) : (drawKinds[kind] & ~bit);
    };
    switch (style) {
        case 0:  // Vertices
            on(kFaces, false), on(kEdges, false), on(kBoxes, false), on(kVertices, true);
            set(kVertices, kLit, shadedWire);
            SetZBuffer(false);
            lighting = shadedWire;
            setFill(D3DFILL_POINT);
            unlit = false;
            break;
        case 1:  // BoundingBoxes
            on(kFaces, false), on(kEdges, false), on(kVertices, false), on(kBoxes, true);
            SetZBuffer(false);
            lighting = false;
            unlit = true;
            break;
        case 2: {  // Wireframe
            on(kFaces, false), on(kVertices, false), on(kBoxes, false), on(kEdges, true);
            set(kEdges, kLit, shadedWire);
            set(kEdges, kKeepColor, true);
            // Edges are smooth when shaded wireframe is on, or when the edge kind already carries
            // kKindFlag.
            const bool smooth = shadedWire || (drawKinds[kEdges] & kKindFlag);
            set(kEdges, kSmooth, smooth);
            SetZBuffer(shadedWire);
            lighting = shadedWire;
            SetShadeMode(smooth ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
            setFill(D3DFILL_WIREFRAME);
            unlit = false;
            break;
        }
        case 3:  // Solid
        case 4:  // NonLighted
            if (style == 4) {
                // Unlit drawing drops the Direct3D objects of every material, the background and
                // default material references, and the lights. Nothing that lighting would use
                // stays bound.
                for (RenderMaterial* m = materials; m; m = m->next) m->ReleaseD3dObject();
                ReleaseMaterialRef(backgroundMaterial);
                ReleaseMaterialRef(defaultMaterial);
                currentMaterial = nullptr;
                ReleaseLights();
            }
            on(kVertices, false), on(kBoxes, false), on(kFaces, true);
            set(kFaces, kLit, false);
            if (style == 3) {
                on(kEdges, true);
                set(kEdges, kLit, false);
                set(kEdges, kKeepColor, false);
            } else {
                // Edges lose their draw, lit and keep-colour bits at once, and kSmooth is left as
                // it was.
                drawKinds[kEdges] &= ~(kDraw | kLit | kKeepColor);
            }
            SetZBuffer(true);
            lighting = false;
            // Decal shows texels without the vertex colour, while modulate, in the lit styles,
            // multiplies them by the lit colour.
            setBlend(D3DTBLEND_DECAL);
            setFill(D3DFILL_SOLID);
            unlit = true;
            break;
        case 5:  // Flat
        case 6:  // Gouraud
            on(kEdges, false), on(kVertices, false), on(kBoxes, false), on(kFaces, true);
            set(kFaces, kLit, true);
            set(kFaces, kSmooth, style == 6);
            SetZBuffer(true);
            lighting = true;
            SetShadeMode(style == 6 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
            setBlend(D3DTBLEND_MODULATE);
            setFill(D3DFILL_SOLID);
            unlit = false;
            break;
        default:
            break;
    }
    drawStyle = style;
    FlushExecuteBuffer();
    return 0;
}

int RenderState::SetWorldMatrix(const Matrix4& m) {
    worldMatrix = m;
    // With own vertex processing nothing is sent to the device. The cleared change mark and
    // worldChanged make the software path transform again.
    if (ownVertexProcessing) {
        transformChanged[0] = 0;
        worldChanged = true;
        return 0;
    }
    if (!lpD3DDevice) return 0;
    // The matrix handle is made on first use. A failed creation leaves it at 0 so that the next
    // call tries again, and returns the device error.
    if (!worldHandle && DxFailed(lastResult = lpD3DDevice->CreateMatrix(&worldHandle))) {
        worldHandle = 0;
        return lastResult;
    }
    D3DMATRIX d;
    std::memcpy(d.m, m.m, sizeof d.m);
    return lastResult = lpD3DDevice->SetMatrix(worldHandle, &d);
}

int RenderState::SetCamera(YCamera& camera) {
    // d is the distance from eye to target. The scales 2d/w and 2d/h map a window of w by h at
    // that distance onto -1 to 1, and the x scale is negated.
    const float d = (camera.eye - camera.target).Length();
    float w, h;
    camera.FittedWindow(w, h);
    camera.fittedWidth = w;
    camera.fittedHeight = h;
    viewMatrix = LookAtMatrix(camera.target, camera.eye, camera.up);
    const float n = camera.znear, f = camera.zfar;
    // Standard depth: with near 1 and far 101, q is 1.01 and p[14] is -1.01. The depth (qz - qn)/z
    // is then 0 at z = 1 and 1 at z = 101. p[11] = 1 copies z into w for the perspective divide.
    const float q = f != n ? f / (f - n) : 1.0f;
    projectionMatrix.SetIdentity();
    float* p = projectionMatrix.m;
    p[0] = w != 0 ? -2 * d / w : 0;
    p[5] = h != 0 ? 2 * d / h : 0;
    p[10] = q;
    p[14] = -q * n;
    p[11] = 1;
    p[15] = 0;
    projectionMatrix.flags = 0x33;
    // The camera receives the matrices before the reversed-depth terms are written, so in both
    // branches its projection keeps the standard depth.
    camera.viewMatrix = viewMatrix;
    camera.projectionMatrix = projectionMatrix;
    if (!camera.perspective) {
        camera.ParallelProjection(w, h, projectionMatrix);
        camera.projectionMatrix = projectionMatrix;
        if (reversedDepth) {
            // 1 at the near plane, 0 at the far one.
            p[10] = f != n ? 1 / (n - f) : 0.0f;
            p[14] = f != n ? f / (f - n) : 1.0f;
        }
    } else if (reversedDepth) {
        // Depth w - z: 1 at the near plane, 0 at the far one. Both terms are
        // small numbers, computed here without the rounding of 1 - q.
        p[10] = f != n ? n / (n - f) : 0.0f;
        // With near 1 and far 101, p[10] is -0.01 and p[14] is 1.01. The depth is then 1 at z = 1
        // and 0 at z = 101.
        p[14] = f != n ? n * f / (f - n) : 1.0f;
    }
    camera.viewProjectionValid = camera.inverseViewProjectionValid = 0;
    viewProjection = MatrixProduct(viewMatrix, projectionMatrix);
    // Both change marks and worldChanged are reset so that transforms done in software are redone
    // under the new camera.
    transformChanged[0] = transformChanged[1] = 0;
    worldChanged = true;
    // Without a device the state is updated and 0 returned. Later the result is 1 only when the
    // view matrix reaches the device.
    if (!device || !lpD3DDevice) return 0;
    SetMatrixHandle(projectionHandle, projectionMatrix);
    if (!viewHandle && DxFailed(lpD3DDevice->CreateMatrix(&viewHandle))) {
        viewHandle = 0;
        return 0;
    }
    D3DMATRIX v;
    std::memcpy(v.m, viewMatrix.m, sizeof v.m);
    return DxFailed(lastResult = lpD3DDevice->SetMatrix(viewHandle, &v)) ? 0 : 1;
}

// ClearForLayer shows 4 as the depth part, so the depth buffer is cleared here only while
// z-buffering is on.
int RenderState::ClearBuffers() { return device ? device->ClearBackBuffer(zBuffering ? 7 : 3) : 0; }

int RenderState::ClearForLayer(bool target, bool depth) {
    return device ? device->ClearBackBuffer((target ? 3 : 1) | (depth ? 4 : 0)) : 0;
}

int RenderState::SetViewportRect(int x, int y, int w, int h) {
    // The y value is mirrored within the window height. A rectangle at y 0 with height 100 in a
    // 480-high window goes to the device at 380. GetViewportRect mirrors it back, so a Set
    // followed by a Get returns the same values.
    return device ? device->SetViewport(x, windowHeight - y - h, w, h) : 0;
}

int RenderState::SetFullViewport() {
    // Covers the device's render size, with no mirroring.
    return device ? device->SetViewport(0, 0, device->renderWidth, device->renderHeight) : 0;
}

void RenderState::GetViewportRect(int& x, int& y, int& w, int& h) const {
    x = y = w = h = 0;
    if (!device) return;
    device->GetViewport(x, y, w, h);
    y = windowHeight - y - h;
}

// Modes 0 and 1 render at window size, and mode 2 at half, rounded down: a 641-wide window gives
// 320. Any other mode keeps the current render size.
void RenderState::SetResolutionMode(int mode) {
    resolutionMode = mode;
    if (mode == 0 || mode == 1) {
        renderWidth = windowWidth;
        renderHeight = windowHeight;
    } else if (mode == 2) {
        renderWidth = windowWidth / 2;
        renderHeight = windowHeight / 2;
    }
}

void RenderState::SetWindowSize(int w, int h) {
    windowWidth = w;
    windowHeight = h;
    // Reapplying the mode makes the render size follow the new window.
    SetResolutionMode(resolutionMode);
}

void RenderState::SetRenderSize(int w, int h) {
    // A size set here holds until the next SetWindowSize or SetResolutionMode overwrites it.
    renderWidth = w;
    renderHeight = h;
}
