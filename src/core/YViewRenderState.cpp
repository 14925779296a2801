// The render state a browser draws with. Texture records come with the texture
// layer; until it is in, the browser's render state answers every texture slot
// with "no texture", so that worlds draw untextured.
#include "core/Ymodel.h"
#include "render/RenderState.h"

namespace {

class UntexturedRenderState : public RenderState {
public:
    bool SelectTexture(RenderTexture*&) override { return false; }
    bool CreateTextureFromImage(RenderTexture*&, ImageBuffer*, bool) override { return false; }
    bool CreateTextureFromPixels(RenderTexture*&, int, int, int, int, const unsigned char*) override { return false; }
    bool LoadTexture(RenderTexture*&, const char*, const char*, int, bool) override { return false; }
    bool FindTexture(RenderTexture*&, const char*) override { return false; }
    bool FitTextureSize(int*, int*, int) override { return false; }
    void ReleaseTextureSurfaces() override {}
    bool ReleaseUnusedTextureSurfaces(int) override { return false; }
    bool ReleaseMismatchedTextureSurfaces(int) override { return false; }
    bool GetLargestTextureSize(short*, short*) override { return false; }
    void DeleteAllTextures() override {}
    bool DeleteUnusedTextures() override { return false; }
    bool OnTextureMemoryOverflow(RenderTexture*) override { return false; }
};

}  // namespace

std::unique_ptr<RenderState> YView::CreateRenderState() { return std::make_unique<UntexturedRenderState>(); }
