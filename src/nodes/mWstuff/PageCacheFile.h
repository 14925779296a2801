// The page cache file: one gzip stream per web page a hidden page finished,
// holding its URL, its body HTML, its 32 x 32 thumbnail and its 1024 x 1024
// page image. A web texture whose world names such a file shows the saved page
// without loading anything.
//
// Layout (uncompressed): 1024 bytes URL (NUL padded, always NUL ended), 15
// bytes decimal length L of the body then NULs, L bytes body, then the
// thumbnail and the page image, both rows bottom-up, R G B A per pixel.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace PageCache {

constexpr int32_t kUrlField = 1024;
constexpr int32_t kLengthField = 15;
constexpr int32_t kHeader = kUrlField + kLengthField;
constexpr int32_t kThumbnailSize = 32;
constexpr int32_t kPageSize = 1024;
constexpr size_t kThumbnailBytes = size_t(kThumbnailSize) * kThumbnailSize * 4;
constexpr size_t kPageBytes = size_t(kPageSize) * kPageSize * 4;
// The longest body a reader accepts.
constexpr size_t kMaxBody = size_t(16) << 20;
// Longest part of a name taken from the URL; longer ones are cut and get a hash.
constexpr size_t kMaxUrlPart = 200;

// The file name for url written at time t: "<t>.<url without scheme and
// "://">" with '/', '\', ':', '&', '%', '?', '=' turned into '.' (into '_' in
// the last position); a long URL part is cut to 200 bytes and followed by a
// point and a hash of the whole URL.
std::string FileName(std::time_t t, const std::string& url);

// The cache folder, with a trailing '/': mWstuff/<Themes/htmlcachdir> below
// the current directory. A setting that is not a plain folder name gives the
// default folder "mWDefaultHtmlCache".
std::string Folder();

// A plain file name: not empty, not "." or "..", without '/', '\' or ':'.
bool IsPlainName(const std::string& name);

struct Content {
    std::string url;
    std::string body;
    std::vector<uint8_t> thumbnail;  // kThumbnailBytes
    std::vector<uint8_t> page;       // kPageBytes
};

// Writes the file; false when it could not be created or written completely
// (a partial file is removed). thumbnail and page hold kThumbnailBytes and
// kPageBytes.
bool Write(const std::string& path, const std::string& url, const std::string& body, const uint8_t* thumbnail,
           const uint8_t* page);

// Reads a file: 1, or -2 when it cannot be opened or is damaged (short, too
// long, a body length beyond the bytes left or above kMaxBody).
int Read(const std::string& path, Content& out);

}  // namespace PageCache
