/*
 * Maps file names, extensions, MIME types and leading file bytes to small integer type codes. It
 * also works on URL and path strings: extracting extensions, origins and last components,
 * resolving relative references against a base, and turning file URLs into local paths. The
 * extension table is searched linearly up to a row with an empty extension. MIME types must match
 * exactly, apart from a blanket rule for text types. The path helpers accept both forward and back
 * slashes as separators.
 */
#include "media/FileTypes.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

struct ExtensionRow {
    const char* extension;
    int32_t code;
};

// In code order; the first row with an extension wins ("mp3" is 25, and the second
// "rm" row is never reached).
const ExtensionRow kExtensions[] = {
    {"hmf", 1},   {"geo", 2},   {"3dv", 3},   {"3dz", 3},   {"raw", 4},   {"obj", 5},
    {"stl", 6},   {"dxf", 7},   {"pov", 8},   {"kvm", 9},   {"wrl", 10},  {"wgz", 10},
    {"wrz", 10},  {"vrml", 10}, {"iv", 10},   {"kv3", 10},  {"kvwrl", 10}, {"dib", 11},
    {"bmp", 11},  {"rgb", 12},  {"jpg", 13},  {"jpeg", 13}, {"gif", 14},  {"tga", 15},
    {"targa", 15}, {"ppm", 16}, {"pcx", 17},  {"png", 18},  {"avi", 19},  {"mpg", 20},
    {"mpeg", 20}, {"mpe", 20},  {"ivf", 20},  {"asx", 20},  {"asf", 20},  {"wma", 20},
    {"mp1", 20},  {"mp2", 20},  {"mpv2", 20}, {"mpv", 20},  {"mp4", 20},  {"mov", 21},
    {"qt", 21},   {"wav", 22},  {"mid", 23},  {"midi", 23}, {"rmi", 23},  {"au", 24},
    {"snd", 24},  {"mp3", 25},  {"mpa", 25},  {"lma", 25},  {"mp3", 26},  {"ra", 26},
    {"ram", 26},  {"rmm", 26},  {"rav", 26},  {"rm", 26},   {"rmp", 26},  {"rm", 26},
    {"rv", 26},   {"smil", 26}, {"smi", 26},  {"js", 27},   {"vs", 27},   {"gz", 28},
    {"3dm", 29},  {"htm", 30},  {"html", 30}, {"", 0},
};
static_assert(sizeof kExtensions / sizeof kExtensions[0] == 70, "69 rows and the end row");

struct MimeRow {
    const char* type;
    int32_t code;
};

const MimeRow kMimeTypes[] = {
    {"x-world/x-vrml", 10},
    {"model/vrml", 10},
    {"x-world/x-vorlix", 10},
    {"application/x-korvaneTRIV", 10},
    {"application/x-kvmedia", 9},
    {"image/gif", 14},
    {"image/jpeg", 13},
    {"image/pjpeg", 13},
    {"image/x-rgb", 12},
    {"image/x-MS-bmp", 11},
    {"image/x-bitmap", 11},
    {"image/bmp", 11},
    {"image/x-portable-pixmap", 16},
    {"image/x-png", 18},
    {"image/png", 18},
    {"video/x-msvideo", 19},
    {"video/mpeg", 20},
    {"audio/wav", 22},
    {"audio/x-wav", 22},
    {"audio/basic", 24},
    {"audio/midi", 23},
    {"audio/x-midi", 23},
    {"application/x-javascript", 27},
    {"application/x-vrmlscript", 27},
    {"application/x-ecmascript", 27},
    {"application/x-gzip", 28},
    {"application/x-gzip-compressed", 28},
};

// The input must already be lower case, as every extension in the table is; unknown extensions
// give 0.
int32_t LookupExtension(const std::string& lower) {
    for (const ExtensionRow* row = kExtensions; row->extension[0]; ++row)
        if (lower == row->extension) return row->code;
    return 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// Only ASCII A to Z are changed, independent of locale.
std::string ToLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    return s.size() >= n && strncasecmp(s.c_str(), prefix, n) == 0;
}

// Returns a pointer to the last dot, or null when there is none or when an underscore, slash or
// backslash follows it. So "a.b/c" and "x.tar_gz" have no extension.
const char* FindExtension(const char* path) {
    if (!path) return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot) return nullptr;
    for (char c : {'_', '/', '\\'}) {
        const char* p = std::strrchr(path, c);
        if (p && p > dot) return nullptr;
    }
    return dot;
}

// Unlike FindExtension, an underscore after the dot does not cancel it, and the result leaves out
// the dot. "Dir/Pic.JPG" gives "jpg"; "a.b/c" gives an empty string.
std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return ToLower(path.substr(dot + 1));
}

// Both lookups lower-case first, so "Scene.WRL" gives 10.
int32_t FileTypeFromPath(const char* path) {
    const char* dot = FindExtension(path);
    if (!dot) return 0;
    return LookupExtension(ToLower(dot + 1));
}

int32_t FileTypeFromExtension(const char* extension) {
    if (!extension) return 0;
    return LookupExtension(ToLower(extension));
}

// Any type starting with text/ is code 30, the code of htm and html. Other types need an exact,
// case-sensitive match.
int32_t MimeTypeToFileType(const char* mimeType) {
    if (!mimeType) return 0;
    if (std::strncmp(mimeType, "text/", 5) == 0) return 30;
    for (const MimeRow& row : kMimeTypes)
        if (std::strcmp(mimeType, row.type) == 0) return row.code;
    return 0;
}

// Checks run in order: the 8-byte signature (18), two leading bytes (28, the code of gz), a VRML
// header (10), then "GIF" (14). Gives 0 when none matches.
int32_t SniffFileType(const unsigned char* b, size_t n) {
    static const unsigned char kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (!b) return 0;
    if (n > 7 && std::memcmp(b, kPng, 8) == 0) return 18;
    if (n >= 2 && b[0] == 0x1F && b[1] == 0x8B) return 28;
    if (StartsWithVrmlHeader(b, n)) return 10;
    if (n >= 3 && std::memcmp(b, "GIF", 3) == 0) return 14;
    return 0;
}

bool StartsWithVrmlHeader(const unsigned char* b, size_t n) {
    if (!b) return false;
    // An optional three-byte prefix is skipped before the five-byte test.
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        b += 3;
        n -= 3;
    }
    return n >= 5 && std::memcmp(b, "#VRML", 5) == 0;
}

bool IsRemoteUrl(const char* text) {
    if (!text) return false;
    const char* colon = std::strchr(text, ':');
    if (!colon || colon - text <= 2) return false;
    for (const char* p = text; p < colon; ++p)
        if (IsSeparator(*p)) return false;
    return true;
}

// Schemes are case-insensitive: "FILE://" names a local file as "file://" does.
bool IsFileUrl(const char* text) { return text && strncasecmp(text, "file://", 7) == 0; }

std::string UrlOrigin(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0 || !IsRemoteUrl(url)) return {};
    const size_t start = colon + 3;
    const size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty()) return {};
    for (char c : authority)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(".-:[]", c)) return {};
    return ToLower(url.substr(0, start) + authority);
}

// Each leading "../" drops the last component of base, and each leading "./" is removed: base
// "/a/b/" with "../c" gives "/a/c". Stepping stops once base is one character or less. base should
// end in a separator, since nothing is inserted between the two parts.
std::string JoinRelativePath(const std::string& baseIn, const std::string& relativeIn) {
    std::string base = baseIn;
    std::string rest = relativeIn;
    while (!rest.empty() && rest[0] == '.') {
        if (rest.size() >= 3 && rest[1] == '.' && IsSeparator(rest[2])) {
            if (base.size() <= 1) break;
            if (IsSeparator(base.back())) base.pop_back();
            size_t sep = base.find_last_of("/\\");
            base = sep == std::string::npos ? std::string() : base.substr(0, sep + 1);
            rest.erase(0, 3);
        } else if (rest.size() >= 2 && IsSeparator(rest[1])) {
            rest.erase(0, 2);
        } else {
            break;
        }
    }
    return base + rest;
}

// A leading tilde or dot always counts as relative. Otherwise a reference is relative when it has
// no colon and does not start with a separator, so the empty string is relative.
bool IsRelativeReference(const std::string& ref) {
    if (!ref.empty() && (ref[0] == '~' || ref[0] == '.')) return true;
    return ref.find(':') == std::string::npos && (ref.empty() || !IsSeparator(ref[0]));
}

std::string ResolveRelativeUrl(const std::string& base, const std::string& ref) {
    if (!IsRelativeReference(ref)) return ref;
    // A bare "./" resolves to the base itself.
    std::string rest = (ref == "./" || ref == ".\\") ? std::string() : ref;
    return JoinRelativePath(base, rest);
}

// Returns false and leaves out unchanged when there is no slash. Otherwise out is the text after
// the last slash, cut at the last '?' and then at the last '#'.
bool UrlLastComponent(const std::string& url, std::string& out) {
    size_t slash = url.rfind('/');
    if (slash == std::string::npos) return false;
    out = url.substr(slash + 1);
    size_t q = out.rfind('?');
    if (q != std::string::npos) out.erase(q);
    size_t h = out.rfind('#');
    if (h != std::string::npos) out.erase(h);
    return true;
}

// Returns 1 with a relative path, or 0 with path copied unchanged. Base "/a/b" with path
// "/a/b/c.wrl" gives "c.wrl". Base "/a/x" with path "/a/y/z" shares "/a/", and since no separator
// follows in base, gives "../y/z".
int MakeRelativePath(const std::string& base, const std::string& path, std::string& out) {
    if (base.empty() || path.empty() || base[0] != path[0]) {
        out = path;
        return 0;
    }
    size_t common = 0;
    while (common < base.size() && common < path.size() && base[common] == path[common]) ++common;
    auto restAfterSeparator = [&](size_t from) {
        std::string rest = path.substr(from);
        if (!rest.empty() && IsSeparator(rest[0])) rest.erase(0, 1);
        return rest;
    };
    if (common == base.size()) {
        out = restAfterSeparator(common);
        return 1;
    }
    if (base.find_first_of("/\\", common) == std::string::npos) {
        out = "../" + restAfterSeparator(common);
        return 1;
    }
    out = path;
    return 0;
}

// Drops everything from the first '?', then any fragment, then everything after the last
// separator. isRemote, when given, is set false for file URLs, which come back as local paths.
std::string BaseUrlOf(const std::string& url, bool* isRemote) {
    std::string s = url;
    size_t q = s.find('?');
    if (q != std::string::npos) s.erase(q);
    size_t h = s.rfind('#');
    if (h != std::string::npos) s.erase(h);
    size_t sep = s.find_last_of("/\\");
    if (sep != std::string::npos) s.erase(sep + 1);
    if (IsFileUrl(s)) {
        if (isRemote) *isRemote = false;
        return FileUrlToLocalPath(s);
    }
    if (isRemote) *isRemote = IsRemoteUrl(s);
    return s;
}

std::string FileUrlToLocalPath(const std::string& url) {
    if (!StartsWithNoCase(url, "file:")) return url;
    size_t i = 5;
    size_t slashes = 0;
    while (i < url.size() && url[i] == '/') {
        ++i;
        ++slashes;
    }
    std::string rest = url.substr(i);
    if (slashes == 0) return rest;
    // "file://host/path": the host is not kept.
    if (slashes == 2) {
        size_t slash = rest.find('/');
        bool drive = rest.size() >= 2 && (rest[1] == '|' || rest[1] == ':');
        if (!drive) rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    }
    // A drive letter, written with '|' or ':', stays a drive path.
    if (rest.size() >= 2 && (rest[1] == '|' || rest[1] == ':') &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        rest[1] = ':';
        return rest;
    }
    // Otherwise the path is absolute on this system.
    return "/" + rest;
}
