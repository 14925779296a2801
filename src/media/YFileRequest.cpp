/*
 * Implements the holder that a URL-loading node drives one YFile request through. Start and
 * Prepare make a request with Create, then either join a listed request of the same URL
 * (FindListed, under the origin rule) or keep their own. Start also calls Load, and lists a
 * pending load so that later holders can join it. Poll waits until the request's state is back to
 * 0, then reads its status, and on success calls Load again to pick up the file. The holder owns
 * one reference in `file`, and CopyFromFile keeps the local file, type, kind and base so they
 * outlive ReleaseFile.
 */
#include "media/YFileRequest.h"

#include "media/YUrlCache.h"
#include "vrml/YTraversal.h"

YFileRequest::~YFileRequest() { ReleaseFile(); }

void YFileRequest::ReleaseFile() {
    if (file) file->Release();
    file = nullptr;
}

// Used when the node's url field changes: the request is dropped and loading starts again at url 0
// in state 0.
void YFileRequest::Restart() {
    ReleaseFile();
    urlIndex = 0;
    state = kNotStarted;
}

// Fills only once: a context URL that is already set stays even when the traversal's base differs,
// and a null base leaves it empty.
const std::string& YFileRequest::TakeContextUrl(YTraversal* traversal) {
    if (contextUrl.empty() && traversal)
        if (const char* base = traversal->GetBaseUrl()) contextUrl = base;
    return contextUrl;
}

// Example with urlCount 3: index 0 moves to 1, then to 2; at 2 the test 2 >= 2 gives up with state
// 5. A urlCount of 0 or 1 gives up at once.
bool YFileRequest::NextUrl(int urlCount) {
    if (urlIndex >= urlCount - 1) {
        ReleaseFile();
        state = kAllFailed;
        return false;
    }
    ++urlIndex;
    state = kNotStarted;
    return true;
}

void YFileRequest::CopyFromFile() {
    // The node reads fileToRead, not localFile, so that is the path kept here.
    localFile = file->fileToRead;
    fileType = file->fileType;
    fileKind = file->fileKind;
    baseUrl = file->GetBaseUrl();
}

// Takes over the reference that FindListed added, so there is no AddRef here.
void YFileRequest::Attach(YFile* f) {
    file = f;
    CopyFromFile();
}

// The new request starts with one reference, which the caller either keeps in `file` or gives back
// when it joins another request. The parent's reporter, window and world budget are inherited, and
// an explicit reporter wins over the parent's. The base is set before SetUrl so the name resolves
// against the context.
YFile* YFileRequest::Create(const std::string& context, const std::string& u,
                            const std::string& referrer, const std::string& nodeType,
                            uint32_t flags, int index, Reporter* reporter, YFile* parent) {
    urlIndex = index;
    ReleaseFile();
    YFile* f = new YFile;
    f->AddRef();
    f->flags = flags;
    if (parent) {
        if (Reporter* r = parent->reporter.load()) f->reporter = r;
        f->requesterWindow = parent->requesterWindow.load();
        f->budget = parent->WorldBudget();
    }
    if (reporter) f->reporter = reporter;
    f->SetBaseUrl(context);
    f->SetUrl(u, 0, false);
    f->referrerUrl = referrer;
    f->nodeTypeName = nodeType;
    f->threaded = TheLoader().threadedDownloads;
    return f;
}

std::string YFileRequest::ResolvedName(const std::string& context, const std::string& u) {
    // A stack request that is never listed or loaded, so it resolves exactly as Create does.
    YFile f;
    f.SetBaseUrl(context);
    f.SetUrl(u, 0, false);
    return f.GetUrl();
}

int YFileRequest::Start(const std::string& context, const std::string& u,
                        const std::string& referrer, const std::string& nodeType, uint32_t flags,
                        WindowHandle window, int index, int64_t minTime, Reporter* reporter,
                        YFile* parent) {
    if (u.empty()) return state = kMissingUrl;
    YLoaderGlobals& g = TheLoader();
    // Over the thread limit nothing is created, and state 0 lets the node try again on a later
    // traversal.
    if (g.threadedDownloads && g.runningDownloads.load() > g.maxThreads) return state = kNotStarted;
    YFile* f = Create(context, u, referrer, nodeType, flags, index, reporter, parent);
    if (parent) f->minTime = parent->minTime;
    // The limit is the later of the cache's expiry time and the caller's minTime. Inline and
    // EXTERNPROTO are raised to it; other nodes only to a positive caller minTime. Example: expiry
    // 100 and minTime 50 give an Inline at least 100 but a texture at least 50.
    int64_t limit = TheUrlCache().GetExpiryTime();
    if (minTime > limit) limit = minTime;
    if (nodeType == "Inline" || nodeType == "EXTERNPROTO") {
        if (limit > f->minTime) f->minTime = limit;
    } else if (minTime > 0 && minTime > f->minTime) {
        f->minTime = minTime;
    }
    // Local paths leave url empty and are never shared.
    if (!f->url.empty()) {
        if (YFile* shared = YFile::FindListed(f->url, f)) {
            f->Release();
            Attach(shared);
            return state = Poll();
        }
    }
    // Only a request of this holder's own takes the window; a joined one keeps its requester.
    f->requesterWindow = window;
    file = f;
    int status = f->Load();
    // The request is listed so that later holders of the same URL join it instead of downloading
    // again.
    if (status == YFile::kPending) {
        baseUrl = f->GetBaseUrl();
        f->AddToList();
        return state = kPending;
    }
    CopyFromFile();
    if (status >= 0) return state = kLoaded;
    // Queued warnings are delivered before the reference goes, since the request may be deleted
    // with it.
    f->FlushReports();
    ReleaseFile();
    return state = kFailed;
}

int YFileRequest::Prepare(const std::string& context, const std::string& u,
                          const std::string& referrer, const std::string& nodeType,
                          uint32_t flags, WindowHandle window, int index, Reporter* reporter,
                          YFile* parent, std::string* fragment) {
    // Like Start, but without the thread limit, minTime or Load. The fragment is reported even
    // when the request is joined.
    if (u.empty()) return state = kMissingUrl;
    YFile* f = Create(context, u, referrer, nodeType, flags, index, reporter, parent);
    if (fragment) *fragment = f->fragment;
    if (!f->url.empty()) {
        if (YFile* shared = YFile::FindListed(f->url, f)) {
            f->Release();
            Attach(shared);
            // Joining a request of the same URL: its polled state.
            return state = Poll();
        }
    }
    f->requesterWindow = window;
    file = f;
    localFile = f->fileToRead;
    fileType = f->fileType;
    baseUrl = f->GetBaseUrl();
    return state = kNotStarted;
}

// Returns the new state without storing it; Start and Prepare store what it returns.
int YFileRequest::Poll() {
    if (!file) return state;
    // A nonzero state means the worker is still running or the completion message has not been
    // received yet. Reports are flushed on every poll, so the worker's texts show up while
    // waiting.
    if (file->state.load() != 0) {
        file->FlushReports();
        return kPending;
    }
    file->FlushReports();
    // Clearing this lets the following Load start a worker again.
    file->threadStarted = false;
    int status = file->status;
    if (status >= 0) {
        // Load runs again on the downloaded result; it may be pending once more, and is then
        // listed again.
        status = file->Load();
        CopyFromFile();
        if (status == YFile::kPending) {
            file->AddToList();
            return kPending;
        }
        if (status >= 0) return kLoaded;
    }
    file->FlushReports();
    // A failed download is not joined by later requests, which try again, even
    // while another holder or the worker still holds it.
    file->RemoveFromList();
    ReleaseFile();
    // An empty name gives state 2 and any other failure state 4; NextUrl moves on from either.
    return status == YFile::kEmptyName ? kEmptyName : kFailed;
}

int YFileRequest::DeleteLocalFile() {
    // Without a request, the kind and path kept by the last CopyFromFile name the copy.
    if (file) return file->DeleteLocalFile();
    return YFile::DeleteLoadedFile(fileKind, localFile);
}

std::string YFileRequest::GetLocalFile() const { return file ? file->fileToRead : localFile; }

int32_t YFileRequest::GetFileType() const { return file ? file->fileType : fileType; }

std::string YFileRequest::GetBaseUrl() const { return file ? file->GetBaseUrl() : baseUrl; }

std::string YFileRequest::GetUrl() const { return file ? file->GetUrl() : std::string(); }
