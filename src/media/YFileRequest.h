// The holder through which a URL-loading node drives one request: it starts the
// url at the node's current index, shares a pending download of the same URL with
// other holders, lets the node fall back to its next url when one fails, and keeps
// the local file, its type and the content's base after the request is released.
// All holder operations run on the user-interface thread; they never block.
#pragma once

#include "media/YFile.h"

#include <string>

class Reporter;
class YTraversal;

class YFileRequest {
public:
    enum State {
        kNotStarted = 0,
        kMissingUrl = 1,
        kEmptyName = 2,
        kFailed = 4,
        kAllFailed = 5,
        kPending = 7,
        kLoaded = 8,
        kParsing = 9,
        kRead = 10,
    };

    YFileRequest() = default;
    ~YFileRequest();
    YFileRequest(const YFileRequest&) = delete;
    YFileRequest& operator=(const YFileRequest&) = delete;

    int Start(const std::string& contextUrl, const std::string& url,
              const std::string& referrerUrl, const std::string& nodeTypeName, uint32_t flags,
              WindowHandle window, int urlIndex, int64_t minTime, Reporter* reporter,
              YFile* parent);
    int Prepare(const std::string& contextUrl, const std::string& url,
                const std::string& referrerUrl, const std::string& nodeTypeName,
                uint32_t flags, WindowHandle window, int urlIndex, Reporter* reporter,
                YFile* parent, std::string* fragment);
    int Poll();
    // The name a request for url in context would load: its URL, or its local
    // path. Nothing is loaded.
    static std::string ResolvedName(const std::string& contextUrl, const std::string& url);

    // Lets go of the request (after the node read the file, or when its url changes).
    void ReleaseFile();
    // A node whose url field changed: the request goes and loading starts over at
    // the first url.
    void Restart();
    // Fills an empty context URL from the traversal's current base; the context URL.
    const std::string& TakeContextUrl(YTraversal* traversal);
    // After a url that is missing, empty or failed (states 1, 2 and 4): moves on to
    // the next of `urlCount` urls (state 0, true), or gives up after the last one
    // (state 5, false).
    bool NextUrl(int urlCount);
    // Deletes the loaded copy the node found corrupt, attached or not.
    int DeleteLocalFile();

    std::string GetLocalFile() const;
    int32_t GetFileType() const;
    std::string GetBaseUrl() const;
    // The request's url (its local file when it has none); empty without a request.
    std::string GetUrl() const;
    const std::string& GetContextUrl() const { return contextUrl; }

    int state = kNotStarted;
    YFile* file = nullptr;  // one reference
    int urlIndex = 0;
    std::string baseUrl;
    std::string localFile;
    int32_t fileKind = 0;
    int32_t fileType = -1;
    std::string contextUrl;

private:
    // Creates the request and resolves the name; true when one was attached.
    YFile* Create(const std::string& context, const std::string& url,
                  const std::string& referrer, const std::string& nodeType, uint32_t flags,
                  int index, Reporter* reporter, YFile* parent);
    void CopyFromFile();
    void Attach(YFile* f);
};
