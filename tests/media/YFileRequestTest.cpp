/*
 * Exercises YFileRequest holders against a local test HTTP server under the loader fixture.
 * Holders started for the same URL share one YFile download. Deliver does the receiving window's
 * part: it waits for the completion messages and releases them, after which each holder's Poll
 * gives its final state. The tests cover joining a running or finished request, the URL cache once
 * every holder let go, retries after failure, the thread limit, aborting a stalled transfer on its
 * last release, StopAll, and stepping through a node's list of URLs.
 */
#include "media/YFileRequest.h"

#include "support/LoaderFixture.h"
#include "vrml/YTraversal.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

namespace {

// The body /in.wrl serves; downloaded local files are compared with it byte for byte.
const std::string kWorld = "#VRML V2.0 utf8\nGroup {}\n# long enough to be sniffed if needed\n";

class HolderTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        // /in.wrl answers at once with a VRML content type; /stall.wrl sends its status and first
        // line with the fourth field set, and the abort and StopAll tests rely on it not finishing
        // on its own.
        server.Add("/in.wrl", {200, "Content-Type: model/vrml\r\n", kWorld});
        server.Add("/stall.wrl", {200, "", "#VRML V2.0 utf8\n", true});
    }

    int Start(YFileRequest& h, const std::string& url, const char* nodeType = "Inline") {
        return h.Start("http://127.0.0.1/world.wrl", url, "http://127.0.0.1/world.wrl", nodeType,
                       YFile::kReportErrors, window, 0, 0, nullptr, nullptr);
    }

    // The receiver's work for node requests: state back to 0, then the reference goes.
    bool Deliver(size_t count) {
        if (!WaitForMessages(count)) return false;
        ReleaseReceived();
        return true;
    }

    TestHttpServer server;
};

// Two holders started before the download ends share one YFile and one server hit; each Poll then
// gives kLoaded, with file type 10 and the server root as base URL.
TEST_F(HolderTest, TwoHoldersShareOneDownload) {
    YFileRequest a, b;
    EXPECT_EQ(Start(a, server.Url("/in.wrl")), YFileRequest::kPending);
    EXPECT_EQ(Start(b, server.Url("/in.wrl")), YFileRequest::kPending);
    EXPECT_EQ(a.file, b.file);
    ASSERT_TRUE(Deliver(1));
    // Storing the Poll result in state does what a receiver would before the next check.
    EXPECT_EQ(a.state = a.Poll(), YFileRequest::kLoaded);
    EXPECT_EQ(b.state = b.Poll(), YFileRequest::kLoaded);
    EXPECT_EQ(server.Hits("/in.wrl"), 1);
    EXPECT_EQ(ReadFile(a.GetLocalFile()), kWorld);
    EXPECT_EQ(a.GetFileType(), 10);
    EXPECT_EQ(a.GetBaseUrl(), server.Url("/"));

    // A holder added while the finished request is still held shares it at once.
    YFileRequest c;
    EXPECT_EQ(Start(c, server.Url("/in.wrl")), YFileRequest::kLoaded);
    std::string local = a.GetLocalFile();
    a.ReleaseFile();
    b.ReleaseFile();
    c.ReleaseFile();
    // Local file, type and base URL stay readable from the holder after it released the file.
    EXPECT_EQ(a.GetLocalFile(), local) << "kept after the release";
    EXPECT_EQ(a.GetFileType(), 10);
    EXPECT_EQ(a.GetBaseUrl(), server.Url("/"));
    // The download worker lets go of its own reference after it has reported.
    ASSERT_TRUE(YFile::WaitForWorkers(10000));
    EXPECT_EQ(YFile::CountRequests(), 0) << "released requests leave the list";

    // Every holder let go: a new start is answered by the URL cache, without
    // the server: at once for a world on the server itself, after the download
    // thread checked the address for a world elsewhere.
    server.Stop();
    YFileRequest d, e;
    const std::string own = server.Url("/world.wrl");
    EXPECT_EQ(d.Start(own, server.Url("/in.wrl"), own, "Inline", YFile::kReportErrors, window, 0, 0, nullptr, nullptr),
              YFileRequest::kLoaded);
    EXPECT_EQ(ReadFile(d.GetLocalFile()), kWorld);
    // e refers from a world off the server, so it stays pending until the download thread has
    // checked the address and one message is delivered.
    EXPECT_EQ(Start(e, server.Url("/in.wrl")), YFileRequest::kPending);
    ASSERT_TRUE(Deliver(1));
    EXPECT_EQ(e.state = e.Poll(), YFileRequest::kLoaded);
    EXPECT_EQ(ReadFile(e.GetLocalFile()), kWorld);
}

// Prepare resolves ../in.wrl#Door against /worlds/w.wrl to /in.wrl, splits off Door as the
// fragment, stores url index 2 and creates the file without asking the server; empty urls give
// kMissingUrl.
TEST_F(HolderTest, PrepareResolvesWithoutLoading) {
    YFileRequest h;
    std::string fragment;
    EXPECT_EQ(h.Prepare(server.Url("/worlds/w.wrl"), "../in.wrl#Door", "", "ImageTexture",
                        YFile::kReportErrors, window, 2, nullptr, nullptr, &fragment),
              YFileRequest::kNotStarted);
    EXPECT_EQ(fragment, "Door");
    EXPECT_EQ(h.urlIndex, 2);
    ASSERT_NE(h.file, nullptr);
    EXPECT_EQ(h.GetUrl(), server.Url("/in.wrl"));
    EXPECT_EQ(h.GetFileType(), 10);
    EXPECT_EQ(server.Hits("/in.wrl"), 0);
    EXPECT_EQ(h.Prepare("", "", "", "ImageTexture", 0, window, 0, nullptr, nullptr, &fragment),
              YFileRequest::kMissingUrl);
}

// Prepare joins a pending Start for the same URL, and after delivery a new Prepare finds the
// finished request and polls it at once, all for one server hit.
TEST_F(HolderTest, PrepareJoinsARequestOfTheSameUrl) {
    YFileRequest a, b, c;
    std::string fragment;
    auto prepare = [&](YFileRequest& h) {
        return h.Prepare("http://127.0.0.1/world.wrl", server.Url("/in.wrl"), "", "EXTERNPROTO",
                         YFile::kReportErrors, window, 0, nullptr, nullptr, &fragment);
    };
    EXPECT_EQ(Start(a, server.Url("/in.wrl")), YFileRequest::kPending);
    EXPECT_EQ(prepare(b), YFileRequest::kPending);
    EXPECT_EQ(b.file, a.file);
    ASSERT_TRUE(Deliver(1));
    EXPECT_EQ(prepare(c), YFileRequest::kLoaded) << "the finished request is polled";
    EXPECT_EQ(c.GetFileType(), 10);
    EXPECT_EQ(b.Poll(), YFileRequest::kLoaded);
    EXPECT_EQ(server.Hits("/in.wrl"), 1);
}

// An empty url fails at once with no file. An unknown path ends in kFailed and drops the file, so
// a second Start downloads again, for two hits. A thread limit of -1 answers kNotStarted with no
// file and no server hit.
TEST_F(HolderTest, FailuresAndLimits) {
    YFileRequest h;
    EXPECT_EQ(Start(h, ""), YFileRequest::kMissingUrl);
    EXPECT_EQ(h.file, nullptr);

    EXPECT_EQ(Start(h, server.Url("/none.wrl")), YFileRequest::kPending);
    ASSERT_TRUE(Deliver(1));
    EXPECT_EQ(h.state = h.Poll(), YFileRequest::kFailed);
    EXPECT_EQ(h.file, nullptr);
    EXPECT_EQ(Start(h, server.Url("/none.wrl")), YFileRequest::kPending) << "tried again";
    ASSERT_TRUE(Deliver(1));
    EXPECT_EQ(h.Poll(), YFileRequest::kFailed);
    EXPECT_EQ(server.Hits("/none.wrl"), 2);

    TheLoader().maxThreads = -1;
    YFileRequest deferred;
    EXPECT_EQ(Start(deferred, server.Url("/in.wrl")), YFileRequest::kNotStarted);
    EXPECT_EQ(deferred.file, nullptr);
    EXPECT_EQ(server.Hits("/in.wrl"), 0);
}

// A holder that has not polled yet keeps the failed download alive, as the
// worker may for a moment: a new request for the url still tries again.
TEST_F(HolderTest, AFailedDownloadStillHeldIsNotJoined) {
    YFileRequest a, b;
    EXPECT_EQ(Start(a, server.Url("/none.wrl")), YFileRequest::kPending);
    EXPECT_EQ(Start(b, server.Url("/none.wrl")), YFileRequest::kPending);
    ASSERT_TRUE(Deliver(1));
    // Only a has polled; b still holds the failed file, yet the retry starts its own download,
    // making two hits.
    EXPECT_EQ(a.state = a.Poll(), YFileRequest::kFailed);
    YFileRequest retry;
    EXPECT_EQ(Start(retry, server.Url("/none.wrl")), YFileRequest::kPending);
    ASSERT_TRUE(Deliver(1));
    EXPECT_EQ(retry.Poll(), YFileRequest::kFailed);
    EXPECT_EQ(b.Poll(), YFileRequest::kFailed);
    EXPECT_EQ(server.Hits("/none.wrl"), 2);
}

// Waits up to 5 s for the stalled request to reach the server. Releasing one of two holders leaves
// the file alive; releasing the last kills the transfer. The worker then ends, no message reaches
// the receiver, the request leaves the list and the server sees its client go within about 2 s.
TEST_F(HolderTest, ReleasingEveryHolderAbortsAStalledTransfer) {
    YFileRequest a, b;
    EXPECT_EQ(Start(a, server.Url("/stall.wrl")), YFileRequest::kPending);
    EXPECT_EQ(Start(b, server.Url("/stall.wrl")), YFileRequest::kPending);
    for (int i = 0; i < 500 && server.Hits("/stall.wrl") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(server.Hits("/stall.wrl"), 1);
    YFile* file = a.file;
    a.ReleaseFile();
    EXPECT_FALSE(file->killed.load()) << "one holder remains";
    b.ReleaseFile();
    ASSERT_TRUE(YFile::WaitForWorkers(10000)) << "the transfer was not aborted";
    MessageQueue::Instance().DispatchPending();
    EXPECT_TRUE(received.empty()) << "nobody wanted the result";
    EXPECT_EQ(YFile::CountRequests(), 0);
    for (int i = 0; i < 200 && server.ClientsGone() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.ClientsGone(), 1);
}

// StopAll kills the pending stalled request; with mainViewWindow set the kill is reported and
// delivered, and the holder then polls kFailed.
TEST_F(HolderTest, StopAllKillsListedRequests) {
    YFileRequest a;
    EXPECT_EQ(Start(a, server.Url("/stall.wrl")), YFileRequest::kPending);
    // A killed request reports to the main view window while a holder remains.
    TheLoader().mainViewWindow = window;
    YFile::StopAll();
    EXPECT_TRUE(Deliver(1));
    TheLoader().mainViewWindow = 0;
    EXPECT_EQ(a.Poll(), YFileRequest::kFailed);
}

// Traversal whose base URL the test sets directly.
class BaseTraversal : public YTraversal {
public:
    const char* GetBaseUrl() override { return base; }
    const char* base = nullptr;
};

// TakeContextUrl keeps the first non-empty base it is given and ignores later ones. While urls
// remain, NextUrl after kFailed or kEmptyName moves to the next index and back to kNotStarted.
// After the last it keeps the index, sets kAllFailed and returns false. Restart resets index and
// state but not the context URL.
TEST(YFileRequestCycle, ContextUrlAndFallingBackThroughTheUrls) {
    YFileRequest h;
    EXPECT_EQ(h.GetFileType(), -1) << "not yet determined";
    BaseTraversal t;
    EXPECT_EQ(h.TakeContextUrl(nullptr), "");
    EXPECT_EQ(h.TakeContextUrl(&t), "") << "a traversal without a base";
    t.base = "http://h/first/";
    EXPECT_EQ(h.TakeContextUrl(&t), "http://h/first/");
    t.base = "http://h/second/";
    EXPECT_EQ(h.TakeContextUrl(&t), "http://h/first/") << "the first base is kept";

    // Three urls: the failures of the first two move on, the third gives up.
    h.state = YFileRequest::kFailed;
    EXPECT_TRUE(h.NextUrl(3));
    EXPECT_EQ(h.urlIndex, 1);
    EXPECT_EQ(h.state, YFileRequest::kNotStarted);
    h.state = YFileRequest::kEmptyName;
    EXPECT_TRUE(h.NextUrl(3));
    EXPECT_EQ(h.urlIndex, 2);
    h.state = YFileRequest::kFailed;
    EXPECT_FALSE(h.NextUrl(3));
    EXPECT_EQ(h.urlIndex, 2);
    EXPECT_EQ(h.state, YFileRequest::kAllFailed);
    EXPECT_FALSE(h.NextUrl(0)) << "no urls at all";

    h.Restart();
    EXPECT_EQ(h.urlIndex, 0);
    EXPECT_EQ(h.state, YFileRequest::kNotStarted);
    EXPECT_EQ(h.GetContextUrl(), "http://h/first/") << "the node's place in its file is unchanged";
}

}  // namespace
