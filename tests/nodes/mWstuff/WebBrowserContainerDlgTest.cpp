/*
 * Tests three parts of web page handling that need no web view. IsAllowedPageUrl decides which
 * page addresses a world may load: the second argument is true for a world read from a local file
 * and false for one from the net. BoxFilterImage averages blocks of an RGBA image into a
 * thumbnail. MarkedLinks picks out the link rectangles that meet the marked rectangle.
 */
#include "nodes/mWstuff/WebBrowserContainerDlg.h"

#include <gtest/gtest.h>

namespace {

TEST(WebPageRules, SchemesAndHosts) {
    struct Case {
        const char* url;
        bool fromLocalWorld, fromNetWorld;
    } cases[] = {
        {"http://example.com/a", true, true},
        {"HTTPS://Example.com:8443/a?b", true, true},
        {"file:///etc/hostname", true, false},
        {"FILE:///etc/hostname", true, false},
        {"ftp://example.com/", false, false},
        {"javascript:alert(1)", false, false},
        {"about:blank", false, false},
        {"data:text/html,x", false, false},
        {"http://127.0.0.1:8080/", true, false},
        {"http://localhost/", true, false},
        {"http://LOCALHOST./", true, false},
        {"http://a.localhost/", true, false},
        {"http://10.1.2.3/", true, false},
        {"http://172.16.0.1/", true, false},
        {"http://172.31.255.255/", true, false},
        {"http://172.32.0.1/", true, true},
        {"http://192.168.1.1/", true, false},
        {"http://169.254.169.254/latest", true, false},
        {"http://0.0.0.0/", true, false},
        {"http://[::1]/", true, false},
        {"http://2130706433/", true, false},
        {"http://0x7f.1/", true, false},
        {"http://user@127.0.0.1/", true, false},
        {"http://example.com@10.0.0.1/", true, false},
        {"http://8.8.8.8/", true, true},
        {"http://010.0.0.1/", true, false},
        {"http://1e100.net/", true, true},
        {"http://a.0x0a/", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsAllowedPageUrl(c.url, true), c.fromLocalWorld) << c.url;
        EXPECT_EQ(IsAllowedPageUrl(c.url, false), c.fromNetWorld) << c.url;
    }
}

TEST(WebPageThumbnail, BoxFilterAveragesBlocks) {
    // Left half red, right half blue; one white pixel in the first box.
    const int size = 64, thumb = 4;
    std::vector<uint8_t> image(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &image[(size_t(y) * size + x) * 4];
            p[0] = x < size / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < size / 2 ? 0 : 255;
            p[3] = 255;
        }
    image[1] = 255;  // green in pixel 0: the first box's green is 255/256 -> 1
    std::vector<uint8_t> out(size_t(thumb) * thumb * 4);
    // 64 / 4 gives 16 by 16 boxes of 256 pixels each, so the first box covers only red pixels and
    // the last only blue ones.
    BoxFilterImage(image.data(), size, out.data(), thumb);
    EXPECT_EQ(std::vector<int>(out.begin(), out.begin() + 4), (std::vector<int>{255, 1, 0, 255}));
    const uint8_t* last = &out[out.size() - 4];
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{0, 0, 255, 255}));
}

TEST(WebPageMarking, MarkedLinksMeetTheRectangle) {
    WebBrowserContainerDlg page(nullptr);
    page.links = {{10, 10, 50, 20, "a"}, {100, 100, 200, 120, "b"}, {40, 200, 60, 210, "c"}};
    page.markLeft = 45, page.markTop = 15, page.markRight = 150, page.markBottom = 110;
    // Link a meets the mark at x 45..50 and y 15..20, and b at x 100..150 and y 100..110. c lies
    // below the bottom edge at 110, so two links are marked, in list order.
    EXPECT_EQ(page.MarkedLinks(), 2);
    ASSERT_EQ(page.markedLinks.getNum(), 2);
    EXPECT_STREQ(page.markedLinks.getString(0), "a");
    EXPECT_STREQ(page.markedLinks.getString(1), "b");
    // Without a web view the page stays at standby and takes no picture.
    EXPECT_EQ(page.LocationName(), "about:standby");
    EXPECT_FALSE(page.Busy());
}

}  // namespace
