// Text token stream over a stdio file. A stream is opened for reading or for
// writing, and every value operation reads into its argument in read mode and
// writes its argument in write mode, so one sequence of calls both loads and saves
// a format. Syntax characters (comment, quote, brackets, separator) are settings.
//
// Numbers are always read and written in the "C" numeric locale, whatever locale
// the process or thread runs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class AStream {
public:
    enum Mode { kClosed = 0, kRead = 1, kWrite = 2 };

    // Longest word, token or quoted string that the bounded reads accept.
    static constexpr int kTokenSize = 257;
    static constexpr int kBufferSize = 65536;

    // A mode text starting with 'r' reads, with 'w' writes. A null path uses
    // standard input or output. On a failed open status is -1 and file is null.
    AStream(const char* path, const char* modeText);
    // A stream over a file opened by the caller, who keeps ownership of it: the
    // stream flushes it when destroyed and never closes it.
    AStream(std::FILE* file, Mode mode);
    AStream(const AStream&) = delete;
    AStream& operator=(const AStream&) = delete;
    virtual ~AStream();

    void Close();
    void Flush();

    bool IsReading() const { return mode == kRead; }
    bool IsWriting() const { return mode == kWrite; }

    // Skips white space and comments, counting line feeds; returns the next
    // character (left unread) or -1 at end of file.
    int SkipSpace();
    // Writes a pending line break or a pending space.
    void FlushSeparator();

    // Value operations; each returns the scan's item count (1, 0 or -1) or the
    // write result, and -1 in any other mode.
    int IoChar(char c);
    int IoInt(int32_t& v);
    int IoShort(int16_t& v);
    int IoLong(int32_t& v);
    int IoFloat(float& v);
    int IoDouble(double& v);
    // Words and strings are read into a buffer of `size` bytes (terminator
    // included); a longer word is reported through Error, cut to fit and the rest
    // of it skipped, and the result is 0.
    int IoWord(char* buf, std::size_t size);
    int IoLowerWord(char* buf, std::size_t size);
    int IoConstWord(const char* word);
    int IoString(char* buf, std::size_t size);
    template <std::size_t N> int IoWord(char (&buf)[N]) { return IoWord(buf, N); }
    template <std::size_t N> int IoLowerWord(char (&buf)[N]) { return IoLowerWord(buf, N); }
    template <std::size_t N> int IoString(char (&buf)[N]) { return IoString(buf, N); }

    // Write-only operations.
    int WriteQuoted(const char* text);
    int WriteToken(const char* text);
    int WriteComment(const char* text);
    int NewLine();
    int WriteTabs(int n);
    int WriteSpaces(int n);

    // Reports "<path>:<line> Error <message>" as a warning through theReporter.
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Keyword blocks: records written as a keyword followed by its values, read in
    // any order. See the reading loop in the source.
    bool BeginKeywords();
    bool Keyword(const char* name);
    bool NextKeyword();
    int KeywordInt(const char* name, int32_t& v);
    int KeywordFloat(const char* name, float& v);
    int KeywordWord(const char* name, char* buf, std::size_t size);
    int KeywordLowerWord(const char* name, char* buf, std::size_t size);
    int KeywordString(const char* name, char* buf, std::size_t size);

    std::FILE* file = nullptr;
    int status = 0;
    int atEnd = 0;
    int plainTriples = 0;  // 1: points as bare numbers, else in parentheses
    int mode = kClosed;
    std::string path;
    int line = 1;
    int indentationOff = 0;
    int indent = 0;
    char commentChar = ';';
    char quoteChar = '"';
    // 1: WriteQuoted also puts a backslash before every backslash, for readers
    // that take a backslash as an escape (VRML).
    int escapeBackslash = 0;
    char blockOpen = '{';
    char blockClose = '}';
    char arrayOpen = '{';
    char arrayClose = '}';
    char separator = ' ';
    char token[kTokenSize] = {};
    int pendingSpace = 0;
    int pendingLineBreak = 0;
    int consumed = 0;

private:
    int Get();
    void Unget(int c);
    void LineBreak();
    int ReadWord(char* buf, std::size_t size);
    int ScanNumber(const char* format, void* out);
    int ScanInteger(long long& v, long long lo, long long hi);
    int PrintNumber(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int PrintText(const char* text);

    bool ownsFile_ = false;
};
