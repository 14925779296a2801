// Web pages on textures with the real web view: pages come from a loopback
// server and render in hidden views. These need a display and run under the
// virtual X server (suites named Window*).
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Ymodel.h"
#include "nodes/mWstuff/PageCacheFile.h"
#include "nodes/mWstuff/WebBrowserContainerDlg.h"
#include "nodes/mWstuff/WebTextureWorld.h"
#include "nodes/mWstuff/mWWebTexture.h"
#include "platform/Download.h"
#include "platform/Settings.h"
#include "platform/WebView.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "support/TestHttpServer.h"
#include "vrml/YvNodeRef.h"

namespace {

// The bound of a wait for a page: it only ends a test whose page never comes,
// far above any normal load, since the machine may be busy with other work.
constexpr int kLoadWaitMs = 120000;

// Fixed positions that the tests read back: a red block at x 100..200 and y 200..300, links at x
// 300, an iframe, a select at y 600, a text input at y 700 and a file: link at y 800. The script
// would turn the background blue, but the test expects white. The tall div makes the page
// scrollable.
const char* const kBlockPage = R"(<html><body style="margin:0;background:#fff">
<div style="position:absolute;left:100px;top:200px;width:100px;height:100px;background:#f00"></div>
<a href="/one" style="position:absolute;left:300px;top:10px;font-size:20px">one</a>
<a href="two" style="position:absolute;left:300px;top:50px;font-size:20px">two</a>
<iframe src="/frame" style="position:absolute;left:500px;top:500px"></iframe>
<select id="s" style="position:absolute;left:10px;top:600px;width:100px;height:30px">
<option>a</option><option>b</option></select>
<input id="t" type="text" style="position:absolute;left:10px;top:700px;width:200px;height:30px">
<a id="f" href="file:///etc/hostname" style="position:absolute;left:10px;top:800px;font-size:30px">file</a>
<script>document.body.style.background = '#00f';</script>
<div style="height:3000px"></div>
</body></html>)";

// Image rows are stored bottom-up while y counts from the top, so y 250 in a 1024-row image reads
// stored row 773. A missing image, or an x or y past the size, gives an empty vector that matches
// no colour.
std::vector<int> Pixel(const YvSFImage& image, int x, int y) {
    if (!image.pixels || x >= image.width || y >= image.height) return {};
    const unsigned char* p = image.pixels + (size_t(image.height - 1 - y) * image.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Each test gets its own loopback server. The /stall route is served with stall set, which lets
// the tests keep a page busy.
struct WindowWebPage : ::testing::Test, WebTextureWorld {
    WindowWebPage() {
        TestHttpServer::Route html;
        html.headers = "Content-Type: text/html\r\n";
        html.body = kBlockPage;
        server.Add("/block", html);
        html.body = "<html><body>frame</body></html>";
        server.Add("/frame", html);
        html.body = "<html><body>one</body></html>";
        server.Add("/one", html);
        html.body = "<html><body><img src='/img'></body></html>";
        server.Add("/withimage", html);
        TestHttpServer::Route stall = html;
        stall.stall = true;
        server.Add("/stall", stall);
    }
    // Stops every page before the server and the view go away, so no load is left running against
    // them.
    ~WindowWebPage() override {
        for (int i = 0; i < YView::kHtmlPageCount; ++i) view.HtmlPage(i)->Stop();
    }
    void SetUp() override {
        if (!WebView::Available()) GTEST_SKIP() << "no display";
    }
    WebBrowserContainerDlg* PageOf(mWWebTexture& node) { return view.FindHtmlPage(node.pageId); }
    // Loads path into a new texture and takes the picture.
    YvRef<mWWebTexture> Show(const std::string& path) {
        // The texture takes a page when its URL is set. The wait needs both done and ready before
        // UpdateFromPage copies the picture, links and state into the node.
        auto node = NewTexture();
        node->URL.setValue(server.Url(path).c_str());
        WebBrowserContainerDlg* page = PageOf(*node);
        EXPECT_NE(page, nullptr);
        if (page) { EXPECT_TRUE(WebView::RunUntil([&] { return page->done && page->ready; }, kLoadWaitMs)) << path; }
        node->UpdateFromPage();
        return node;
    }
    // A missing result becomes "<failed>", so a failed script fails the comparison instead of
    // dereferencing nothing.
    std::string Script(WebBrowserContainerDlg* page, const std::string& script) {
        auto result = page->Control()->RunScript(script);
        return result ? *result : "<failed>";
    }
    // The condition never holds, so this always runs the event loop for the full ms.
    static void Settle(int ms) { WebView::RunUntil([] { return false; }, ms); }

    TestHttpServer server;
};

TEST_F(WindowWebPage, CapturesLinksFramesAndClicks) {
    auto node = Show("/block");
    mWWebTexture& t = *node;
    WebBrowserContainerDlg* page = PageOf(t);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(t.pageComplete.getValue());
    EXPECT_EQ(Pixel(t.image, 150, 250), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(t.image, 900, 300), (std::vector<int>{255, 255, 255, 255})) << "the page's script did not run";
    // The thumbnail is 32 by 32 and stored bottom-up. If the page spans 1024 pixels, thumbnail
    // pixel (4, 7) covers page x 128..159 and y 224..255, which lies inside the red block.
    const unsigned char* thumb = page->thumbnailPixels.data() + (size_t(31 - 7) * 32 + 4) * 4;
    EXPECT_GT(thumb[0], 200);
    EXPECT_LT(thumb[1], 60);

    // All three anchors are kept, including the file: link, and each gets a rectangle. The href
    // "two" is resolved against the page address.
    ASSERT_EQ(t.containedLinks.getNum(), 3);
    EXPECT_EQ(std::string(t.containedLinks.getString(0)), server.Url("/one"));
    EXPECT_EQ(std::string(t.containedLinks.getString(1)), server.Url("/two"));
    ASSERT_EQ(t.links.size(), 3u);
    EXPECT_EQ(t.links[0].left, 300);
    EXPECT_EQ(t.links[0].top, 10);
    EXPECT_GT(t.links[0].right, 301);
    // The iframe is gone from the shown page, and its body has gained an i element.
    EXPECT_EQ(Script(page, "return String(document.querySelectorAll('iframe').length);"), "0");
    EXPECT_NE(Script(page, "return document.body.innerHTML;").find("<i>"), std::string::npos);
    EXPECT_STREQ(t.URL.getValue(), server.Url("/block").c_str());

    // The cache file holds the page.
    PageCache::Content cached;
    // The cache file name is relative to PageCache::Folder(), and a successful Read is expected to
    // return 1.
    ASSERT_EQ(PageCache::Read(PageCache::Folder() + t.cachefile.getValue(), cached), 1) << t.cachefile.getValue();
    EXPECT_EQ(cached.url, server.Url("/block"));
    EXPECT_NE(cached.body.find("<i>"), std::string::npos);

    // Hovering a link shows it; clicking the list selects its second entry.
    t.mouseover.setValue(305.f / 1024, 1 - 20.f / 1024);
    EXPECT_EQ(host.statusText, server.Url("/one"));
    EXPECT_TRUE(host.linkCursors.back());
    // (60, 615) lies in the select at x 10..110 and y 600..630. The click leaves its second option
    // chosen.
    t.mouseclick.setValue(60.f / 1024, 1 - 615.f / 1024);
    EXPECT_EQ(Script(page, "return String(document.getElementById('s').selectedIndex);"), "1");

    // A text input gets the setting's text only for a world from a local file.
    settings.SetString("Html", "inputText", "hello");
    t.UpdateFromPage();
    // With the world from the net, a click into the text input at y 700..730 types nothing.
    view.worldFile->url = server.Url("/world.wrl");
    t.mouseclick.setValue(50.f / 1024, 1 - 715.f / 1024);
    EXPECT_EQ(Script(page, "return document.getElementById('t').value;"), "");
    view.worldFile->url = dir / "world.wrl";
    t.UpdateFromPage();
    t.mouseclick.setValue(50.f / 1024, 1 - 715.f / 1024);
    EXPECT_EQ(Script(page, "return document.getElementById('t').value;"), "hello");

    // A link to a file is not followed.
    t.UpdateFromPage();
    // (20, 815) lies on the file: link. After half a second the location is still /block.
    t.mouseclick.setValue(20.f / 1024, 1 - 815.f / 1024);
    Settle(500);
    EXPECT_EQ(page->Control()->Location(), server.Url("/block"));

    // Scrolling by 100 moves the block up by 100 rows.
    t.UpdateFromPage();
    // The red block moves from rows 200..300 to 100..200, so row 150 turns red and row 280 turns
    // back to white. doScroll takes a new picture at once, which sets ready.
    YvSFVec2f by(0, 100);
    t.doScroll(&by);
    EXPECT_EQ(page->ready, 1);
    t.UpdateFromPage();
    EXPECT_EQ(Pixel(t.image, 150, 150), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(t.image, 150, 280), (std::vector<int>{255, 255, 255, 255}));
}

TEST_F(WindowWebPage, MarkingDrawsTheRectangleAndKeepsTheThumbnail) {
    auto node = Show("/block");
    mWWebTexture& t = *node;
    WebBrowserContainerDlg* page = PageOf(t);
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> thumbnail = page->thumbnailPixels;
    // In mark mode the first click starts the rectangle at (290, 5), and moving to (600, 40) draws
    // it in black on the picture while the thumbnail stays unchanged. The second click ends the
    // mark: only one, at top 10, lies inside it; two, at top 50, does not.
    t.UIMode.setValue("mark");
    t.mouseclick.setValue(290.f / 1024, 1 - 5.f / 1024);
    t.mouseover.setValue(600.f / 1024, 1 - 40.f / 1024);
    EXPECT_EQ(page->ready, 1) << "the drag is recaptured";
    t.UpdateFromPage();
    EXPECT_EQ(Pixel(t.image, 400, 5), (std::vector<int>{0, 0, 0, 255})) << "top edge";
    EXPECT_EQ(Pixel(t.image, 600, 20), (std::vector<int>{0, 0, 0, 255})) << "right edge";
    EXPECT_EQ(Pixel(t.image, 400, 20), (std::vector<int>{255, 255, 255, 255})) << "inside";
    EXPECT_EQ(page->thumbnailPixels, thumbnail);
    t.mouseclick.setValue(600.f / 1024, 1 - 40.f / 1024);
    ASSERT_EQ(t.markedLinks.getNum(), 1);
    EXPECT_EQ(std::string(t.markedLinks.getString(0)), server.Url("/one"));
    EXPECT_EQ(page->marking, 0);
}

// A page taken without a URL shows the standby page. Its load ends with done set, but ready stays
// 0 and no cache file is named.
TEST_F(WindowWebPage, TheStandbyPageIsNeverReady) {
    WebBrowserContainerDlg* page = view.GetHtmlPage(view.NewHtmlPageId());
    ASSERT_NE(page->Control(), nullptr);
    ASSERT_TRUE(WebView::RunUntil([&] { return page->done != 0; }, kLoadWaitMs));
    EXPECT_EQ(page->LocationName(), "about:standby");
    EXPECT_EQ(page->ready, 0);
    EXPECT_TRUE(page->cacheName.empty()) << "no file for the empty standby page";
}

// The cache holds a page for /gone, a route the server lacks. The texture starts from the cached
// pictures at resolution 2. Pointing at it gives resolution 0 and renders the cached text, so the
// green div shows at (20, 20) with no request.
TEST_F(WindowWebPage, ACachedPageComesBackFromItsTextWithoutARequest) {
    std::vector<uint8_t> thumb(PageCache::kThumbnailBytes, 9), pageImage(PageCache::kPageBytes, 77);
    ASSERT_TRUE(PageCache::Write(PageCache::Folder() + "1.cached", server.Url("/gone"),
                                 "<div style='width:50px;height:50px;background:#0f0'></div>", thumb.data(),
                                 pageImage.data()));
    auto node = NewTexture();
    node->cachefile.setValue("1.cached");
    EXPECT_TRUE(node->pageComplete.getValue());
    EXPECT_EQ(node->resolution.getValue(), 2);
    node->mouseover.setValue(0.5f, 0.5f);
    node->UpdateFromPage();
    EXPECT_EQ(node->resolution.getValue(), 0);
    WebBrowserContainerDlg* page = PageOf(*node);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WebView::RunUntil([&] { return page->ready != 0; }, kLoadWaitMs));
    node->UpdateFromPage();
    EXPECT_EQ(Pixel(node->image, 20, 20), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(server.Hits("/gone"), 0);
}

// Of 130 anchors every address is kept in containedLinks, but only the first 100 keep a rectangle
// in links.
TEST_F(WindowWebPage, ManyAnchorsKeepAHundredRectangles) {
    TestHttpServer::Route html;
    html.headers = "Content-Type: text/html\r\n";
    html.body = "<html><body>";
    for (int i = 0; i < 130; ++i) html.body += "<a href='/l" + std::to_string(i) + "'>" + std::to_string(i) + "</a> ";
    html.body += "</body></html>";
    server.Add("/many", html);
    auto node = Show("/many");
    EXPECT_EQ(node->containedLinks.getNum(), 130);
    EXPECT_EQ(node->links.size(), 100u);
    EXPECT_EQ(std::string(node->containedLinks.getString(129)), server.Url("/l129"));
}

// The second URL arrives before the first load completes. Only /one is requested, and /frame never
// is.
TEST_F(WindowWebPage, UrlSetTwiceBeforeCompletionMakesOneRequest) {
    auto node = NewTexture();
    node->URL.setValue(server.Url("/one").c_str());
    node->URL.setValue(server.Url("/frame").c_str());
    WebBrowserContainerDlg* page = PageOf(*node);
    ASSERT_TRUE(WebView::RunUntil([&] { return page->done != 0; }, kLoadWaitMs));
    EXPECT_EQ(server.Hits("/one"), 1);
    EXPECT_EQ(server.Hits("/frame"), 0);
}

// From a net world, neither the file: URL nor the loopback server loads, so done stays 0 and /one
// gets no hits.
TEST_F(WindowWebPage, WorldsFromTheNetReachNoLocalHosts) {
    view.worldFile->url = server.Url("/world.wrl");
    for (const std::string& url : {std::string("file:///etc/hostname"), server.Url("/one")}) {
        auto node = NewTexture();
        node->URL.setValue(url.c_str());
        Settle(300);
        EXPECT_FALSE(PageOf(*node)->done) << url;
    }
    EXPECT_EQ(server.Hits("/one"), 0);

    // Parts of a page are held to the same rule; a local world may load them.
    for (bool local : {false, true}) {
        view.worldFile->url = local ? dir / "world.wrl" : server.Url("/world.wrl");
        WebBrowserContainerDlg* page = view.GetHtmlPage(view.NewHtmlPageId());
        // done is cleared so the wait ends on this body's load. An image from the loopback server
        // is fetched once for the local world and never for the net world.
        page->done = 0;
        page->SetBodyHtml("<img src='" + server.Url("/img") + "'>");
        ASSERT_TRUE(WebView::RunUntil([&] { return page->done != 0; }, kLoadWaitMs));
        EXPECT_EQ(server.Hits("/img"), local ? 1 : 0) << local;
    }
}

// A world read from a local file shows pages beside it, named relatively or
// by a file: URL; the same names from a world of the net load nothing.
TEST_F(WindowWebPage, LocalWorldsShowLocalPages) {
    WriteFile(dir / "pages/page.html", "<html><body style='background:#f00'>local</body></html>");
    const std::string fileUrl = "file://" + (dir / "pages/page.html");
    for (const std::string& name : {std::string("pages/page.html"), fileUrl}) {
        view.worldFile->url = dir / "world.wrl";
        auto node = NewTexture();
        node->URL.setValue(name.c_str());
        WebBrowserContainerDlg* page = PageOf(*node);
        ASSERT_NE(page, nullptr) << name;
        ASSERT_TRUE(WebView::RunUntil([&] { return page->done && page->ready; }, kLoadWaitMs)) << name;
        EXPECT_EQ(page->pageUrl, fileUrl) << name;
        node->UpdateFromPage();
        EXPECT_EQ(Pixel(node->image, 500, 500), (std::vector<int>{255, 0, 0, 255})) << name;
    }
    for (const std::string& name : {std::string("pages/page.html"), fileUrl}) {
        view.worldFile->url = server.Url("/world.wrl");
        auto node = NewTexture();
        node->URL.setValue(name.c_str());
        Settle(300);
        EXPECT_FALSE(PageOf(*node)->done) << name;
    }
}

// The rule goes by the address a page's part is fetched from, not by how its
// host is written: the test's server stands for a public host (by its port),
// a second one, named by a host name, for a host inside. Redirects are held to
// it too.
TEST_F(WindowWebPage, PagesOfWorldsFromTheNetReachInsideByNoName) {
    // The classifier counts only the main server's port as public. The second server, named
    // localhost, stands for an inside host. Restore clears the classifier whenever the test
    // leaves, even through a failed ASSERT.
    TestHttpServer inside;
    const std::string insideByName = "http://localhost:" + std::to_string(inside.Port());
    for (const char* path : {"/img", "/redirected"}) inside.Add(path, {200, "Content-Type: image/png\r\n", ""});
    server.Add("/pub", {200, "Content-Type: image/png\r\n", ""});
    server.Add("/to-inside", {302, "Location: " + insideByName + "/redirected\r\n", ""});
    const int publicPort = server.Port();
    SetAddressClassifier([publicPort](const std::string&, int port) { return port == publicPort; });
    struct Restore {
        ~Restore() { SetAddressClassifier(nullptr); }
    } restore;

    for (bool local : {false, true}) {
        view.worldFile->url = local ? dir / "world.wrl" : server.Url("/world.wrl");
        WebBrowserContainerDlg* page = view.GetHtmlPage(view.NewHtmlPageId());
        page->done = 0;
        page->SetBodyHtml("<img src='" + server.Url("/pub") + "'><img src='" + insideByName + "/img'><img src='" +
                          server.Url("/to-inside") + "'>");
        ASSERT_TRUE(WebView::RunUntil([&] { return page->done != 0; }, kLoadWaitMs)) << local;
        // Hits add up over the loop. The net world fetches /pub once, while the inside image and
        // the redirect into inside are refused. The local world adds one fetch to each, giving 2,
        // 1 and 1.
        EXPECT_EQ(server.Hits("/pub"), local ? 2 : 1) << local;
        EXPECT_EQ(inside.Hits("/img"), local ? 1 : 0) << local;
        EXPECT_EQ(inside.Hits("/redirected"), local ? 1 : 0) << local;
    }
}

// Five stalled loads keep every page busy, as allBusy checks, so a sixth texture gets no page and
// stays unloaded.
TEST_F(WindowWebPage, BusyPagesAreNotTakenAndTheSixthTriesAgain) {
    std::vector<YvRef<mWWebTexture>> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(NewTexture());
        nodes.back()->URL.setValue(server.Url("/stall").c_str());
    }
    auto allBusy = [&] {
        for (int i = 0; i < YView::kHtmlPageCount; ++i)
            if (!view.HtmlPage(i)->Busy()) return false;
        return true;
    };
    ASSERT_TRUE(WebView::RunUntil(allBusy, kLoadWaitMs));
    auto sixth = NewTexture();
    sixth->UpdateFromPage();
    sixth->doStop(nullptr);
    EXPECT_EQ(PageOf(*sixth), nullptr);
    EXPECT_FALSE(sixth->loaded);

    // Stopping the third texture frees page 2 only. The sixth takes that page at its next
    // UpdateFromPage, and the stopped texture no longer finds a page.
    nodes[2]->doStop(nullptr);
    ASSERT_TRUE(WebView::RunUntil([&] { return !view.HtmlPage(2)->Busy(); }, kLoadWaitMs));
    for (int i : {0, 1, 3, 4}) EXPECT_TRUE(view.HtmlPage(i)->Busy()) << i;
    sixth->UpdateFromPage();
    EXPECT_EQ(PageOf(*sixth), view.HtmlPage(2));
    EXPECT_EQ(PageOf(*nodes[2]), nullptr);
}

}  // namespace
