/*
 * Reads gzip content in two ways. VrmlInputBuffer feeds the token reader from a padded buffer,
 * filled from a plain FILE or from a zlib stream on a duplicated descriptor, and fails with a
 * message once the unpacked byte count passes UnpackLimit. For readers that need a plain file,
 * GunzipToLocalFile picks a target name, and GunzipFile streams the data through GzCopyToFile into
 * a temporary file that is renamed onto the target only when the copy succeeded.
 * OpenMaybeCompressed and GunzipGzFile also end in GunzipFile. The limits and the cache folder
 * come from the shared loader globals.
 */
#include "media/Gunzip.h"

#include "media/FileTypes.h"
#include "media/LoaderReport.h"
#include "media/YFile.h"
#include "media/YUrlCache.h"
#include "platform/Spawn.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const int kPad = 16;
}

// Close releases the gzip stream before its file; the buffer is freed separately because Close
// keeps it for a later Open or Attach.
VrmlInputBuffer::~VrmlInputBuffer() {
    Close();
    std::free(buffer);
    buffer = nullptr;
    closed = 1;
}

// The buffer is allocated once, as capacity plus the pad, and is reused on every reopening. The
// position and error state are reset so that each new source starts empty. Returns -1 only when
// the allocation fails.
int VrmlInputBuffer::Start() {
    if (!buffer) {
        buffer = static_cast<unsigned char*>(std::calloc(size_t(capacity) + kPad, 1));
        if (!buffer) return -1;
    }
    // The pad before the data takes bytes the reader puts back.
    start = buffer;
    // next == end marks the buffer as empty, so the reader's first request goes to Fill.
    next = end = buffer + kPad;
    failed = 0;
    unpacked = 0;
    errorCode = 0;
    errorText.clear();
    closed = 0;
    return 0;
}

// Close comes first so that reopening releases the previous source. The first two bytes decide
// between plain reading and gzip. When the stream cannot be opened, the file is closed again and
// -1 is returned.
int VrmlInputBuffer::Open(const char* path) {
    Close();
    file = std::fopen(path, "rb");
    if (!file) return -1;
    unsigned char magic[2] = {0, 0};
    size_t n = std::fread(magic, 1, 2, file);
    // The rewind has to come before GzOpenFile, which places its descriptor at the file's current
    // position; without it the stream would begin two bytes in.
    std::rewind(file);
    gzipped = n == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    if (gzipped) {
        stream = GzOpenFile(file, "rb");
        if (!stream) {
            std::fclose(file);
            file = nullptr;
            closed = 1;
            return -1;
        }
    }
    return Start();
}

// No sniffing here: the caller says whether the content is gzip. f is stored in file, so the next
// Close or the destructor closes it, even when the stream fails to open.
int VrmlInputBuffer::Attach(FILE* f, bool gz) {
    Close();
    if (!f) return -1;
    file = f;
    gzipped = gz;
    if (gzipped) {
        stream = GzOpenFile(file, "rb");
        if (!stream) {
            closed = 1;
            return -1;
        }
    }
    return Start();
}

// Fills the bytes after the pad with up to capacity bytes, returns the first of them and leaves
// the rest between next and end. Example: a read of 100 bytes returns data[0] and sets next =
// data+1 and end = data+100, leaving 99 bytes. At the end of data or on an error, closed is set,
// so later calls return -1 without reading.
int VrmlInputBuffer::Fill() {
    if (closed || !buffer) return -1;
    unsigned char* data = buffer + kPad;
    long n = 0;
    if (gzipped) {
        n = gzread(stream, data, unsigned(capacity));
        int code = Z_OK;
        if (n == 0) gzerror(stream, &code);
        // A stream cut short ends without data but with an error.
        if (n < 0 || (code != Z_OK && code != Z_STREAM_END)) {
            n = -1;
            const char* text = gzerror(stream, &code);
            failed = 1;
            errorCode = code;
            // Z_ERRNO means the file system failed, so the text comes from errno and the code
            // becomes -1.
            errorText = code == Z_ERRNO ? std::strerror(errno) : (text ? text : "");
            if (code == Z_ERRNO) errorCode = -1;
        } else if (n > 0) {
            // unpacked counts every byte since Start, and the check comes after the read. Example:
            // with a 1,000,000-byte limit and 16384-byte reads, the 62nd read reaches 1,015,808
            // and fails.
            unpacked += n;
            const int64_t limit = UnpackLimit();
            if (unpacked > limit) {
                n = -1;
                failed = 1;
                errorCode = -1;
                errorText = UnpackLimitText(limit);
            }
        }
    } else {
        // For a plain file, 0 bytes without ferror is a normal end of file, not a failure.
        n = long(std::fread(data, 1, size_t(capacity), file));
        if (n == 0 && std::ferror(file)) {
            failed = 1;
            errorCode = -1;
            errorText = std::strerror(errno);
        }
    }
    if (n <= 0) {
        closed = 1;
        next = end = data;
        return -1;
    }
    next = data + 1;
    end = data + n;
    return data[0];
}

// The gzip stream holds its own descriptor (see GzOpenFile), so both closes are needed. The buffer
// stays allocated.
void VrmlInputBuffer::Close() {
    if (stream) {
        gzclose(stream);
        stream = nullptr;
    }
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    closed = 1;
}

// The smaller of the two limits, and maxDownloadBytes counts only when it is positive. Example:
// 100 MB unpacked and 20 MB download gives 20 MB; a download limit of 0 gives 100 MB.
int64_t UnpackLimit() {
    const YLoaderGlobals& loader = TheLoader();
    const int64_t limit = loader.maxUnpackedBytes;
    return loader.maxDownloadBytes > 0 && loader.maxDownloadBytes < limit ? loader.maxDownloadBytes : limit;
}

std::string UnpackLimitText(int64_t limit) {
    return Format("unpacked content larger than %lld bytes", static_cast<long long>(limit));
}

// ftell gives the position the FILE's reader has reached. When ftell fails, the duplicate keeps
// whatever offset it has. Once gzdopen succeeds, the gzFile owns the descriptor and gzclose closes
// it.
gzFile GzOpenFile(FILE* file, const char* mode) {
    if (!file) return nullptr;
    // The stream gets its own descriptor at the file's position, so that closing
    // the stream and closing the file are independent.
    long pos = std::ftell(file);
    int fd = dup(fileno(file));
    if (fd < 0) return nullptr;
    if (pos >= 0) lseek(fd, pos, SEEK_SET);
    gzFile gz = gzdopen(fd, mode);
    if (!gz) close(fd);
    return gz;
}

// Existence is tested by opening the file for reading, so a file that cannot be read counts as
// missing.
bool FileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The comparison ignores case: "A.GZ" counts, while "x.tgz" does not.
bool IsCompressedExtension(const std::string& path) {
    const char* dot = FindExtension(path.c_str());
    if (!dot) return false;
    std::string ext = ToLower(dot + 1);
    return ext == "z" || ext == "gz" || ext == "wrz" || ext == "wgz";
}

// Messages that contain both "failed" and "close", such as GzCopyToFile's "failed fclose" and
// "failed gzclose", are dropped; every other message becomes a warning.
void ReportUnzipError(const std::string& text) {
    if (text.find("failed") != std::string::npos && text.find("close") != std::string::npos)
        return;
    SendReport(CurrentReporter(), ReportKind::Warning, Format("Unzip-Error: %s\n", text.c_str()));
}

// Copies in 16 KB chunks. Both the file and the stream are closed whatever happens, so the caller
// must not close them again. A limit of 0 or less means no limit. Returns -1 if any step failed,
// the closes included.
int GzCopyToFile(gzFile stream, FILE* file, bool report, int64_t limit) {
    static const unsigned kChunk = 16384;
    std::vector<char> buf(kChunk);
    int64_t total = 0;
    int result = 0;
    while (true) {
        int n = gzread(stream, buf.data(), kChunk);
        if (n < 0) {
            int code = 0;
            const char* text = gzerror(stream, &code);
            if (report) ReportUnzipError(text ? text : "read error");
            result = -1;
            break;
        }
        if (n == 0) {
            // A stream cut short ends like a complete one but leaves an error.
            int code = Z_OK;
            const char* text = gzerror(stream, &code);
            if (code != Z_OK && code != Z_STREAM_END) {
                if (report) ReportUnzipError(text ? text : "unexpected end of file");
                result = -1;
            }
            break;
        }
        total += n;
        // The check comes before the write, so the chunk that crosses the limit is never written.
        if (limit > 0 && total > limit) {
            if (report) ReportUnzipError(UnpackLimitText(limit));
            result = -1;
            break;
        }
        if (std::fwrite(buf.data(), 1, size_t(n), file) != size_t(n)) {
            if (report) ReportUnzipError("failed fwrite");
            result = -1;
            break;
        }
    }
    // fclose flushes buffered output, so a full disk may show up only here.
    if (std::fclose(file) != 0) {
        if (report) ReportUnzipError("failed fclose");
        result = -1;
    }
    if (gzclose(stream) != Z_OK) {
        if (report) ReportUnzipError("failed gzclose");
        result = -1;
    }
    return result;
}

namespace {

// Compares device and inode, so two spellings of one file (links, "./a" and "a") match. The result
// is false when either path does not exist, for example a target that is not created yet.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

// The copy goes to a temporary name in the target's own folder, so the final rename stays within
// one file system. A target equal to the source would be replaced by the rename, so that case is
// refused first.
int GunzipFile(const std::string& source, const std::string& target, bool report) {
    if (source == target || SameFile(source, target)) {
        if (report) ReportUnzipError(Format("will not unpack %s onto itself", source.c_str()));
        return -1;
    }
    gzFile in = gzopen(source.c_str(), "rb");
    if (!in) {
        if (report)
            SendReport(CurrentReporter(), ReportKind::Warning,
                       Format("gzip uncompress: can't gzopen %s", source.c_str()));
        return -1;
    }
    std::string temp = target + ".partXXXXXX";
    // mkstemp replaces the six X characters in temp's own buffer, which then holds the real name
    // used by unlink and rename.
    int fd = mkstemp(temp.data());
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        // errno is saved before close and unlink can change it.
        int err = errno;
        if (fd >= 0) {
            close(fd);
            unlink(temp.c_str());
        }
        gzclose(in);
        if (report)
            SendReport(CurrentReporter(), ReportKind::Warning,
                       Format("gzip OpenError for %s \n%s", target.c_str(), std::strerror(err)));
        return -3;
    }
    // GzCopyToFile has already closed in and out, so on failure only the temporary file is
    // removed, and any existing target stays as it was.
    if (GzCopyToFile(in, out, report, UnpackLimit()) != 0 ||
        std::rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
        return -1;
    }
    return 0;
}

// The target name comes from the extension: ".z" and ".gz" are removed, and ".wgz" and ".wrz"
// become ".wrl" (for example "scene.WRZ" becomes "scene.wrl"). Any other name is sniffed: a VRML
// header sets fileType and returns 0 without unpacking, and content that is not gzip returns 0
// with target equal to source. A missing source also gives 0.
int GunzipToLocalFile(const std::string& source, std::string& target, int32_t& fileType,
                      bool inCacheDirectory, bool keepSource) {
    target = source;
    const char* dot = FindExtension(target.c_str());
    std::string ext = dot ? ToLower(dot + 1) : std::string();
    if (ext == "z" || ext == "gz") {
        target.erase(size_t(dot - target.c_str()));
    } else if (ext == "wgz" || ext == "wrz") {
        target.erase(size_t(dot - target.c_str()));
        target += ".wrl";
    } else {
        unsigned char head[20] = {0};
        FILE* f = std::fopen(source.c_str(), "rb");
        if (!f) return 0;
        size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (StartsWithVrmlHeader(head, n)) {
            fileType = 10;
            return 0;
        }
        if (!(n >= 2 && head[0] == 0x1F && head[1] == 0x8B)) return 0;
    }
    if (!FileExists(source)) return 0;
    // A target is kept only when it lies directly in the cache folder. Example: with the folder
    // "/tmp/cache", "/tmp/cache/a.wrl" stays, while "/tmp/cache/sub/a.wrl" or "/home/a.wrl" is
    // replaced by the folder plus a flat cache name.
    if (inCacheDirectory) {
        std::string dir = TheLoader().cacheDirectory;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        bool inside = YUrlCache::IsInsideFolder(dir, target) &&
                      target.compare(0, dir.size(), dir) == 0 &&
                      target.find('/', dir.size()) == std::string::npos;
        if (!inside) target = dir + MakeCacheFileName(target);
    }
    // Content without a compressed name would be unpacked onto itself: the copy gets
    // its own name beside it.
    if (target == source || SameFile(source, target)) target = source + ".uz";
    int result = GunzipFile(source, target, true);
    // The source is deleted only after a successful unpack, and only when it is not to be kept.
    if (result >= 0 && !keepSource) unlink(source.c_str());
    return result;
}

FILE* OpenGzipPipe(const std::string& path) {
    // The path is one argument of its own: it can never be taken as an option.
    return LaunchReadingOutput({"gzip", "-dc", "--", path}, "r");
}

FILE* OpenMaybeCompressed(const std::string& path, const char* mode) {
    if (IsCompressedExtension(path)) return OpenGzipPipe(path);
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return nullptr;
    unsigned char magic[2] = {0, 0};
    size_t n = std::fread(magic, 1, 2, f);
    std::rewind(f);
    // A plain file is returned as opened, rewound to byte 0.
    if (n < 2 || !IsGzipMagic(magic)) return f;
    std::fclose(f);
    std::string dir = TheLoader().cacheDirectory;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The same source always maps to the same copy name, so each call unpacks again and the rename
    // replaces the earlier copy.
    std::string copy = dir + MakeCacheFileName(path) + ".uz";
    if (GunzipFile(path, copy, true) < 0) return nullptr;
    return std::fopen(copy.c_str(), mode);
}

// Example: "a.txt.gz" and "a.txt" both give the source "a.txt.gz" and the target "a.txt".
int GunzipGzFile(const std::string& path, bool report) {
    std::string source = path, target = path;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0)
        target.erase(path.size() - 3);
    else
        source += ".gz";
    // Like gunzip, never over a file that is already there: it may be another file
    // altogether.
    struct stat existing;
    // lstat rather than stat, so a symbolic link at the target counts as present even when it
    // points nowhere.
    if (lstat(target.c_str(), &existing) == 0) {
        if (report) ReportUnzipError(Format("will not overwrite %s", target.c_str()));
        return -1;
    }
    int result = GunzipFile(source, target, report);
    // The .gz file is removed only once its copy has been renamed into place.
    if (result >= 0) unlink(source.c_str());
    return result;
}

// Needs two readable bytes; a null pointer gives false.
bool IsGzipMagic(const unsigned char* bytes) {
    return bytes && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

// "HTTP/" marks a raw response header saved as content. Otherwise the text must begin with '<' and
// contain one of the tags somewhere. The tags are matched with their case, so a lowercase "<html>"
// counts only through "<!".
bool IsHtmlText(const char* text) {
    if (!text) return false;
    if (std::strncmp(text, "HTTP/", 5) == 0) return true;
    if (text[0] != '<') return false;
    for (const char* tag : {"<!", "<HTML>", "<TITLE>", "<HEAD>"})
        if (std::strstr(text, tag)) return true;
    return false;
}

// The earliest of the three spellings wins. Example: `<a href="new.wrl">` gives "new.wrl". Without
// a closing quote the result is false.
bool FindMovedUrl(const char* text, std::string& target) {
    if (!text) return false;
    if (!std::strstr(text, "document has moved") && !std::strstr(text, "can be found")) return false;
    const char* best = nullptr;
    for (const char* attr : {"href=\"", "HREF=\"", "HRef=\""}) {
        const char* at = std::strstr(text, attr);
        if (at && (!best || at < best)) best = at;
    }
    if (!best) return false;
    // All three attribute spellings are six characters long, so this skips exactly past the
    // opening quote.
    const char* start = best + 6;
    const char* end = std::strchr(start, '"');
    if (!end) return false;
    target.assign(start, size_t(end - start));
    return true;
}
