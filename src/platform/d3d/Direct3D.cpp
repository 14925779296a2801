// The Direct3D objects of the stand-in on GL: one device object with one state
// record for all three levels, its viewports and materials.
#include <algorithm>
#include <cstring>

#include "platform/d3d/DxObjects.h"
#include "platform/d3d/GlCommon.h"
#include "platform/d3d/GlContext.h"

namespace {

// When the rectangles do not overlap, the result has right <= left or bottom <= top, and callers
// test for that as empty.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

}  // namespace

// ---- Direct3D ---------------------------------------------------------------

Direct3D::Direct3D(DirectDraw* owner, int level) : owner_(owner), level_(level) { owner_->AddRef(); }

// Clears the owner's d3d_ pointer before dropping the reference the constructor took.
Direct3D::~Direct3D() {
    owner_->d3d_ = nullptr;
    owner_->Release();
}

HRESULT Direct3D::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Maps each interface id to the level that brings it (3, 5 or 6). A level-5 object answers
    // IID_IDirect3D and IID_IDirect3D2 but refuses IID_IDirect3D3.
    const int wanted = iid == IID_IDirect3D ? 3 : iid == IID_IDirect3D2 ? 5 : iid == IID_IDirect3D3 ? 6 : 0;
    if (wanted == 0 || wanted > level_) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK callback, void* context) const {
    if (!callback) return E_INVALIDARG;
    // The callback receives copies of the GUID and descriptions, so writing through its pointers
    // leaves the adapter's driver list unchanged.
    for (const DxProfileDriver& d : owner_->Adapter().drivers) {
        GUID guid = d.guid;
        D3DDEVICEDESC hardware = d.hardware, emulation = d.emulation;
        if (callback(&guid, d.description.c_str(), d.name.c_str(), &hardware, &emulation, context) ==
            D3DENUMRET_CANCEL) {
            break;
        }
    }
    return D3D_OK;
}

HRESULT Direct3D::MakeDevice(const GUID& driver, DirectDrawSurface* target, int level, Direct3DDevice** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (level > level_) return E_NOINTERFACE;
    // The target must be a non-primary surface that has a GL framebuffer to draw into.
    if (!target || target->IsPrimary() || !target->Framebuffer()) return DDERR_INVALIDPARAMS;
    const DxProfileDriver* found = nullptr;
    // The loop runs over the whole list, so if GUIDs repeat, the last matching driver wins.
    for (const DxProfileDriver& d : owner_->Adapter().drivers) {
        if (d.guid == driver) found = &d;
    }
    if (!found) return D3DERR_INVALID_DEVICE;
    // A driver marked failCreate is found but refuses creation.
    if (found->failCreate) return D3DERR_INITFAILED;
    auto* device = new Direct3DDevice(this, level);
    device->state_.driver = found;
    // The device holds a reference on its target, and its destructor releases it.
    target->AddRef();
    device->state_.target = target;
    *out = device;
    return D3D_OK;
}

// The three-argument form makes a level-5 device; the four-argument form below makes a level-6
// device.
HRESULT Direct3D::CreateDevice(const GUID& driver, DirectDrawSurface* target, Direct3DDevice** out) {
    return MakeDevice(driver, target, 5, out);
}

HRESULT Direct3D::CreateDevice(const GUID& driver, DirectDrawSurface* target, Direct3DDevice** out, void*) {
    return MakeDevice(driver, target, 6, out);
}

// A new viewport has no device until AddViewport attaches it.
HRESULT Direct3D::CreateViewport(Direct3DViewport** out, void*) {
    if (!out) return E_INVALIDARG;
    *out = new Direct3DViewport(this);
    return D3D_OK;
}

HRESULT Direct3D::CreateMaterial(Direct3DMaterial** out, void*) {
    if (!out) return E_INVALIDARG;
    *out = new Direct3DMaterial();
    return D3D_OK;
}

// ---- Direct3DDevice -----------------------------------------------------------

// A new device starts with the device's documented defaults.
Direct3DDevice::Direct3DDevice(Direct3D* d3d, int level) : d3d_(d3d), level_(level) {
    // Paired with the Release in the destructor; it keeps the Direct3D object alive while any of
    // its devices exist.
    d3d_->AddRef();
    // Render states are indexed by state id. Only the states set here change, and the others keep
    // their initial values.
    auto& r = state_.renderStates;
    r[D3DRENDERSTATE_TEXTUREADDRESS] = r[D3DRENDERSTATE_TEXTUREADDRESSU] = r[D3DRENDERSTATE_TEXTUREADDRESSV] =
        1;
    r[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
    r[D3DRENDERSTATE_ZENABLE] = D3DZB_TRUE;
    r[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    r[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    r[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    r[D3DRENDERSTATE_TEXTUREMAG] = r[D3DRENDERSTATE_TEXTUREMIN] = 1;
    r[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    r[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    r[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    r[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    r[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    r[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
}

// Materials are detached first, so that a material destroyed later does not erase itself from this
// device's freed map.
Direct3DDevice::~Direct3DDevice() {
    for (auto& [handle, material] : state_.materials) {
        material->device_ = nullptr;
        material->handle_ = 0;
    }
    // Drops the reference AddViewport took, after clearing device_, so that the viewport no longer
    // points at this device.
    for (Direct3DViewport* v : state_.viewports) {
        v->device_ = nullptr;
        v->Release();
    }
    DxRelease(state_.target);
    d3d_->Release();
}

HRESULT Direct3DDevice::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const int wanted = iid == IID_IDirect3DDevice    ? 3
                       : iid == IID_IDirect3DDevice2 ? 5
                       : iid == IID_IDirect3DDevice3 ? 6
                                                     : 0;
    if (wanted == 0 || wanted > level_) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

HRESULT Direct3DDevice::AddViewport(Direct3DViewport* viewport) {
    if (!viewport) return E_INVALIDARG;
    // Adding a viewport already on this device succeeds without a second reference. A viewport on
    // another device is refused.
    if (viewport->device_) return viewport->device_ == this ? D3D_OK : E_INVALIDARG;
    viewport->AddRef();
    viewport->device_ = this;
    state_.viewports.push_back(viewport);
    return D3D_OK;
}

// Only viewports in this device's list can be deleted; any other pointer gives E_INVALIDARG.
HRESULT Direct3DDevice::DeleteViewport(Direct3DViewport* viewport) {
    auto& list = state_.viewports;
    auto it = std::find(list.begin(), list.end(), viewport);
    if (it == list.end()) return E_INVALIDARG;
    list.erase(it);
    // Cleared before the Release below, so that GetCurrentViewport never returns a viewport that
    // may now be destroyed.
    if (state_.currentViewport == viewport) state_.currentViewport = nullptr;
    viewport->device_ = nullptr;
    viewport->Release();
    return D3D_OK;
}

HRESULT Direct3DDevice::SetCurrentViewport(Direct3DViewport* viewport) {
    // Current viewports exist only from level 5 on, and only viewports attached to this device
    // qualify.
    if (level_ < 5) return E_NOINTERFACE;
    if (!viewport || viewport->device_ != this) return D3DERR_INVALIDCURRENTVIEWPORT;
    state_.currentViewport = viewport;
    return D3D_OK;
}

// On success the caller receives a new reference it must release. Without a current viewport, *out
// stays null.
HRESULT Direct3DDevice::GetCurrentViewport(Direct3DViewport** out) {
    if (!out) return E_INVALIDARG;
    *out = state_.currentViewport;
    if (!*out) return D3DERR_NOVIEWPORTS;
    (*out)->AddRef();
    return D3D_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK callback, void* context) const {
    if (!callback) return E_INVALIDARG;
    // The older callback form wraps each pixel format in a surface description; only its size,
    // flags, texture caps and pixel format are filled.
    for (const DDPIXELFORMAT& f : d3d_->Owner()->Adapter().textureFormats) {
        DDSURFACEDESC d;
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_PIXELFORMAT;
        d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        d.ddpfPixelFormat = f;
        if (callback(&d, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) const {
    // The pixel-format callback form exists only for level-6 devices and receives a copy of each
    // format.
    if (!callback || level_ < 6) return E_INVALIDARG;
    for (DDPIXELFORMAT f : d3d_->Owner()->Adapter().textureFormats) {
        if (callback(&f, context) == D3DENUMRET_CANCEL) break;
    }
    return D3D_OK;
}

// Each description is filled up to the size its caller states (172, 204 or
// 252 bytes for the three levels).
HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation) const {
    // A null description is allowed and is left unfilled.
    auto fill = [](D3DDEVICEDESC* out, const D3DDEVICEDESC& from) {
        if (!out) return true;
        const DWORD size = out->dwSize;
        // Any size other than the three known layouts is refused.
        if (size != 172 && size != 204 && size != sizeof(D3DDEVICEDESC)) return false;
        // Copies only as many bytes as the caller's structure holds, so a 172-byte caller gets the
        // first 172 bytes.
        std::memcpy(static_cast<void*>(out), &from, size);
        // The copy overwrote dwSize with the driver's value, so the caller's size is put back.
        out->dwSize = size;
        return true;
    };
    // When the emulation description is refused, the hardware one may already have been filled.
    if (!state_.driver || !fill(hardware, state_.driver->hardware) ||
        !fill(emulation, state_.driver->emulation)) {
        return E_INVALIDARG;
    }
    return D3D_OK;
}

// ---- Direct3DViewport -----------------------------------------------------------

Direct3DViewport::Direct3DViewport(Direct3D* d3d) : d3d_(d3d) {}

HRESULT Direct3DViewport::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const int wanted = iid == IID_IDirect3DViewport    ? 3
                       : iid == IID_IDirect3DViewport2 ? 5
                       : iid == IID_IDirect3DViewport3 ? 6
                                                       : 0;
    // Checks against the Direct3D object's level, since a viewport has no level of its own.
    if (wanted == 0 || wanted > d3d_->Level()) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
}

// The viewport must be attached before data can be set; the size check comes first.
HRESULT Direct3DViewport::SetViewport(const D3DVIEWPORT* data) {
    if (!data || data->dwSize != sizeof(D3DVIEWPORT)) return E_INVALIDARG;
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    data_.dwSize = sizeof data_;
    data_.dwX = data->dwX;
    data_.dwY = data->dwY;
    data_.dwWidth = data->dwWidth;
    data_.dwHeight = data->dwHeight;
    // The level-3 form keeps only the position, size and depth range. The clip volume is fixed at
    // -1..1 on x and y.
    data_.dvClipX = -1.0f;
    data_.dvClipY = 1.0f;
    data_.dvClipWidth = 2.0f;
    data_.dvClipHeight = 2.0f;
    data_.dvMinZ = data->dvMinZ;
    data_.dvMaxZ = data->dvMaxZ;
    set_ = true;
    return D3D_OK;
}

// Writes only the level-3 fields and derives the rest from the stored size.
HRESULT Direct3DViewport::GetViewport(D3DVIEWPORT* data) const {
    if (!data || data->dwSize != sizeof(D3DVIEWPORT)) return E_INVALIDARG;
    if (!set_) return D3DERR_VIEWPORTDATANOTSET;
    data->dwX = data_.dwX;
    data->dwY = data_.dwY;
    data->dwWidth = data_.dwWidth;
    data->dwHeight = data_.dwHeight;
    // The scale is half the size: a 640 x 480 viewport reports 320 and 240.
    data->dvScaleX = static_cast<float>(data_.dwWidth) / 2.0f;
    data->dvScaleY = static_cast<float>(data_.dwHeight) / 2.0f;
    data->dvMaxX = 1.0f;
    data->dvMaxY = 1.0f;
    data->dvMinZ = data_.dvMinZ;
    data->dvMaxZ = data_.dvMaxZ;
    return D3D_OK;
}

// Checks come in this order: size, then device, then level, so an unattached viewport reports that
// it has no device even on level 5.
HRESULT Direct3DViewport::SetViewport2(const D3DVIEWPORT2* data) {
    if (!data || data->dwSize != sizeof(D3DVIEWPORT2)) return E_INVALIDARG;
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    if (d3d_->Level() < 6) return E_NOINTERFACE;
    // Copies the whole structure, including the clip volume the level-3 form fixes.
    data_ = *data;
    set_ = true;
    return D3D_OK;
}

HRESULT Direct3DViewport::GetViewport2(D3DVIEWPORT2* data) const {
    if (!data || data->dwSize != sizeof(D3DVIEWPORT2)) return E_INVALIDARG;
    if (!set_) return D3DERR_VIEWPORTDATANOTSET;
    *data = data_;
    return D3D_OK;
}

// Handle 0 clears the background; a nonzero handle must be registered with this viewport's device.
HRESULT Direct3DViewport::SetBackground(D3DMATERIALHANDLE material) {
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    if (material && !device_->state_.materials.count(material)) return E_INVALIDARG;
    background_ = material;
    return D3D_OK;
}

// Position plus size gives the far edges: x 10, y 20, 100 x 50 gives {10, 20, 110, 70}.
RECT Direct3DViewport::Rect() const {
    return RECT{static_cast<int32_t>(data_.dwX), static_cast<int32_t>(data_.dwY),
                static_cast<int32_t>(data_.dwX + data_.dwWidth),
                static_cast<int32_t>(data_.dwY + data_.dwHeight)};
}

HRESULT Direct3DViewport::Clear(DWORD count, const D3DRECT* rects, DWORD flags) {
    if (!device_) return D3DERR_VIEWPORTHASNODEVICE;
    if (!set_) return D3DERR_VIEWPORTDATANOTSET;
    // A count of 0 with null rects is accepted and clears nothing.
    if (count && !rects) return E_INVALIDARG;
    DirectDrawSurface* target = device_->state_.target;
    if (!target) return D3DERR_INVALID_DEVICE;
    // The GL context must be current before any GL state is read or set.
    if (target->IsLost() != DD_OK) return DDERR_SURFACELOST;
    if (!dxgl::MakeCurrent(d3d_->Owner()->System())) return DDERR_GENERIC;

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
    // Depth is cleared only when the target surface has a Z buffer.
    if ((flags & D3DCLEAR_ZBUFFER) && target->ZBuffer()) mask |= GL_DEPTH_BUFFER_BIT;
    // When nothing is to be cleared, the call succeeds without touching GL.
    if (!mask) return D3D_OK;

    float colour[4] = {0, 0, 0, 1};
    // Uses the background material's diffuse colour with alpha forced to 1; an unknown or zero
    // handle gives opaque black.
    auto found = device_->state_.materials.find(background_);
    if (found != device_->state_.materials.end()) {
        const D3DCOLORVALUE& c = found->second->Data().diffuse;
        colour[0] = c.r, colour[1] = c.g, colour[2] = c.b, colour[3] = 1.0f;
    }

    // Clearing must not disturb the drawing state the device keeps.
    GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    // The saved scissor, masks and clear colour are put back after the clear loop.
    GLint scissor[4];
    GLboolean depthMask, colourMask[4];
    GLfloat clearColour[4];
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    glBindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    glEnable(GL_SCISSOR_TEST);
    // Write masks are forced on, because masked channels would otherwise survive the clear.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    // With reversed depth, near is greater, so the far value is 0 instead of 1.
    glClearDepth(device_->state_.renderStates[D3DRENDERSTATE_DEPTHREVERSED] ? 0.0 : 1.0);
    // Every rectangle is limited to the part of the viewport that lies on the surface.
    const RECT bounds = Intersect(Rect(), RECT{0, 0, target->Width(), target->Height()});
    for (DWORD i = 0; i < count; ++i) {
        const RECT r = Intersect(RECT{rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, bounds);
        // Rectangles left empty by the clipping are skipped, since a scissor cannot be negative.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        // Converts device rows, which run downwards, to GL's rows, which run upwards from the
        // bottom of the surface.
        const dxgl::GlRect g = dxgl::ToGl(r, target->Height());
        glScissor(g.x, g.y, g.width, g.height);
        glClear(mask);
    }

    // The scissor box is restored even when the test was off, so its stored box matches the
    // earlier one.
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissorOn) glDisable(GL_SCISSOR_TEST);
    glDepthMask(depthMask);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    // Any GL error pending at this point makes the clear report DDERR_GENERIC.
    return glGetError() == GL_NO_ERROR ? D3D_OK : DDERR_GENERIC;
}

// ---- Direct3DMaterial -------------------------------------------------------------

Direct3DMaterial::~Direct3DMaterial() {
    // The device destructor clears device_ first, so this never touches a destroyed device's map.
    if (device_) device_->state_.materials.erase(handle_);
}

// Only the size is checked; every other field is stored as given.
HRESULT Direct3DMaterial::SetMaterial(const D3DMATERIAL* material) {
    if (!material || material->dwSize != sizeof(D3DMATERIAL)) return E_INVALIDARG;
    material_ = *material;
    return D3D_OK;
}

HRESULT Direct3DMaterial::GetMaterial(D3DMATERIAL* material) const {
    if (!material || material->dwSize != sizeof(D3DMATERIAL)) return E_INVALIDARG;
    *material = material_;
    return D3D_OK;
}

HRESULT Direct3DMaterial::GetHandle(Direct3DDevice* device, D3DMATERIALHANDLE* handle) {
    if (!device || !handle) return E_INVALIDARG;
    // Each call while failMaterialHandles is positive uses up one forced failure and leaves the
    // handle untouched.
    if (device->failMaterialHandles > 0) {
        --device->failMaterialHandles;
        return DDERR_GENERIC;
    }
    // Repeated calls for the same device return the same handle. Moving to another device drops
    // the old registration.
    if (device_ != device) {
        if (device_) device_->state_.materials.erase(handle_);
        device_ = device;
        // Handles come from each device's own counter and are not reused: with a
        // nextMaterialHandle of 5, this material gets 5 and the counter becomes 6.
        handle_ = device->state_.nextMaterialHandle++;
        device->state_.materials[handle_] = this;
    }
    *handle = handle_;
    return D3D_OK;
}
