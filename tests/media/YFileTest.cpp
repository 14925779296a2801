/*
 * Tests the loader that turns names into readable files: flat cache names, local, packed and link
 * files, downloads through a local HTTP server, the URL cache, hand-offs to other programs, and
 * the rules that keep a world from reaching past its origin. LoaderTest supplies tmp, window,
 * launcher, NewRequest, the received message list and WaitForMessages. DownloadTest adds a
 * TestHttpServer and Fetch. A download goes through Load, which answers kPending; then a worker
 * posts a message, and then CompleteLoad runs on the test's thread with that message's status.
 * Tests that change process-wide hooks or loader settings put them back before they end, through
 * guard objects or by hand.
 */
#include "media/YFile.h"

#include "media/FileTypes.h"
#include "media/YFileRequest.h"
#include "platform/Download.h"
#include "platform/Questions.h"
#include "platform/Settings.h"
#include "support/CapturingReporter.h"
#include "support/LoaderFixture.h"
#include "support/StreamCapture.h"
#include "support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <chrono>
#include <thread>
#include <zlib.h>

namespace {

// The content of every world written or served here. Reads of a finished load are compared with it
// byte for byte, so its header line is also what the loader's content checks see.
const std::string kWorld = "#VRML V2.0 utf8\nShape { geometry Box {} }\n# padding padding\n";

// Answers the file-not-found question without a dialog. It records every name it is asked about.
// With an empty answer it declines; otherwise it replaces the name with the answer and accepts.
class AnsweringQuestion : public FileNotFoundQuestion {
public:
    // The name is in and out: when this returns true, the loader goes on with the replaced name,
    // as MissingFiles shows.
    bool Ask(std::string& name) override {
        asked.push_back(name);
        if (answer.empty()) return false;
        name = answer;
        return true;
    }
    std::vector<std::string> asked;
    std::string answer;
};

// Installs a question for one scope and sets the process-wide hook back to nullptr on destruction.
// Otherwise a failing assertion could leave the hook pointing at a destroyed stack object for
// later tests.
struct QuestionInstalled {
    explicit QuestionInstalled(FileNotFoundQuestion* q) { SetFileNotFoundQuestion(q); }
    ~QuestionInstalled() { SetFileNotFoundQuestion(nullptr); }
};

TEST(MakeCacheFileName, ReadableAndDistinct) {
    // A URL with nothing to replace comes back as its bare host, with no suffix added.
    EXPECT_EQ(MakeCacheFileName("http://host"), "host") << "nothing replaced: no hash";
    std::string a = MakeCacheFileName("http://h/a/b.wrl");
    // Separators become underscores, so the host and path stay readable inside the name.
    EXPECT_NE(a.find("h_a_b.wrl"), std::string::npos) << a;
    EXPECT_EQ(FileTypeFromPath(a), 10) << "the extension is kept: " << a;
    EXPECT_EQ(FileTypeFromPath(MakeCacheFileName("http://h/t.gif.gz").substr(0, a.size())), 0);
    // Six URLs that differ only in '/', '_', '?', ':', the scheme, or a fragment. Several of them
    // read alike once separators are replaced, so the name must carry more than the replaced text
    // to keep them apart.
    const char* colliding[] = {"http://h/a/b.wrl", "http://h/a_b.wrl", "http://h/a?b.wrl",
                               "http://h/a:b.wrl", "https://h/a/b.wrl", "http://h/a/b.wrl#x"};
    std::set<std::string> names;
    for (const char* url : colliding) names.insert(MakeCacheFileName(url));
    // Six URLs and five names: only the "#x" URL may share the plain URL's name.
    EXPECT_EQ(names.size(), 5u) << "only the fragment may be dropped";
    // A host made only of dots must not give a name of dots alone, which would name the directory
    // itself or its parent.
    for (const char* dots : {"http://.", "http://..", "http://..."}) {
        std::string n = MakeCacheFileName(dots);
        EXPECT_NE(n.find_first_not_of('.'), std::string::npos) << dots;
    }
    // A 400-character path must be cut to 250 characters or fewer. Two such URLs that differ only
    // in their first path letter must still get different names, and the ".wrl" extension must
    // stay at the end.
    std::string longUrl = "http://h/" + std::string(400, 'x') + ".wrl";
    std::string cut = MakeCacheFileName(longUrl);
    EXPECT_LE(cut.size(), 250u);
    EXPECT_NE(cut, MakeCacheFileName("http://h/y" + std::string(399, 'x') + ".wrl"));
    EXPECT_EQ(cut.substr(cut.size() - 4), ".wrl");
}

TEST_F(LoaderTest, LocalFilesAreReadAtOnce) {
    WriteFile(tmp / "w/world.wrl", kWorld);
    WriteFile(tmp / "w/sub/in.wrl", kWorld);
    // Two gzip-packed files follow, a GIF header and a whole world; the cases below expect the
    // loader to treat them differently.
    gzFile gz = gzopen((tmp / "w/tex.gif.gz").c_str(), "wb");
    gzwrite(gz, "GIF89a", 6);
    gzclose(gz);
    gz = gzopen((tmp / "w/packed.wrl.gz").c_str(), "wb");
    gzwrite(gz, kWorld.data(), unsigned(kWorld.size()));
    gzclose(gz);
    // A link file: a title line, then a url line and a file line before "end". The loader must
    // read the named file and take the url line as the base; the url line after "end" is not used.
    WriteFile(tmp / "w/link.vrl",
              "title\tA world\nurl http://example.invalid/d/world.wrl\nfile " + tmp / "w/world.wrl" +
                  "\nend\nurl http://ignored/\n");
    struct Case {
        std::string base;
        std::string name;
        std::string fileToRead;
        int32_t type;
        std::string baseUrl;
    } cases[] = {
        {"", tmp / "w/world.wrl", tmp / "w/world.wrl", 10, tmp / "w/"},
        {"", "  " + tmp / "w/world.wrl#Entry", tmp / "w/world.wrl", 10, tmp / "w/"},
        {tmp / "w/world.wrl", "sub/in.wrl", tmp / "w/sub/in.wrl", 10, tmp / "w/sub/"},
        {tmp / "w/sub/in.wrl", "../world.wrl", tmp / "w/world.wrl", 10, tmp / "w/"},
        {"", "file://" + tmp / "w/world.wrl", tmp / "w/world.wrl", 10, tmp / "w/"},
        {"", tmp / "w/packed.wrl.gz", tmp / "w/packed.wrl.gz", 10, tmp / "w/"},
        {"", tmp / "w/tex.gif.gz", tmp / ("cache/" + MakeCacheFileName(tmp / "w/tex.gif")), 14,
         tmp / "w/"},
        {"", tmp / "w/link.vrl", tmp / "w/world.wrl", 10, "http://example.invalid/d/"},
    };
    for (const Case& c : cases) {
        YFileRef f = NewRequest("");
        if (!c.base.empty()) f->SetBaseUrl(c.base);
        f->SetUrl(c.name);
        // Every case here answers at once with 0, without a worker.
        EXPECT_EQ(f->Load(), 0) << c.name;
        EXPECT_EQ(f->fileToRead, c.fileToRead) << c.name;
        EXPECT_EQ(f->fileType, c.type) << c.name;
        EXPECT_EQ(f->GetBaseUrl(), c.baseUrl) << c.name;
        // A state of 0 after the load shows that no worker was started for a local file.
        EXPECT_EQ(f->state.load(), 0) << c.name;
    }
    // An empty name is refused with its own code rather than -1.
    YFileRef empty = NewRequest("");
    EXPECT_EQ(empty->Load(), YFile::kEmptyName);
    // No messages were posted, so every local load above finished inside Load itself.
    EXPECT_TRUE(received.empty());
}

TEST_F(LoaderTest, MissingFiles) {
    AnsweringQuestion question;
    QuestionInstalled installed(&question);
    WriteFile(tmp / "there.wrl", kWorld);

    // A request made for a node (one with a nodeTypeName) fails with -1 and never consults the
    // question.
    YFileRef node = NewRequest(tmp / "gone.png");
    node->nodeTypeName = "ImageTexture";
    EXPECT_EQ(node->Load(), -1);
    EXPECT_TRUE(question.asked.empty()) << "node requests never ask";

    // A plain request asks once, with the missing path. When the question declines, Load answers
    // -1.
    YFileRef cancelled = NewRequest(tmp / "gone.wrl");
    EXPECT_EQ(cancelled->Load(), -1);
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0], tmp / "gone.wrl");

    // With an answer set, the retry reads the answered path instead.
    question.answer = tmp / "there.wrl";
    YFileRef retried = NewRequest(tmp / "gone.wrl");
    EXPECT_EQ(retried->Load(), 0);
    EXPECT_EQ(retried->fileToRead, tmp / "there.wrl");
    // A RefCount of 1 shows the retry kept no extra reference to the request, and IsBusy(false)
    // shows no load is left pending.
    EXPECT_EQ(retried->RefCount(), 1);
    EXPECT_FALSE(YFile::IsBusy(false));
}

TEST_F(LoaderTest, RemoteWorldsCannotNameLocalFiles) {
    WriteFile(tmp / "private.wrl", kWorld);
    AnsweringQuestion question;
    QuestionInstalled installed(&question);
    struct Case {
        std::string name;
        uint32_t flags;
        const char* nodeType;
        int status;
    } cases[] = {
        {"file://" + tmp / "private.wrl", YFile::kReportErrors, "Inline", -1},
        {"file:" + tmp / "private.wrl", YFile::kReportErrors, "Inline", -1},
        {"file://" + tmp / "private.wrl", YFile::kReportErrors, "", -1},
        {"file://" + tmp / "private.wrl", YFile::kUserStarted, "", 0},
    };
    // The world's address as the base of the name (nodes), or as the origin
    // of a load the browser makes for the world (a script's loadURL, an Anchor).
    for (bool byOrigin : {false, true}) {
        // SetBaseUrl comes before SetUrl, so the name resolves against the world's address in the
        // base case.
        for (const Case& c : cases) {
            YFileRef f = NewRequest("", c.flags);
            if (byOrigin) f->referrerUrl = "http://example.invalid/worlds/w.wrl";
            else f->SetBaseUrl("http://example.invalid/worlds/w.wrl");
            f->nodeTypeName = c.nodeType;
            f->SetUrl(c.name);
            EXPECT_EQ(f->Load(), c.status) << c.name << " flags " << c.flags << " by origin " << byOrigin;
        }
    }
    EXPECT_TRUE(question.asked.empty()) << "a refused file is not offered in the file-not-found dialog";
    // An absolute path under a remote base resolves onto the world's host; it does not name a
    // local file.
    YFileRef absolute = NewRequest("");
    absolute->SetBaseUrl("http://example.invalid/worlds/w.wrl");
    absolute->SetUrl(tmp / "private.wrl");
    EXPECT_EQ(absolute->url, "http://example.invalid" + tmp / "private.wrl")
        << "an absolute path names the world's host";

    YFileRef local = NewRequest("");
    local->SetBaseUrl(tmp / "world.wrl");
    local->nodeTypeName = "Inline";
    local->SetUrl("file://" + tmp / "private.wrl");
    EXPECT_EQ(local->Load(), 0) << "local worlds keep file: URLs";
}

TEST_F(LoaderTest, UnknownContentOpensWithTheDesktopOnlyWhenAPersonAsked) {
    WriteFile(tmp / "doc.xyz", "some document of no known type, long enough to sniff it.");
    WriteFile(tmp / "cache/abc.xyz", "a downloaded file of no known type, long enough to sniff");
    // Only a hand-off that a person started opens a local file of unknown content with xdg-open. A
    // hand-off without kUserStarted opens nothing. A file under tmp/cache, the cache directory
    // used by LocalFilesAreReadAtOnce, is not opened even when asked. kUserStarted without
    // kHandOff opens nothing.
    struct Case {
        std::string path;
        uint32_t flags;
        bool opened;
    } cases[] = {
        {tmp / "doc.xyz", YFile::kHandOff, false},
        {tmp / "doc.xyz", YFile::kHandOff | YFile::kUserStarted, true},
        {tmp / "cache/abc.xyz", YFile::kHandOff | YFile::kUserStarted, false},
        {tmp / "doc.xyz", YFile::kUserStarted, false},
    };
    for (const Case& c : cases) {
        launcher.launched.clear();
        YFileRef f = NewRequest(c.path, c.flags);
        int status = f->Load();
        if (c.opened) {
            EXPECT_EQ(status, 0) << c.path;
            ASSERT_EQ(launcher.launched.size(), 1u) << c.path;
            EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"xdg-open", c.path}));
        } else {
            EXPECT_TRUE(launcher.launched.empty()) << c.path << " flags " << c.flags;
        }
        // With kHandOff, the reader is given no file, whether the file was opened or refused.
        if (c.flags & YFile::kHandOff) {
            EXPECT_TRUE(f->fileToRead.empty()) << c.path;
        }
    }
}

TEST_F(LoaderTest, OtherSchemesGoToTheWebBrowser) {
    // The browser command is split like a shell line: the quoted part with its space becomes one
    // argument, then "--new-tab", and the URL is added as the last argument.
    TheLoader().browserCommand = "\"/opt/web browser/run\" --new-tab";
    // A click (kClicked) with kHandOff on an Anchor passes a mailto: name to the web browser and
    // gives the reader nothing.
    YFileRef handed = NewRequest("mailto:someone@example.invalid", YFile::kHandOff | YFile::kClicked);
    handed->nodeTypeName = "Anchor";
    EXPECT_EQ(handed->Load(), 0);
    EXPECT_TRUE(handed->fileToRead.empty());
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"/opt/web browser/run", "--new-tab",
                                                              "mailto:someone@example.invalid"}));

    launcher.launched.clear();
    YFileRef kept = NewRequest("mailto:someone@example.invalid", YFile::kReportErrors);
    kept->nodeTypeName = "Inline";
    EXPECT_EQ(kept->Load(), -1) << "without the hand-off flag it is a missing file";
    EXPECT_TRUE(launcher.launched.empty());

    // A name that starts with '-' never reaches the launcher, so a program could not take it for
    // an option; the load answers -1.
    YFileRef option = NewRequest("-oProxyCommand=x:y", YFile::kHandOff);
    option->SetRemoteUrl("-oProxyCommand=x:y");
    EXPECT_EQ(option->Load(), -1) << "a document that looks like an option";
    EXPECT_TRUE(launcher.launched.empty());
}

TEST_F(LoaderTest, UnthreadedRequestsCannotDownload) {
    YFileRef f = NewRequest("http://127.0.0.1:9/w.wrl");
    // With threaded off, a network URL fails at once and no worker is started (state stays 0).
    f->threaded = false;
    EXPECT_EQ(f->Load(), -1);
    EXPECT_EQ(f->state.load(), 0);
}

class DownloadTest : public LoaderTest {
protected:
    // Routes: a world with a VRML content type, the same body under a ".txt" name, an HTML page, a
    // cgi-bin world with no content type, a redirect to a file: URL, a relative redirect to the
    // world, a redirect to itself, and a 300000-byte body.
    void SetUp() override {
        LoaderTest::SetUp();
        server.Add("/w.wrl", {200, "Content-Type: model/vrml\r\n", kWorld});
        server.Add("/w.txt", {200, "Content-Type: model/vrml\r\n", kWorld});
        server.Add("/page", {200, "Content-Type: text/html\r\n", "<html>" + kWorld + "</html>"});
        server.Add("/cgi-bin/w.wrl", {200, "", kWorld});
        server.Add("/to-file", {302, "Location: file:///etc/hostname\r\n", ""});
        server.Add("/to-world", {302, "Location: /w.wrl\r\n", ""});
        server.Add("/loop", {302, "Location: /loop\r\n", ""});
        server.Add("/huge.wrl", {200, "", std::string(300000, 'x')});
    }

    // Loads url and waits for its completion; returns (message status, CompleteLoad).
    std::pair<int, int> Fetch(const std::string& url, uint32_t flags = YFile::kReportErrors,
                              YFileRef* keep = nullptr) {
        // A load that does not answer kPending is returned twice, as its message status and as its
        // result. A timeout while waiting gives -999 for both. keep receives the reference before
        // the wait, so the caller can inspect the request afterwards.
        YFileRef f = NewRequest(url, flags);
        int status = f->Load();
        if (keep) *keep = f;
        if (status != YFile::kPending) return {status, status};
        size_t before = received.size();
        if (!WaitForMessages(before + 1)) return {-999, -999};
        // The newest message must name this request. CompleteLoad is then run here, on the test's
        // thread, with that message's status.
        EXPECT_EQ(received.back().file, f.get());
        int done = f->CompleteLoad(received.back().status);
        return {received.back().status, done};
    }

    TestHttpServer server;
};

TEST_F(DownloadTest, CompletesAndIsServedFromTheCacheAfterwards) {
    YFileRef f;
    auto [message, done] = Fetch(server.Url("/w.wrl"), YFile::kReportErrors, &f);
    EXPECT_EQ(message, 0);
    EXPECT_EQ(done, 0);
    // A fresh download has kind 4, and its stored copy lies inside the URL cache.
    EXPECT_EQ(f->fileType, 10);
    EXPECT_EQ(f->fileKind, 4);
    EXPECT_EQ(ReadFile(f->fileToRead), kWorld);
    EXPECT_TRUE(TheUrlCache().IsInsideCache(f->cachedPath));
    // The worker lets go of its request just after posting the message.
    for (int i = 0; i < 5000 && f->RefCount() > 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(f->RefCount(), 2) << "the test and the message";
    // Releasing the received messages drops the message's reference, leaving only the test's.
    ReleaseReceived();
    EXPECT_EQ(f->RefCount(), 1);
    f.reset();

    // With the server stopped, a new request for the same URL answers 0 at once, with kind 3 and
    // the cached content.
    server.Stop();
    YFileRef again = NewRequest(server.Url("/w.wrl"));
    EXPECT_EQ(again->Load(), 0) << "answered by the cache without the server";
    EXPECT_EQ(again->fileKind, 3);
    EXPECT_EQ(ReadFile(again->fileToRead), kWorld);
}

// A world from a public address may not make the browser fetch from inside:
// neither directly nor through a redirect. The test's own server stands for a
// public host (by its port); a second one for a host inside.
TEST_F(DownloadTest, WorldsFromPublicAddressesReachOnlyPublicOnes) {
    // Five inside routes, so that each case can be told apart by its own hit count.
    TestHttpServer inside;
    const std::string world = "Content-Type: model/vrml\r\n";
    for (const char* path : {"/a.wrl", "/b.wrl", "/c.wrl", "/d.wrl", "/e.wrl"}) inside.Add(path, {200, world, kWorld});
    server.Add("/to-inside", {302, "Location: " + inside.Url("/b.wrl") + "\r\n", ""});
    const int publicPort = server.Port();
    // The classifier gets a host and a port; here only the port decides, and only the main server
    // counts as public.
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    // Puts the default classifier back even when an assertion ends the test early.
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    struct Case {
        const char* name;
        // referrer is the world that asks. An empty referrer stands for a local world, which may
        // reach inside; kUserStarted lifts the rule.
        std::string url, referrer;
        uint32_t flags;
        bool fetched;
    } const cases[] = {
        {"a public world naming an inside host", inside.Url("/a.wrl"), server.Url("/w.wrl"), 0, false},
        {"a public world redirected inside", server.Url("/to-inside"), server.Url("/w.wrl"), 0, false},
        {"a public world naming a public host", server.Url("/w.wrl"), server.Url("/x.wrl"), 0, true},
        {"a world from inside naming inside", inside.Url("/c.wrl"), inside.Url("/x.wrl"), 0, true},
        {"a local world naming inside", inside.Url("/d.wrl"), "", 0, true},
        {"the user's own address", inside.Url("/e.wrl"), server.Url("/w.wrl"), YFile::kUserStarted, true},
    };
    for (const Case& c : cases) {
        YFileRef f = NewRequest(c.url, YFile::kReportErrors | c.flags);
        f->referrerUrl = c.referrer;
        int status = f->Load();
        // A refusal may come at once or from a worker; both count, and only status 0 means the
        // file was fetched.
        if (status == YFile::kPending) {
            ASSERT_TRUE(WaitForMessages(received.size() + 1)) << c.name;
            status = received.back().status;
        }
        EXPECT_EQ(status == 0, c.fetched) << c.name;
    }
    // Zero hits for a and b show that the refusal comes before any connection, including for the
    // redirect's target.
    EXPECT_EQ(inside.Hits("/a.wrl") + inside.Hits("/b.wrl"), 0);
}

TEST_F(DownloadTest, TypesAndFailures) {
    struct Case {
        const char* path;
        int message;
        int done;
        int32_t type;
        bool cached;
    } cases[] = {
        {"/w.txt", 0, 0, 10, true},          // a VRML answer under a text name
        {"/missing.wrl", -1, -1, 10, false},  // 404: nothing kept
        {"/to-file", -1, -1, 0, false},       // a redirect to a local file is refused
        {"/loop", -1, -1, 0, false},          // redirects are bounded
        {"/to-world", 0, 0, 10, true},
    };
    // The failure counter is set to 7 and then reset, so the totals below count only these five
    // fetches.
    TheLoader().downloadsFailed = 7;
    YFile::ResetCounters();
    for (const Case& c : cases) {
        int before = CachedFiles();
        YFileRef f;
        auto [message, done] = Fetch(server.Url(c.path), YFile::kReportErrors, &f);
        EXPECT_EQ(message, c.message) << c.path;
        EXPECT_EQ(done, c.done) << c.path;
        if (c.done == 0) {
            EXPECT_EQ(f->fileType, c.type) << c.path;
        }
        // A stored download leaves its own copy and the cache's.
        EXPECT_EQ(CachedFiles() - before, c.cached ? 2 : 0) << c.path;
        ReleaseReceived();
    }
    // The download statistics count from the last reset.
    EXPECT_EQ(TheLoader().downloadsStarted.load(), 5);
    // 5 started, 2 succeeded (w.txt and to-world) and 3 failed: a redirect chain counts as one
    // download, whether it is followed or refused.
    EXPECT_EQ(TheLoader().downloadsSucceeded.load(), 2);
    EXPECT_EQ(TheLoader().downloadsFailed.load(), 3);
    // ResetCounters sets all three counters to zero.
    YFile::ResetCounters();
    EXPECT_EQ(TheLoader().downloadsStarted.load() + TheLoader().downloadsSucceeded.load() +
                  TheLoader().downloadsFailed.load(),
              0);
}

TEST_F(DownloadTest, CompressedDownloads) {
    std::string gif = "GIF89a" + std::string(64, '\0');
    // Packs text as gzip. A windowBits of 31 (15 + 16) asks zlib for a gzip wrapper. The 32 bytes
    // beyond compressBound leave room for that wrapper's header and trailer, and the output is cut
    // to total_out afterwards.
    auto gzip = [](const std::string& text) {
        std::string out(compressBound(uLong(text.size())) + 32, '\0');
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = uInt(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    };
    // A packed GIF is served as application/x-gzip; the world is served with no content type.
    server.Add("/t.gif.gz", {200, "Content-Type: application/x-gzip\r\n", gzip(gif)});
    server.Add("/w.wrl.gz", {200, "", gzip(kWorld)});
    YFileRef tex;
    ASSERT_EQ(Fetch(server.Url("/t.gif.gz"), YFile::kReportErrors, &tex).second, 0);
    EXPECT_EQ(tex->fileType, 14) << "read as a GIF";
    EXPECT_EQ(ReadFile(tex->fileToRead), gif) << "from its unpacked copy";
    // The unpacked copy is kept inside the URL cache.
    EXPECT_TRUE(TheUrlCache().IsInsideCache(tex->fileToRead));
    YFileRef world;
    ASSERT_EQ(Fetch(server.Url("/w.wrl.gz"), YFile::kReportErrors, &world).second, 0);
    EXPECT_EQ(world->fileType, 10);
    EXPECT_EQ(world->fileToRead, world->localFile) << "VRML is read compressed";
}

TEST_F(DownloadTest, LimitsAndCacheRules) {
    // A 300000-byte body against a 100000-byte limit fails with -1. The limit is then put back to
    // 256 MiB (256 << 20 = 268435456 bytes) before any assertion can end the test.
    TheLoader().maxDownloadBytes = 100000;
    auto huge = Fetch(server.Url("/huge.wrl"));
    TheLoader().maxDownloadBytes = int64_t(256) << 20;
    EXPECT_EQ(huge.first, -1) << "larger than the download limit";
    ReleaseReceived();

    // The cgi-bin world is fetched twice and never answered from the cache, so the server sees 2
    // hits.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Fetch(server.Url("/cgi-bin/w.wrl")).second, 0);
        ReleaseReceived();
    }
    EXPECT_EQ(server.Hits("/cgi-bin/w.wrl"), 2) << "never answered from the cache";

    EXPECT_EQ(Fetch(server.Url("/w.wrl")).second, 0);
    ReleaseReceived();
    // The second fetch's first value is 0 because Load answered at once from the cache. With
    // kReload the server is asked again, making 2 hits.
    EXPECT_EQ(Fetch(server.Url("/w.wrl")).first, 0) << "served from the cache at once";
    EXPECT_EQ(server.Hits("/w.wrl"), 1);
    EXPECT_EQ(Fetch(server.Url("/w.wrl"), YFile::kReload).first, 0);
    ReleaseReceived();
    EXPECT_EQ(server.Hits("/w.wrl"), 2) << "a reload asks the server";
}

// A world never starts another program by itself: what its scripts name is
// never handed on, whatever the scheme (in any case); a person's click on its
// link is handed on under the world's rules, so that a world from the net
// reaches through the web browser neither local files, nor other schemes, nor
// (from a public address) hosts inside. The test's server stands for a public
// host by its port; a second one for a host inside.
TEST_F(DownloadTest, AWorldStartsNoProgramByItselfNorReachesPastItsRules) {
    TheLoader().browserCommand = "web-browser";
    WriteFile(tmp / "page.html", "<html>a local page</html>");
    TestHttpServer inside;
    inside.Add("/page.html", {200, "Content-Type: text/html\r\n", "<html>inside</html>"});
    server.Add("/page.html", {200, "Content-Type: text/html\r\n", "<html>outside</html>"});
    const int publicPort = server.Port();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    const std::string netWorld = inside.Url("/w.wrl"), publicWorld = server.Url("/w.wrl");
    const std::string localFile = "FILE://" + tmp / "page.html";
    // A URL of a scheme that is neither file nor http.
    const std::string otherScheme = "sftp://127.0.0.1:" + std::to_string(inside.Port()) + "/secret";
    // A script's request carries no flags, a click carries kClicked, and the user's own request
    // carries kUserStarted.
    const uint32_t script = 0, click = YFile::kClicked, user = YFile::kUserStarted;
    struct Case {
        std::string url, referrer;
        uint32_t flags;
        bool handed;
    } const cases[] = {
        {localFile, netWorld, script, false},
        {"File:" + tmp / "page.html", publicWorld, script, false},
        {otherScheme, netWorld, script, false},
        {otherScheme, publicWorld, script, false},
        {inside.Url("/page.html"), publicWorld, script, false},
        {"HTTP" + server.Url("/page.html").substr(4), publicWorld, script, false},
        {"mailto:someone@example.invalid", "", script, false},
        {localFile, netWorld, click, false},
        {otherScheme, netWorld, click, false},
        {"mailto:someone@example.invalid", publicWorld, click, false},
        {inside.Url("/page.html"), publicWorld, click, false},
        {server.Url("/page.html"), publicWorld, click, true},
        {inside.Url("/page.html"), netWorld, click, true},
        {"mailto:someone@example.invalid", "", click, true},
        {otherScheme, publicWorld, user, true},
    };
    for (const Case& c : cases) {
        const std::string name = c.url + " from '" + c.referrer + "' flags " + std::to_string(c.flags);
        testsupport::CapturingReporter reporter;
        launcher.launched.clear();
        YFileRef f = NewRequest(c.url, YFile::kReportErrors | YFile::kHandOff | c.flags);
        f->referrerUrl = c.referrer;
        int status = f->Load();
        // A pending request finishes in CompleteLoad, which is where the hand-off to the browser
        // happens.
        if (status == YFile::kPending) {
            ASSERT_TRUE(WaitForMessages(received.size() + 1)) << name;
            status = f->CompleteLoad(received.back().status);
        }
        if (c.handed) {
            EXPECT_EQ(status, 0) << name;
            ASSERT_EQ(launcher.launched.size(), 1u) << name;
            EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"web-browser", c.url})) << name;
        } else {
            EXPECT_EQ(status, -1) << name;
            EXPECT_TRUE(launcher.launched.empty()) << name;
            // Each refusal reports a warning through the reporter.
            EXPECT_FALSE(reporter.warnings.empty()) << name << ": a refusal is said";
        }
        ReleaseReceived();
    }
    EXPECT_EQ(inside.Hits("/page.html"), 1) << "fetched for the click of a world inside only";
}

// What the user opened from a host inside stays in the URL cache, but a world
// from a public address gets it neither from there nor by joining a request
// in flight: its copy is served only where the world could fetch it, and a
// world's own host answers from the cache at once. The test's server stands
// for a public host by its port; a second one for a host inside.
TEST_F(DownloadTest, CachedCopiesKeepTheOriginRule) {
    TestHttpServer inside;
    inside.Add("/secret.wrl", {200, "Content-Type: model/vrml\r\n", kWorld});
    // /slow.wrl is the response the in-flight case below relies on.
    inside.Add("/slow.wrl", {200, "Content-Type: model/vrml\r\n", "#VRML V2.0 utf8\n", true});
    const int publicPort = server.Port();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;
    const std::string secret = inside.Url("/secret.wrl");
    // The user fetches both worlds, so the URL cache holds a copy from inside and one from the
    // public host.
    ASSERT_EQ(Fetch(secret, YFile::kReportErrors | YFile::kUserStarted).second, 0);
    ASSERT_EQ(Fetch(server.Url("/w.wrl"), YFile::kReportErrors | YFile::kUserStarted).second, 0);
    ReleaseReceived();

    // Asked for by a world (its script's createVrmlFromURL, an Inline).
    auto byWorld = [&](const std::string& url, const std::string& world) {
        YFileRef f = NewRequest(url);
        f->nodeTypeName = "Inline";
        f->referrerUrl = world;
        return f;
    };
    const std::string publicWorld = server.Url("/worlds/w.wrl"), insideWorld = inside.Url("/w.wrl");
    // A public world asking for the inside copy is not answered from the cache. It ends with -1,
    // and the hit count stays 1, from the user's fetch only.
    YFileRef fromPublic = byWorld(secret, publicWorld);
    ASSERT_EQ(fromPublic->Load(), YFile::kPending) << "not answered from the cache";
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(received.back().status, -1);
    EXPECT_EQ(inside.Hits("/secret.wrl"), 1) << "nor from the host";
    ReleaseReceived();

    // A world inside asking for the public URL is checked first because its origin differs. It is
    // then served the cache's copy, which is kind 3.
    YFileRef publicCopy = byWorld(server.Url("/w.wrl"), inside.Url("/x.wrl"));
    ASSERT_EQ(publicCopy->Load(), YFile::kPending) << "another origin: checked first";
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(received.back().status, 0);
    EXPECT_EQ(publicCopy->CompleteLoad(0), 0);
    EXPECT_EQ(ReadFile(publicCopy->fileToRead), kWorld);
    EXPECT_EQ(publicCopy->fileKind, 3) << "the cache's copy";
    ReleaseReceived();
    // A world asking for a URL on its own host gets the cached copy at once.
    YFileRef ownCopy = byWorld(secret, insideWorld);
    EXPECT_EQ(ownCopy->Load(), 0) << "the world's own host: from the cache at once";
    EXPECT_EQ(ReadFile(ownCopy->fileToRead), kWorld);
    // Two hits in all: the user's two fetches. Every later answer came from the cache or was
    // refused.
    EXPECT_EQ(server.Hits("/w.wrl") + inside.Hits("/secret.wrl"), 2);

    // A request of a world inside, in flight, is not joined by a public world's.
    YFileRequest first, second;
    // Both requests are for the same slow URL. The public world's request must get its own file
    // rather than joining the one in flight, and it fails first.
    ASSERT_EQ(first.Start(insideWorld, inside.Url("/slow.wrl"), insideWorld, "Inline", YFile::kReportErrors, window,
                          0, 0, nullptr, nullptr),
              YFileRequest::kPending);
    ASSERT_EQ(second.Start(publicWorld, inside.Url("/slow.wrl"), publicWorld, "Inline", YFile::kReportErrors, window,
                           0, 0, nullptr, nullptr),
              YFileRequest::kPending);
    EXPECT_NE(first.file, second.file);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(received.back().file, second.file);
    EXPECT_EQ(second.Poll(), YFileRequest::kFailed);
    // The first request is still pending; its file is let go without waiting for it to finish.
    first.ReleaseFile();
}

TEST_F(DownloadTest, HtmlGoesToTheBrowserByItsUrl) {
    TheLoader().browserCommand = "firefox";
    // The page is downloaded first, and the browser is then given its URL rather than the local
    // copy.
    auto [message, done] = Fetch(server.Url("/page"), YFile::kHandOff | YFile::kUserStarted);
    EXPECT_EQ(message, 0);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(launcher.launched.size(), 1u);
    EXPECT_EQ(launcher.launched[0], (std::vector<std::string>{"firefox", server.Url("/page")}));
}

TEST_F(DownloadTest, FlatCopiesCountOnlyForTheirOwnUrl) {
    // With the windows cache off and URL cache reads off, only the flat file under localFile could
    // answer a request.
    TheLoader().windowsCache = false;
    TheUrlCache().readCache = TheUrlCache().readAny = false;
    // A file under the flat name that the loader did not download for this URL.
    YFileRef probe = NewRequest(server.Url("/w.wrl"));
    // A file planted at the flat name is not taken as a hit. The download replaces it, so the
    // reader gets kWorld.
    WriteFile(probe->localFile, "#VRML V2.0 utf8\n# planted by someone else, not this URL\n");
    EXPECT_EQ(probe->Load(), YFile::kPending) << "an unknown flat file is not a hit";
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(probe->CompleteLoad(received.back().status), 0);
    EXPECT_EQ(ReadFile(probe->fileToRead), kWorld);
    ReleaseReceived();
    probe.reset();
    YFileRef again = NewRequest(server.Url("/w.wrl"));
    // Once the loader has written that flat file itself for this URL, the same name answers at
    // once.
    EXPECT_EQ(again->Load(), 0) << "the loader's own copy is a hit";
    TheUrlCache().readCache = TheUrlCache().readAny = true;
}

// Records every report with the thread it arrived on.
class ThreadCheckingReporter : public testsupport::CapturingReporter {
public:
    // Any report made from a thread other than the one that built the reporter sets offThread.
    int Warning(const char* text) override {
        if (std::this_thread::get_id() != uiThread) offThread = true;
        return CapturingReporter::Warning(text);
    }
    int Status(const char* text) override {
        if (std::this_thread::get_id() != uiThread) offThread = true;
        statuses.emplace_back(text);
        return 0;
    }
    // Captured when the reporter is built, which is on the test's thread.
    std::thread::id uiThread = std::this_thread::get_id();
    bool offThread = false;
    std::vector<std::string> statuses;
};

TEST_F(DownloadTest, FailureTextsArriveOnTheUserInterfaceThread) {
    ThreadCheckingReporter reporter;
    std::string url = server.Url("/missing.wrl");
    YFileRef f = NewRequest(url);
    ASSERT_EQ(f->Load(), YFile::kPending);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(received.back().status, -1);
    EXPECT_EQ(f->CompleteLoad(-1), -1);
    EXPECT_FALSE(reporter.offThread) << "a worker called the reporter";
    // Two warnings, in order: the system error text, then the HTTP status. Both arrive on the
    // test's thread, so they are produced during CompleteLoad, not by the worker.
    EXPECT_EQ(reporter.warnings,
              (std::vector<std::string>{"Download " + url + "\n Error:Resource not found (800c0005)",
                                        "Can't download '" + url + "' : HTTP status 404 (800c0005)"}));

    // A silent request (no error flag) says nothing.
    reporter.warnings.clear();
    // With flags 0 nothing is reported. The wait is for 2 because received still holds the first
    // request's message.
    YFileRef quiet = NewRequest(url, 0);
    ASSERT_EQ(quiet->Load(), YFile::kPending);
    ASSERT_TRUE(WaitForMessages(2));
    EXPECT_EQ(quiet->CompleteLoad(received.back().status), -1);
    EXPECT_TRUE(reporter.warnings.empty());
}

TEST_F(LoaderTest, WarningTexts) {
    testsupport::CapturingReporter reporter;
    WriteFile(tmp / "empty.vrl", "title nothing useful\n");
    WriteFile(tmp / "bad.gif.gz", "\x1f\x8b not gzip at all");
    struct Case {
        std::string name;
        int status;
        std::string warning;
    } cases[] = {
        {"", YFile::kEmptyName, "Empty url given"},
        {tmp / "empty.vrl", -1, "Can\xC2\xB4t read url from url file " + tmp / "empty.vrl"},
        {tmp / "bad.gif.gz", -1, "Unzip-Error: "},
    };
    for (const Case& c : cases) {
        reporter.warnings.clear();
        YFileRef f = NewRequest(c.name);
        f->nodeTypeName = "ImageTexture";
        EXPECT_EQ(f->Load(), c.status) << c.name;
        ASSERT_FALSE(reporter.warnings.empty()) << c.name;
        EXPECT_EQ(reporter.warnings[0].substr(0, c.warning.size()), c.warning) << c.name;
    }
}

}  // namespace

namespace {

TEST_F(LoaderTest, SettingsReachTheLoaderAndTheCache) {
    // Section names match without regard to case ("www" and "WWW", "cache" and "Cache").
    // Cache/Directory wins over www/cachedirectory, and Directory() adds the trailing slash.
    Settings s;
    s.SetString("www", "cachedirectory", tmp / "www-cache");
    s.SetString("Cache", "Directory", tmp / "chosen-cache");
    s.SetInt("WWW", "MaxThreads", 0);
    s.SetInt("WWW", "WindowsCache", 0);
    s.SetString("WWW", "Browser", "firefox --new-window");
    s.SetInt("WWW", "MaxDownloadKB", 2048);
    s.SetInt("cache", "verifyMode", 7);
    s.SetInt("cache", "verifyDays", -3);
    s.SetInt("Cache", "maxDiskSpaceUsedKB", 500);
    s.SetInt("Cache", "writeCache", 0);
    YUrlCache& cache = TheUrlCache();
    // These are saved before the settings are applied, so that refused values can be seen to leave
    // them unchanged.
    int32_t mode = cache.expiryMode, days = cache.expiryDays;
    int64_t maxUsed = cache.maxUsed, maxDownload = TheLoader().maxDownloadBytes;
    ApplyLoaderSettings(s);
    YLoaderGlobals& g = TheLoader();
    EXPECT_EQ(g.cacheDirectory, tmp / "chosen-cache") << "Cache/directory wins";
    EXPECT_EQ(cache.Directory(), tmp / "chosen-cache/");
    // A MaxThreads of 0 is raised to 1.
    EXPECT_EQ(g.maxThreads, 1);
    EXPECT_FALSE(g.windowsCache);
    EXPECT_EQ(g.browserCommand, "firefox --new-window");
    // Kilobyte settings are multiplied by 1024: 2048 becomes 2097152 bytes, and 500 becomes
    // 512000.
    EXPECT_EQ(g.maxDownloadBytes, 2048 * 1024);
    // A verifyMode of 7 is out of range and a verifyDays of -3 is negative, so both old values
    // stay.
    EXPECT_EQ(cache.expiryMode, mode) << "out of range";
    EXPECT_EQ(cache.expiryDays, days) << "negative";
    EXPECT_EQ(cache.maxUsed, 500 * 1024);
    EXPECT_FALSE(cache.writeCache);
    // readCache was not set, so it keeps its value.
    EXPECT_TRUE(cache.readCache);
    // Puts back the cache and loader values that the applied settings changed.
    cache.maxUsed = maxUsed;
    cache.writeCache = true;
    g.maxDownloadBytes = maxDownload;
}

TEST(YFileType, IsRegistered) {
    // YFile is registered by name in the runtime type table under RtRoot. CreateInstance gives a
    // YFile whose fileType starts at -1, and it is deleted through the base pointer.
    const RtType* t = RtType::FindByName("YFile");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsDerivedFrom(&RtRoot::classType));
    RtRoot* made = t->CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsA(&YFile::classType));
    EXPECT_EQ(static_cast<YFile*>(made)->fileType, -1);
    delete made;
}

}  // namespace

namespace {

TEST_F(DownloadTest, CorruptCopiesAreDeletedOnlyInsideTheCache) {
    YFileRef f;
    ASSERT_EQ(Fetch(server.Url("/w.wrl"), YFile::kReportErrors, &f).second, 0);
    std::string flat = f->localFile, stored = f->cachedPath;
    ASSERT_TRUE(Exists(flat));
    ASSERT_TRUE(Exists(stored));
    // For a download, DeleteLocalFile removes both the flat copy and the stored copy, answers 1,
    // and sets the kind to 0.
    EXPECT_EQ(f->DeleteLocalFile(), 1);
    EXPECT_FALSE(Exists(flat));
    EXPECT_FALSE(Exists(stored));
    EXPECT_EQ(f->fileKind, 0);
    ReleaseReceived();

    WriteFile(tmp / "mine.wrl", kWorld);
    struct Case {
        int kind;
        std::string path;
        int result;
    } cases[] = {
        {1, tmp / "mine.wrl", 0},
        {3, tmp / "mine.wrl", 0},  // not a copy of the loader's
        {4, "/etc/hostname", 0},
        {4, tmp / "cache/../mine.wrl", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(YFile::DeleteLoadedFile(c.kind, c.path), c.result) << c.kind << " " << c.path;
    EXPECT_TRUE(Exists(tmp / "mine.wrl"));
    WriteFile(tmp / "cache/h/x.wrl", kWorld);
    // A file inside the cache with kind 3 is deleted, and the answer is 2.
    EXPECT_EQ(YFile::DeleteLoadedFile(3, tmp / "cache/h/x.wrl"), 2);
}

TEST(YFileMime, AcceptedTypes) {
    struct Case {
        int32_t fileType;
        const char* mime;
        bool accepted;
    } cases[] = {
        {0, "image/png", true},        {0, "text/html", false},
        {14, "text/html", true},       {0, "application/x-gzip", true},
        {10, "application/x-gzip", true}, {0, "*/*", false},
        {13, "*/*", true},             {0, "application/octet-stream", false},
    };
    for (const Case& c : cases) {
        YFile f;
        f.fileType = c.fileType;
        EXPECT_EQ(f.AcceptsMimeType(c.mime), c.accepted) << c.fileType << " " << c.mime;
    }
}

TEST_F(LoaderTest, RedirectsAndNames) {
    WriteFile(tmp / "w/a.wrl", kWorld);
    WriteFile(tmp / "w/b.wrl", kWorld);
    testsupport::CapturingReporter reporter;
    YFileRef f = NewRequest("http://example.invalid/d/a.wrl#Door");
    f->reporter = &reporter;
    // The full URL keeps the fragment.
    EXPECT_EQ(f->GetFullUrl(), "http://example.invalid/d/a.wrl#Door");
    // A redirect to the same URL without its fragment counts as the current URL: it answers -1 and
    // warns.
    EXPECT_EQ(f->Redirect("http://example.invalid/d/a.wrl"), -1);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(reporter.warnings[0], "Redirected url http://example.invalid/d/a.wrl matches current !");
    EXPECT_EQ(f->Redirect("file://" + tmp / "w/b.wrl"), 0);
    EXPECT_EQ(f->fileToRead, tmp / "w/b.wrl");
    EXPECT_EQ(f->GetFullUrl(), tmp / "w/b.wrl");

    f->SetReporter(nullptr);
    // Setting a null reporter selects the process-wide theReporter.
    EXPECT_EQ(f->reporter.load(), theReporter) << "null means the process-wide reporter";

    TheLoader().maxThreads = 0;
    // Starting a download needs both maxThreads above 0 and a threaded request.
    EXPECT_FALSE(f->CanStartDownload());
    TheLoader().maxThreads = 5;
    EXPECT_TRUE(f->CanStartDownload());
    f->threaded = false;
    EXPECT_FALSE(f->CanStartDownload());

    // AddRef answers the new count. ReleaseNoDelete brings it back to 1 without freeing the
    // request.
    EXPECT_EQ(f->AddRef(), 2);
    EXPECT_EQ(f->ReleaseNoDelete(), 1);
}

TEST_F(LoaderTest, ErrorNames) {
    struct Case {
        int32_t code;
        const char* name;
    } cases[] = {
        {87, "Invalid Parameter"},
        {10004, "EINTR"},
        {10061, "ECONNREFUSED"},
        {11001, "HOST_NOT_FOUND"},
        {12002, "INTERNET_TIMEOUT"},
        {12159, "INTERNET_TCPIP_NOT_INSTALLED"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(SocketErrorName(c.code), nullptr) << c.code;
        EXPECT_STREQ(SocketErrorName(c.code), c.name) << c.code;
        EXPECT_EQ(SystemErrorText(c.code), c.name) << c.code;
    }
    // 12035 has no name, so SocketErrorName answers nullptr.
    EXPECT_EQ(SocketErrorName(12035), nullptr);
    EXPECT_EQ(SystemErrorText(int32_t(0x800C0005u)), "Resource not found");
    // Plain errno values fall through to strerror.
    EXPECT_EQ(SystemErrorText(ENOENT), std::strerror(ENOENT));
    // A code with no text is printed as its 32-bit value in hex: -5 becomes fffffffb.
    EXPECT_EQ(SystemErrorText(-5), "error fffffffb");
}

TEST_F(LoaderTest, RequestsCompletedWithAFileFromOutside) {
    // A file obtained elsewhere completes the window's listed requests of its URL.
    const std::string url = "http://example.invalid/d/tex";
    WriteFile(tmp / "outside.bin", "GIF89a" + std::string(60, 'x'));
    YFileRef a = NewRequest(url), b = NewRequest(url), other = NewRequest(url + "2");
    // All three are listed. b is then moved to another window, and other has a different URL.
    for (YFile* f : {a.get(), b.get(), other.get()}) f->AddToList();
    b->requesterWindow = 0;  // another window's request

    // Only a matches both the window and the URL, so the count is 1. With an empty content type,
    // a's type is taken from the file's first bytes.
    EXPECT_EQ(YFile::CompleteAllWithLocalFile(window, url, "", 1000, tmp / "outside.bin"), 1);
    ASSERT_TRUE(WaitForMessages(1));
    EXPECT_EQ(received[0].file, a.get());
    EXPECT_EQ(received[0].status, 0);
    EXPECT_EQ(a->fileType, 14) << "from the first bytes";
    EXPECT_EQ(a->fileToRead, tmp / "outside.bin");
    EXPECT_TRUE(TheUrlCache().IsInsideCache(a->cachedPath)) << "kept in the URL cache";
    EXPECT_EQ(b->fileType, 0) << "untouched";

    // A request whose worker runs, or whose completion is on its way, is left alone.
    a->state = 1;
    EXPECT_FALSE(a->CompleteWithLocalFile(url, "model/vrml", 0, tmp / "outside.bin"));
    a->state = 0;
    EXPECT_TRUE(a->CompleteWithLocalFile(url, "model/vrml", 0, tmp / "outside.bin"));
    // When a content type is given, it decides the type.
    EXPECT_EQ(a->fileType, 10) << "from the content type";
    EXPECT_FALSE(a->CompleteWithLocalFile(url + "x", "", 0, tmp / "outside.bin"));
    // Waits for the second completion, the one from CompleteWithLocalFile, before killing the
    // requests.
    ASSERT_TRUE(WaitForMessages(2));
    // KillAll marks every listed request as killed. Each request is then taken off the list, since
    // AddToList put it there.
    YFile::KillAll();
    for (YFile* f : {a.get(), b.get(), other.get()}) {
        EXPECT_TRUE(f->killed.load());
        f->RemoveFromList();
    }
}

}  // namespace
