// The texture slots of the render state: selecting, creating and sharing
// records, the size limits, the sweeps and the video-memory overflow policy.
#include <algorithm>
#include <bit>
#include <cstring>

#include "media/ImageBuffer.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"

namespace {

// Largest power of two not above v, found with std::bit_floor; any v below 1 gives 1. For example,
// 300 gives 256, 256 stays 256, and 0 or a negative gives 1.
int32_t FloorPow2(int v) { return v >= 1 ? int32_t(std::bit_floor(unsigned(v))) : 1; }

// A record counts as freed memory only when it is ready and resident. For a D3dRenderTexture,
// being both means it wants a surface and holds a surface and a handle. Records that are not
// resident are ready, but they count for nothing.
bool Counts(const RenderTexture* t) { return t->IsReady() && t->Resident(); }

// The slot's record made ready for new pixels (no longer current, surfaces
// released unless the new pixels go into them), or a new record in an empty
// slot.
D3dRenderTexture* ReuseSlot(RenderState& rs, RenderTexture*& slot, bool keepSurface) {
    // An empty slot gets a new record from NewTexture, which is linked into the list and holds the
    // slot's single reference.
    auto* t = static_cast<D3dRenderTexture*>(slot);
    if (!t) return static_cast<D3dRenderTexture*>(slot = rs.NewTexture());
    // The current texture is cleared before the record's surfaces go, so the state never keeps a
    // handle that is about to be released or remade.
    if (t->handle && t->handle == rs.currentTextureHandle) rs.ClearTexture();
    if (!keepSurface) t->ReleaseSurface();
    return t;
}

}  // namespace

// Pushes the record at the head of the doubly linked list with one reference, which belongs to the
// caller. Each record is reachable from textures until DeleteTexture unlinks it.
D3dRenderTexture* RenderState::NewTexture() {
    auto* t = new D3dRenderTexture();
    t->refCount = 1;
    t->next = textures;
    if (textures) textures->previous = t;
    textures = t;
    return t;
}

// Unlinks the record and clears the background and current pointers that alias it, then deletes
// it. The reference count is not checked here, so callers choose which records go.
void RenderState::DeleteTexture(RenderTexture* t) {
    if (!t) return;
    if (t->previous) t->previous->next = t->next;
    if (t->next) t->next->previous = t->previous;
    if (textures == t) textures = t->next;
    if (backgroundTexture == t) backgroundTexture = nullptr;
    if (currentTexture == t) currentTexture = nullptr;
    t->ReleaseSurface();
    delete t;
}

int RenderState::TextureCount() const {
    int n = 0;
    for (const RenderTexture* t = textures; t; t = t->next) ++n;
    return n;
}

// A null record sends handle 0 to the execute state, which leaves no texture selected.
void RenderState::MakeTextureCurrent(RenderTexture* t) {
    currentTextureHandle = t ? t->handle : 0;
    SetExecuteState(kTextureHandle, int(currentTextureHandle));
}

// An empty or unready slot answers false and changes nothing. A record that is already bound skips
// the state change, so kUsed and frameStamp are refreshed only on a switch. The sweeps reset
// currentTextureHandle to 0, so the first selection after a sweep always marks the record again.
bool RenderState::SelectTexture(RenderTexture*& slot) {
    if (!slot || !slot->IsReady()) return false;
    if (slot->handle != currentTextureHandle) {
        slot->flags |= RenderTexture::kUsed;
        slot->frameStamp = frameNumber;
        MakeTextureCurrent(slot);
    }
    return true;
}

// Keeps the slot's record, drops its surfaces and loads the image into it. On failure the record
// stays in the slot and the current texture is cleared.
bool RenderState::CreateTextureFromImage(RenderTexture*& slot, ImageBuffer* image, bool scale) {
    D3dRenderTexture* t = ReuseSlot(*this, slot, false);
    if (t->LoadImage(*this, image, scale)) {
        MakeTextureCurrent(t);
        return true;
    }
    ClearTexture();
    return false;
}

// Unlike the other makers, this one drops the slot's reference and installs a fresh record. The
// fresh record is put in the slot before the component check, so a count outside 1 to 4 still
// leaves an empty record there and answers false.
bool RenderState::CreateTextureFromPixels(RenderTexture*& slot, int, int width, int height, int components,
                                          const unsigned char* pixels) {
    if (slot && slot->handle && slot->handle == currentTextureHandle) ClearTexture();
    RefCountedRelease(slot);
    D3dRenderTexture* t = NewTexture();
    slot = t;
    if (components < 1 || components > 4) return false;
    if (t->LoadPixels(*this, width, height, components, pixels)) {
        MakeTextureCurrent(t);
        return true;
    }
    ClearTexture();
    return false;
}

bool RenderState::CreateTextureFromSurfaces(RenderTexture*& slot, IDirectDrawSurface* surface,
                                            IDirectDrawPalette* palette, const DDSURFACEDESC& desc,
                                            const RECT& rect, int targetWidth, int targetHeight) {
    // A movie's frames go into the record's device surface.
    D3dRenderTexture* t = ReuseSlot(*this, slot, true);
    if (t->LoadFromSurfaces(device, *this, surface, palette, desc, rect, targetWidth, targetHeight)) {
        MakeTextureCurrent(t);
        return true;
    }
    ClearTexture();
    return false;
}

bool RenderState::LoadTexture(RenderTexture*& slot, const char* name, const char* url, int fileType, bool reload) {
    return LoadTextureFile(slot, name, url, fileType, reload, false);
}

bool RenderState::StartTextureLoad(RenderTexture*& slot, const char* name, const char* url, int fileType,
                                   bool reload) {
    // With picturesOffFrame the picture is decoded on a worker. A slot that is still kDecoding
    // counts as started, so the caller treats it as pending rather than failed.
    const bool ok = LoadTextureFile(slot, name, url, fileType, reload, picturesOffFrame);
    return ok || (slot && (slot->flags & RenderTexture::kDecoding));
}

bool RenderState::LoadTextureFile(RenderTexture*& slot, const char* name, const char* url, int fileType, bool reload,
                                  bool offFrame) {
    // The slot's old reference is dropped before the search. If the slot already held the record
    // with this name, that record can reach 0 here and then be matched again just below.
    RefCountedRelease(slot);
    slot = nullptr;
    // A null name is keyed as the empty string and shares one record with every other null or
    // empty name.
    const char* key = name ? name : "";
    RenderTexture* reusable = nullptr;
    for (RenderTexture* t = textures; t; t = t->next) {
        if (t->name == key) {
            ++t->refCount;
            slot = t;
            // Without reload, a shared record is handed out as it is, whether or not it ever
            // loaded.
            if (!reload) return true;
            return static_cast<D3dRenderTexture*>(t)->LoadFile(*this, key, fileType, url, offFrame);
        }
        // Remembers the last unreferenced record met on the way. It is taken over for the new name
        // only when no record already has the name.
        if (t->refCount == 0) reusable = t;
    }
    D3dRenderTexture* t = reusable ? static_cast<D3dRenderTexture*>(reusable) : NewTexture();
    t->refCount = 1;
    slot = t;
    return t->LoadFile(*this, key, fileType, url, offFrame);
}

bool RenderState::FindTexture(RenderTexture*& slot, const char* url) {
    // The reference is taken on the found record before the slot's old one is dropped. So a slot
    // that already holds this record never passes through a count of 0, which would release its
    // surfaces. A miss leaves the slot untouched.
    const char* key = url ? url : "";
    for (RenderTexture* t = textures; t; t = t->next) {
        if (t->url == key) {
            ++t->refCount;
            RefCountedRelease(slot);
            slot = t;
            return true;
        }
    }
    return false;
}

bool RenderState::FitTextureSize(int* width, int* height, int threshold) {
    return ComputeTextureSize(width, height, minTextureWidth, minTextureHeight, textureWidth, textureHeight,
                              squareOnly, threshold);
}

void RenderState::ReleaseTextureSurfaces() {
    // Every record loses its surfaces and its kUsed mark. Records stay in the list, and their
    // references are kept, except the two dropped below.
    for (RenderTexture* t = textures; t; t = t->next) {
        t->ReleaseSurface();
        t->flags &= ~RenderTexture::kUsed;
    }
    textureMemoryOk = true;
    currentTextureHandle = 0;
    RefCountedRelease(backgroundTexture);
    backgroundTexture = nullptr;
    RefCountedRelease(currentTexture);
    currentTexture = nullptr;
}

// Sweeps records that were not selected since the last sweep, clearing kUsed on every record it
// passes. Unready records are released too but do not count. With n = 2, the third counted release
// returns true at once, and records further on keep their marks. A full walk forgets the bound
// handle and reports whether anything counted.
bool RenderState::ReleaseUnusedTextureSurfaces(int n) {
    int counted = 0;
    for (RenderTexture* t = textures; t; t = t->next) {
        if (!(t->flags & RenderTexture::kUsed)) {
            const bool counts = Counts(t);
            t->ReleaseSurface();
            if (counts && ++counted > n) {
                t->flags &= ~RenderTexture::kUsed;
                return true;
            }
        }
        t->flags &= ~RenderTexture::kUsed;
    }
    currentTextureHandle = 0;
    return counted > 0;
}

bool RenderState::ReleaseMismatchedTextureSurfaces(int n) {
    int counted = 0;
    for (RenderTexture* t = textures; t; t = t->next) {
        // Mismatched means one of four things. The record uses the 24-bit RGB format, or it is
        // larger than the current limit. Or it is 32-bit RGBA after rgbaFormat has been lowered to
        // the multi-alpha format. Or it is 16-bit RGB after rgbFormat has been switched off (below
        // 0).
        const bool mismatched = (rgb24Format >= 0 && t->format == rgb24Format) || t->width > textureWidth ||
                                t->height > textureHeight ||
                                (rgba32Format >= 0 && t->format == rgba32Format && rgbaFormat >= 0 &&
                                 rgbaFormat == rgbaMultiAlphaFormat) ||
                                (rgb16Format >= 0 && t->format == rgb16Format && rgbFormat < 0);
        if (!mismatched) continue;
        const bool counts = Counts(t);
        t->ReleaseSurface();
        if (counts && ++counted > n) return true;
    }
    currentTextureHandle = 0;
    return counted > 0;
}

// Only raises the values the caller passes in, so the caller sets the starting size. Returns
// false, with both values untouched, when no record is ready.
bool RenderState::GetLargestTextureSize(short* width, short* height) {
    bool any = false;
    for (const RenderTexture* t = textures; t; t = t->next) {
        if (!t->IsReady()) continue;
        any = true;
        *width = std::max(*width, t->width);
        *height = std::max(*height, t->height);
    }
    return any;
}

void RenderState::DeleteAllTextures() {
    while (textures) DeleteTexture(textures);
}

// The next pointer is saved before the delete frees the record. The result is true only when a
// deleted record held a device surface, so deleting records that were never loaded does not count
// as freed memory.
bool RenderState::DeleteUnusedTextures() {
    bool freed = false;
    for (RenderTexture* t = textures; t;) {
        RenderTexture* next = t->next;
        if (t->refCount <= 0) {
            freed |= Counts(t);
            DeleteTexture(t);
        }
        t = next;
    }
    return freed;
}

// Returns true as soon as a step frees a counted surface, so the caller can try its allocation
// again. The pixel formats and size limits it lowers stay lowered afterwards.
bool RenderState::OnTextureMemoryOverflow(RenderTexture* texture) {
    // 1. Unreferenced textures go first.
    if (DeleteUnusedTextures()) return true;
    // 2. One pixel format lower.
    if (rgb24Format >= 0 && rgbFormat == rgb24Format && rgb16Format >= 0)
        rgbFormat = rgb16Format;
    else if (rgba32Format >= 0 && rgbaFormat == rgba32Format && rgbaMultiAlphaFormat >= 0)
        rgbaFormat = rgbaMultiAlphaFormat;
    // 3. The largest texture, this one included.
    short largestWidth = 0, largestHeight = 0;
    // The largest size is measured before steps 4 to 6 release surfaces, so it reflects the
    // textures as they stood when memory ran out.
    GetLargestTextureSize(&largestWidth, &largestHeight);
    if (texture) {
        largestWidth = std::max(largestWidth, texture->width);
        largestHeight = std::max(largestHeight, texture->height);
    }
    // 4. Textures that no longer match the formats or the limit.
    if (ReleaseMismatchedTextureSurfaces(2)) return true;
    // 5. Small limits: textures without alpha in the palette format.
    if (textureWidth < 256 && palette8Format >= 0 && rgbFormat >= 0) {
        // With rgbFormat below 0, every 16-bit RGB record becomes mismatched in the sweep that
        // follows.
        rgbFormat = -1;
        if (ReleaseMismatchedTextureSurfaces(1)) return true;
    }
    // 6. Half the largest size as the limit.
    if (minTextureWidth < largestWidth || minTextureHeight < largestHeight) {
        // For example, with largest textures of 512 by 256 and maxima of 1024, s is 256. Both
        // limits become 256, and the 512-wide textures become mismatched.
        const int s = std::max(largestWidth, largestHeight) / 2;
        textureWidth = std::min(maxTextureWidth, FloorPow2(std::min(s, int(maxTextureWidth))));
        textureHeight = std::min(maxTextureHeight, FloorPow2(std::min(s, int(maxTextureHeight))));
        if (ReleaseMismatchedTextureSurfaces(1)) return true;
    }
    // 7. Nothing helps: this texture is drawn without a surface.
    textureMemoryOk = false;
    // The caller learns that nothing was freed, and textureMemoryOk stays false until
    // ReleaseTextureSurfaces sets it again.
    return false;
}

void RenderState::SetMaxTextureSize(int w, int h) {
    // Both the ceiling and the current limit are rounded down to powers of two, so 1000 by 600
    // gives 512 by 512.
    maxTextureWidth = textureWidth = FloorPow2(w);
    maxTextureHeight = textureHeight = FloorPow2(h);
}

void RenderState::SetTextureSize(int w, int h) {
    // Clamped under the ceiling: with a ceiling of 512, a request of 700 gives 512, and 300 gives
    // 256.
    textureWidth = std::min(maxTextureWidth, FloorPow2(w));
    textureHeight = std::min(maxTextureHeight, FloorPow2(h));
}

void RenderState::GetMaxTextureSize(int& w, int& h) const {
    w = maxTextureWidth;
    h = maxTextureHeight;
}
