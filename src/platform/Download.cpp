// The engine's side of downloads: the module tovel_download (DownloadCurl.cpp)
// is loaded when the first download starts and every transfer goes through it.
#include "platform/Download.h"

#include <atomic>
#include <mutex>

#include "platform/DynamicLibrary.h"

namespace {

std::once_flag g_initOnce;
const DownloadModule* g_module = nullptr;
std::string g_moduleError;

}  // namespace

void InitDownloads() {
    std::call_once(g_initOnce, [] {
        auto entry = reinterpret_cast<DownloadModuleEntry>(
            platform::LoadModuleEntry(kDownloadModuleName, kDownloadModuleEntry, &g_moduleError));
        g_module = entry ? entry() : nullptr;
        if (g_module) g_module->init();
    });
}

DownloadResult Downloader::Download(const std::string& url, const std::string& target,
                                    const DownloadOptions& options, DownloadObserver* observer) {
    InitDownloads();
    if (g_module) return g_module->download(url, target, options, observer);
    DownloadResult result;
    result.code = kDownloadFailure;
    result.errorText = g_moduleError + " Nothing is downloaded.";
    return result;
}

namespace {
Downloader g_defaultDownloader;
std::atomic<Downloader*> g_downloader{&g_defaultDownloader};
}  // namespace

Downloader& TheDownloader() { return *g_downloader.load(); }
void SetDownloader(Downloader* downloader) {
    g_downloader.store(downloader ? downloader : &g_defaultDownloader);
}

const char* DownloadErrorName(int32_t code) {
    static const char* const kNames[] = {
        nullptr,              nullptr,           "Invalid url",
        "No Session",         "Cannot connect",  "Resource not found",
        "Object not found",   "Data not available", "Download failure",
        "Authentication required", "No valid media", "Connection timeout",
        "Invalid request",    "Unknown protocol", "Security Problem",
        "Cannot load data",   "Cannot instantiate object",
    };
    uint32_t u = uint32_t(code);
    if ((u & 0xFFFFFF00u) != 0x800C0000u) return nullptr;
    uint32_t i = u & 0xFF;
    if (i >= sizeof kNames / sizeof kNames[0]) return nullptr;
    return kNames[i];
}
