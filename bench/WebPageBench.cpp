// The work of taking a web page onto a texture, without the web view itself:
// converting the 1024 x 1024 capture, the thumbnail, the node's take (copy,
// compression of both stored images) and the page cache file. A complete take
// is all of them once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "core/Ymodel.h"
#include "nodes/mWstuff/PageCacheFile.h"
#include "nodes/mWstuff/WebBrowserContainerDlg.h"
#include "nodes/mWstuff/mWWebTexture.h"
#include "platform/WebView.h"
#include "vrml/YvNodeRef.h"

namespace {

constexpr int kSize = 1024, kThumb = 32;

// A page-like picture in the capture's form: white with 60 lines of "text"
// and a coloured block. Text is drawn from 40 glyphs of 8 x 10 random grey
// pixels, so that letters repeat as in a real page; with noise every text
// pixel is random instead (a worst case for compression).
std::vector<uint8_t> PageLikeCapture(bool noise) {
    std::vector<uint8_t> argb(size_t(kSize) * kSize * 4, 255);
    std::mt19937 random(7);
    uint8_t glyphs[40][10][8];
    for (auto& glyph : glyphs)
        for (auto& row : glyph)
            for (uint8_t& p : row) p = random() % 3 == 0 ? uint8_t(random() % 80) : 255;
    for (int line = 0; line < 60; ++line) {
        const int y0 = 20 + line * 16;
        for (int x0 = 20; x0 + 8 <= 1000; x0 += 9) {
            const auto& glyph = glyphs[random() % 40];
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 8; ++x) {
                    const uint8_t grey = noise ? (random() % 3 == 0 ? uint8_t(random() % 80) : 255) : glyph[y][x];
                    uint8_t* p = &argb[(size_t(y0 + y) * kSize + x0 + x) * 4];
                    p[0] = p[1] = p[2] = grey;
                }
        }
    }
    for (int y = 200; y < 300; ++y)
        for (int x = 100; x < 200; ++x) argb[(size_t(y) * kSize + x) * 4 + 0] = 0;
    return argb;
}

struct Fixture {
    explicit Fixture(bool noise)
        : capture(PageLikeCapture(noise)), rgba(capture.size()), thumb(size_t(kThumb) * kThumb * 4) {
        ConvertCaptureToRgba(capture.data(), kSize, kSize, kSize * 4, kSize, rgba.data());
        BoxFilterImage(rgba.data(), kSize, thumb.data(), kThumb);
        char pattern[] = "/tmp/tovel-webbench-XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~Fixture() {
        std::error_code error;
        std::filesystem::remove_all(dir, error);
    }
    std::vector<uint8_t> capture, rgba, thumb;
    std::string dir;
};

Fixture& Shared(bool noise = false) {
    static Fixture text(false), noisy(true);
    return noise ? noisy : text;
}

void BM_ConvertCapture(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        ConvertCaptureToRgba(f.capture.data(), kSize, kSize, kSize * 4, kSize, f.rgba.data());
        benchmark::DoNotOptimize(f.rgba.data());
    }
}
BENCHMARK(BM_ConvertCapture)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        BoxFilterImage(f.rgba.data(), kSize, f.thumb.data(), kThumb);
        benchmark::DoNotOptimize(f.thumb.data());
    }
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

// The node's take of a finished page: copy shown, both images stored
// compressed, links and names taken.
void BM_NodeTake(benchmark::State& state) {
    Fixture& f = Shared(state.range(1) != 0);
    YView view;
    YvRef<mWWebTexture> node(new mWWebTexture);
    node->compress = state.range(0) != 0;
    node->setBrowser(&view);
    WebBrowserContainerDlg* page = view.GetHtmlPage(node->pageId = view.NewHtmlPageId());
    page->pagePixels = f.rgba;
    page->thumbnailPixels = f.thumb;
    page->pageImage.attachPixels(kSize, kSize, 4, page->pagePixels.data());
    page->pageUrl = "http://example.com/page";
    page->done = 1;
    for (auto _ : state) {
        page->ready = 1;
        node->UpdateFromPage();
    }
    state.counters["stored bytes"] = double(node->storedPage.bytes.size());
}
// Arguments: compression on, noisy text.
BENCHMARK(BM_NodeTake)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Unit(benchmark::kMillisecond);

void BM_WriteCacheFile(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string body(20000, 'x');
    for (auto _ : state) PageCache::Write(f.dir + "/page", "http://example.com/page", body, f.thumb.data(), f.rgba.data());
}
BENCHMARK(BM_WriteCacheFile)->Unit(benchmark::kMillisecond);

void BM_ReadCacheFile(benchmark::State& state) {
    Fixture& f = Shared();
    PageCache::Write(f.dir + "/read", "http://example.com/page", std::string(20000, 'x'), f.thumb.data(),
                     f.rgba.data());
    PageCache::Content content;
    for (auto _ : state) benchmark::DoNotOptimize(PageCache::Read(f.dir + "/read", content));
}
BENCHMARK(BM_ReadCacheFile)->Unit(benchmark::kMillisecond);

// Everything one page completion and take costs besides the web view:
// conversion, thumbnail, cache file and the node's compressed take.
void BM_CompleteTake(benchmark::State& state) {
    Fixture& f = Shared(state.range(0) != 0);
    YView view;
    YvRef<mWWebTexture> node(new mWWebTexture);
    node->compress = true;
    node->setBrowser(&view);
    WebBrowserContainerDlg* page = view.GetHtmlPage(node->pageId = view.NewHtmlPageId());
    page->pageImage.attachPixels(kSize, kSize, 4, page->pagePixels.data());
    page->pageUrl = "http://example.com/page";
    page->done = 1;
    const std::string body(20000, 'x');
    for (auto _ : state) {
        ConvertCaptureToRgba(f.capture.data(), kSize, kSize, kSize * 4, kSize, page->pagePixels.data());
        BoxFilterImage(page->pagePixels.data(), kSize, page->thumbnailPixels.data(), kThumb);
        PageCache::Write(f.dir + "/take", page->pageUrl, body, page->thumbnailPixels.data(), page->pagePixels.data());
        page->ready = 1;
        node->UpdateFromPage();
    }
    state.counters["takes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument: noisy text.
BENCHMARK(BM_CompleteTake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
