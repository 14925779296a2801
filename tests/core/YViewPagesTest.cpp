// The page pool without a display: pages exist, their web views are never made
// (so none is busy), and ids are lent as the pool's rules say.
#include <gtest/gtest.h>

#include "core/Ymodel.h"
#include "nodes/mWstuff/WebBrowserContainerDlg.h"
#include "support/FakeHost.h"

namespace {

TEST(YViewPages, FiveIdsGetThePagesInOrderAndASixthTakesTheMostUsed) {
    YView view;
    uint16_t ids[6];
    for (uint16_t& id : ids) id = view.NewHtmlPageId();
    EXPECT_EQ(ids[0], 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view.GetHtmlPage(ids[i]), view.HtmlPage(i)) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view.FindHtmlPage(ids[i]), view.HtmlPage(i)) << "held again " << i;

    // Page 2 and page 3 were handed out twice as often; the earlier one wins the tie.
    view.HtmlPage(2)->useCount = 3;
    view.HtmlPage(3)->useCount = 3;
    EXPECT_EQ(view.GetHtmlPage(ids[5]), view.HtmlPage(2));
    EXPECT_EQ(view.HtmlPage(2)->useCount, 2);
    EXPECT_EQ(view.FindHtmlPage(ids[2]), nullptr) << "the former holder lost it";
    EXPECT_EQ(view.GetHtmlPage(ids[2]), view.HtmlPage(3)) << "and takes the next most used one";
}

TEST(YViewPages, IdZeroNeverMatchesAndIdsWrap) {
    YView view;
    EXPECT_EQ(view.FindHtmlPage(0), nullptr);
    EXPECT_EQ(view.IsHtmlPageBusy(0), 0);
    view.HtmlPage(0)->ready = 1;  // free, holder 0
    EXPECT_EQ(view.IsHtmlPageBusy(0), 0);
    EXPECT_EQ(view.FindHtmlPage(0), nullptr);

    // An id of 0 gets a page whose holder stays 0.
    EXPECT_EQ(view.GetHtmlPage(0), view.HtmlPage(0));
    EXPECT_EQ(view.HtmlPage(0)->holderId, 0);
    EXPECT_EQ(view.HtmlPage(0)->useCount, 1);

    view.lastHtmlPageId = 65534;
    EXPECT_EQ(view.NewHtmlPageId(), 65535);
    EXPECT_EQ(view.NewHtmlPageId(), 0);
    EXPECT_EQ(view.NewHtmlPageId(), 1);
}

TEST(YViewPages, BusyTellsAFreshPictureAndTheCursorFollowsTheState) {
    YView view;
    FakeHost host;
    view.host = &host;
    const uint16_t id = view.NewHtmlPageId();
    WebBrowserContainerDlg* page = view.GetHtmlPage(id);
    EXPECT_EQ(view.IsHtmlPageBusy(id), 0);
    page->ready = 1;
    EXPECT_EQ(view.IsHtmlPageBusy(id), 1);

    EXPECT_EQ(view.SetPageCursorState(3), 0);
    EXPECT_EQ(view.linkCursor, 1);
    view.SetLinkCursor(0);
    EXPECT_EQ(view.linkCursor, 0);
    EXPECT_EQ(host.linkCursors, (std::vector<bool>{true, false}));
    view.host = nullptr;
}

TEST(YViewPages, WorldsFromLocalFiles) {
    struct Case {
        const char* url;
        bool local;
    } cases[] = {
        {"", false},
        {"/home/u/world.wrl", true},
        {"file:///home/u/world.wrl", true},
        {"FILE:/w.wrl", true},
        {"http://host/world.wrl", false},
        {"https://host/world.wrl", false},
    };
    for (const Case& c : cases) {
        YView view;
        view.worldFile->url = c.url;
        EXPECT_EQ(view.IsWorldFromLocalFile(), c.local) << c.url;
    }
}

}  // namespace
