/*
 * Shows a web page as a texture, using a page borrowed by id from the browser's pool of hidden
 * pages. OnFieldChanged handles URL navigation, reading a page cache file, and clicks, hovering
 * and link marking, where pointer positions in texture space become page pixels. Apply calls
 * UpdateFromPage, which takes a fresh picture from the page once it is ready. It stores the full
 * page and its thumbnail (zlib-compressed when asked) and brings a lost page back or falls back to
 * the thumbnail. The flags loaded, pageTaken, navigationStarted, readingCache and inApply
 * coordinate the two paths. inApply in particular keeps the fields that UpdateFromPage sets from
 * triggering field logic again.
 */
#include "nodes/mWstuff/mWWebTexture.h"

#include <malloc.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "nodes/YNodeBrowser.h"
#include "media/FileTypes.h"
#include "media/LoaderReport.h"
#include "media/WebBrowser.h"
#include "media/YFile.h"
#include "nodes/mWstuff/PageCacheFile.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "render/RenderTexture.h"

RT_DEFINE_TYPE(mWWebTexture, YvTexture);

namespace {
// Builds the declaration for a method eventIn that takes an SFBool; used by the five navigation
// events and doOpenInOldSchoolWindow.
constexpr YvFieldDecl boolEventIn(const char* name, YvEventHandler handler) {
    return {name, kYvMethodEventIn, nullptr, nullptr, handler, &YvSFBool::classType, kYvSFBool};
}

const YvFieldDecl kWebTextureFields[] = {
    {"URL", kYvExposedField, yvFieldOf<&mWWebTexture::URL>},
    {"image", kYvExposedField, yvFieldOf<&mWWebTexture::image>},
    {"resolution", kYvExposedField, yvFieldOf<&mWWebTexture::resolution>},
    {"repeatS", kYvExposedField, yvFieldOf<&mWWebTexture::repeatS>},
    {"repeatT", kYvExposedField, yvFieldOf<&mWWebTexture::repeatT>},
    {"hitX", kYvExposedField, yvFieldOf<&mWWebTexture::hitX>},
    {"hitY", kYvExposedField, yvFieldOf<&mWWebTexture::hitY>},
    {"containedLinks", kYvExposedField, yvFieldOf<&mWWebTexture::containedLinks>},
    {"UIMode", kYvExposedField, yvFieldOf<&mWWebTexture::UIMode>},
    {"cachefile", kYvExposedField, yvFieldOf<&mWWebTexture::cachefile>},
    {"markedLinks", kYvExposedField, yvFieldOf<&mWWebTexture::markedLinks>},
    boolEventIn("goHome", static_cast<YvEventHandler>(&mWWebTexture::goHome)),
    boolEventIn("goForward", static_cast<YvEventHandler>(&mWWebTexture::goForward)),
    boolEventIn("goBack", static_cast<YvEventHandler>(&mWWebTexture::goBack)),
    boolEventIn("doReload", static_cast<YvEventHandler>(&mWWebTexture::doReload)),
    boolEventIn("doStop", static_cast<YvEventHandler>(&mWWebTexture::doStop)),
    {"doActivate", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWWebTexture::doActivate),
     &YvSFInt32::classType, kYvSFInt32},
    {"doScroll", kYvMethodEventIn, nullptr, nullptr, static_cast<YvEventHandler>(&mWWebTexture::doScroll),
     &YvSFVec2f::classType, kYvSFVec2f},
    boolEventIn("doOpenInOldSchoolWindow", static_cast<YvEventHandler>(&mWWebTexture::doOpenInOldSchoolWindow)),
    {"mouseclick", kYvExposedField, yvFieldOf<&mWWebTexture::mouseclick>},
    {"mouseover", kYvExposedField, yvFieldOf<&mWWebTexture::mouseover>},
    {"pageComplete", kYvEventOut, yvFieldOf<&mWWebTexture::pageComplete>},
};
}  // namespace

YvClassFields mWWebTexture::fields(kWebTextureFields);

mWWebTexture::mWWebTexture() {
    fields.attach(this);
    setFlag(kStandardNode, false);  // an extension node type
    // The setting is read once per node; any nonzero value, and the default of 1, turns
    // compression on.
    compress = AppSettings().GetInt("Html", "compressHtml", 1) != 0;
}

YvFieldData* mWWebTexture::getFieldData() { return fields.data(); }

// ---------------------------------------------------------------- stored images

void mWWebTexture::Store(StoredImage& stored, const uint8_t* raw, int32_t side, bool compressed) {
    // Four bytes per pixel, computed in size_t: a side of 1024 gives 4194304 bytes and a side of
    // 32 gives 4096.
    const size_t size = size_t(side) * size_t(side) * 4;
    stored.side = side;
    // The flag stays false unless compression succeeds; any zlib failure falls through to the raw
    // copy below.
    stored.compressed = false;
    if (compressed) {
        // compressBound is the worst-case packed size; compress2 lowers packed to the actual
        // length, which the vector is then cut to.
        uLongf packed = uLongf(compressBound(uLong(size)));
        stored.bytes.resize(packed);
        if (compress2(stored.bytes.data(), &packed, raw, uLong(size), Z_DEFAULT_COMPRESSION) == Z_OK) {
            stored.bytes.resize(packed);
            stored.bytes.shrink_to_fit();
            stored.compressed = true;
            return;
        }
    }
    stored.bytes.assign(raw, raw + size);
}

bool mWWebTexture::Show(const StoredImage& stored) {
    // A side of 0 (nothing stored yet) gives size 0, and the image is left as it was.
    const size_t size = size_t(stored.side) * size_t(stored.side) * 4;
    if (size == 0) return false;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (!pixels) return false;
    uLongf unpacked = uLongf(size);
    // A compressed image must unpack to exactly side*side*4 bytes; a raw one must already have
    // that length. Anything else is refused and the buffer freed.
    const bool ok = stored.compressed
                        ? uncompress(pixels, &unpacked, stored.bytes.data(), uLong(stored.bytes.size())) == Z_OK &&
                              unpacked == size
                        : stored.bytes.size() == size;
    if (!ok) {
        std::free(pixels);
        return false;
    }
    if (!stored.compressed) std::memcpy(pixels, stored.bytes.data(), size);
    // The malloc'd buffer goes to image and is not freed here on the success path.
    image.attachPixels(stored.side, stored.side, 4, pixels, true);
    // Dropping the texture makes the next Apply call Define, which uploads the new image.
    ReleaseTexture();
    touchBrowser();
    return true;
}

void mWWebTexture::ForwardPageComplete(bool value) {
    // The value is written directly, not through the setter, so OnFieldChanged does not run. It is
    // sent only when the field has routes and notification is on.
    pageComplete.value = value;
    pageComplete.setDefault(false);
    if (pageComplete.getConnections() && (pageComplete.getFlags() & YvField::kNotify)) pageComplete.forwardEvent();
}

// ---------------------------------------------------------------- cache file

int mWWebTexture::ReadCacheFile() {
    const std::string name = cachefile.getValue();
    PageCache::Content content;
    // Only a plain name is joined to the cache folder; any other name, or a Read result other than
    // 1, is reported and yields -2.
    if (!PageCache::IsPlainName(name) || PageCache::Read(PageCache::Folder() + name, content) != 1) {
        // Without a browser the warning goes to a null reporter.
        SendReport(getBrowser() ? getBrowser()->GetReporter() : nullptr, ReportKind::Warning,
                   Format("Can\xC2\xB4t read page cache file '%s'.", name.c_str()));
        return -2;
    }
    // Writing URL.value directly avoids the setter, so no navigation is started by the cached
    // address.
    URL.value = content.url.c_str();
    // A set pageText makes later stores compressed and makes UpdateFromPage load this body instead
    // of navigating.
    pageText = std::move(content.body);
    // A page from a cache file stays compressed whatever the setting.
    Store(storedThumbnail, content.thumbnail.data(), kThumbnailSize, true);
    Store(storedPage, content.page.data(), kPageSize, true);
    // Only the thumbnail is shown; the caller then sets resolution to 2 to match.
    Show(storedThumbnail);
    return 1;
}

// ---------------------------------------------------------------- field logic

WebBrowserContainerDlg* mWWebTexture::FindPage() {
    YNodeBrowser* view = NodeBrowserOf(this);
    if (!view) return nullptr;
    // The first lookup assigns the node a new page id, which is reused by every later lookup and
    // by UpdateFromPage.
    if (pageId == 0) pageId = view->NewHtmlPageId();
    return view->GetHtmlPage(pageId);
}

std::string mWWebTexture::PageAddress() const {
    // A null URL is treated as empty, and an empty address is returned unchanged.
    std::string address = URL.getValue() ? URL.getValue() : "";
    const YNodeBrowser* view = NodeBrowserOf(this);
    const char* world = view ? view->GetWorldUrl() : nullptr;
    // Relative names are resolved only when the world has a non-empty address.
    if (!address.empty() && world && *world && IsRelativeReference(address))
        address = ResolveRelativeUrl(BaseUrlOf(world, nullptr), address);
    if (!address.empty() && address[0] == '/') address = "file://" + address;
    return address;
}

int mWWebTexture::OnFieldChanged(YvField* field) {
    // A new image only needs a new upload, so none of the page logic below runs for it.
    if (field == &image) {
        ReleaseTexture();
        return YvNode::OnFieldChanged(field);
    }
    // During UpdateFromPage the node sets URL and cachefile itself; returning here keeps those
    // writes from starting navigation or a cache read.
    if (inApply) return YvNode::OnFieldChanged(field);
    YNodeBrowser* view = NodeBrowserOf(this);
    WebBrowserContainerDlg* page = view ? FindPage() : nullptr;

    // A page is navigated at most once per start: not after its picture was taken, not while a
    // cache file is being read, and not for an empty URL.
    if (field == &URL && !pageTaken && *URL.getValue() && !navigationStarted && !readingCache && page) {
        page->Navigate(PageAddress());
        // Clearing loaded and done lets the next apply show the browser's loading image until the
        // page reports done, and then take the new picture.
        loaded = false;
        pageComplete.value = false;
        navigationStarted = true;
        page->done = 0;
    }

    // A cache file is read only while URL is empty and nothing is loaded, and never twice for a
    // name that already failed.
    if (!*URL.getValue() && *cachefile.getValue() && !loaded && failedCacheFile != cachefile.getValue()) {
        readingCache = true;
        // readingCache keeps the URL branch above from navigating while the cache content is being
        // taken over.
        const int read = ReadCacheFile();
        if (read != 1) failedCacheFile = cachefile.getValue();
        if (read == 1) {
            // A cached page starts at the thumbnail level (2) and counts as loaded, so the file is
            // not read again.
            wantedLevel = 2;
            resolution.value = 2;
            loaded = true;
            ForwardPageComplete(true);
        }
        readingCache = false;
    }

    if (page) {
        // The link cursor is reset on every field change while a page exists, and set to 3 again
        // only while the pointer is over a link.
        view->SetLinkCursor(0);
        const int32_t P = pageSize;
        if (field == &mouseclick && !page->ready) {
            // u and v are texture coordinates and v runs upward, so rows use 1 - v. With P 1024, u
            // 0.25 and v 0.75 the point is pixel (256, 256).
            const float u = mouseclick.x, v = mouseclick.y;
            // In "mark" mode the first click anchors a zero-size rectangle. The next click ends
            // marking, collects the marked links, and then clicks through to the page.
            if (!page->marking && std::strcmp(UIMode.getValue(), "mark") == 0) {
                page->marking = 1;
                markStartX = int32_t(P * u);
                markStartY = int32_t(P * (1 - v));
                page->markLeft = page->markRight = markStartX;
                page->markTop = page->markBottom = markStartY;
            } else {
                if (page->marking) {
                    // The page is given the node's own link lists before counting, as another node
                    // may have used the page since.
                    page->containedLinks = containedLinks;
                    page->links = links;
                    page->marking = 0;
                    // markedLinks keeps its old value when the rectangle caught no link.
                    if (page->MarkedLinks() > 0) markedLinks = page->markedLinks;
                }
                page->Click(u, 1 - v);
            }
        }
        if (field == &mouseover && !page->ready) {
            const float u = mouseover.x, v = mouseover.y;
            page->containedLinks = containedLinks;
            page->links = links;
            if (page->PointerOver(u, 1 - v)) view->SetLinkCursor(3);
            // Hovering while the thumbnail is shown asks for the full page: the next apply sees
            // resolution 2 against wantedLevel 0 and shows the stored page.
            if (resolution.getValue() == 2) wantedLevel = 0;
            // While marking, hovering moves the rectangle's far corner to the pointer and
            // recaptures the page picture.
            if (page->marking) {
                page->markLeft = markStartX;
                page->markTop = markStartY;
                page->markRight = int32_t(P * u);
                page->markBottom = int32_t(P * (1 - v));
                page->Recapture();
            }
        }
    }
    return YvNode::OnFieldChanged(field);
}

// ---------------------------------------------------------------- apply

void mWWebTexture::UpdateFromPage() {
    // Nothing happens without a browser.
    YNodeBrowser* view = NodeBrowserOf(this);
    if (!view) return;
    // FindHtmlPage only looks up whether the id still holds a page; GetHtmlPage, used below and by
    // FindPage, can hand one out.
    WebBrowserContainerDlg* held = view->FindHtmlPage(pageId);
    // The picture is taken when the held page has a fresh picture, or when nothing is loaded yet.
    if ((held && held->ready) || !loaded) {
        inApply = true;
        WebBrowserContainerDlg* page = held ? held : view->GetHtmlPage(pageId);
        if (page) {
            ReleaseTexture();
            // Until the page is done, the browser's loading image stands in as the texture.
            if (!page->done) {
                const YvSFImage& load = view->GetLoadImage();
                image.setBytes(load.width, load.height, load.components, int32_t(load.byteCount()), load.pixels);
            } else if (page->marking) {
                // A picture taken while marking is shown but not stored, so the stored page keeps
                // the unmarked version.
                image = page->pageImage;
                page->ready = 0;
                pageTaken = true;
            } else {
                pageSize = WebBrowserContainerDlg::kPageSize;
                thumbnailSize = WebBrowserContainerDlg::kThumbnailSize;
                image = page->pageImage;
                if (page->pageImage.pixels) {
                    // Pages that came from a cache file are always compressed, whatever the
                    // setting.
                    Store(storedPage, page->pagePixels.data(), pageSize, compress || pageText.has_value());
                    Store(storedThumbnail, page->thumbnailPixels.data(), thumbnailSize,
                          compress || pageText.has_value());
                    containedLinks = page->containedLinks;
                    links = page->links;
                    // These setters run under inApply, so OnFieldChanged returns before any
                    // navigation logic.
                    cachefile.setValue(page->cacheName.c_str());
                    URL.setValue(page->pageUrl.c_str());
                    page->ready = 0;
                    pageTaken = true;
                    // glibc call handing freed heap memory back to the system after the large page
                    // buffers were copied and released.
                    malloc_trim(0);
                }
                loaded = true;
                // pageComplete is not sent while the page's location is the standby one.
                if (page->LocationName() != WebBrowserContainerDlg::kStandby) ForwardPageComplete(true);
            }
        }
        inApply = false;
    } else if (held) {
        // The level shown is 0 for the page and 2 for the thumbnail. Only a shown thumbnail that
        // differs from the wanted level is replaced: resolution 2 with wantedLevel 0 shows the
        // page.
        if (resolution.getValue() != 0 && resolution.getValue() != wantedLevel) {
            Show(storedPage);
            resolution.value = 0;
        }
        // A different URL means the page was last used by another node; it gets this node's page
        // again, either from the cached body or by navigating.
        if (held->pageUrl != URL.getValue()) {
            if (pageText) {
                held->pageUrl = URL.getValue();
                held->SetBodyHtml(*pageText);
            } else {
                held->Navigate(PageAddress());
            }
            navigationStarted = true;
        }
    } else if (resolution.getValue() != 2) {
        Show(storedThumbnail);
        resolution.value = 2;
        navigationStarted = false;
    }
}

int mWWebTexture::Define(YglRenderTraversal& t) { return CreateFromSFImage(t, &image); }

int mWWebTexture::Apply(YglRenderTraversal& t) {
    UpdateFromPage();
    // Define runs after anything released the texture, such as Show or UpdateFromPage.
    if (!(texture && texture->IsReady())) Define(t);
    return ApplyTexture(t, repeatS.getValue(), repeatT.getValue(), (textureFlags & kHasAlpha) != 0);
}

// ---------------------------------------------------------------- eventIns

int mWWebTexture::goHome(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (!page) return 0;
    // Clearing loaded makes the next apply take the home page's picture.
    loaded = false;
    pageComplete.value = false;
    page->GoHome();
    return 1;
}

int mWWebTexture::goForward(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (page) page->GoForward();
    return page ? 1 : 0;
}

int mWWebTexture::goBack(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (page) page->GoBack();
    return page ? 1 : 0;
}

int mWWebTexture::doReload(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (page) page->Refresh();
    return page ? 1 : 0;
}

int mWWebTexture::doStop(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (page) page->Stop();
    return page ? 1 : 0;
}

int mWWebTexture::doScroll(YvField* value) {
    WebBrowserContainerDlg* page = FindPage();
    if (!page || !value || !value->IsA(&YvSFVec2f::classType)) return 0;
    const auto* by = static_cast<const YvSFVec2f*>(value);
    // The scroll amounts are truncated toward zero: (2.7, -1.2) scrolls by (2, -1).
    return page->ScrollBy(int32_t(by->x), int32_t(by->y)) ? 1 : 0;
}

int mWWebTexture::doOpenInOldSchoolWindow(YvField*) {
    WebBrowserContainerDlg* page = FindPage();
    if (!page) return 0;
    // Only web pages go to the user's web browser, as the one argument of its command,
    // and only pages the world could show itself: a world from the net names no host inside.
    if (!IsAllowedPageUrl(URL.getValue(), NodeBrowserOf(this)->IsWorldFromLocalFile()) || IsFileUrl(URL.getValue())) {
        SendReport(getBrowser()->GetReporter(), ReportKind::Warning,
                   Format("'%s' is not opened: only http and https pages go to the web browser.", URL.getValue()));
        return 0;
    }
    // The event may come from a script as well as from a click, so the person is
    // asked before another program starts; nobody there to answer means no.
    const std::string question =
        Format("The world asks to open '%s' in your web browser. Open it?", URL.getValue());
    // Any answer other than Yes, including no answer at all, keeps the browser from opening.
    if (platform::ShowMessageBox(platform::BoxKind::Question, question.c_str(), platform::BoxButtons::YesNo) !=
        platform::BoxAnswer::Yes)
        return 0;
    YFile file;
    file.fileToRead = URL.getValue();
    // A return of 0 from HandToWebBrowser counts as success and yields 1.
    return HandToWebBrowser(file, false) == 0 ? 1 : 0;
}

int mWWebTexture::doActivate(YvField* value) {
    // Finding the page takes it back when the pool gave it to another node,
    // so the next apply restores the stored page at the wanted level.
    if (!FindPage()) return 0;
    if (!value || !value->IsA(&YvSFLong::classType)) return 0;
    // The level is only stored; UpdateFromPage acts on it at the next apply.
    wantedLevel = static_cast<const YvSFLong*>(value)->getValue();
    return 1;
}
