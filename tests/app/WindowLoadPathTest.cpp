// The window's own load path: what a world names (a script's loadURL, an
// Anchor) is loaded under that world's rules for local files and addresses
// inside, a world that inlines itself is fetched once, the world's download
// shows its progress and Abort gives it up, and a link that fails says why.
// Servers run on the loopback interface; the one that stands for a public host
// is told apart by its port.
#include "WindowFixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Download.h"
#include "support/RecordingLauncher.h"

namespace {

using namespace windowtest;

class WindowLoadPathTest : public WindowTest {
protected:
    std::string WorldUrl() {
        const char* url = frame->View()->browser->GetWorldUrl();
        return url ? url : "";
    }
    // Opens url as the user does and waits until it is the world.
    void OpenAndWait(const std::string& url) {
        CRulkView* view = frame->View();
        view->OpenUrl(url, 0);
        ASSERT_TRUE(Pump([&] { return !view->loadRequest; }));
        ASSERT_EQ(WorldUrl(), url) << Console();
    }
    std::string StatusText() { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); }
};

// Counts on a server for a public host only while it lives.
struct PublicPort {
    explicit PublicPort(int port) {
        SetAddressClassifier([port](const std::string&, int p) { return p == port; });
    }
    ~PublicPort() { SetAddressClassifier(nullptr); }
};

std::string LoadUrlWorld(const std::string& url) {
    return BoxWorld("0 0 1") + "DEF S Script { url \"vrmlscript: function initialize() { "
                               "Browser.loadURL(new MFString('" + url + "'), new MFString()); }\" }\n";
}

}  // namespace

// A world from a public address names a local file or a host inside, by a
// script's loadURL or by an Anchor: neither is loaded, and the world stays.
// A world read from a local file may name both.
TEST_F(WindowLoadPathTest, WorldsFromTheNetReachNeitherLocalFilesNorHostsInside) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string secret = work / "secret.wrl";
    WriteFile(secret, BoxWorld("0 1 0"));
    TestHttpServer net, inside;
    PublicPort publicPort(net.Port());
    inside.Add("/inside.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    net.Add("/w.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 0 1")});
    net.Add("/file.wrl", {200, "Content-Type: model/vrml\r\n", LoadUrlWorld("file://" + secret)});
    net.Add("/inside-by-script.wrl", {200, "Content-Type: model/vrml\r\n", LoadUrlWorld(inside.Url("/inside.wrl"))});
    Start();
    CRulkView* view = frame->View();

    // Scripts of worlds from the net, as they run in the window.
    OpenAndWait(net.Url("/file.wrl"));
    EXPECT_TRUE(Pump([&] { return Console().find("may not open local files") != std::string::npos; })) << Console();
    Pump([&] { return false; }, 300);
    EXPECT_EQ(WorldUrl(), net.Url("/file.wrl"));
    OpenAndWait(net.Url("/inside-by-script.wrl"));
    EXPECT_TRUE(Pump([&] { return Console().find("Security Problem") != std::string::npos; })) << Console();
    EXPECT_EQ(WorldUrl(), net.Url("/inside-by-script.wrl"));

    // The same names by both of the world's paths, the script's and the Anchor's.
    OpenAndWait(net.Url("/w.wrl"));
    const std::string origin = net.Url("/w.wrl");
    for (const std::string& url : {"file://" + secret, inside.Url("/inside.wrl")}) {
        YvMFString urls, none;
        const char* one = url.c_str();
        urls.setValues(1, &one);
        view->LoadUrl(nullptr, urls, none, origin.c_str());
        EXPECT_TRUE(Pump([&] { return !view->loadRequest; })) << url;
        EXPECT_EQ(WorldUrl(), origin) << url;
        view->OpenUrl(url, 0, false, origin);
        EXPECT_TRUE(Pump([&] { return !view->loadRequest; })) << url;
        EXPECT_EQ(WorldUrl(), origin) << url;
    }
    EXPECT_EQ(inside.Hits("/inside.wrl"), 0);

    // A world from a local file.
    ASSERT_EQ(view->ReadFile(ThemeFile("world.wrl")), 0);
    view->OpenUrl("file://" + secret, 0, false, ThemeFile("world.wrl"));
    EXPECT_TRUE(Pump([&] { return WorldUrl() == secret; })) << WorldUrl();
    view->OpenUrl(inside.Url("/inside.wrl"), 0, false, secret);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == inside.Url("/inside.wrl"); })) << WorldUrl();
}

// A world never starts another program by itself: what its script names by
// any scheme (in any case) is handed neither to the web browser nor to the
// desktop's opener; a person's click on its link is handed on only under the
// world's rules, so not a local file, another scheme or a host inside either.
TEST_F(WindowLoadPathTest, WorldsStartNoProgramByThemselves) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    const std::string page = work / "page.html";
    WriteFile(page, "<html>a local page</html>");
    RecordingLauncher launcher;
    SetProcessLauncher(&launcher);
    struct Restore {
        ~Restore() { SetProcessLauncher(nullptr); }
    } restore;
    TestHttpServer net, inside;
    PublicPort publicPort(net.Port());
    inside.Add("/page.html", {200, "Content-Type: text/html\r\n", "<html>inside</html>"});
    const std::string sftp = "sftp://127.0.0.1:" + std::to_string(inside.Port()) + "/secret";
    const std::string names[] = {"FILE://" + page, sftp, inside.Url("/page.html")};
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string world = "/script" + std::to_string(i) + ".wrl";
        net.Add(world, {200, "Content-Type: model/vrml\r\n", LoadUrlWorld(names[i])});
        inside.Add(world, {200, "Content-Type: model/vrml\r\n", LoadUrlWorld(names[i])});
    }
    Start();
    CRulkView* view = frame->View();
    // The text appears in the console after what it held before the case.
    auto saidAfter = [&](size_t before, const std::string& text) {
        return Pump([&] { return Console().find(text, before) != std::string::npos; }, 10000);
    };
    // Scripts of a public world and of a world inside, as they run in the window.
    for (TestHttpServer* server : {&net, &inside}) {
        for (size_t i = 0; i < std::size(names); ++i) {
            const size_t before = Console().size();
            OpenAndWait(server->Url("/script" + std::to_string(i) + ".wrl"));
            EXPECT_TRUE(saidAfter(before, i == 0 ? "may not open local files" : "Not handing")) << names[i] << "\n"
                                                                                              << Console();
        }
    }
    // A person's click on the same links of a public world.
    const std::string origin = net.Url("/script0.wrl"), shown = WorldUrl();
    const char* refusals[] = {"may not open local files", "Not handing", "Security Problem"};
    for (size_t i = 0; i < std::size(names); ++i) {
        const size_t before = Console().size();
        view->OpenUrl(names[i], 0, false, origin, true);
        EXPECT_TRUE(Pump([&] { return !view->loadRequest; })) << names[i];
        EXPECT_TRUE(saidAfter(before, refusals[i])) << names[i] << "\n" << Console();
        EXPECT_EQ(WorldUrl(), shown) << names[i];
    }
    EXPECT_TRUE(launcher.launched.empty()) << launcher.launched.size() << " programs started";
    EXPECT_EQ(inside.Hits("/page.html"), 0);
}

// A world that inlines itself twice is downloaded once: neither Inline asks
// for it again, however long the world is shown.
TEST_F(WindowLoadPathTest, AWorldInliningItselfIsFetchedOnce) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/self.wrl", {200, "Content-Type: model/vrml\r\n",
                             BoxWorld("0 1 0") + "Inline { url \"self.wrl\" }\nInline { url \"self.wrl\" }\n"});
    Start();
    OpenAndWait(server.Url("/self.wrl"));
    Pump([&] { return false; }, 2000);
    EXPECT_EQ(server.Hits("/self.wrl"), 1);
    EXPECT_NE(Console().find("Inline 'self.wrl' not loaded"), std::string::npos) << Console();
}

// The world's download shows its progress in the status line while it runs;
// Abort gives it up at once, also when the download has already ended and
// its completion waits in the message queue.
TEST_F(WindowLoadPathTest, TheWorldsDownloadShowsProgressAndAbortGivesItUp) {
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    TestHttpServer server;
    server.Add("/stall.wrl", {200, "Content-Type: model/vrml\r\n", "#VRML V2.0 utf8\n", true});
    server.Add("/green.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    Start();
    CRulkView* view = frame->View();
    const std::string start = WorldUrl();
    ASSERT_EQ(view->OpenUrl(server.Url("/stall.wrl"), 0), YFile::kPending);
    EXPECT_TRUE(Pump([&] { return StatusText().find("% " + server.Url("/stall.wrl")) != std::string::npos; }))
        << StatusText();
    Command(cmd::kAbort);
    EXPECT_FALSE(view->loadRequest);
    EXPECT_TRUE(Pump([&] { return server.ClientsGone() == 1; })) << "the transfer ends";
    EXPECT_EQ(WorldUrl(), start);

    ASSERT_EQ(view->OpenUrl(server.Url("/green.wrl"), 0), YFile::kPending);
    YFileRef done(view->loadRequest.get());
    for (int i = 0; i < 10000 && done->state != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(done->state, 2) << "the completion is posted";
    Command(cmd::kAbort);
    Pump([&] { return false; }, 500);
    EXPECT_EQ(WorldUrl(), start);
}

// A name that no resolver knows, as the transfer library reports it, found
// out only when the test says so, as a name server takes its time to say so.
// No resolver is asked: every other address goes to the real downloader.
class UnresolvableName : public Downloader {
public:
    static constexpr const char* kHost = "unresolvable.invalid";
    UnresolvableName() { SetDownloader(this); }
    ~UnresolvableName() override {
        Answer();
        SetDownloader(nullptr);
    }
    DownloadResult Download(const std::string& url, const std::string& target, const DownloadOptions& options,
                            DownloadObserver* observer) override {
        if (url.find(std::string("//") + kHost + "/") == std::string::npos)
            return Downloader::Download(url, target, options, observer);
        {
            // A download on the window's own thread cannot be held up.
            std::unique_lock<std::mutex> lock(mutex_);
            asked_ = true;
            if (std::this_thread::get_id() != window_) answered_.wait(lock, [this] { return answer_; });
        }
        DownloadResult result;
        result.code = kDownloadResourceNotFound;
        result.errorText = std::string("Could not resolve host: ") + kHost;
        return result;
    }
    // Whether a download asked for the name (and waits for the answer).
    bool Asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_;
    }
    // The name is not found: now and from then on at once.
    void Answer() {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = true;
        answered_.notify_all();
    }

private:
    const std::thread::id window_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable answered_;
    bool asked_ = false, answer_ = false;
};

// Counts the events of one type that reach a window, before the window's own
// handling of each.
class EventCounter : public wxEventFilter {
public:
    EventCounter(wxWindow* window, wxEventType type) : window_(window), type_(type) { wxEvtHandler::AddFilter(this); }
    ~EventCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == type_ && event.GetEventObject() == window_) ++count;
        return Event_Skip;
    }
    int count = 0;

private:
    wxWindow* window_;
    wxEventType type_;
};

// A link that cannot be fetched says why, as the same address typed into the
// URL bar does: while it is tried the status line names it, and then the
// status line and the console name the address and the failure. The
// addresses: a port on the loopback interface that nobody serves, and a name
// that is not found after a while.
TEST_F(WindowLoadPathTest, AFailedLinkSaysWhyAsTheUrlBarDoes) {
    int closedPort = 0;
    {
        TestHttpServer gone;
        closedPort = gone.Port();
    }
    UnresolvableName unresolvable;
    const std::string missing[] = {"http://127.0.0.1:" + std::to_string(closedPort) + "/missing.wrl",
                                   std::string("http://") + UnresolvableName::kHost + "/missing.wrl"};
    auto anchorWorld = [](const std::string& url) {
        return "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\nAnchor { url \"" + url +
               "\" children Shape { appearance Appearance { material Material { diffuseColor 0 0 0 "
               "emissiveColor 1 0 0 } } geometry Box { size 40 40 1 } } }\n";
    };
    WriteWorld("world.wrl", anchorWorld(missing[0]));
    Start();
    CRulkView* view = frame->View();
    // The failure as the status line says it, without the time it took.
    auto failure = [this] {
        const std::string text = StatusText();
        const size_t after = text.find(" after ");
        return after == std::string::npos ? text : text.substr(0, after);
    };
    wxUIActionSimulator sim;
    EventCounter releases(frame->Canvas(), wxEVT_LEFT_UP), moves(frame->Canvas(), wxEVT_MOTION);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(missing[i]);
        WriteWorld("link.wrl", anchorWorld(missing[i]));
        ASSERT_EQ(view->ReadFile(ThemeFile("link.wrl")), 0);
        frame->Raise();
        ASSERT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.8; })) << Console();
        // The pointer onto the link, by way of a point beside it so that it
        // moves wherever it was: once the view has seen it, the double click.
        const wxRect r = frame->Canvas()->GetScreenRect();
        const wxPoint link(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
        const int moved = moves.count;
        sim.MouseMove(link + wxPoint(8, 8));
        sim.MouseMove(link);
        ASSERT_TRUE(Pump([&] { return moves.count > moved; }));
        const int before = releases.count;
        sim.MouseDblClick();
        if (i == 1) {
            // Tried, the name not yet answered: once both releases of the
            // double click are handled, the status line still names the
            // address tried.
            ASSERT_TRUE(Pump([&] { return unresolvable.Asked() && releases.count >= before + 2; }))
                << Console() << StatusText();
            EXPECT_EQ(StatusText(), "URL " + missing[i] + " ...");
            unresolvable.Answer();
        }
        ASSERT_TRUE(
            Pump([&] { return Console().find("Can't download '" + missing[i]) != std::string::npos && !view->loadRequest; }))
            << Console();
        Pump([] { return false; }, 300);
        const std::string byLink = failure();
        EXPECT_NE(byLink.find("Can't download '" + missing[i] + "'"), std::string::npos) << byLink;
        if (i == 1) {
            EXPECT_NE(byLink.find("Could not resolve host"), std::string::npos) << byLink;
        }

        view->OpenFromUrlBar(missing[i]);
        ASSERT_TRUE(Pump([&] { return !view->loadRequest; })) << Console();
        Pump([] { return false; }, 300);
        EXPECT_EQ(byLink, failure());
    }
}
