/*
 * Runs an offscreen web view at kPageSize square for a web texture and turns its pages into
 * pixels, a thumbnail, link rectangles and cache files. Control creates the view on first use.
 * Navigate and SetBodyHtml start a load, and the view's document-complete callback runs capture,
 * link extraction and the cache write in that order. Click, PointerOver, MarkedLinks and ScrollBy
 * map texture coordinates onto the captured page. Outside code reads the shared buffers through
 * pageImage and thumbnail and polls the flags ready, done and captured.
 */
#include "nodes/mWstuff/WebBrowserContainerDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "nodes/YNodeBrowser.h"
#include "media/LoaderReport.h"
#include "nodes/mWstuff/PageCacheFile.h"
#include "platform/Settings.h"
#include "platform/WebView.h"

namespace {

std::string Lower(std::string text) {
    // Goes through unsigned char because tolower on a negative char is undefined.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The host of an http(s) URL in lower case, with credentials kept ('@' shows
// them) and without the port.
std::string HostOf(const std::string& url, size_t start) {
    size_t end = url.find_first_of("/?#", start);
    std::string host = Lower(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!host.empty() && host[0] == '[') return host;  // an IPv6 literal
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find('@', colon) == std::string::npos) host.resize(colon);
    return host;
}

bool IsPrivateHost(const std::string& host) {
    // Empty hosts, IPv6 literals and hosts with credentials all count as private, so pages from
    // worlds of the net refuse them.
    if (host.empty() || host[0] == '[' || host.find('@') != std::string::npos) return true;
    std::string name = host;
    if (name.back() == '.') name.pop_back();
    // The length check makes ".localhost" alone not match; "a.localhost" does.
    if (name == "localhost" || (name.size() > 10 && name.ends_with(".localhost"))) return true;
    // A host whose last label is a number (decimal or 0x hex) is an address,
    // as URL parsers read it: dotted quads by their ranges; any other number
    // form (one number, hex or octal parts) could hide a loopback address.
    const std::string last = name.substr(name.rfind('.') == std::string::npos ? 0 : name.rfind('.') + 1);
    const bool hex = last.size() > 1 && last[0] == '0' && (last[1] == 'x');
    // A last label that is not a number means a name such as "example.com", which is not private.
    if (last.empty() || (hex ? last.find_first_not_of("0123456789abcdef", 2) != std::string::npos
                              : last.find_first_not_of("0123456789") != std::string::npos))
        return false;
    unsigned a, b, c, d;
    char tail;
    // Anything but four decimal parts, each at most 255, counts as private. "1.2.3.4.5" makes
    // sscanf fill tail and return 5, and "0x7f.1" fails on 'x'.
    if (name.find_first_not_of("0123456789.") != std::string::npos ||
        std::sscanf(name.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255 || name.find("..") != std::string::npos)
        return true;
    return a == 0 || a == 127 || a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) ||
           (a == 169 && b == 254);
}

// text as a script string literal.
std::string ScriptString(const std::string& text) {
    // Quotes, backslashes and control bytes are escaped, so user text cannot end the literal.
    // Example: a"b gives "a\"b"; bytes of 0x80 and above pass as they are.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

bool Meets(const PageLink& link, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Strict overlap: rectangles that only touch do not meet. Example: a link from 0 to 10 and a
    // point from 10 to 11 give 10 < 10, which is false.
    return std::max(link.left, left) < std::min(link.right, right) &&
           std::max(link.top, top) < std::min(link.bottom, bottom);
}

// Walks the document in order: inline frames become "<i>", anchors get their
// link's address and report their rectangles. The first line is the number of
// links; each further line "x TAB y TAB w TAB h TAB url".
const char* const kProcessLinksScript = R"JS(
const links = document.links;
const n = links.length;
const out = [String(n)];
let j = 0;
for (const el of Array.from(document.all)) {
  if (el.tagName === 'IFRAME') {
    try { el.innerHTML = 'empty'; el.outerHTML = '<i>'; } catch (e) {}
  } else if (el.tagName === 'A' && j < n) {
    el.setAttribute('HREF', links[j].toString());
    let x = 0, y = 0;
    for (let p = el; p; p = p.offsetParent) { x += p.offsetLeft; y += p.offsetTop; }
    out.push([x, y, el.offsetWidth, el.offsetHeight, String(el)].join('\t'));
    ++j;
  }
}
return out.join('\n');
)JS";

}  // namespace

bool IsFileUrl(const std::string& url) { return Lower(url.substr(0, 5)) == "file:"; }

bool IsAllowedPageUrl(const std::string& url, bool localWorld) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return false;
    const std::string scheme = Lower(url.substr(0, colon));
    if (scheme == "file") return localWorld;
    if (scheme != "http" && scheme != "https") return false;
    return localWorld || !IsPrivateHost(HostOf(url, colon + 3));
}

// Each output pixel is the rounded mean of a box x box block. With 1024 and 32 the box is 32 and
// the area 1024, so a channel is (sum + 512) / 1024. The sum is at most 1024 * 255, which fits.
// When size is not a multiple of thumb, the pixels past the last whole box are ignored.
void BoxFilterImage(const uint8_t* source, int32_t size, uint8_t* target, int32_t thumb) {
    const int32_t box = size / thumb;
    const uint32_t area = uint32_t(box) * uint32_t(box);
    for (int32_t ty = 0; ty < thumb; ++ty) {
        for (int32_t tx = 0; tx < thumb; ++tx) {
            uint32_t sum[4] = {};
            for (int32_t y = 0; y < box; ++y) {
                const uint8_t* p = source + (size_t(ty * box + y) * size + size_t(tx) * box) * 4;
                for (int32_t x = 0; x < box; ++x, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
            uint8_t* out = target + (size_t(ty) * thumb + tx) * 4;
            for (int i = 0; i < 4; ++i) out[i] = uint8_t((sum[i] + area / 2) / area);
        }
    }
}

// Both buffers start as opaque white: every byte is 255.
WebBrowserContainerDlg::WebBrowserContainerDlg(YNodeBrowser* view)
    : pagePixels(size_t(kPageSize) * kPageSize * 4, 255),
      thumbnailPixels(size_t(kThumbnailSize) * kThumbnailSize * 4, 255),
      view_(view) {}

WebBrowserContainerDlg::~WebBrowserContainerDlg() = default;

bool WebBrowserContainerDlg::WorldIsLocal() const { return view_ && view_->IsWorldFromLocalFile(); }

WebView* WebBrowserContainerDlg::Control() {
    if (!control_) {
        WebView::Callbacks callbacks;
        callbacks.documentComplete = [this] { OnDocumentComplete(); };
        callbacks.statusText = [this](const std::string& text) {
            if (view_) view_->SetStatusText(text.c_str(), 0);
        };
        // Each navigation the view asks about, links and redirects included, goes through the same
        // check as Navigate.
        callbacks.allowNavigation = [this](const std::string& url) { return IsAllowedPageUrl(url, WorldIsLocal()); };
        std::string error;
        control_ = WebView::Create(kPageSize, std::move(callbacks), &error);
        // A web view module that cannot be loaded is said once; without a
        // display there is simply no page.
        if (!control_ && !error.empty() && !moduleFailureReported_) {
            moduleFailureReported_ = true;
            SendReport(view_ ? view_->GetReporter() : nullptr, ReportKind::Warning, error);
        }
    }
    // Applied on every call, not only at creation, so the view follows the current world's
    // locality.
    if (control_) control_->SetPrivateHostsBlocked(!WorldIsLocal());
    return control_.get();
}

void WebBrowserContainerDlg::Navigate(const std::string& url) {
    if (!IsAllowedPageUrl(url, WorldIsLocal())) {
        SendReport(view_ ? view_->GetReporter() : nullptr, ReportKind::Warning,
                   Format("Web page '%s' not loaded: only http and https pages are shown, and from worlds of the "
                          "net none of local or private hosts.",
                          url.c_str()));
        return;
    }
    if (WebView* control = Control()) {
        standby_ = false;
        // The first allowed URL becomes home, and GoHome later goes through the same check again.
        if (home_.empty()) home_ = url;
        control->Navigate(url);
    }
}

void WebBrowserContainerDlg::GoBack() {
    if (WebView* control = Control()) control->GoBack();
}
void WebBrowserContainerDlg::GoForward() {
    if (WebView* control = Control()) control->GoForward();
}
void WebBrowserContainerDlg::GoHome() {
    if (!home_.empty()) Navigate(home_);
}
void WebBrowserContainerDlg::Refresh() {
    if (WebView* control = Control()) control->Reload();
}
void WebBrowserContainerDlg::Stop() {
    // Unlike the other navigation calls, Stop does not create the view.
    if (control_) control_->Stop();
}
bool WebBrowserContainerDlg::Busy() const { return control_ && control_->Busy(); }
int WebBrowserContainerDlg::ReadyState() const { return control_ ? control_->ReadyState() : 0; }

std::string WebBrowserContainerDlg::LocationName() const {
    // Before any load, or while in standby, the fixed standby name is shown instead of the view's
    // location.
    if (standby_ || !control_) return kStandby;
    return control_->Location();
}

void WebBrowserContainerDlg::SetBodyHtml(const std::string& text) {
    WebView* control = Control();
    if (!control) return;
    // Any running load is stopped first, so its completion cannot overwrite the given body.
    control->Stop();
    standby_ = false;
    // The stored text shows under the page's address when that address may be shown.
    const std::string base = IsAllowedPageUrl(pageUrl, WorldIsLocal()) ? pageUrl : std::string();
    control->LoadHtml("<html><body>" + text + "</body></html>", base);
    // bodySet lets OnDocumentComplete mark the page ready and cache it even when the location
    // still reads as standby.
    bodySet = 1;
}

bool WebBrowserContainerDlg::Capture() {
    // Cleared first, so a failed capture leaves captured at 0.
    captured = 0;
    if (!control_ || !control_->Capture(pagePixels.data())) return false;
    captured = 1;
    // While marking, the outline is drawn into the page pixels and the thumbnail keeps its earlier
    // content.
    if (marking)
        DrawMarkOutline();
    else
        BoxFilterImage(pagePixels.data(), kPageSize, thumbnailPixels.data(), kThumbnailSize);
    return true;
}

void WebBrowserContainerDlg::DrawMarkOutline() {
    // One-pixel black lines around the rectangle, clipped to the page; rows
    // are stored bottom-up.
    auto plot = [this](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= kPageSize || y >= kPageSize) return;
        // Rows are stored bottom-up: y 0 lands in row 1023.
        uint8_t* p = pagePixels.data() + (size_t(kPageSize - 1 - y) * kPageSize + size_t(x)) * 4;
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
    };
    // Clamping to -1 .. kPageSize keeps the loops short for far-off marks; plot still drops the
    // points outside the page.
    const int32_t x0 = std::clamp(std::min(markLeft, markRight), -1, kPageSize);
    const int32_t x1 = std::clamp(std::max(markLeft, markRight), -1, kPageSize);
    const int32_t y0 = std::clamp(std::min(markTop, markBottom), -1, kPageSize);
    const int32_t y1 = std::clamp(std::max(markTop, markBottom), -1, kPageSize);
    for (int32_t x = x0; x <= x1; ++x) {
        plot(x, markTop);
        plot(x, markBottom);
    }
    for (int32_t y = y0; y <= y1; ++y) {
        plot(markLeft, y);
        plot(markRight, y);
    }
}

void WebBrowserContainerDlg::Recapture() {
    if (Capture()) {
        pageImage.attachPixels(kPageSize, kPageSize, 4, pagePixels.data());
        ready = 1;
    }
    // The view is invalidated even when capture fails.
    if (view_) view_->Invalidate();
}

void WebBrowserContainerDlg::OnDocumentComplete() {
    // Only ready state 4 goes on; earlier completions, such as those of frames, are ignored.
    if (!control_ || control_->ReadyState() != 4) return;
    // Capture runs first because WriteCacheFile saves the pixel buffers it fills.
    if (Capture()) {
        thumbnail.attachPixels(kThumbnailSize, kThumbnailSize, 4, thumbnailPixels.data());
        pageImage.attachPixels(kPageSize, kPageSize, 4, pagePixels.data());
        if (LocationName() != kStandby || bodySet) ready = 1;
    }
    ProcessLinks();
    WriteCacheFile();
    // done is set even when capture or the cache write failed.
    done = 1;
    if (view_) view_->Invalidate();
}

void WebBrowserContainerDlg::ProcessLinks() {
    const std::optional<std::string> result = control_->RunScript(kProcessLinksScript);
    if (!result) return;  // no document
    std::istringstream lines(*result);
    std::string line;
    int32_t count = 0;
    // The first line is the link count; a missing or negative count gives 0.
    if (std::getline(lines, line)) count = std::max(0, std::atoi(line.c_str()));
    containedLinks.allocValues(0);
    // Sizing to 0 first drops the old values, then count empty entries are made; fewer result
    // lines leave the rest empty.
    containedLinks.allocValues(count);
    links.clear();
    int32_t j = 0;
    while (std::getline(lines, line) && j < count) {
        PageLink link;
        std::istringstream fields(line);
        std::string x, y, w, h;
        std::getline(fields, x, '\t');
        std::getline(fields, y, '\t');
        std::getline(fields, w, '\t');
        std::getline(fields, h, '\t');
        std::getline(fields, link.url);
        link.left = std::atoi(x.c_str());
        link.top = std::atoi(y.c_str());
        // The +1 widens each rectangle by one pixel. Example: x 5 and width 10 give left 5 and
        // right 16.
        link.right = link.left + std::atoi(w.c_str()) + 1;
        link.bottom = link.top + std::atoi(h.c_str()) + 1;
        containedLinks.set1(link.url.c_str(), j++);
        // containedLinks keeps every link, while links, used for hit tests, stops at kMaxLinks.
        if (links.size() < kMaxLinks) links.push_back(std::move(link));
    }
}

void WebBrowserContainerDlg::WriteCacheFile() {
    // The empty standby document has no body to keep.
    if (LocationName() == kStandby && !bodySet) return;
    const std::optional<std::string> body =
        control_->RunScript("return document.body ? '1' + document.body.innerHTML : '0';");
    if (!body || body->empty() || (*body)[0] != '1') return;
    bodyHtml = body->substr(1);
    pageUrl = control_->Location();
    // The name is built from the current time and the view's location, not from the URL that was
    // asked for.
    cacheName = PageCache::FileName(std::time(nullptr), pageUrl);
    // A file that cannot be written leaves the name recorded all the same.
    PageCache::Write(PageCache::Folder() + cacheName, pageUrl, bodyHtml, thumbnailPixels.data(), pagePixels.data());
}

void WebBrowserContainerDlg::Click(float u, float v) {
    if (!control_) return;
    // Example: u 0.5 gives x 512.
    const int32_t x = int32_t(kPageSize * u), y = int32_t(kPageSize * v);
    // Text inputs are filled only for worlds from local files.
    std::string text = WorldIsLocal() ? AppSettings().GetString("Html", "inputText", "") : std::string();
    std::string script = "const x = " + std::to_string(x) + ", y = " + std::to_string(y) +
                         ", text = " + ScriptString(text) + ";\n" + R"JS(
for (const f of document.querySelectorAll('frame, iframe')) {
  try {
    const r = f.getBoundingClientRect();
    const e = f.contentDocument && f.contentDocument.elementFromPoint(x - r.left, y - r.top);
    if (e) e.click();
  } catch (err) {}
}
const el = document.elementFromPoint(x, y);
if (!el) return '0';
if (el.tagName === 'SELECT') el.selectedIndex = 1;
else if (el.tagName === 'INPUT' && el.type === 'text' && text !== '') el.value = text;
el.click();
return '1';
)JS";
    const std::optional<std::string> hit = control_->RunScript(script);
    // The page is captured again only when an element was clicked.
    if (hit && *hit == "1") Recapture();
}

int WebBrowserContainerDlg::PointerOver(float u, float v) {
    if (!control_ || control_->ReadyState() != 4) return 0;
    const int32_t x = int32_t(kPageSize * u), y = int32_t(kPageSize * v);
    // markedLinks is cleared here even though only MarkedLinks fills it.
    markedLinks.allocValues(0);
    int hit = 0;
    for (const PageLink& link : links) {
        // The pointer is tested as a 1 x 1 rectangle against each stored link, and every hit sets
        // the status text.
        if (!Meets(link, x, y, x + 1, y + 1)) continue;
        if (view_) view_->SetStatusText(link.url.c_str(), 0);
        hit = 1;
    }
    const std::optional<std::string> href = control_->RunScript(
        "const el = document.elementFromPoint(" + std::to_string(x) + ", " + std::to_string(y) + ");\n" + R"JS(
if (!el) return '';
const a = el.parentElement && el.parentElement.tagName === 'A' ? el.parentElement : (el.tagName === 'A' ? el : null);
return a ? '1' + a.href : '';
)JS");
    if (href && !href->empty()) {
        // The +1 skips the '1' prefix that tells a found link apart from the empty result.
        if (view_) view_->SetStatusText(href->c_str() + 1, 0);
        hit = 1;
    }
    return hit;
}

int WebBrowserContainerDlg::MarkedLinks() {
    markedLinks.allocValues(0);
    int32_t n = 0;
    for (const PageLink& link : links) {
        // Only a mark with left below right and top below bottom can meet a link, as Meets needs
        // ordered edges.
        if (!Meets(link, markLeft, markTop, markRight, markBottom)) continue;
        markedLinks.allocValues(n + 1);
        markedLinks.set1(link.url.c_str(), n++);
    }
    return n;
}

bool WebBrowserContainerDlg::ScrollBy(int32_t x, int32_t y) {
    if (!control_) return false;
    const std::optional<std::string> done = control_->RunScript("window.scrollBy(" + std::to_string(x) + ", " +
                                                                std::to_string(y) + "); return '1';");
    // The page is captured again only when the script ran and confirmed.
    if (!done || *done != "1") return false;
    Recapture();
    return true;
}
