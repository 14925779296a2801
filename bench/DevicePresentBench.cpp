// Cost of one empty frame on the GL back end (clear the viewport, present the
// back buffer) and of reading a presented frame back.
#include <benchmark/benchmark.h>

#include "platform/RenderWindow.h"
#include "render/YD3Device.h"

namespace {

class BenchWindow : public RenderWindow {
public:
    BenchWindow(int w, int h) : w_(w), h_(h) {}
    void GetClientSize(int& w, int& h) const override { w = w_, h = h_; }
    void GetScreenOrigin(int& x, int& y) const override { x = 0, y = 0; }
    void SetClientSize(int w, int h) override { w_ = w, h_ = h; }
    void SetFullScreen(bool on) override { full_ = on; }
    bool IsFullScreen() const override { return full_; }

private:
    int w_, h_;
    bool full_ = false;
};

// Viewport callback handed to CreateFromHWND with the device as its user pointer; it leaves the
// Direct3DViewport out-parameter untouched and forwards the size to the device.
int CreateViewport(int w, int h, Direct3DViewport**, void* device) {
    return static_cast<YD3Device*>(device)->CreateViewport(w, h);
}
// Always reports success after the device has released its viewport.
int ReleaseViewport(void* device) {
    static_cast<YD3Device*>(device)->ReleaseViewport();
    return 1;
}

void BM_ClearAndPresent(benchmark::State& state) {
    BenchWindow window(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    YD3Device device;
    // If no device can be made, the run is skipped with the device's error text, so no time is
    // reported for a frame that was never drawn.
    if (!device.CreateFromHWND(0, "RGB Emulation", YD3Device::kDecide, YD3Device::kWindow, &window, nullptr,
                               &CreateViewport, &device, &ReleaseViewport, &device)) {
        state.SkipWithError(device.GetErrorText());
        return;
    }
    for (auto _ : state) {
        device.ClearBackBuffer(7);
        device.SetClearRects(0, nullptr, 1);
        device.ShowBackBuffer(1);
    }
    // Reading the frame back waits for the GPU work queued above.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // The pixels read here are not checked; the call only ends the run once the queued frames are
    // done.
    device.ReadFrontBuffer(rgba, w, h);
}
BENCHMARK(BM_ClearAndPresent)->Args({320, 240})->Args({800, 600})->Unit(benchmark::kMicrosecond);

void BM_ReadFrontBuffer(benchmark::State& state) {
    BenchWindow window(800, 600);
    YD3Device device;
    if (!device.CreateFromHWND(0, "RGB Emulation", YD3Device::kDecide, YD3Device::kWindow, &window, nullptr,
                               &CreateViewport, &device, &ReleaseViewport, &device)) {
        state.SkipWithError(device.GetErrorText());
        return;
    }
    // The buffer and size are declared once outside the loop and passed by reference to every
    // call, so each iteration reads into the same vector.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    for (auto _ : state) {
        device.ReadFrontBuffer(rgba, w, h);
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_ReadFrontBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
