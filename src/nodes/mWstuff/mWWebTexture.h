// A texture whose image is a live web page, borrowed from the browser's pool of
// hidden pages. The world drives it through fields: pointer positions become
// clicks and hovering on the page, events navigate, scroll and mark links.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "nodes/media/YvTexture.h"
#include "nodes/mWstuff/WebBrowserContainerDlg.h"
#include "vrml/YvMFString.h"
#include "vrml/YvSFImage.h"

class mWWebTexture : public YvTexture {
    RT_DECLARE_TYPE()
public:
    // Page size and thumbnail size of the pool's pages.
    static constexpr int32_t kPageSize = 1024;
    static constexpr int32_t kThumbnailSize = 32;

    mWWebTexture();
    YvFieldData* getFieldData() override;

    // Field logic: navigation by URL, reading the cache file, clicks, hovering
    // and marking on the page.
    int OnFieldChanged(YvField* field) override;
    int Define(YglRenderTraversal& t) override;
    // Updates the picture from the page (UpdateFromPage), then binds it.
    int Apply(YglRenderTraversal& t) override;
    // The apply step's work before binding: takes a fresh page picture,
    // brings a lost page back or falls back to the thumbnail.
    void UpdateFromPage();
    // Reads the file named by cachefile: 1, or -2 when it cannot be read.
    int ReadCacheFile();

    // Handlers. Each acts on the node's page from the browser's pool and does
    // nothing without a browser or a page.
    int goHome(YvField* value);
    int goForward(YvField* value);
    int goBack(YvField* value);
    int doReload(YvField* value);
    int doStop(YvField* value);
    int doScroll(YvField* value);
    int doOpenInOldSchoolWindow(YvField* value);
    // Stores the wanted level (0 the full page, 2 the thumbnail).
    int doActivate(YvField* value);

    YvSFString URL;
    YvSFImage image;
    YvSFInt32 resolution{0};  // level shown: 0 the page, 2 the thumbnail
    YvSFBool repeatS{false};
    YvSFBool repeatT{false};
    YvSFFloat hitX{0.0f};
    YvSFFloat hitY{0.0f};
    YvMFString containedLinks;
    YvSFString UIMode;
    YvSFString cachefile;
    YvMFString markedLinks;
    YvSFVec2f mouseclick;
    YvSFVec2f mouseover;
    YvSFBool pageComplete{false};

    // An image kept by the node, raw or zlib-compressed.
    struct StoredImage {
        std::vector<uint8_t> bytes;
        int32_t side = 0;
        bool compressed = false;
    };

    int32_t wantedLevel = 0;
    uint16_t pageId = 0;
    int32_t pageSize = kPageSize, thumbnailSize = kThumbnailSize;
    StoredImage storedPage, storedThumbnail;
    std::vector<PageLink> links;
    std::optional<std::string> pageText;  // the body read from a cache file
    // The cache file name that failed to read: not tried (and reported) again
    // until the name changes.
    std::string failedCacheFile;
    int32_t markStartX = 0, markStartY = 0;
    bool loaded = false, pageTaken = false, navigationStarted = false, readingCache = false, inApply = false;
    // Html/compressHtml when the node was made.
    bool compress = true;

    static YvClassFields fields;

private:
    // The node's page for field logic and eventIns (a new id when it has none).
    WebBrowserContainerDlg* FindPage();
    // The page the URL field names: a relative name against the world's
    // address, an absolute local path as a file: URL.
    std::string PageAddress() const;
    // Stores raw (side x side x 4 bytes), compressed when asked.
    static void Store(StoredImage& stored, const uint8_t* raw, int32_t side, bool compressed);
    // Shows a stored image in `image`; false when it cannot be unpacked.
    bool Show(const StoredImage& stored);
    // Sets pageComplete and sends it to its routes only.
    void ForwardPageComplete(bool value);
};
