// Shared by the fuzz targets that run a browser: set up once per process, a
// folder and settings of the process's own, message boxes answered at once,
// and no network: every download fails at once, and inputs that name an
// extension node (they talk to chat servers and show web pages) are left out.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Download.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"

namespace fuzz {

class NoDownloads : public Downloader {
public:
    DownloadResult Download(const std::string&, const std::string&, const DownloadOptions&,
                            DownloadObserver*) override {
        DownloadResult result;
        result.code = kDownloadCannotConnect;
        result.errorText = "no network while fuzzing";
        return result;
    }
};

// The process's own folder, made on first use.
inline const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/tovel-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

inline void SetUpBrowserProcess() {
    static NoDownloads downloads;
    SetDownloader(&downloads);
    platform::SetMessageBoxHandler([](platform::BoxKind, const char*) { return platform::BoxAnswer::Cancel; });
    static Settings settings(Folder() + "/tovel.ini");
    SetAppSettings(&settings);
}

inline bool NamesAnExtensionNode(const uint8_t* data, size_t size) {
    return ::memmem(data, size, "mW", 2) != nullptr;
}

}  // namespace fuzz
