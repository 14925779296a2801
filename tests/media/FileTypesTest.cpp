/*
 * Checks the file-type and URL helpers against tables of inputs and expected results: type codes
 * from extensions, MIME types and leading bytes, remote and file URL detection, origins, relative
 * resolution, base URLs, local paths from file URLs and relative path building. Each table loop
 * streams its input into the failure message, so a failing row names itself. Code 0 means no match
 * throughout, as the unknown, empty and null cases show.
 */
#include "media/FileTypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Extension matching ignores case ("WORLD.WRL", "pic.JPEG") and treats both slash kinds as
// separators. Only a dot after the last separator counts, so "dir.d/file" and "dir.d\\file" give
// 0, as does a trailing dot. "a/b.wrl.gz" gives the same code as "application/x-gzip", so the last
// extension wins over the inner ".wrl"; ".wrz" gives the ".wrl" code.
TEST(FileTypes, FromPath) {
    struct Case {
        const char* path;
        int32_t code;
    } cases[] = {
        {"world.wrl", 10},        {"C:\\w\\WORLD.WRL", 10}, {"a/b.wrl.gz", 28},
        {"x.wrz", 10},            {"pic.JPEG", 13},         {"song.mp3", 25},
        {"clip.rm", 26},          {"page.html", 30},        {"x.3dv", 3},
        {"x.3dm", 29},            {"noext", 0},             {"a.b_c", 0},
        {"dir.d/file", 0},        {"dir.d\\file", 0},       {"name.", 0},
        {"x.unknown", 0},         {"/srv/a.png", 18},       {"y.vs", 27},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTypeFromPath(c.path), c.code) << c.path;
    // A null path, typed as const char*, must give 0.
    EXPECT_EQ(FileTypeFromPath(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(FileTypeFromExtension("GIF"), 14);
    EXPECT_EQ(FileTypeFromExtension(nullptr), 0);
}

// A MIME type must match as a whole string: a "; charset=utf-8" suffix gives 0, and case matters,
// since "image/x-MS-bmp" matches but "image/x-ms-bmp" does not. "text/plain" gives the same code
// as "text/html".
TEST(FileTypes, FromMimeType) {
    struct Case {
        const char* mime;
        int32_t code;
    } cases[] = {
        {"text/html", 30},          {"text/plain", 30},        {"model/vrml", 10},
        {"x-world/x-vrml", 10},     {"model/vrml; charset=utf-8", 0},
        {"image/x-MS-bmp", 11},     {"image/x-ms-bmp", 0},     {"image/pjpeg", 13},
        {"application/x-gzip", 28}, {"audio/x-midi", 23},      {"application/octet-stream", 0},
        {"application/x-korvaneTRIV", 10},
    };
    for (const Case& c : cases) EXPECT_EQ(MimeTypeToFileType(c.mime), c.code) << c.mime;
}

// The array initialisers pad every buffer with zeros up to 40 bytes. The PNG signature is 8 bytes,
// so a length of 7 gives 0. The png buffer carries gzip's two magic bytes after the signature and
// still gives the ".png" code.
TEST(FileTypes, Sniffing) {
    unsigned char png[40] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x1F, 0x8B};
    unsigned char gz[40] = {0x1F, 0x8B, '#', 'V'};
    unsigned char vrml[40] = "#VRML V2.0 utf8\n";
    unsigned char gif[40] = "GIF89a";
    unsigned char other[40] = "<html>";
    EXPECT_EQ(SniffFileType(png, 40), 18);
    EXPECT_EQ(SniffFileType(png, 7), 0) << "the PNG test needs more than 7 bytes";
    EXPECT_EQ(SniffFileType(gz, 40), 28);
    EXPECT_EQ(SniffFileType(vrml, 40), 10);
    const unsigned char marked[] = {0xEF, 0xBB, 0xBF, '#', 'V', 'R', 'M', 'L', ' '};
    EXPECT_EQ(SniffFileType(marked, sizeof marked), 10) << "a UTF-8 byte-order mark before the header";
    // Seven bytes cover only the 3-byte mark and "#VRM", too few for the header.
    EXPECT_EQ(SniffFileType(marked, 7), 0);
    EXPECT_EQ(SniffFileType(gif, 40), 14);
    EXPECT_EQ(SniffFileType(other, 40), 0);
}

// Drive letters in either slash style, a colon that follows a slash or backslash, and the
// two-letter prefix "ab:" all count as local. "http", "ftp", "urn" and "mailto" count as remote. A
// file URL must start the string, and its scheme is matched regardless of case.
TEST(FileTypes, RemoteDetection) {
    struct Case {
        const char* text;
        bool remote;
    } cases[] = {
        {"http://host/a.wrl", true}, {"ftp://h/x", true},       {"urn:web3d:media:x", true},
        {"C:\\dir\\a.wrl", false},   {"c:/dir/a.wrl", false},   {"ab:x", false},
        {"dir\\x:y", false},         {"/home/u/a:b.wrl", false}, {"plain.wrl", false},
        {"mailto:me@host", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsRemoteUrl(c.text), c.remote) << c.text;
    EXPECT_TRUE(IsFileUrl("file:///x"));
    EXPECT_TRUE(IsFileUrl("FILE:///x")) << "schemes are case-insensitive";
    EXPECT_FALSE(IsFileUrl("/x/file://y"));
}

// The origin is the lowercased scheme and host plus any port; path, query and fragment are
// dropped, and IPv6 brackets are kept. User info, a percent escape, a backslash, an empty host, a
// relative path or a scheme without "//" each give the empty string.
TEST(FileTypes, OriginsNameOneHostAndPort) {
    struct Case {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://Host.example:8080/a/b.wrl?q#f", "http://host.example:8080"},
        {"HTTPS://[::1]:81", "https://[::1]:81"},
        {"ftp://h", "ftp://h"},
        {"http://user@127.0.0.1/", ""},
        {"http://h%2e/", ""},
        {"http://h\\@127.0.0.1/", ""},
        {"http:///path", ""},
        {"/local/path.wrl", ""},
        {"mailto:me@host", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlOrigin(c.url), c.origin) << c.url;
}

// Dot segments fold into the base directory. A reference with a scheme or a leading slash comes
// back unchanged, so "/root.wrl" does not take the base's host. Extra ".." levels past a relative
// base stay as a leading "../": "a/b/" plus three levels up keeps one. Backslash bases resolve
// with backslashes, and names starting with "~" or "." are ordinary names.
TEST(FileTypes, RelativeResolution) {
    struct Case {
        const char* base;
        const char* ref;
        const char* result;
    } cases[] = {
        {"http://h/a/b/", "../c.wrl", "http://h/a/c.wrl"},
        {"http://h/a/b/", "./c.wrl", "http://h/a/b/c.wrl"},
        {"http://h/a/b/", "c.wrl", "http://h/a/b/c.wrl"},
        {"http://h/a/b/", "./", "http://h/a/b/"},
        {"http://h/a/b/", "http://o/x.wrl", "http://o/x.wrl"},
        {"http://h/a/b/", "/root.wrl", "/root.wrl"},
        {"a/b/", "../../../c.wrl", "../c.wrl"},
        {"C:\\w\\d\\", "..\\x.wrl", "C:\\w\\x.wrl"},
        {"http://h/a/", "~u/x", "http://h/a/~u/x"},
        {"http://h/a/", ".hidden", "http://h/a/.hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativeUrl(c.base, c.ref), c.result) << c.base << " + " << c.ref;
}

// The base is the URL cut just after its last slash, ignoring slashes in the query or fragment.
// File URLs become local paths, with "C|" read as "C:", and a name without any slash comes back
// whole.
TEST(FileTypes, BaseUrls) {
    struct Case {
        const char* url;
        const char* base;
        bool remote;
    } cases[] = {
        {"http://h/a/w.wrl?q=x/y#vp", "http://h/a/", true},
        {"http://h/a/w.wrl#v/p", "http://h/a/", true},
        {"file:///home/u/w.wrl", "/home/u/", false},
        {"file:///C|/w/x.wrl", "C:/w/", false},
        {"/home/u/w.wrl", "/home/u/", false},
        {"w.wrl", "w.wrl", false},
        {"C:\\w\\x.wrl", "C:\\w\\", false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite of the expected flag proves that BaseUrlOf writes it in every
        // case.
        bool remote = !c.remote;
        EXPECT_EQ(BaseUrlOf(c.url, &remote), c.base) << c.url;
        EXPECT_EQ(remote, c.remote) << c.url;
    }
    struct FileCase {
        const char* url;
        const char* path;
    } files[] = {
        {"file:///C|/x/y.wrl", "C:/x/y.wrl"},
        {"file:C:/x.wrl", "C:/x.wrl"},
        {"file:///home/u/y.wrl", "/home/u/y.wrl"},
        {"file://host/share/y.wrl", "/share/y.wrl"},
    };
    for (const FileCase& c : files) EXPECT_EQ(FileUrlToLocalPath(c.url), c.path) << c.url;
}

TEST(FileTypes, SmallHelpers) {
    std::string out;
    EXPECT_TRUE(UrlLastComponent("http://h/a/pic.gif?x=1#f", out));
    EXPECT_EQ(out, "pic.gif");
    // UrlLastComponent returns the text after the last slash with the query and fragment cut, and
    // false when there is no slash.
    EXPECT_FALSE(UrlLastComponent("nothing", out));

    // The base counts as a directory with or without a trailing slash: "/w" and "/w/" both prefix
    // "/w/b.wrl". At most one "../" is produced, so "/w/x/z" fails. A failure, including a
    // relative base against an absolute path, returns 0 and hands back the path unchanged.
    struct Case {
        const char* base;
        const char* path;
        int result;
        const char* out;
    } cases[] = {
        {"/w/", "/w/a/b.wrl", 1, "a/b.wrl"},
        {"/w", "/w/b.wrl", 1, "b.wrl"},
        {"/w/x", "/w/y/b.wrl", 1, "../y/b.wrl"},
        {"/w/x/z", "/w/y/b.wrl", 0, "/w/y/b.wrl"},
        {"a", "/w/b.wrl", 0, "/w/b.wrl"},
    };
    for (const Case& c : cases) {
        std::string rel;
        EXPECT_EQ(MakeRelativePath(c.base, c.path, rel), c.result) << c.base << " " << c.path;
        EXPECT_EQ(rel, c.out) << c.base << " " << c.path;
    }
}

}  // namespace
