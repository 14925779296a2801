/*
 * Builds cache file names from URLs and stores each finished page as one gzip stream: Write lays
 * down the fixed URL and length fields, then the body, thumbnail and page pixels, and Read takes
 * the whole stream back in and checks it against that layout before filling a Content. Folder
 * picks the directory from the settings, and IsPlainName keeps that setting from leaving mWstuff.
 */
#include "nodes/mWstuff/PageCacheFile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/DataRoot.h"
#include "platform/Settings.h"

namespace PageCache {

namespace {
bool IsSeparator(char c) {
    return c == '/' || c == '\\' || c == ':' || c == '&' || c == '%' || c == '?' || c == '=';
}

// A 32-bit hash that xors in each byte and then multiplies, so the same URL always gives the same
// suffix for a cut name.
uint32_t Fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}
}  // namespace

std::string FileName(std::time_t t, const std::string& url) {
    // The scheme and its "://" go (or "scheme:" for URLs without a host part).
    size_t start = 0;
    const size_t slashes = url.find("://");
    if (slashes != std::string::npos) {
        start = slashes + 3;
    } else {
        const size_t colon = url.find(':');
        if (colon != std::string::npos && url.find('/') > colon) start = colon + 1;
    }
    std::string part = url.substr(start);
    // Example: "a.b/c?d=1" becomes "a.b.c.d.1", giving "42.a.b.c.d.1" for t 42; "h/" becomes "h_".
    for (size_t i = 0; i < part.size(); ++i)
        if (IsSeparator(part[i])) part[i] = i + 1 == part.size() ? '_' : '.';
    if (part.size() > kMaxUrlPart) {
        char hash[16];
        // The hash is taken over the whole URL, scheme included, so two long URLs that share their
        // first 200 bytes still get different names unless the hashes collide.
        std::snprintf(hash, sizeof hash, ".%08x", Fnv1a(url));
        part = part.substr(0, kMaxUrlPart) + hash;
    }
    return std::to_string(static_cast<long long>(t)) + "." + part;
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

std::string Folder() {
    std::string folder = AppSettings().GetString("Themes", "htmlcachdir", "mWDefaultHtmlCache");
    // Blocks a setting such as "..", or one with separators, from naming a folder outside mWstuff.
    if (!IsPlainName(folder)) folder = "mWDefaultHtmlCache";
    return platform::DataPath("mWstuff/" + folder + "/");
}

bool Write(const std::string& path, const std::string& url, const std::string& body, const uint8_t* thumbnail,
           const uint8_t* page) {
    gzFile file = gzopen(path.c_str(), "wb");
    if (!file) return false;
    char urlField[kUrlField] = {};
    // At most 1023 URL bytes are copied, so the zeroed field always keeps a closing NUL.
    std::memcpy(urlField, url.data(), std::min(url.size(), size_t(kUrlField - 1)));
    char lengthField[kLengthField] = {};
    std::snprintf(lengthField, sizeof lengthField, "%zu", body.size());
    auto put = [&](const void* data, size_t size) {
        // gzwrite takes an unsigned count; the parts here are far below 4 GiB.
        return size == 0 || gzwrite(file, data, unsigned(size)) == int(size);
    };
    bool ok = put(urlField, sizeof urlField) && put(lengthField, sizeof lengthField) &&
              put(body.data(), body.size()) && put(thumbnail, kThumbnailBytes) && put(page, kPageBytes);
    // The stream is closed even after a failed write, and a failure at close also fails the call;
    // the file is then deleted.
    ok = gzclose(file) == Z_OK && ok;
    if (!ok) std::remove(path.c_str());
    return ok;
}

int Read(const std::string& path, Content& out) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return -2;
    // The whole content, up to the largest a valid file can have plus one byte
    // to see that a file is longer.
    const size_t limit = kHeader + kMaxBody + kThumbnailBytes + kPageBytes;
    std::vector<uint8_t> data;
    data.reserve(kHeader + kThumbnailBytes + kPageBytes + 65536);
    uint8_t chunk[65536];
    bool failed = false;
    // Reading stops after the first chunk that takes the data past limit, so an oversized file
    // costs at most one extra chunk before it is refused.
    while (data.size() <= limit) {
        const int n = gzread(file, chunk, sizeof chunk);
        if (n < 0) failed = true;
        if (n <= 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    gzclose(file);
    if (failed || data.size() > limit || data.size() < size_t(kHeader)) return -2;

    // The length: decimal digits up to the first other byte.
    size_t length = 0;
    // Example: a field "12" followed by NULs gives 12; a field starting with a NUL gives 0. Each
    // digit is checked against kMaxBody so the sum cannot overflow.
    for (int32_t i = 0; i < kLengthField; ++i) {
        const uint8_t c = data[kUrlField + i];
        if (c < '0' || c > '9') break;
        length = length * 10 + (c - '0');
        if (length > kMaxBody) return -2;
    }
    // The stream must be exactly header, body, thumbnail and page, so a length that is too short
    // or too long fails here.
    if (data.size() != kHeader + length + kThumbnailBytes + kPageBytes) return -2;

    const char* urlField = reinterpret_cast<const char*>(data.data());
    // strnlen stops at the field's end in case the stored URL has no NUL.
    out.url.assign(urlField, strnlen(urlField, kUrlField));
    const auto body = data.begin() + kHeader;
    out.body.assign(body, body + std::ptrdiff_t(length));
    const auto thumbnail = body + std::ptrdiff_t(length);
    out.thumbnail.assign(thumbnail, thumbnail + std::ptrdiff_t(kThumbnailBytes));
    out.page.assign(thumbnail + std::ptrdiff_t(kThumbnailBytes), data.end());
    return 1;
}

}  // namespace PageCache
