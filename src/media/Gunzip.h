// Compressed and mislabelled content. The VRML reader reads gzip transparently
// through VrmlInputBuffer; every other type is unpacked into a local copy first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <zlib.h>

#include "vrml/YvTokenReader.h"

// The VRML reader's 16 KB input buffer, which reads gzip by itself. The token
// reader consumes the bytes from next to end itself and calls Fill for more.
class VrmlInputBuffer : public YvReaderStream {
public:
    VrmlInputBuffer() = default;
    ~VrmlInputBuffer();
    VrmlInputBuffer(const VrmlInputBuffer&) = delete;
    VrmlInputBuffer& operator=(const VrmlInputBuffer&) = delete;

    int Open(const char* path);
    int Attach(FILE* file, bool gzipped);
    // The next byte (0-255), or -1 at the end or on a read error.
    int Fill() override;
    void Close();

    int gzipped = 0;
    // Unpacked bytes so far; a gzip stream that unpacks to more than
    // UnpackLimit() fails with a message instead of being read on and on.
    int64_t unpacked = 0;
    int failed = 0;
    int errorCode = 0;
    std::string errorText;
    unsigned char* buffer = nullptr;
    int capacity = 16384;
    gzFile stream = nullptr;
    FILE* file = nullptr;

private:
    int Start();
};

// The most bytes compressed content may unpack to: the loader's limit for
// unpacked content, and never more than a download may bring.
int64_t UnpackLimit();
// The message of content cut at that limit.
std::string UnpackLimitText(int64_t limit);

// A gzip stream over an already open file; the file keeps its own handle.
gzFile GzOpenFile(FILE* file, const char* mode);

// Unpacks gzip content for readers that need a plain file (see the source).
int GunzipToLocalFile(const std::string& source, std::string& target, int32_t& fileType,
                      bool inCacheDirectory, bool keepSource);
// 0, -1 or -3. The copy goes to a temporary name and is renamed when complete;
// it stops past UnpackLimit() and never writes onto its source.
int GunzipFile(const std::string& source, const std::string& target, bool report);
int GzCopyToFile(gzFile stream, FILE* file, bool report, int64_t limit);
void ReportUnzipError(const std::string& text);
bool IsCompressedExtension(const std::string& path);
bool FileExists(const std::string& path);

// Reading compressed files through the outside unpacker "gzip -dc": its output as
// a C file opened with mode "r", or null when the program cannot be started.
FILE* OpenGzipPipe(const std::string& path);
// A file with a compressed extension is read through OpenGzipPipe; any other file
// is opened with `mode`, and when it holds gzip content its unpacked copy (in the
// loader's cache folder, its flat name with ".uz" appended) is opened instead.
FILE* OpenMaybeCompressed(const std::string& path, const char* mode);
// Unpacks path.gz (the path may carry the ".gz" or not) into the path without
// ".gz" and deletes the .gz file once the copy is complete; GunzipFile's result.
// A file already at the path without ".gz" is left alone: -1.
int GunzipGzFile(const std::string& path, bool report);
// True for text that an HTTP server or an HTML page begins with.
bool IsHtmlText(const char* text);
// True when the two bytes are the gzip signature 1F 8B.
bool IsGzipMagic(const unsigned char* bytes);
// For a "moved" page: the target of its first href attribute; false when the text
// is no such page or names none.
bool FindMovedUrl(const char* text, std::string& target);
