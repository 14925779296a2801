// The web texture's field logic and apply step against the browser's page pool,
// without a display: pictures are put into the pages as a finished load
// leaves them.
#include "nodes/mWstuff/mWWebTexture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/BrowserFixture.h"
#include "core/Ymodel.h"
#include "nodes/mWstuff/PageCacheFile.h"
#include "media/YFile.h"
#include "platform/Settings.h"
#include "platform/Spawn.h"
#include "support/CapturingReporter.h"
#include "support/ScriptedQuestions.h"
#include "support/FakeHost.h"
#include "support/TempDir.h"
#include "nodes/mWstuff/WebTextureWorld.h"
#include "vrml/YvNodeRef.h"

namespace {

struct WebTextureFixture : ::testing::Test, WebTextureWorld {
    // A page as a finished load leaves it: filled with colour, done and ready.
    static void Finish(WebBrowserContainerDlg* page, uint8_t red, const std::string& url) {
        for (size_t i = 0; i < page->pagePixels.size(); i += 4) page->pagePixels[i] = red;
        for (size_t i = 0; i < page->thumbnailPixels.size(); i += 4) page->thumbnailPixels[i] = red;
        page->pageImage.attachPixels(1024, 1024, 4, page->pagePixels.data());
        page->thumbnail.attachPixels(32, 32, 4, page->thumbnailPixels.data());
        page->pageUrl = url;
        page->cacheName = "7." + url;
        page->done = page->ready = 1;
    }

};

// Six textures share the browser's page pool; the first five each take a page, so the sixth must
// take one from them.
TEST_F(WebTextureFixture, TakesAFreshPictureAndFallsBackToTheThumbnailWhenEvicted) {
    settings.SetInt("Html", "CompressHtml", 0);
    std::vector<YvRef<mWWebTexture>> nodes;
    for (int i = 0; i < 6; ++i) nodes.push_back(NewTexture());
    for (int i = 0; i < 5; ++i) {
        nodes[size_t(i)]->doActivate(nullptr);
        // Hovering is what binds a page to the node; before it, pageId finds nothing to fill.
        nodes[size_t(i)]->mouseover.setValue(0.5f, 0.5f);  // finds the node's page
        WebBrowserContainerDlg* page = view.FindHtmlPage(nodes[size_t(i)]->pageId);
        ASSERT_EQ(page, view.HtmlPage(i));
        // Page i gets red byte 10*i in every pixel of both the page and its thumbnail, so node 3's
        // pictures carry 30.
        Finish(page, uint8_t(10 * i), "http://h/" + std::to_string(i));
        // The apply step copies the finished page into the node and clears the page's ready flag,
        // checked below.
        nodes[size_t(i)]->UpdateFromPage();
        EXPECT_TRUE(nodes[size_t(i)]->loaded);
        EXPECT_EQ(nodes[size_t(i)]->image.width, 1024);
        EXPECT_STREQ(nodes[size_t(i)]->URL.getValue(), ("http://h/" + std::to_string(i)).c_str());
        EXPECT_EQ(page->ready, 0);
    }
    // Page 3 was handed out most often: the sixth node takes it.
    view.HtmlPage(3)->useCount = 5;
    nodes[5]->mouseover.setValue(0.5f, 0.5f);
    EXPECT_EQ(view.FindHtmlPage(nodes[5]->pageId), view.HtmlPage(3));
    mWWebTexture& loser = *nodes[3];
    // The node that lost its page falls back to its stored thumbnail: resolution 2, width 32, and
    // first byte 30 from Finish(page, 30, ...).
    loser.UpdateFromPage();
    EXPECT_EQ(loser.resolution.getValue(), 2);
    EXPECT_EQ(loser.image.width, 32);
    EXPECT_EQ(loser.image.pixels[0], 30);
    // Falling back to the thumbnail starts no new load.
    EXPECT_FALSE(loser.navigationStarted);
    // The others keep their pages and pictures.
    nodes[2]->UpdateFromPage();
    // Resolution 0 is the full 1024-wide page, kept by a node whose page was not taken.
    EXPECT_EQ(nodes[2]->resolution.getValue(), 0);
    EXPECT_EQ(nodes[2]->image.width, 1024);
    // Asking the evicted node for its page level takes a page back for it,
    // and the next apply shows its stored page again.
    YvSFLong level;
    level.setValue(0);
    // Asking for level 0 returns 1, binds a page again and records the wanted level, so the next
    // apply can show the full stored page.
    EXPECT_EQ(loser.doActivate(&level), 1);
    EXPECT_NE(view.FindHtmlPage(loser.pageId), nullptr);
    EXPECT_EQ(loser.wantedLevel, 0);
    loser.UpdateFromPage();
    EXPECT_EQ(loser.resolution.getValue(), 0);
    EXPECT_EQ(loser.image.width, 1024);
}

TEST_F(WebTextureFixture, CompressionFollowsTheSetting) {
    // Each round uses a new node, so the stored page reflects only the setting in force when that
    // node applied.
    for (int compress : {0, 1}) {
        settings.SetInt("Html", "compressHtml", compress);
        auto node = NewTexture();
        node->doStop(nullptr);
        WebBrowserContainerDlg* page = view.FindHtmlPage(node->pageId);
        Finish(page, 200, "http://h/c");
        node->UpdateFromPage();
        // A raw 1024 x 1024 x 4 page is 4194304 bytes; filled with one colour it packs far below
        // 100000 bytes only when compression is on.
        EXPECT_EQ(node->storedPage.compressed, compress != 0);
        EXPECT_EQ(node->storedPage.bytes.size() < 100000, compress != 0);
        // Clearing holderId makes the page no longer belong to the node, so the next apply must
        // fall back to the thumbnail.
        page->holderId = 0;  // lost: the thumbnail comes back unpacked
        node->UpdateFromPage();
        ASSERT_EQ(node->image.width, 32);
        // The thumbnail is handed back as plain pixels whether or not the page was stored
        // compressed; 200 is the red byte from Finish.
        EXPECT_EQ(node->image.pixels[0], 200);
    }
}

TEST_F(WebTextureFixture, ACacheFileShowsItsThumbnailThenTheStoredPage) {
    // Thumbnail bytes 9 and page bytes 77 let the checks below tell which picture is shown by its
    // first byte.
    std::vector<uint8_t> thumb(PageCache::kThumbnailBytes, 9), pageImage(PageCache::kPageBytes, 77);
    ASSERT_TRUE(PageCache::Write(PageCache::Folder() + "1.h.p", "http://h/p", "<b>x</b>", thumb.data(),
                                 pageImage.data()));
    auto node = NewTexture();
    // Setting cachefile reads the file at once: the thumbnail is shown (level 2, first byte 9),
    // the URL comes from the file, and the page counts as complete without any load.
    node->cachefile.setValue("1.h.p");
    EXPECT_EQ(node->resolution.getValue(), 2);
    EXPECT_EQ(node->wantedLevel, 2);
    EXPECT_TRUE(node->pageComplete.getValue());
    EXPECT_STREQ(node->URL.getValue(), "http://h/p");
    ASSERT_EQ(node->image.width, 32);
    EXPECT_EQ(node->image.pixels[0], 9);
    EXPECT_TRUE(node->storedPage.compressed) << "kept compressed whatever the setting";

    node->mouseover.setValue(0.5f, 0.5f);
    // Hovering raises the wanted level to the full page before any apply runs.
    EXPECT_EQ(node->wantedLevel, 0);
    node->UpdateFromPage();
    EXPECT_EQ(node->resolution.getValue(), 0);
    ASSERT_EQ(node->image.width, 1024);
    // The full picture now comes from the cache file's stored page, byte 77.
    EXPECT_EQ(node->image.pixels[0], 77);
    WebBrowserContainerDlg* page = view.FindHtmlPage(node->pageId);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageUrl, "http://h/p") << "the page is brought back from the stored text";
    EXPECT_TRUE(node->navigationStarted);
}

TEST_F(WebTextureFixture, CacheNamesThatLeaveTheFolderReadNothing) {
    std::vector<uint8_t> thumb(PageCache::kThumbnailBytes, 9), pageImage(PageCache::kPageBytes, 77);
    // The file is written beside the cache folder, not in it, so each name below would have to
    // climb out of the folder to reach it.
    ASSERT_TRUE(PageCache::Write(dir / "mWstuff/outside", "http://h/p", "", thumb.data(), pageImage.data()));
    testsupport::CapturingReporter log;
    host.reporter = &log;
    auto node = NewTexture();
    // Names are refused for a parent step with either separator, a subfolder, a drive-style colon,
    // or simply not existing; each case must leave the node empty.
    for (const char* name : {"../outside", "..\\outside", "a/b", "c:x", "missing"}) {
        log.warnings.clear();
        node->cachefile.setValue(name);
        // The two hovers cause more field changes on the bad name; the warning count must stay at
        // one.
        node->mouseover.setValue(0.5f, 0.5f);
        node->mouseover.setValue(0.25f, 0.5f);
        EXPECT_FALSE(node->loaded) << name;
        EXPECT_EQ(node->image.width, 0) << name;
        EXPECT_FALSE(node->pageComplete.getValue()) << name;
        EXPECT_EQ(log.warnings.size(), 1u) << name << ": reported once, not at every change";
    }
    // The captured reporter is a local, so the shared reporter is restored before the test ends.
    host.reporter = theReporter;
}

TEST_F(WebTextureFixture, MarkingCollectsTheLinksInTheRectangle) {
    auto node = NewTexture();
    node->UIMode.setValue("mark");
    node->doStop(nullptr);
    WebBrowserContainerDlg* page = view.FindHtmlPage(node->pageId);
    // Link rectangles are left, top, right, bottom in page pixels of the 1024-pixel page.
    node->links = {{100, 100, 200, 120, "http://h/a"}, {600, 600, 700, 620, "http://h/b"}};
    // Texture v runs bottom-up, so (50/1024, 1 - 50/1024) is page pixel (50, 50) from the top
    // left; the first click starts marking.
    node->mouseclick.setValue(50.f / 1024, 1 - 50.f / 1024);
    EXPECT_EQ(page->marking, 1);
    node->mouseover.setValue(300.f / 1024, 1 - 300.f / 1024);
    EXPECT_EQ(page->markRight, 300);
    EXPECT_EQ(page->markBottom, 300);
    // The second click closes the rectangle (50,50)-(300,300), which contains link a (100..200,
    // 100..120) but not b (600..700).
    node->mouseclick.setValue(300.f / 1024, 1 - 300.f / 1024);
    EXPECT_EQ(page->marking, 0);
    ASSERT_EQ(node->markedLinks.getNum(), 1);
    EXPECT_STREQ(node->markedLinks.getString(0), "http://h/a");
    EXPECT_FALSE(host.linkCursors.empty());
    // Moving the pointer updated the host's link cursor; with no page view it reports no link.
    EXPECT_FALSE(host.linkCursors.back()) << "no link under the pointer without a page view";
}

TEST_F(WebTextureFixture, HandsOnlyWebPagesToTheWebBrowser) {
    // Records each argument list in place of starting a process, so nothing is really launched.
    struct Recorder : ProcessLauncher {
        int Launch(const std::vector<std::string>& argv) override {
            calls.push_back(argv);
            return 0;
        }
        std::vector<std::vector<std::string>> calls;
    } recorder;
    SetProcessLauncher(&recorder);
    const std::string savedCommand = TheLoader().browserCommand;
    // The quoted program name loses its quotes and the command is split at spaces, as the expected
    // argv below shows.
    TheLoader().browserCommand = "\"web-browser\" --new-window";
    auto node = NewTexture();
    // A file URL, a leading dash, a javascript URL and an empty URL are each refused without a
    // question or a launch.
    for (const char* refused : {"file:///etc/passwd", "-x http://h/", "javascript:alert(1)", ""}) {
        node->URL.value = refused;
        EXPECT_EQ(node->doOpenInOldSchoolWindow(nullptr), 0) << refused;
    }
    EXPECT_TRUE(recorder.calls.empty());
    // A script can send the event as well as a click: the person is asked, and
    // no answer (no box shown) or No starts nothing.
    node->URL.value = "https://h/a b";
    // No question helper is installed here, so no box can be shown and nothing starts.
    EXPECT_EQ(node->doOpenInOldSchoolWindow(nullptr), 0);
    {
        testsupport::ScriptedQuestions questions;
        // Answers are used in order: No to the first question, Yes to the second.
        questions.answers = {false, true};
        EXPECT_EQ(node->doOpenInOldSchoolWindow(nullptr), 0);
        EXPECT_TRUE(recorder.calls.empty());
        EXPECT_EQ(node->doOpenInOldSchoolWindow(nullptr), 1);
        // The URL stays one argument even with its space, after the command's own arguments.
        EXPECT_EQ(recorder.calls, (std::vector<std::vector<std::string>>{{"web-browser", "--new-window", "https://h/a b"}}));
        ASSERT_EQ(questions.asked.size(), 2u);
        EXPECT_NE(questions.asked[1].find("https://h/a b"), std::string::npos) << questions.asked[1];
        // A world from the net hands on no page of a host inside, even when the person would agree.
        questions.answers = {true};
        // Once the world itself comes from the network, a loopback URL is refused with a message
        // rather than a question.
        view.worldFile->url = "http://world.example/w.wrl";
        node->URL.value = "http://127.0.0.1:8080/admin";
        EXPECT_EQ(node->doOpenInOldSchoolWindow(nullptr), 0);
        EXPECT_EQ(recorder.calls.size(), 1u);
        ASSERT_EQ(questions.asked.size(), 3u);
        EXPECT_NE(questions.asked[2].find("is not opened"), std::string::npos) << "refused, not asked";
    }
    // The loader command and the launcher are global, so both are put back for later tests.
    TheLoader().browserCommand = savedCommand;
    SetProcessLauncher(nullptr);
}

// A web texture whose URL comes only from the world file shows the loading
// image while its page is not loaded; without a theme's loading picture that
// image is opaque grey, so the textured box is seen, not dropped.
TEST(mWWebTextureDraw, AUrlFromTheFileShowsTheLoadingImage) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    // The material is black with white emission, so the texture's colour reaches the screen
    // unshaded.
    WriteFile(b.files / "w.wrl",
              "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\nShape { appearance Appearance { material Material "
              "{ diffuseColor 0 0 0 emissiveColor 1 1 1 } texture mWWebTexture { URL \"http://127.0.0.1:9/page\" } } "
              "geometry Box { size 6 6 0.1 } }\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "w.wrl").c_str()), 0);
    b.view->Redraw();
    b.view->Redraw();
    const std::vector<int> centre = b.Pixel(32, 32);
    ASSERT_EQ(centre.size(), 3u);
    // A sum above 300 over the three channels rules out a black or missing texture at the box's
    // centre.
    EXPECT_GT(centre[0] + centre[1] + centre[2], 300) << centre[0] << " " << centre[1] << " " << centre[2];
    EXPECT_EQ(b.Pixel(1, 1), (std::vector<int>{0, 0, 0})) << "the background beside the box";
}

TEST_F(WebTextureFixture, NothingWithoutABrowser) {
    // Made directly, not through NewTexture, so the node has no browser to get pages from.
    YvRef<mWWebTexture> node(new mWWebTexture);
    node->URL.setValue("http://h/");
    EXPECT_EQ(node->goBack(nullptr), 0);
    YvSFLong level;
    level.setValue(0);
    EXPECT_EQ(node->doActivate(&level), 0);
    node->UpdateFromPage();
    // pageId stays 0 and the image stays empty: without a browser no page is ever bound.
    EXPECT_EQ(node->pageId, 0);
    EXPECT_EQ(node->image.width, 0);
}

}  // namespace
