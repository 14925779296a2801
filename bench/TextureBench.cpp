// Cost of making a device texture: CreateTextureFromImage of a 1024 x 1024 RGBA
// image into the 8888 format (conversion, the system-memory surface and the
// load into the device included), against one GL upload of the same bytes;
// and a texture read from a file with and without mip levels; and an 8000 x
// 8000 PNG read for a texture of the default limit (1024), decoded whole and
// then scaled (0) against decoded reduced as it is read (1).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include <png.h>
#include <string>

#include "media/FileTypes.h"
#include "media/ImageFile.h"
#include "media/ImageBuffer.h"
#include "platform/RenderWindow.h"
#include "render/RenderState.h"
#include "render/YD3Device.h"

namespace {

class BenchWindow : public RenderWindow {
public:
    void GetClientSize(int& w, int& h) const override { w = 64, h = 64; }
    void GetScreenOrigin(int& x, int& y) const override { x = 0, y = 0; }
    void SetClientSize(int, int) override {}
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }
};

int CreateViewport(int w, int h, Direct3DViewport**, void* device) {
    return static_cast<YD3Device*>(device)->CreateViewport(w, h);
}
int ReleaseViewport(void* device) {
    static_cast<YD3Device*>(device)->ReleaseViewport();
    return 1;
}

struct Bench {
    Bench() {
        ok = device.CreateFromHWND(0, "RGB Emulation", YD3Device::kDecide, YD3Device::kWindow, &window, nullptr,
                                   &CreateViewport, &device, &ReleaseViewport, &device) != 0;
        if (!ok) return;
        rs.AttachDevice(&device);
        rs.SetState();
    }
    BenchWindow window;
    YD3Device device;
    RenderState rs;
    bool ok = false;
};

constexpr int kSide = 1024;

void FillRgba(ImageBuffer& image) {
    image.Init();
    image.Alloc(ImageBuffer::RGBA32, kSide, kSide);
    for (int i = 0; i < kSide * kSide * 4; ++i) image.pixels[i] = uint8_t(i * 7);
}

void BM_CreateTextureFromImage(benchmark::State& state) {
    Bench b;
    if (!b.ok) return state.SkipWithError(b.device.GetErrorText());
    ImageBuffer image;
    FillRgba(image);
    RenderTexture* texture = nullptr;
    for (auto _ : state) {
        if (!b.rs.CreateTextureFromImage(texture, &image, false)) return state.SkipWithError("not made");
    }
    if (texture->format != b.rs.rgba32Format) state.SkipWithError("not in 8888");
    image.FreeAll();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateTextureFromImage)->Unit(benchmark::kMillisecond);

// The reference: one upload of a 1024 x 1024 8888 surface's bytes to GL.
void BM_OneGlUploadOfTheSameBytes(benchmark::State& state) {
    Bench b;
    if (!b.ok) return state.SkipWithError(b.device.GetErrorText());
    DDSURFACEDESC2 d;
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    d.dwWidth = d.dwHeight = kSide;
    d.ddpfPixelFormat = MakeRgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    IDirectDrawSurface* s = nullptr;
    if (DxFailed(b.device.lpDD->CreateSurface(&d, &s, nullptr))) return state.SkipWithError("no surface");
    for (auto _ : state) {
        void* data = nullptr;
        s->Lock(nullptr, &d, 0, &data);
        s->Unlock(nullptr);  // marks the pixels changed: the next use uploads them once
        benchmark::DoNotOptimize(s->GlTexture());
    }
    s->Release();
}
BENCHMARK(BM_OneGlUploadOfTheSameBytes)->Unit(benchmark::kMillisecond);

// A file texture loaded again, with (1) and without (0) mip levels.
void BM_LoadFileTexture(benchmark::State& state) {
    Bench b;
    if (!b.ok) return state.SkipWithError(b.device.GetErrorText());
    const std::string path = "/tmp/tovel-texture-bench.ppm";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", kSide, kSide);
        for (int i = 0; i < kSide * kSide * 3; ++i) std::fputc(i * 13 & 0xFF, f);
        std::fclose(f);
    }
    b.rs.mipMap = b.rs.mipMapOption = state.range(0) != 0;
    RenderTexture* texture = nullptr;
    for (auto _ : state) {
        if (!b.rs.LoadTexture(texture, path.c_str(), "", kFileTypePpm, true)) return state.SkipWithError("not made");
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadFileTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An 8000 x 8000 PNG of stripes (a few hundred kilobytes) read for a texture.
void BM_ReadHugePngForTexture(benchmark::State& state) {
    constexpr int kHuge = 8000;
    const std::string path = "/tmp/tovel-texture-bench-huge.png";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, kHuge, kHuge, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(size_t(kHuge) * 3);
        for (int y = 0; y < kHuge; ++y) {
            for (int x = 0; x < kHuge; ++x) row[size_t(x) * 3] = png_byte((x / 64 + y / 64) * 40);
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    const bool reduced = state.range(0) != 0;
    for (auto _ : state) {
        ImageBuffer image;
        int rc = 0;
        if (reduced) {
            rc = ReadImageForTexture(kFileTypePng, path.c_str(), &image, 1, 1, 1024, 1024, false, true, 0);
        } else {
            rc = ReadImageFile(kFileTypePng, path.c_str(), &image);
            if (rc >= 0) rc = image.ScaleToPowerOfTwo(1, 1, 1024, 1024, false, true);
        }
        if (rc < 0 || image.width > 1024) state.SkipWithError("not read");
        image.FreeAll();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadHugePngForTexture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
