// render-world: draws a world offscreen through the browser's own frame and
// writes the picture as a PNG, to compare the browser with other browsers.
//
//   render-world [--one-frame] WORLD OUT.png [WIDTH [HEIGHT]]
//
// The browser opens the world as the window does (its view of the whole world
// or its first viewpoint), draws frames until loading and the opening camera
// transition are over (at most a few seconds), and the last frame is read back
// from the device. With --one-frame the camera opens at the world's view
// without a transition, and the world's first frame alone is drawn and read
// back, without waiting for inlines: a whole-process time to compare with
// another viewer's screenshot of its first frame. The console's messages go to standard error.
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "base/Reporter.h"
#include "core/Ymodel.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/RenderWindow.h"
#include "platform/d3d/DxObjects.h"
#include "platform/d3d/MachineProfile.h"
#include "render/YD3Device.h"
#include "vrml/YvNodeRef.h"

namespace {

// A client area of a fixed size that nothing shows.
class OffscreenWindow : public RenderWindow {
public:
    OffscreenWindow(int width, int height) : width_(width), height_(height) {}
    void GetClientSize(int& width, int& height) const override {
        width = width_;
        height = height_;
    }
    void GetScreenOrigin(int& x, int& y) const override { x = y = 0; }
    void SetClientSize(int width, int height) override {
        width_ = width;
        height_ = height;
    }
    void SetFullScreen(bool) override {}
    bool IsFullScreen() const override { return false; }

private:
    int width_, height_;
};

// The console: every message on standard error, no boxes.
class ConsoleSink : public Reporter {
public:
    int Error(const char* text) override { return Print("error", text); }
    int Warning(const char* text) override { return Print("warning", text); }
    int Status(const char* text) override { return Print("status", text); }
    int Trace(const char* text) override { return Print("trace", text); }

private:
    static int Print(const char* kind, const char* text) {
        std::fprintf(stderr, "%s: %s\n", kind, text ? text : "");
        return 0;
    }
};

bool WritePng(const char* path, const std::vector<uint8_t>& rgba, int width, int height) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = &rgba[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3 + 0] = p[x * 4 + 0];
            row[size_t(x) * 3 + 1] = p[x * 4 + 1];
            row[size_t(x) * 3 + 2] = p[x * 4 + 2];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool oneFrame = false;
    if (argc > 1 && std::string(argv[1]) == "--one-frame") {
        oneFrame = true;
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-world [--one-frame] WORLD OUT.png [WIDTH [HEIGHT]]\n");
        return 2;
    }
    const int width = argc > 3 ? std::atoi(argv[3]) : 256;
    const int height = argc > 4 ? std::atoi(argv[4]) : width;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "render-world: bad size\n");
        return 2;
    }
    std::error_code ec;
    const std::filesystem::path world = std::filesystem::absolute(argv[1], ec);
    ConsoleSink console;
    Reporter* previous = theReporter;
    theReporter = &console;
    int result = 1;
    {
        DxSystem system(MachineProfile::Mesa());
        OffscreenWindow window(width, height);
        YvRef<YView> view(new YView());
        view->dxSystem = &system;
        // An empty program folder: no start world, no overlay, no settings of the user's.
        const std::filesystem::path programDir =
            std::filesystem::temp_directory_path() / ("render-world-" + std::to_string(::getpid()));
        std::filesystem::create_directories(programDir, ec);
        view->programDir = programDir.string() + "/";
        // The loader's cache folder, made as the program makes it at its start:
        // gzip files are unpacked into it.
        TheUrlCache().SetCacheDirectory(TheLoader().cacheDirectory);
        std::string error;
        if (view->Initialize(&window, "RGB Emulation", &error) != 0) {
            std::fprintf(stderr, "render-world: no device: %s\n", error.c_str());
        } else if (view->ReadFile(world.c_str()) < 0) {
            std::fprintf(stderr, "render-world: %s not read\n", world.c_str());
        } else {
            // As the window's idle step: requests, transitions, frames; the first
            // frame of a world is marked as such.
            const auto start = std::chrono::steady_clock::now();
            for (int frame = 0; frame < 400; ++frame) {
                view->ProcessPendingRequests();
                // The one frame shows the world from where it opens, as another
                // viewer's first frame does: the transition ends at once.
                if (oneFrame && view->viewpointAnimation)
                    view->viewpointAnimation->endTime = view->viewpointAnimation->startTime;
                if (view->viewpointAnimation) view->AnimateViewpoint();
                view->Redraw();
                view->sceneReset = 0;
                const bool busy = view->sceneChanged || view->inlinesPending || view->viewpointAnimation ||
                                  view->loadUrlPending;
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                if (oneFrame || (frame >= 3 && !busy) || seconds > 8) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::vector<uint8_t> rgba;
            int w = 0, h = 0;
            if (!view->device || !view->device->ReadFrontBuffer(rgba, w, h)) {
                std::fprintf(stderr, "render-world: the frame could not be read back\n");
            } else if (!WritePng(argv[2], rgba, w, h)) {
                std::fprintf(stderr, "render-world: %s not written\n", argv[2]);
            } else {
                result = 0;
            }
        }
        view->Term();
        view = YvRef<YView>();
        std::filesystem::remove_all(programDir, ec);
    }
    theReporter = previous;
    return result;
}
