// A fixture for loader tests: a private cache folder for the loader and the URL
// cache, a window that collects completion messages, and the loader's globals put
// back afterwards.
#pragma once

#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Spawn.h"
#include "support/RecordingLauncher.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>


class LoaderTest : public ::testing::Test {
protected:
    struct Received {
        int status;
        YFile* file;
    };

    void SetUp() override {
        YLoaderGlobals& g = TheLoader();
        savedCacheDirectory_ = g.cacheDirectory;
        savedBrowser_ = g.browserCommand;
        savedMaxThreads_ = g.maxThreads;
        g.cacheDirectory = tmp / "cache/";
        g.windowsCache = true;
        g.useFilesFromCache = true;
        g.browserCommand.clear();
        YUrlCache& cache = TheUrlCache();
        ASSERT_TRUE(cache.SetCacheDirectory(tmp / "cache"));
        cache.readCache = cache.writeCache = true;
        cache.expiryMode = 1;
        cache.runStart = TheClock().NowSeconds() - 10;
        SetProcessLauncher(&launcher);
        window = MessageQueue::Instance().CreateWindow([this](const PostedMessage& m) {
            ASSERT_EQ(m.message, YFile::kCompletionMessage);
            auto* f = static_cast<YFile*>(m.lParam);
            f->ReceiveCompletion();
            received.push_back({int(m.wParam), f});
        });
    }

    void TearDown() override {
        EXPECT_TRUE(YFile::WaitForWorkers(20000)) << "a download worker did not end";
        MessageQueue::Instance().DispatchPending();
        ReleaseReceived();
        MessageQueue::Instance().DestroyWindow(window);
        SetProcessLauncher(nullptr);
        YLoaderGlobals& g = TheLoader();
        g.cacheDirectory = savedCacheDirectory_;
        g.browserCommand = savedBrowser_;
        g.maxThreads = savedMaxThreads_;
        g.windowsCache = true;
        g.threadedDownloads = true;
        TheUrlCache().SetCacheDirectory("");
    }

    // Drains the queue until `count` completions arrived; false after 15 s.
    bool WaitForMessages(size_t count) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (received.size() < count) {
            MessageQueue::Instance().DispatchPending();
            if (received.size() >= count) break;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // The receiver gives back the reference of each message it handled.
    void ReleaseReceived() {
        for (Received& r : received) r.file->Release();
        received.clear();
    }

    // A view-style request: one reference held by the test.
    YFileRef NewRequest(const std::string& name, uint32_t flags = YFile::kReportErrors) {
        YFileRef f(new YFile);
        f->flags = flags;
        f->threaded = true;
        f->requesterWindow = window;
        f->SetUrl(name);
        return f;
    }

    // Files in the cache folder other than the cache mark.
    int CachedFiles() const {
        int n = 0;
        for (auto& e : std::filesystem::recursive_directory_iterator(tmp / "cache"))
            if (e.is_regular_file() && e.path().filename() != YUrlCache::MarkFileName()) ++n;
        return n;
    }

    TempDir tmp;
    WindowHandle window = 0;
    std::vector<Received> received;
    RecordingLauncher launcher;

private:
    std::string savedCacheDirectory_;
    std::string savedBrowser_;
    int32_t savedMaxThreads_ = 5;
};
