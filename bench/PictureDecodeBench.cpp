// Large pictures read for a texture of the default limit (1024): an interlaced
// PNG of 8000 x 8000, a PNG of 1,000,000 x 64, progressive JPEGs of 8000 x
// 8000 (the usual 6 scans, and 100 scans, which is refused once its scans pass
// the work allowed) and of 2048 x 2048 with 100 scans, an SGI file of 8000 x
// 8000 whose rows share one run, and a 3 KB JPEG declaring 30000 x 30000. And
// the first frame of a world of eight ImageTextures of 4000 x 4000 interlaced
// PNGs on the offscreen browser, with the pictures read on the frame loop (0)
// and off it (1), beside the time until all eight are shown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <png.h>

#include "core/BrowserFixture.h"
#include "media/FileTypes.h"
#include "media/ImageBuffer.h"
#include "media/ImageFile.h"
#include "media/PictureDecoder.h"
#include "render/RenderState.h"
#include "support/JpegWriter.h"

namespace {

const std::filesystem::path kDir = std::filesystem::temp_directory_path() / "tovel-picture-bench";

// A grey or stripy RGB PNG, interlaced or not, written a row at a time.
void WritePng(const std::string& path, int width, int height, bool interlaced) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<png_byte> row(size_t(width) * 3);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) row[size_t(x) * 3] = png_byte((x / 64 + y / 64) * 40);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A grey progressive JPEG of stripes (see testsupport::WriteJpeg for the scans).
void WriteJpeg(const std::string& path, int side, int scans) {
    std::vector<unsigned char> pixels(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) pixels[size_t(y) * size_t(side) + size_t(x)] = uint8_t((x / 64 + y / 64) * 40);
    testsupport::WriteJpeg(path, side, side, 1, pixels, true, scans);
}

void Put16Be(std::string& b, unsigned v) {
    b.push_back(char(v >> 8));
    b.push_back(char(v));
}
void Put32Be(std::string& b, uint32_t v) {
    Put16Be(b, v >> 16);
    Put16Be(b, v & 0xFFFF);
}

// An SGI file of three channels whose rows all share one run of each.
void WriteSgi(const std::string& path, int side) {
    std::string out;
    for (unsigned v : {474u, 0x0101u, 3u, unsigned(side), unsigned(side), 3u}) Put16Be(out, v);
    out.resize(512, '\0');
    std::string run;
    for (int left = side; left > 0; left -= 127) {
        run.push_back(char(std::min(left, 127)));
        run.push_back(char(90));
    }
    run.push_back(0);
    const uint32_t dataAt = 512 + uint32_t(side) * 3 * 8;
    for (int i = 0; i < side * 3; ++i) Put32Be(out, dataAt);
    for (int i = 0; i < side * 3; ++i) Put32Be(out, uint32_t(run.size()));
    out += run;
    std::ofstream(path, std::ios::binary) << out;
}

std::string Path(const char* name) {
    std::filesystem::create_directories(kDir);
    return (kDir / name).string();
}

struct Kind {
    const char* name;
    int fileType;
    std::string (*make)();
};

const Kind kKinds[] = {
    {"interlaced PNG 8000 x 8000", kFileTypePng,
     [] {
         const std::string p = Path("interlaced.png");
         if (!std::filesystem::exists(p)) WritePng(p, 8000, 8000, true);
         return p;
     }},
    {"PNG 1000000 x 64", kFileTypePng,
     [] {
         const std::string p = Path("long.png");
         if (!std::filesystem::exists(p)) WritePng(p, 1000000, 64, false);
         return p;
     }},
    {"progressive JPEG 8000 x 8000, usual scans", kFileTypeJpeg,
     [] {
         const std::string p = Path("usual.jpg");
         if (!std::filesystem::exists(p)) WriteJpeg(p, 8000, 0);
         return p;
     }},
    {"progressive JPEG 8000 x 8000, 100 scans", kFileTypeJpeg,
     [] {
         const std::string p = Path("scans100.jpg");
         if (!std::filesystem::exists(p)) WriteJpeg(p, 8000, 100);
         return p;
     }},
    {"progressive JPEG 2048 x 2048, 100 scans", kFileTypeJpeg,
     [] {
         const std::string p = Path("small100.jpg");
         if (!std::filesystem::exists(p)) WriteJpeg(p, 2048, 100);
         return p;
     }},
    {"SGI 8000 x 8000 sharing runs", kFileTypeRgb,
     [] {
         const std::string p = Path("shared.rgb");
         if (!std::filesystem::exists(p)) WriteSgi(p, 8000);
         return p;
     }},
    {"JPEG declaring 30000 x 30000", kFileTypeJpeg,
     [] {
         const std::string p = Path("declared.jpg");
         if (std::filesystem::exists(p)) return p;
         WriteJpeg(p, 64, 0);
         std::ifstream in(p, std::ios::binary);
         std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         const size_t frame = bytes.find("\xFF\xC2");
         bytes.replace(frame + 5, 4, "\x75\x30\x75\x30");
         std::ofstream(p, std::ios::binary) << bytes;
         return p;
     }},
};

void BM_ReadLargePictureForTexture(benchmark::State& state) {
    const Kind& kind = kKinds[state.range(0)];
    state.SetLabel(kind.name);
    const std::string path = kind.make();
    int rc = 0;
    for (auto _ : state) {
        ImageBuffer image;
        rc = ReadImageForTexture(kind.fileType, path.c_str(), &image, 1, 1, 1024, 1024, false, true, 0);
        if (rc >= 0 && image.width > 1024) state.SkipWithError("not reduced");
        image.FreeAll();
    }
    state.counters["read"] = rc >= 0 ? 1 : 0;
}
BENCHMARK(BM_ReadLargePictureForTexture)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(2);

// Eight textures of their own files (copies of one picture).
std::string EightTextureWorld() {
    const std::string picture = Path("texture.png");
    if (!std::filesystem::exists(picture)) WritePng(picture, 4000, 4000, true);
    std::string world = "#VRML V2.0 utf8\nViewpoint { position 0 0 12 }\n";
    for (int i = 0; i < 8; ++i) {
        const std::string copy = Path(("texture" + std::to_string(i) + ".png").c_str());
        if (!std::filesystem::exists(copy)) std::filesystem::copy_file(picture, copy);
        world += "Transform { translation " + std::to_string(i * 2.5 - 8.75) +
                 " 0 0 children Shape { appearance Appearance { texture ImageTexture { url \"" + copy +
                 "\" } } geometry Box {} } }\n";
    }
    const std::string path = Path("eight.wrl");
    std::ofstream(path) << world;
    return path;
}

void BM_FirstFrameOfEightLargeTextures(benchmark::State& state) {
    const std::string world = EightTextureWorld();
    const bool offFrame = state.range(0) != 0;
    double firstFrame = 0, allShown = 0;
    for (auto _ : state) {
        browsertest::Browser b(MachineProfile::Mesa(), 256, 256);
        if (b.Start() != 0) return state.SkipWithError("no device");
        b.view->renderState->picturesOffFrame = offFrame;
        if (b.view->ReadFile(world.c_str()) < 0) return state.SkipWithError("not read");
        const auto start = std::chrono::steady_clock::now();
        b.view->Redraw();
        const auto drawn = std::chrono::steady_clock::now();
        // Frames until every texture has its picture.
        for (int frame = 0; frame < 100 && PicturesDecoding() > 0; ++frame) {
            WaitForPictures(60000);
            b.view->Redraw();
        }
        b.view->Redraw();
        b.view->Redraw();
        const auto shown = std::chrono::steady_clock::now();
        firstFrame = std::chrono::duration<double>(drawn - start).count();
        allShown = std::chrono::duration<double>(shown - start).count();
        state.SetIterationTime(firstFrame);
    }
    state.counters["first_frame_s"] = firstFrame;
    state.counters["all_shown_s"] = allShown;
}
BENCHMARK(BM_FirstFrameOfEightLargeTextures)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
