// DirectDraw on GL: surfaces are framebuffer objects of the system's context.
#include <algorithm>
#include <cstring>

#include "platform/RenderWindow.h"
#include "platform/d3d/DxObjects.h"
#include "platform/d3d/GlCommon.h"
#include "platform/d3d/GlContext.h"
#include "platform/d3d/egl/EglContext.h"

using dxgl::ToGl;

// ---- DxUnknown ------------------------------------------------------------

uint32_t DxUnknown::Release() {
    // Decrements before testing, so the call that takes the count to zero deletes the object. The
    // count is returned from a local copy because refs_ no longer exists by then, and a caller
    // must not touch the object after a zero return.
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Answers no interface at all. It still clears *out when given a pointer, so a caller checking the
// pointer after failure never sees a stale value.
HRESULT DxUnknown::QueryInterface(const GUID&, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}

// ---- Palette and clipper ----------------------------------------------------

HRESULT DirectDrawPalette::GetEntries(DWORD, DWORD base, DWORD count, PALETTEENTRY* entries) const {
    // The test is written as count > 256 - base rather than base + count > 256 so the unsigned sum
    // cannot wrap. For example, base 250 with count 10 fails because 10 > 6, and base 256 with
    // count 0 passes and copies nothing. The first argument is ignored.
    if (!entries || base > 256 || count > 256 - base) return DDERR_INVALIDPARAMS;
    std::copy_n(entries_.begin() + base, count, entries);
    return DD_OK;
}

HRESULT DirectDrawPalette::SetEntries(DWORD, DWORD base, DWORD count, const PALETTEENTRY* entries) {
    // Same bounds rule as GetEntries. Entries are copied in from the caller over the chosen range
    // only.
    if (!entries || base > 256 || count > 256 - base) return DDERR_INVALIDPARAMS;
    std::copy_n(entries, count, entries_.begin() + base);
    return DD_OK;
}

HRESULT DirectDrawClipper::SetHWnd(DWORD, RenderWindow* window) {
    // Only the window pointer is stored, with no reference taken. PresentWindow prefers this
    // window over the cooperative window.
    if (!window) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

// ---- Pixel formats ------------------------------------------------------------

namespace {

// Maps a display depth to a pixel format: 8 is palettized, 16 is 5-6-5 RGB, 24 is 8-8-8 RGB, and
// every other depth, 32 included, gets the 32-bit RGB format. For example, an unexpected depth of
// 15 is reported as 32 bits.
DDPIXELFORMAT FormatForDepth(int depth) {
    switch (depth) {
        case 8:
            return MakePalettizedFormat(8);
        case 16:
            return MakeRgbFormat(16, 0xF800, 0x07E0, 0x001F);
        case 24:
            return MakeRgbFormat(24, 0xFF0000, 0x00FF00, 0x0000FF);
        default:
            return MakeRgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF);
    }
}

// Gives one channel scaled to 0..1 by shifting both colour and mask down to the mask's lowest set
// bit and dividing. For example, colour 0x07E0 with mask 0x07E0 has shift 5 and gives 63/63 = 1.0,
// while the same colour with mask 0xF800 gives 0. A zero mask returns before the loop, which would
// otherwise never end.
float Channel(DWORD colour, DWORD mask) {
    if (!mask) return 0.0f;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    return static_cast<float>((colour & mask) >> shift) / static_cast<float>(mask >> shift);
}

// The float flag wins whatever the bit count. Otherwise the count is rounded down to 32, 24 or 16,
// so 15-bit or 8-bit requests get a 16-bit renderbuffer.
GLenum DepthFormat(const DDPIXELFORMAT& format) {
    const DWORD bits = format.dwRGBBitCount;
    if (format.dwFlags & DDPF_FLOATZ) return GL_DEPTH_COMPONENT32F;
    if (bits >= 32) return GL_DEPTH_COMPONENT32;
    if (bits >= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT16;
}

}  // namespace

namespace dxgl {

bool HasClipControl() {
    // Worked out once, from whichever GL context is current at the first call, and cached for the
    // process. A context must therefore be current before the first call. GL 4.5 has clip control
    // in core; older versions must list the extension.
    static const bool has = [] {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major > 4 || (major == 4 && minor >= 5)) return true;
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
            if (name && std::strcmp(name, "GL_ARB_clip_control") == 0) return true;
        }
        return false;
    }();
    return has;
}

}  // namespace dxgl

// ---- DirectDrawSurface --------------------------------------------------------

DirectDrawSurface::DirectDrawSurface(DirectDraw* owner, Kind kind, const DDSURFACEDESC2& desc)
    : owner_(owner), kind_(kind), desc_(desc) {
    // Each surface holds a reference on its DirectDraw and registers itself in the owner's list.
    // LoseAllSurfaces and the one-primary check in CreateSurface walk that list, and the
    // destructor undoes both steps.
    owner_->AddRef();
    owner_->surfaces_.push_back(this);
}

DirectDrawSurface::~DirectDrawSurface() {
    DxRelease(zbuffer_);
    DxRelease(clipper_);
    DxRelease(palette_);
    DxRelease(mipNext_);
    // Both memory counters are reduced with std::min so that a mismatch can never wrap them below
    // zero.
    if (textureCharge_) owner_->textureUsed_ -= std::min(owner_->textureUsed_, textureCharge_);
    if (backBuffer_) {
        // The back buffer's link to this front is cleared before it is released, so the back
        // buffer never points at a surface that is being destroyed.
        backBuffer_->chainFront_ = nullptr;
        DxRelease(backBuffer_);
    }
    // FreeGl runs while owner_ is still held, because it needs the owner's system to make the
    // context current.
    FreeGl();
    if (videoMemory_) owner_->videoUsed_ -= std::min(owner_->videoUsed_, bytes_);
    auto& list = owner_->surfaces_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Comes last because this may delete the DirectDraw that every earlier step reached through
    // owner_.
    owner_->Release();
}

bool DirectDrawSurface::MakeGl() {
    if (!dxgl::MakeCurrent(owner_->System())) return false;
    // Sizes are clamped to at least 1, so a surface described as 0 wide still gets a 1x1 GL
    // object.
    const GLsizei w = std::max<GLsizei>(1, Width()), h = std::max<GLsizei>(1, Height());
    // A depth surface gets only a renderbuffer in the format DepthFormat picks. It reaches a
    // framebuffer only when AddAttachedSurface attaches it.
    if (kind_ == Kind::Depth) {
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(desc_.ddpfPixelFormat), w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }
    // A primary gets no GL objects here; SyncScreenImage builds them at the window's size.
    if (kind_ == Kind::Primary) return true;  // the window image is made when first drawn to
    if (kind_ == Kind::Texture) return true;  // the GL texture is made when first uploaded
    // A plain colour surface gets an RGBA8 texture with nearest filtering, attached to its own
    // framebuffer. Failure is an incomplete framebuffer or a set GL error flag.
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && glGetError() == GL_NO_ERROR;
}

void DirectDrawSurface::FreeGl() {
    // Returns early when there is nothing to free, so no context is needed then. If the context
    // cannot be made current, the names are kept rather than deleted.
    if (!(framebuffer_ || colour_ || depth_) || !dxgl::MakeCurrent(owner_->System())) return;
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteTextures(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    // Zeroing the names makes a second call a no-op and lets SyncScreenImage rebuild from scratch.
    framebuffer_ = colour_ = depth_ = 0;
}

RenderWindow* DirectDrawSurface::PresentWindow() const {
    // The clipper's window wins over the cooperative window. The result is null when neither is
    // set, and SyncScreenImage turns that into failure.
    if (clipper_ && clipper_->Window()) return clipper_->Window();
    return owner_->CooperativeWindow();
}

// Keeps the primary surface's window image at the window's client size.
bool DirectDrawSurface::SyncScreenImage() {
    RenderWindow* window = PresentWindow();
    if (!window || !dxgl::MakeCurrent(owner_->System())) return false;
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    // A minimised or empty client area is clamped to 1x1 rather than making zero-sized storage.
    w = std::max(1, w);
    h = std::max(1, h);
    // Nothing is rebuilt while the size is unchanged. A window resized from 800x600 to 1024x768
    // gets a new texture, and the old picture is dropped.
    if (framebuffer_ && w == screenWidth_ && h == screenHeight_) return true;
    FreeGl();
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    // The new image is cleared to opaque black so it never shows undefined texture contents.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    screenWidth_ = w;
    screenHeight_ = h;
    return true;
}

void DirectDrawSurface::PresentScreenImage() {
    // Hands the screen framebuffer and its size to the context to show in the window. Nothing
    // happens without a context.
    if (GlContext* context = owner_->System().Context()) {
        context->Present(PresentWindow(), framebuffer_, screenWidth_, screenHeight_);
    }
}

HRESULT DirectDrawSurface::QueryInterface(const GUID& iid, void** out) {
    // *out is cleared first, so every failing path leaves it null, except the driver path, which
    // stores whatever MakeDevice left.
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (iid == IID_IDirectDrawSurface || iid == IID_IDirectDrawSurface4) {
        AddRef();
        *out = this;
        return S_OK;
    }
    if (iid == IID_IDirect3DTexture || iid == IID_IDirect3DTexture2) return QueryTexture(out);
    // Asked for a Direct3D driver's identifier: a level-3 device on this surface.
    for (const DxProfileDriver& driver : owner_->Adapter().drivers) {
        if (driver.guid == iid) {
            Direct3D* d3d = nullptr;
            if (owner_->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)) != S_OK) {
                // The owner refuses IID_IDirect3D when the adapter's dxLevel is below 3, and this
                // path then reports no interface.
                return E_NOINTERFACE;
            }
            Direct3DDevice* device = nullptr;
            HRESULT hr = d3d->MakeDevice(iid, this, 3, &device);
            d3d->Release();
            *out = device;
            return hr;
        }
    }
    return E_NOINTERFACE;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC2* desc) const {
    // Only an exact DDSURFACEDESC2 size is accepted, and the whole stored description is copied
    // out.
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = desc_;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) const {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC d;
    d.dwSize = sizeof d;
    d.dwFlags = desc_.dwFlags;
    d.dwHeight = desc_.dwHeight;
    d.dwWidth = desc_.dwWidth;
    d.lPitch = desc_.lPitch;
    d.dwBackBufferCount = desc_.dwBackBufferCount;
    // A z-buffer depth is reported only for depth surfaces. It is taken from the pixel format's
    // bit count, which is where CreateSurface stores it.
    d.dwZBufferBitDepth = kind_ == Kind::Depth ? desc_.ddpfPixelFormat.dwRGBBitCount : 0;
    d.ddpfPixelFormat = desc_.ddpfPixelFormat;
    d.ddsCaps.dwCaps = desc_.ddsCaps.dwCaps;
    *desc = d;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS2* caps, DirectDrawSurface** out) {
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DirectDrawSurface* found = nullptr;
    // Only one attachment is returned, tested in the order back buffer, z-buffer, mipmap. Caps
    // asking for both back buffer and z-buffer get the back buffer when one exists.
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && backBuffer_)
        found = backBuffer_;
    else if ((caps->dwCaps & DDSCAPS_ZBUFFER) && zbuffer_)
        found = zbuffer_;
    else if ((caps->dwCaps & DDSCAPS_MIPMAP) && mipNext_)
        found = mipNext_;
    if (!found) return DDERR_NOTFOUND;
    // The caller receives its own reference and must release it.
    found->AddRef();
    *out = found;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetAttachedSurface(const DDSCAPS* caps, DirectDrawSurface** out) {
    if (!caps) return DDERR_INVALIDPARAMS;
    DDSCAPS2 caps2;
    // Only dwCaps is carried over, which is the only field the DDSCAPS2 overload reads.
    caps2.dwCaps = caps->dwCaps;
    return GetAttachedSurface(&caps2, out);
}

HRESULT DirectDrawSurface::AddAttachedSurface(DirectDrawSurface* surface) {
    // Only a depth surface can be attached, and only onto a plain colour surface, not a primary or
    // a texture. One z-buffer at a time is allowed.
    if (!surface || surface->kind_ != Kind::Depth || kind_ != Kind::Colour) return DDERR_CANNOTATTACHSURFACE;
    if (zbuffer_) return DDERR_SURFACEALREADYATTACHED;
    if (!dxgl::MakeCurrent(owner_->System())) return DDERR_GENERIC;
    // The reference is taken before the renderbuffer becomes this framebuffer's depth attachment,
    // so the z-buffer lives at least as long as it stays attached.
    surface->AddRef();
    zbuffer_ = surface;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return DD_OK;
}

HRESULT DirectDrawSurface::DeleteAttachedSurface(DWORD, DirectDrawSurface* surface) {
    // A null surface detaches whatever z-buffer is attached; otherwise the argument must be that
    // z-buffer.
    if (!zbuffer_ || (surface && surface != zbuffer_)) return DDERR_SURFACENOTATTACHED;
    // Without a current context the GL detach is skipped, but the reference is still dropped.
    if (dxgl::MakeCurrent(owner_->System())) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    DxRelease(zbuffer_);
    return DD_OK;
}

HRESULT DirectDrawSurface::SetClipper(DirectDrawClipper* clipper) {
    // The new clipper is referenced before the old one is released, so setting the same clipper
    // again cannot drop it to zero in between.
    if (clipper) clipper->AddRef();
    DxRelease(clipper_);
    clipper_ = clipper;
    return DD_OK;
}

HRESULT DirectDrawSurface::SetPalette(DirectDrawPalette* palette) {
    // Same reference order as SetClipper. texelsChanged_ is raised because a new palette changes
    // what indexed texels show.
    if (palette) palette->AddRef();
    DxRelease(palette_);
    palette_ = palette;
    texelsChanged_ = true;
    return DD_OK;
}

HRESULT DirectDrawSurface::GetPalette(DirectDrawPalette** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_) return DDERR_NOPALETTEATTACHED;
    palette_->AddRef();
    return DD_OK;
}

HRESULT DirectDrawSurface::Blt(const RECT* dest, DirectDrawSurface* source, const RECT* sourceRect,
                               DWORD flags, const DDBLTFX* fx) {
    if (lost_ || (source && source->lost_)) return DDERR_SURFACELOST;
    // Texture surfaces on either side go to TextureBlt before the depth, context and window checks
    // below.
    if (kind_ == Kind::Texture || (source && source->kind_ == Kind::Texture))
        return TextureBlt(dest, source, sourceRect, flags, fx);
    if (kind_ == Kind::Depth) return DDERR_UNSUPPORTED;
    if (!dxgl::MakeCurrent(owner_->System())) return DDERR_GENERIC;
    // A primary is synced first so that the width and height used below are the window's.
    if (kind_ == Kind::Primary && !SyncScreenImage()) return DDERR_NOHWND;

    // Destination in this surface's own (top-down) coordinates.
    const int height = kind_ == Kind::Primary ? screenHeight_ : Height();
    const int width = kind_ == Kind::Primary ? screenWidth_ : Width();
    // A null destination means the whole surface. A primary's destination arrives in screen
    // coordinates and is shifted by the window origin: with the origin at (100,50),
    // (110,60)-(210,160) becomes (10,10)-(110,110).
    RECT d = dest ? *dest : RECT{0, 0, width, height};
    if (kind_ == Kind::Primary && dest) {
        int ox = 0, oy = 0;
        PresentWindow()->GetScreenOrigin(ox, oy);
        d = RECT{d.left - ox, d.top - oy, d.right - ox, d.bottom - oy};
    }
    // Only inverted rectangles are refused; an empty one, such as right == left, passes. ToGl then
    // turns the top-down rectangle into GL's bottom-up one using the height.
    if (d.right < d.left || d.bottom < d.top) return DDERR_INVALIDRECT;
    const dxgl::GlRect gd = ToGl(d, height);

    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // The fill value is decoded with this surface's own format. On a palettized surface the
        // low byte indexes the palette, and without a palette the fill is black. On 5-6-5, 0xF800
        // gives red 1, green 0, blue 0.
        const DDPIXELFORMAT& pf = desc_.ddpfPixelFormat;
        float r = 0, g = 0, b = 0;
        if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
            if (palette_) {
                const PALETTEENTRY& e = palette_->entries_[fx->dwFillColor & 0xFF];
                r = e.peRed / 255.0f, g = e.peGreen / 255.0f, b = e.peBlue / 255.0f;
            }
        } else {
            r = Channel(fx->dwFillColor, pf.dwRBitMask);
            g = Channel(fx->dwFillColor, pf.dwGBitMask);
            b = Channel(fx->dwFillColor, pf.dwBBitMask);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        // The scissor limits the clear to the destination rectangle and is switched off again
        // before returning.
        glEnable(GL_SCISSOR_TEST);
        glScissor(gd.x, gd.y, gd.width, gd.height);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // A copy needs a plain colour source, so primaries, depth surfaces and a missing source
        // are refused.
        if (!source || source->kind_ != Kind::Colour) return DDERR_INVALIDPARAMS;
        const RECT s = sourceRect ? *sourceRect : RECT{0, 0, source->Width(), source->Height()};
        if (s.right < s.left || s.bottom < s.top) return DDERR_INVALIDRECT;
        const dxgl::GlRect gs = ToGl(s, source->Height());
        // Keyed copies go through KeyedBlt only when the flag is given and the source has a key
        // set. The rectangles are passed already in GL coordinates.
        if ((flags & DDBLT_KEYSRC) && source->colourKeyed_) {
            KeyedBlt(RECT{gd.x, gd.y, gd.x + gd.width, gd.y + gd.height}, width, height, source,
                     RECT{gs.x, gs.y, gs.x + gs.width, gs.y + gs.height});
            if (kind_ == Kind::Primary) PresentScreenImage();
            return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_GENERIC;
        }
        // Linear filtering is used only when stretching. Same-size copies use nearest so that
        // pixels copy exactly.
        const bool scaled = gs.width != gd.width || gs.height != gd.height;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, source->framebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
        glBlitFramebuffer(gs.x, gs.y, gs.x + gs.width, gs.y + gs.height, gd.x, gd.y, gd.x + gd.width,
                          gd.y + gd.height, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Every blit into the primary is presented at once.
    if (kind_ == Kind::Primary) PresentScreenImage();
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_GENERIC;
}

HRESULT DirectDrawSurface::Flip(DirectDrawSurface*, DWORD) {
    // Only a primary with a back buffer flips. The arguments are ignored.
    if (kind_ != Kind::Primary || !backBuffer_) return DDERR_NOTFLIPPABLE;
    if (lost_ || backBuffer_->lost_) return DDERR_SURFACELOST;
    if (!SyncScreenImage()) return DDERR_NOHWND;
    const GLint sw = backBuffer_->Width(), sh = backBuffer_->Height();
    const bool scaled = sw != screenWidth_ || sh != screenHeight_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    // The back buffer is copied onto the screen image, stretched to the window's size, rather than
    // swapped, so it keeps its contents after the flip.
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, screenWidth_, screenHeight_, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PresentScreenImage();
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_GENERIC;
}

HRESULT DirectDrawSurface::Restore() {
    // Clears the lost flag on this surface and its back buffer. LoseAllSurfaces only sets flags,
    // so GL contents were never dropped.
    lost_ = false;
    if (backBuffer_) backBuffer_->lost_ = false;
    return DD_OK;
}

bool DirectDrawSurface::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    // Returns tightly packed top-down RGBA. Depth and texture surfaces are refused.
    // GL_PACK_ALIGNMENT is left at 1 afterwards.
    if (kind_ == Kind::Depth || kind_ == Kind::Texture || !dxgl::MakeCurrent(owner_->System())) return false;
    if (kind_ == Kind::Primary && !SyncScreenImage()) return false;
    width = kind_ == Kind::Primary ? screenWidth_ : Width();
    height = kind_ == Kind::Primary ? screenHeight_ : Height();
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows run bottom-up: turn them over in place.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(rgba.begin() + static_cast<ptrdiff_t>(row * top),
                         rgba.begin() + static_cast<ptrdiff_t>(row * (top + 1)),
                         rgba.begin() + static_cast<ptrdiff_t>(row * bottom));
    }
    return glGetError() == GL_NO_ERROR;
}

// Reads the destination's pixels under the copy, puts the source's over them
// where they are not the key and writes the result back into the colour
// texture behind the destination's framebuffer. Working on pixels keeps the
// device's shadowed draw state untouched.
void DirectDrawSurface::KeyedBlt(const RECT& d, int width, int height, DirectDrawSurface* source, const RECT& s) {
    // Both rectangles are in GL bottom-up coordinates, so the arrays read below keep the same row
    // order and need no flip. The destination is clipped to 0..width by 0..height, while the whole
    // source rectangle is read.
    const int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    const int x0 = std::max<int>(d.left, 0), y0 = std::max<int>(d.top, 0);
    const int x1 = std::min<int>(d.right, width), y1 = std::min<int>(d.bottom, height);
    // Leaves the destination untouched when a rectangle is empty, the clip removes everything, or
    // there is no colour texture.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || x0 >= x1 || y0 >= y1 || !colour_) return;
    const DDPIXELFORMAT& pf = source->desc_.ddpfPixelFormat;
    const DWORD key = source->colourKey_.dwColorSpaceLowValue;
    const auto level = [](float c) { return uint8_t(c * 255.0f + 0.5f); };
    // The key is turned into 8-bit levels so it can be compared exactly with the RGBA8 bytes read
    // back. On 5-6-5, key 0xF81F gives 255, 0, 255.
    const uint8_t kr = level(Channel(key, pf.dwRBitMask)), kg = level(Channel(key, pf.dwGBitMask)),
                  kb = level(Channel(key, pf.dwBBitMask));
    std::vector<uint8_t> from(size_t(sw) * size_t(sh) * 4), to(size_t(x1 - x0) * size_t(y1 - y0) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->framebuffer_);
    glReadPixels(s.left, s.top, sw, sh, GL_RGBA, GL_UNSIGNED_BYTE, from.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, to.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (int y = y0; y < y1; ++y) {
        // Nearest sampling by integer scaling. y stays within d, so sy stays below sh: with dh 200
        // and sh 100, row offset 150 reads source row 75. The 64-bit product keeps large
        // rectangles from overflowing.
        const int sy = int(int64_t(y - d.top) * sh / dh);
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = from.data() + (size_t(sy) * size_t(sw) + size_t(int64_t(x - d.left) * sw / dw)) * 4;
            if (p[0] == kr && p[1] == kg && p[2] == kb) continue;
            uint8_t* q = to.data() + (size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 4;
            // Non-key pixels overwrite the destination's colour and are made opaque; key pixels
            // leave the destination's bytes as read.
            std::copy(p, p + 3, q);
            q[3] = 255;
        }
    }
    // The previous 2D texture binding is restored so the device's bound texture is unchanged. The
    // unpack alignment and row length stay set.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, to.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

HRESULT DirectDrawSurface::WritePixels(const uint8_t* rgba, int width, int height) {
    // Only plain colour surfaces accept pixels. The input is top-down RGBA rows, width pixels
    // each.
    if (kind_ != Kind::Colour || !rgba || width <= 0 || height <= 0) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (!colour_ || !dxgl::MakeCurrent(owner_->System())) return DDERR_GENERIC;
    // The picture is clipped at the surface's right and bottom edges. Rows are read with the
    // picture's stride but packed at the clipped width.
    const int w = std::min(width, Width()), h = std::min(height, Height());
    // GL rows run bottom-up: the picture's top row goes to the surface's top.
    std::vector<uint8_t> rows(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba + size_t(y) * size_t(width) * 4, size_t(w) * 4, rows.data() + size_t(h - 1 - y) * size_t(w) * 4);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Rows land at the top of the bottom-up texture. A 2x2 picture on a 4x4 surface is uploaded at
    // GL row 2, which is the surface's top-left corner.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, Height() - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    return glGetError() == GL_NO_ERROR ? DD_OK : DDERR_GENERIC;
}

// ---- DirectDraw ---------------------------------------------------------------

DirectDraw::DirectDraw(DxSystem* system, const DxProfileAdapter& adapter)
    : system_(system),
      adapter_(adapter),
      mode_(adapter.desktop),
      exclusiveRefusals_(adapter.exclusiveRefusals) {}

DirectDraw::~DirectDraw() {
    // If this object left the cooperative window full screen, it is turned back to windowed.
    if (window_ && exclusive_) window_->SetFullScreen(false);
}

HRESULT DirectDraw::QueryInterface(const GUID& iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // IDirectDraw4 is offered only when the adapter profile allows it.
    if (iid == IID_IDirectDraw || (iid == IID_IDirectDraw4 && adapter_.directDraw4)) {
        AddRef();
        *out = this;
        return S_OK;
    }
    // The Direct3D interfaces map to levels 3, 5 and 6 and are refused above the adapter's
    // dxLevel. One Direct3D object, made at the adapter's level, is cached and shared by later
    // requests.
    const int wanted = iid == IID_IDirect3D ? 3 : iid == IID_IDirect3D2 ? 5 : iid == IID_IDirect3D3 ? 6 : 0;
    if (wanted == 0 || wanted > adapter_.dxLevel) return E_NOINTERFACE;
    if (d3d_)
        d3d_->AddRef();
    else
        d3d_ = new Direct3D(this, adapter_.dxLevel);
    *out = d3d_;
    return S_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC* desc) const {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC d;
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
    d.dwWidth = static_cast<DWORD>(mode_.width);
    d.dwHeight = static_cast<DWORD>(mode_.height);
    // The pitch is width times depth over 8, so 640 at 16 bits gives 1280.
    d.lPitch = mode_.width * mode_.depth / 8;
    d.ddpfPixelFormat = FormatForDepth(mode_.depth);
    *desc = d;
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD, const DDSURFACEDESC*, void* context,
                                     LPDDENUMMODESCALLBACK callback) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    // Lists the profile's modes whatever the flags and filter. A DDENUMRET_CANCEL from the
    // callback stops the listing, and the call still succeeds.
    for (const DxProfileMode& m : adapter_.modes) {
        DDSURFACEDESC d;
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_PITCH;
        d.dwWidth = static_cast<DWORD>(m.width);
        d.dwHeight = static_cast<DWORD>(m.height);
        d.lPitch = m.width * m.depth / 8;
        d.ddpfPixelFormat = FormatForDepth(m.depth);
        if (callback(&d, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

// The display itself never changes: a mode gives the depth surfaces are made
// at, while the display keeps the size of the screen the cooperative window
// is on, so full screen draws at the screen's own size instead of scaling a
// smaller picture up.
HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD depth) {
    // Unsettable modes are checked first, so a mode in both lists is refused as unsupported.
    for (const DxProfileMode& m : adapter_.unsettableModes) {
        if (m.width == static_cast<int32_t>(width) && m.height == static_cast<int32_t>(height) &&
            m.depth == static_cast<int32_t>(depth)) {
            return DDERR_UNSUPPORTED;
        }
    }
    for (const DxProfileMode& m : adapter_.modes) {
        if (m.width == static_cast<int32_t>(width) && m.height == static_cast<int32_t>(height) &&
            m.depth == static_cast<int32_t>(depth)) {
            // Only the depth is taken from the request. Asking for 640x480x16 with the cooperative
            // window on a 1920x1080 screen leaves mode_ at 1920x1080x16.
            mode_ = DxProfileMode{adapter_.desktop.width, adapter_.desktop.height, m.depth};
            if (window_) window_->GetScreenSize(mode_.width, mode_.height);
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    // Returns to the profile's desktop mode and changes nothing else.
    mode_ = adapter_.desktop;
    return DD_OK;
}

HRESULT DirectDraw::SetCooperativeLevel(RenderWindow* window, DWORD flags) {
    if (!window) return DDERR_NOHWND;
    // Full screen needs both the exclusive and the full-screen flags.
    const bool fullscreen = (flags & DDSCL_EXCLUSIVE) && (flags & DDSCL_FULLSCREEN);
    // Counts down the refusals the profile asks for: with 2, the first two full-screen requests
    // fail and the third goes ahead.
    if (fullscreen && exclusiveRefusals_ > 0) {
        --exclusiveRefusals_;
        return DDERR_HWNDALREADYSET;
    }
    // Moving to another window first drops the previous one out of full screen when it was
    // exclusive.
    if (window_ && window_ != window && exclusive_) window_->SetFullScreen(false);
    window_ = window;
    // The window is switched only when the request differs from the remembered state or from the
    // window's actual state.
    if (fullscreen != exclusive_ || fullscreen != window->IsFullScreen()) window->SetFullScreen(fullscreen);
    exclusive_ = fullscreen;
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC* desc, DirectDrawSurface** out, void* outer) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.dwFlags = desc->dwFlags;
    d.dwWidth = desc->dwWidth;
    d.dwHeight = desc->dwHeight;
    d.dwBackBufferCount = desc->dwBackBufferCount;
    d.ddpfPixelFormat = desc->ddpfPixelFormat;
    // The legacy z-buffer depth is moved into a DDPF_ZBUFFER pixel format, where the depth branch
    // of the DDSURFACEDESC2 overload expects its bit count.
    if (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) {
        d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        d.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        d.ddpfPixelFormat.dwRGBBitCount = desc->dwZBufferBitDepth;
        d.dwFlags |= DDSD_PIXELFORMAT;
    }
    d.ddsCaps.dwCaps = desc->ddsCaps.dwCaps;
    return CreateSurface(&d, out, outer);
}

HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC2* desc, DirectDrawSurface** out, void*) {
    if (!desc || !out || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    DDSURFACEDESC2 d = *desc;
    DWORD caps = d.ddsCaps.dwCaps;
    // Texture surfaces that are neither primary nor z-buffer are made by CreateTextureSurface and
    // skip everything below.
    if ((caps & DDSCAPS_TEXTURE) && !(caps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_ZBUFFER)))
        return CreateTextureSurface(d, out);
    using Kind = DirectDrawSurface::Kind;
    Kind kind = Kind::Colour;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
        // Only one primary may exist per DirectDraw at a time, which is checked against the
        // registered surfaces.
        for (DirectDrawSurface* s : surfaces_) {
            if (s->kind_ == Kind::Primary) return MakeDxResult(564);  // a primary exists
        }
        if ((caps & DDSCAPS_FLIP) && !exclusive_) return MakeDxResult(230);  // needs exclusive mode
        kind = Kind::Primary;
        // A primary takes the current mode's size and format, whatever the description asked for.
        d.dwWidth = static_cast<DWORD>(mode_.width);
        d.dwHeight = static_cast<DWORD>(mode_.height);
        d.ddpfPixelFormat = FormatForDepth(mode_.depth);
    } else if (caps & DDSCAPS_ZBUFFER) {
        kind = Kind::Depth;
        // A depth surface needs width and height flags and a nonzero bit count.
        if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || !d.ddpfPixelFormat.dwRGBBitCount) {
            return DDERR_INVALIDPARAMS;
        }
        // Where GL can take depth as the device gives it, the z-buffer keeps it
        // in floating point, which reversed depth turns into precision.
        if (adapter_.floatDepth && dxgl::MakeCurrent(System()) && dxgl::HasClipControl())
            d.ddpfPixelFormat.dwFlags |= DDPF_FLOATZ;
    } else {
        // A plain colour surface needs a nonzero width and height. Without a pixel format it uses
        // the current mode's depth.
        if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || !d.dwWidth || !d.dwHeight) {
            return DDERR_INVALIDPARAMS;
        }
        if (!(d.dwFlags & DDSD_PIXELFORMAT)) d.ddpfPixelFormat = FormatForDepth(mode_.depth);
    }
    d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CAPS | DDSD_PITCH;
    // The bit count is floored at 8 for the pitch, so 640 pixels at 16 bits give 1280, and a
    // format with 0 or 4 bits gives 640.
    const DWORD bits = std::max<DWORD>(8, d.ddpfPixelFormat.dwRGBBitCount);
    d.lPitch = static_cast<int32_t>(d.dwWidth * bits / 8);

    // Placement: the screen for the primary; video memory while it lasts.
    auto place = [&](DDSURFACEDESC2& sd, bool& inVideo, DWORD& bytes) -> HRESULT {
        // System memory is used when asked for. Otherwise video memory is used if the bytes fit,
        // and an explicit video request that does not fit fails. For example, 3,500,000 of
        // 4,000,000 used cannot take a 614,400-byte 640x480x16 surface.
        bytes = sd.dwWidth * sd.dwHeight * bits / 8;
        DWORD& c = sd.ddsCaps.dwCaps;
        const bool fits = videoUsed_ + bytes <= adapter_.videoMemory;
        if (c & DDSCAPS_SYSTEMMEMORY)
            inVideo = false;
        else if (fits)
            inVideo = true;
        else if (c & DDSCAPS_VIDEOMEMORY)
            return DDERR_OUTOFVIDEOMEMORY;
        else
            inVideo = false;
        // The caps end up carrying exactly one of the two memory flags. The lambda does not charge
        // videoUsed_; the caller does that after creating the surface.
        c = (c & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)) |
            (inVideo ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
        return DD_OK;
    };

    DDSURFACEDESC2 back;
    bool backInVideo = false;
    DWORD backBytes = 0;
    // A chain is made only for a flipping primary with a back buffer count above zero. A single
    // back surface is created whatever that count is.
    const bool chain = kind == Kind::Primary && (caps & DDSCAPS_FLIP) && d.dwBackBufferCount > 0;
    if (chain) {
        back = d;
        back.dwBackBufferCount = 0;
        // The back buffer drops the primary and front-buffer caps and gains the back-buffer cap.
        // It is placed before anything is allocated, so a placement failure leaves nothing to
        // undo.
        back.ddsCaps.dwCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_BACKBUFFER;
        if (HRESULT hr = place(back, backInVideo, backBytes); DxFailed(hr)) return hr;
        d.ddsCaps.dwCaps |= DDSCAPS_FRONTBUFFER;
    }
    bool inVideo = false;
    DWORD bytes = 0;
    if (kind == Kind::Primary) {
        // The primary is always reported in video memory but is never charged, because bytes stays
        // 0 and inVideo stays false.
        d.ddsCaps.dwCaps = (d.ddsCaps.dwCaps & ~DDSCAPS_SYSTEMMEMORY) | DDSCAPS_VIDEOMEMORY;
    } else if (HRESULT hr = place(d, inVideo, bytes); DxFailed(hr)) {
        return hr;
    }

    auto* surface = new DirectDrawSurface(this, kind, d);
    surface->videoMemory_ = inVideo;
    surface->bytes_ = bytes;
    // Charging before MakeGl keeps the counter balanced, because a failed surface's Release runs
    // the destructor, which subtracts the same bytes.
    if (inVideo) videoUsed_ += bytes;
    if (!surface->MakeGl()) {
        surface->Release();
        return DDERR_GENERIC;
    }
    if (chain) {
        auto* backSurface = new DirectDrawSurface(this, Kind::Colour, back);
        backSurface->videoMemory_ = backInVideo;
        backSurface->bytes_ = backBytes;
        if (backInVideo) videoUsed_ += backBytes;
        backSurface->chainFront_ = surface;
        surface->backBuffer_ = backSurface;
        if (!backSurface->MakeGl()) {
            // The back buffer is already linked to the front, so releasing the front also releases
            // the back buffer.
            surface->Release();
            return DDERR_GENERIC;
        }
    }
    *out = surface;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD, DirectDrawClipper** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new DirectDrawClipper();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, const PALETTEENTRY* entries, DirectDrawPalette** out, void*) {
    if (!out || !entries || !(flags & (DDPCAPS_8BIT | DDPCAPS_4BIT))) return DDERR_INVALIDPARAMS;
    auto* palette = new DirectDrawPalette();
    // 8-bit palettes copy 256 entries and 4-bit palettes copy 16, and 8-bit wins when both flags
    // are set.
    std::copy_n(entries, (flags & DDPCAPS_8BIT) ? 256 : 16, palette->entries_.begin());
    *out = palette;
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(DDCAPS* driver, DDCAPS* emulation) const {
    if (!driver && !emulation) return DDERR_INVALIDPARAMS;
    // Only the memory totals are written. Free memory is clamped at zero, and the emulation caps
    // report no memory.
    if (driver) {
        driver->dwVidMemTotal = adapter_.videoMemory;
        driver->dwVidMemFree = adapter_.videoMemory - std::min(videoUsed_, adapter_.videoMemory);
    }
    if (emulation) {
        emulation->dwVidMemTotal = 0;
        emulation->dwVidMemFree = 0;
    }
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(const DDSCAPS2* caps, DWORD* total, DWORD* free) const {
    if (!caps) return DDERR_INVALIDPARAMS;
    const bool texture = caps->dwCaps & DDSCAPS_TEXTURE;
    // Texture caps report the texture memory as the total. Free is always the total minus the
    // video bytes in use, clamped at zero.
    const DWORD all = texture ? adapter_.textureMemory : adapter_.videoMemory;
    if (total) *total = all;
    if (free) *free = all - std::min(videoUsed_, all);
    return DD_OK;
}

HRESULT DirectDraw::GetDeviceIdentifier(DDDEVICEIDENTIFIER* id, DWORD) const {
    if (!id) return DDERR_INVALIDPARAMS;
    *id = DDDEVICEIDENTIFIER{};
    std::strncpy(id->szDriver, adapter_.driverName.c_str(), sizeof id->szDriver - 1);
    std::strncpy(id->szDescription, adapter_.description.c_str(), sizeof id->szDescription - 1);
    id->guidDeviceIdentifier = adapter_.guid;
    return DD_OK;
}

// Succeeds only in exclusive mode and draws nothing.
HRESULT DirectDraw::FlipToGDISurface() { return exclusive_ ? DD_OK : MakeDxResult(230); }

void DirectDraw::LoseAllSurfaces() {
    // Marks every registered surface lost. Blt, Flip and WritePixels then fail until Restore is
    // called.
    for (DirectDrawSurface* s : surfaces_) s->lost_ = true;
}

// ---- DxSystem ---------------------------------------------------------------------

DxSystem::DxSystem(MachineProfile profile) : profile_(std::move(profile)) {}
DxSystem::~DxSystem() = default;

DxSystem& DxSystem::Default() {
    // A function-local static built on first use with the Mesa profile and kept for the life of
    // the process.
    static DxSystem system(MachineProfile::Mesa());
    return system;
}

HRESULT DxSystem::DirectDrawEnumerate(LPDDENUMCALLBACKA callback, void* context) const {
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DxProfileAdapter& a : profile_.adapters) {
        // The primary adapter is reported with a null GUID. Other adapters get a pointer to a
        // local copy that is valid only during the callback, and a zero return from the callback
        // stops the listing.
        GUID guid = a.guid;
        if (!callback(a.primary ? nullptr : &guid, a.description.c_str(), a.driverName.c_str(), context))
            break;
    }
    return DD_OK;
}

HRESULT DxSystem::DirectDrawCreate(const GUID* adapter, DirectDraw** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // GL must be available before any adapter is made.
    if (!Context()) return DDERR_GENERIC;  // no GL to draw with (GlError says why)
    for (const DxProfileAdapter& a : profile_.adapters) {
        // A null adapter picks the primary adapter. A non-null one matches only non-primary
        // adapters, so passing the primary's own GUID finds nothing.
        if (adapter ? (!a.primary && a.guid == *adapter) : a.primary) {
            *out = new DirectDraw(this, a);
            return DD_OK;
        }
    }
    return MakeDxResult(561);  // no such adapter
}

void DxSystem::GetSystemPaletteEntries(DWORD start, DWORD count, PALETTEENTRY* entries) const {
    static const uint8_t low[10][3] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                       {192, 220, 192}, {166, 202, 240}};
    static const uint8_t high[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                        {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                        {0, 255, 255},   {255, 255, 255}};
    // The first ten and last ten of the 256 entries come from fixed tables, and the 236 between
    // are zeroed. Indices past 255 are not written: start 240 with count 20 writes only 16
    // entries.
    for (DWORD i = 0; i < count && start + i < 256; ++i) {
        const DWORD n = start + i;
        const uint8_t* c = n < 10 ? low[n] : n >= 246 ? high[n - 246] : nullptr;
        entries[i] = c ? PALETTEENTRY{c[0], c[1], c[2], 0} : PALETTEENTRY{};
    }
}

GlContext* DxSystem::Context() {
    // An external context always wins over the shared one.
    if (external_) return external_;
    // One surfaceless context serves every device of the process; it stays
    // until the process ends.
    static std::string error;
    // Created once and released from its owner, so it is never destroyed. A failed creation is not
    // retried, and every later call copies the same error into glError_.
    static GlContext* shared = CreateSurfacelessGlContext(error).release();
    if (!shared) glError_ = error;
    return shared;
}
