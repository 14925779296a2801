// The browser's pool of hidden web pages and the cursor the page textures ask for.
#include <strings.h>

#include <cstring>

#include "core/YViewHost.h"
#include "core/Ymodel.h"
#include "nodes/mWstuff/WebBrowserContainerDlg.h"

// Frees a page with plain delete, so each page handed to the pool must come from new.
void YHtmlPageDeleter::operator()(WebBrowserContainerDlg* page) const { delete page; }

// Builds every page on the first call, with this view as owner, and checks only page 0 to see
// whether that has happened yet. An index outside 0..kHtmlPageCount-1 returns null before anything
// is built.
WebBrowserContainerDlg* YView::HtmlPage(int index) {
    if (index < 0 || index >= kHtmlPageCount) return nullptr;
    if (!htmlPages[0])
        for (auto& page : htmlPages) page.reset(new WebBrowserContainerDlg(this));
    return htmlPages[index].get();
}

// Pre-increments a 16-bit counter, so it wraps after 65535. FindHtmlPage and AllocHtmlPage treat a
// holderId of 0 as a free page.
uint16_t YView::NewHtmlPageId() { return ++lastHtmlPageId; }

// Id 0 is refused at once because free pages carry holderId 0 and would otherwise match. The scan
// returns the first page holding the id.
WebBrowserContainerDlg* YView::FindHtmlPage(uint16_t id) {
    if (id == 0) return nullptr;
    for (int i = 0; i < kHtmlPageCount; ++i)
        if (HtmlPage(i)->holderId == id) return HtmlPage(i);
    return nullptr;
}

WebBrowserContainerDlg* YView::GetHtmlPage(uint16_t id) {
    if (WebBrowserContainerDlg* page = FindHtmlPage(id)) return page;
    return AllocHtmlPage(id);
}

// Gives the found page's ready value, or 0 when no page holds the id.
int YView::IsHtmlPageBusy(uint16_t id) {
    const WebBrowserContainerDlg* page = FindHtmlPage(id);
    return page ? page->ready : 0;
}

// The first pass claims a free page (holderId 0) and raises its useCount. When none is free, the
// second pass takes over the non-busy page with the highest useCount and lowers that count. For
// example, idle pages with counts 3 and 5: the one at 5 is reassigned and drops to 4. Null means
// every page is busy.
WebBrowserContainerDlg* YView::AllocHtmlPage(uint16_t id) {
    for (int i = 0; i < kHtmlPageCount; ++i) {
        WebBrowserContainerDlg* page = HtmlPage(i);
        if (page->holderId != 0) continue;
        page->holderId = id;
        ++page->useCount;
        return page;
    }
    WebBrowserContainerDlg* best = nullptr;
    for (int i = 0; i < kHtmlPageCount; ++i) {
        WebBrowserContainerDlg* page = HtmlPage(i);
        if (!page->Busy() && (!best || page->useCount > best->useCount)) best = page;
    }
    if (!best) return nullptr;
    best->holderId = id;
    --best->useCount;
    return best;
}

// Only state 3 turns the link cursor on; any other value turns it off. The host is told only when
// one is attached, and the result is always 0.
int YView::SetPageCursorState(int state) {
    linkCursor = state == 3;
    if (host) host->SetLinkCursor(linkCursor != 0);
    return 0;
}

bool YView::IsWorldFromLocalFile() const {
    const char* url = GetWorldUrl();
    if (!url || !*url) return false;
    if (strncasecmp(url, "file:", 5) == 0) return true;
    return std::strstr(url, "://") == nullptr;
}
