// File-type codes and the string rules for URLs and paths. Nothing here touches
// the network or the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// File-type codes: 0 no known type, -1 not yet determined.
enum FileTypeCode : int32_t {
    kFileTypeUnknown = 0,
    kFileTypeHmf = 1,
    kFileTypeGeo = 2,
    kFileTypeObject = 3,
    kFileTypeRaw = 4,
    kFileTypeWavefront = 5,
    kFileTypeStl = 6,
    kFileTypeDxf = 7,
    kFileTypePov = 8,
    kFileTypeKvm = 9,
    kFileTypeVrml = 10,
    kFileTypeBmp = 11,
    kFileTypeRgb = 12,
    kFileTypeJpeg = 13,
    kFileTypeGif = 14,
    kFileTypeTarga = 15,
    kFileTypePpm = 16,
    kFileTypePcx = 17,
    kFileTypePng = 18,
    kFileTypeAvi = 19,
    kFileTypeMpeg = 20,
    kFileTypeQuickTime = 21,
    kFileTypeWav = 22,
    kFileTypeMidi = 23,
    kFileTypeAudio = 24,
    kFileTypeMpegAudio = 25,
    kFileTypeRealMedia = 26,
    kFileTypeScript = 27,
    kFileTypeGzip = 28,
    kFileTypeMaterial = 29,
    kFileTypeHtml = 30,
};

// Pointer to the '.' that starts the path's extension, or null. The '.' counts only
// after the last '_', '/' and '\'.
const char* FindExtension(const char* path);
// The lower-cased text after the last '.' of the file name (not of a folder), or "".
std::string LowerExtension(const std::string& path);
// Code of the path's lower-cased extension; 0 for none or an unknown one.
int32_t FileTypeFromPath(const char* path);
inline int32_t FileTypeFromPath(const std::string& path) { return FileTypeFromPath(path.c_str()); }
// Code of a bare extension (without the dot).
int32_t FileTypeFromExtension(const char* extension);
// Code of a MIME type (whole-string match; any "text/" type is 30).
int32_t MimeTypeToFileType(const char* mimeType);
inline int32_t MimeTypeToFileType(const std::string& m) { return MimeTypeToFileType(m.c_str()); }
// Code from the first bytes of a file.
int32_t SniffFileType(const unsigned char* bytes, size_t count);
// Whether the first bytes of a file are a VRML header, after an optional UTF-8 byte-order mark.
bool StartsWithVrmlHeader(const unsigned char* bytes, size_t count);

// A scheme of at least three characters before the first ':', with no '\' or '/'
// before it. Drive paths and absolute paths are local.
bool IsRemoteUrl(const char* text);
inline bool IsRemoteUrl(const std::string& t) { return IsRemoteUrl(t.c_str()); }
bool IsFileUrl(const char* text);
inline bool IsFileUrl(const std::string& t) { return IsFileUrl(t.c_str()); }
// The origin of an absolute URL: its scheme and authority ("http://host:port"),
// lower-case. Empty when the URL has none, or when its authority holds anything
// but letters, digits, '.', '-', ':', '[' and ']' (user names, escapes), so that
// two URLs whose origins compare equal name the same host and port.
std::string UrlOrigin(const std::string& url);

// Joins a relative remainder to a base directory, climbing for each leading "../".
std::string JoinRelativePath(const std::string& base, const std::string& relative);
// A relative reference joined to the base; an absolute one unchanged.
std::string ResolveRelativeUrl(const std::string& base, const std::string& reference);
// True when the reference counts as relative (no ':' and no leading separator, or a
// leading '~' or '.').
bool IsRelativeReference(const std::string& reference);
// The text after the last '/', cut at the last '?' and then at the last '#'; false
// when the url has no '/'.
bool UrlLastComponent(const std::string& url, std::string& out);
// The path relative to base where that is simple (see the table of cases in the tests).
int MakeRelativePath(const std::string& base, const std::string& path, std::string& out);

// The base of a loaded file: its directory, without query and fragment. A file URL
// becomes a local directory. `isRemote` tells which kind the result is.
std::string BaseUrlOf(const std::string& url, bool* isRemote);
// The local path named by a file URL ("file:" and any number of slashes); the host of
// "file://host/path" is dropped, and a drive letter written with '|' becomes ':'.
std::string FileUrlToLocalPath(const std::string& url);

std::string ToLower(std::string s);
bool StartsWithNoCase(const std::string& s, const char* prefix);
