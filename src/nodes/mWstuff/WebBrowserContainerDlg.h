// One hidden web page of the browser's pool: a web view of 1024 x 1024 pixels
// that no one sees. It captures the page into an R G B A image (rows
// bottom-up) and a 32 x 32 thumbnail, lists the page's links with their
// rectangles, replaces inline frames, writes the page cache file, and carries
// out clicks, pointer hovering and link marking for the web texture that holds
// it. The browser lends its five pages to web textures by a 16-bit holder id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vrml/YvMFString.h"
#include "vrml/YvSFImage.h"

class WebView;
class YNodeBrowser;

// A link of a page: its rectangle in page pixels and its URL.
struct PageLink {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::string url;
};

// Whether a web page may go to url: http and https, and for a world loaded
// from a local file also file: URLs; for a world from the net no loopback,
// link-local or private host.
bool IsAllowedPageUrl(const std::string& url, bool localWorld);
// Whether url names a local file (the scheme "file", in any case).
bool IsFileUrl(const std::string& url);

// Scales a size x size R G B A image down to thumb x thumb by averaging boxes.
void BoxFilterImage(const uint8_t* source, int32_t size, uint8_t* target, int32_t thumb);

class WebBrowserContainerDlg {
public:
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kThumbnailSize = 32;
    static constexpr size_t kMaxLinks = 100;
    static constexpr const char* kStandby = "about:standby";

    // A free page at "about:standby" serving view (status text, redraws,
    // where the world came from). The web view itself is made on first need.
    explicit WebBrowserContainerDlg(YNodeBrowser* view);
    ~WebBrowserContainerDlg();

    // ---- The control ----
    // Loads url when the rules allow it; a refused url is reported and loads nothing.
    void Navigate(const std::string& url);
    void GoBack();
    void GoForward();
    // The first page this page was sent to.
    void GoHome();
    void Refresh();
    void Stop();
    bool Busy() const;
    int ReadyState() const;
    // The address shown: "about:standby" until something was loaded.
    std::string LocationName() const;

    // ---- Operations for the web texture ----
    // Takes a new picture after the page changed; sets ready.
    void Recapture();
    // Clicks at (u, v), page fractions with v downwards.
    void Click(float u, float v);
    // 1 when the pointer at (u, v) is over a link (shown in the status bar), else 0.
    int PointerOver(float u, float v);
    // Fills markedLinks with the links meeting the marked rectangle; their number.
    int MarkedLinks();
    // Shows text as the page's body; the page counts as set (ready on completion).
    void SetBodyHtml(const std::string& text);
    // Scrolls the document by (x, y) pixels; true when it scrolled.
    bool ScrollBy(int32_t x, int32_t y);
    // Page completion: picture, thumbnail, links, inline frames, cache file.
    void OnDocumentComplete();

    // The web view, made on first need (null without a display).
    WebView* Control();

    // Page picture and thumbnail (rows bottom-up, R G B A), shown through the
    // two image fields that share their pixels.
    std::vector<uint8_t> pagePixels, thumbnailPixels;
    YvSFImage pageImage, thumbnail;
    std::vector<PageLink> links;  // at most kMaxLinks
    YvMFString containedLinks, markedLinks;
    std::string pageUrl, cacheName, bodyHtml;
    uint8_t marking = 0;
    int32_t markLeft = 0, markTop = 0, markRight = 0, markBottom = 0;
    uint16_t holderId = 0;
    int32_t useCount = 0;
    uint8_t ready = 0;     // a fresh picture waits for the holder
    uint8_t done = 0;      // the last document was processed
    uint8_t captured = 0;  // the last capture took a picture
    uint8_t bodySet = 0;   // the body came from a stored text

private:
    // Takes the picture; with marking the outline goes in and the thumbnail stays.
    bool Capture();
    void DrawMarkOutline();
    void ProcessLinks();
    void WriteCacheFile();
    bool WorldIsLocal() const;

    YNodeBrowser* view_;
    std::unique_ptr<WebView> control_;
    bool standby_ = true;
    bool moduleFailureReported_ = false;
    std::string home_;
};
