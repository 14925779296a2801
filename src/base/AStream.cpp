/*
 * Wraps a C FILE for a simple text format in which each Io method reads in kRead mode and writes
 * in kWrite mode, so one routine can both load and save a structure. On reading, SkipSpace drops
 * white space and comment lines and counts lines so that Error can report the path and line. On
 * writing, separators are held back in pendingSpace and pendingLineBreak and emitted just before
 * the next token, and each line break adds tabs for the current indent. Keyword parsing follows a
 * fixed order: BeginKeywords reads the first lowercased token, the Keyword calls match it and mark
 * it consumed, and NextKeyword reads the next one. status holds the last operation's result.
 */
#include "base/AStream.h"

#include <clocale>
#include <cstdarg>
#include <cstring>
#include <locale.h>

#include "base/CLocale.h"
#include "base/Reporter.h"

namespace {

// The white space and letters of the "C" locale, whatever the current one is.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// Tests ASCII ranges directly, so the result does not depend on the current locale.
bool IsAlnum(int c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
void LowerAscii(char* s) {
    for (; *s; ++s)
        if (*s >= 'A' && *s <= 'Z') *s = char(*s - 'A' + 'a');
}

}  // namespace

// Only a mode text starting with r or w sets the mode; any other text leaves it at its default.
AStream::AStream(const char* filePath, const char* modeText) {
    if (modeText && modeText[0] == 'r') mode = kRead;
    else if (modeText && modeText[0] == 'w') mode = kWrite;
    if (filePath) {
        path = filePath;
        file = std::fopen(filePath, modeText ? modeText : "r");
        ownsFile_ = true;
        if (!file) {
            status = -1;
            return;
        }
        // A failed setvbuf is only reported; the stream stays usable with the library's buffering.
        if (std::setvbuf(file, nullptr, _IOFBF, kBufferSize) != 0)
            Error("Can\u00b4t set stream buffer size to %d", kBufferSize);
    } else {
        // The process's standard stream: used, flushed, never closed or rebuffered.
        file = mode == kRead ? stdin : stdout;
    }
    token[0] = '\0';
}

// The FILE is not marked as owned, so Close flushes it and does not close it.
AStream::AStream(std::FILE* f, Mode m) : file(f), mode(m) {
    if (!file) status = -1;
}

AStream::~AStream() {
    Close();
    mode = kClosed;
}

// After Close the stream reports end and status -1, and every method that tests file returns at
// once.
void AStream::Close() {
    if (file) {
        if (ownsFile_) std::fclose(file);
        else std::fflush(file);
    }
    file = nullptr;
    status = -1;
    atEnd = 1;
}

void AStream::Flush() {
    if (!file) return;
    // The stream's error mark stays set after a failed write, so a good flush
    // after a failed write still ends with status -1.
    if (std::fflush(file) != 0 || (mode == kWrite && std::ferror(file))) status = -1;
}

int AStream::Get() { return std::getc(file); }

void AStream::Unget(int c) {
    if (c != EOF) std::ungetc(c, file);
}

// Returns the next significant character without consuming it (it is pushed back), or -1 at end of
// input. A comment runs from commentChar to the end of the line and counts as one line.
int AStream::SkipSpace() {
    if (!file) return -1;
    const int comment = static_cast<unsigned char>(commentChar);
    for (;;) {
        int c = Get();
        if (c == EOF) {
            status = -1;
            atEnd = 1;
            return -1;
        }
        if (c == '\n') {
            ++line;
        } else if (c == comment) {
            do c = Get();
            while (c != EOF && c != '\n');
            // End of input inside a comment returns -1 but leaves status and atEnd unchanged.
            if (c == EOF) return -1;
            ++line;
        } else if (!IsSpace(c)) {
            Unget(c);
            return c;
        }
    }
}

// Status ends as 1 with indentation off, otherwise as the result of the last tab (0, or -1 if it
// failed).
void AStream::LineBreak() {
    status = std::putc('\n', file) == EOF ? -1 : 1;
    ++line;
    pendingLineBreak = 0;
    if (!indentationOff) {
        status = 0;
        for (int i = 0; i < indent; ++i) status = std::putc('\t', file) == EOF ? -1 : 0;
    }
    pendingSpace = 0;
}

// A pending line break takes priority over a pending space, and at most one separator is written.
void AStream::FlushSeparator() {
    if (!file) return;
    if (pendingLineBreak) {
        LineBreak();
    } else if (pendingSpace) {
        std::putc(' ', file);
        pendingSpace = 0;
    }
}

int AStream::PrintNumber(const char* format, ...) {
    CNumericScope numeric;
    va_list args;
    va_start(args, format);
    int n = std::vfprintf(file, format, args);
    va_end(args);
    status = n < 0 ? -1 : n;
    return status;
}

int AStream::PrintText(const char* text) {
    if (!text) text = "";
    status = std::fputs(text, file) < 0 ? -1 : int(std::strlen(text));
    return status;
}

// Returns the fscanf count: 1 on success, 0 when the text is not a number, EOF at end of input.
int AStream::ScanNumber(const char* format, void* out) {
    if (SkipSpace() < 0) return status = -1;
    CNumericScope numeric;
    status = std::fscanf(file, format, out);
    if (status == EOF) atEnd = 1;
    return status;
}

// Out of range, v is left unchanged and status becomes 0; e.g. IoShort reading 40000 reports an
// error and keeps the old value.
int AStream::ScanInteger(long long& v, long long lo, long long hi) {
    long long value = 0;
    if (ScanNumber("%lld", &value) != 1) return status;
    if (value < lo || value > hi) {
        Error("Number %lld out of range", value);
        return status = 0;
    }
    v = value;
    return status;
}

// Reads one blank-delimited word (the first character is known not to be white
// space) into buf. A word that does not fit is reported, cut to fit, the rest of
// it skipped, and the result is 0.
int AStream::ReadWord(char* buf, std::size_t size) {
    std::size_t n = 0;
    bool tooLong = false;
    int c;
    while ((c = Get()) != EOF && !IsSpace(c)) {
        if (n + 1 < size) buf[n++] = char(c);
        else tooLong = true;
    }
    // Pushes back the character that ended the word, so the following space or newline is still
    // counted by the next SkipSpace.
    Unget(c);
    if (size > 0) buf[n] = '\0';
    if (tooLong) {
        Error("Word longer than %d characters", int(size ? size - 1 : 0));
        return status = 0;
    }
    return status = 1;
}

// Reading consumes c only when it is the next significant character; anything else is reported and
// left in the stream.
int AStream::IoChar(char c) {
    if (!file) return -1;
    if (mode == kRead) {
        int next = SkipSpace();
        if (next == static_cast<unsigned char>(c)) return Get();
        if (next < 0) Error("%c expected but end of file found", c);
        else Error("%c expected but %c found", c, next);
        return -1;
    }
    if (mode == kWrite) {
        if (pendingLineBreak) LineBreak();
        pendingSpace = 0;
        status = std::putc(c, file) == EOF ? -1 : 1;
        return status;
    }
    return -1;
}

int AStream::IoInt(int32_t& v) {
    if (!file) return -1;
    if (mode == kRead) {
        // Seeding with v means a failed or out-of-range read writes the old value back unchanged.
        long long value = v;
        ScanInteger(value, INT32_MIN, INT32_MAX);
        v = int32_t(value);
        return status;
    }
    if (mode == kWrite) {
        pendingSpace = 1;
        // Prints its own leading space instead of flushing the pending separator.
        return PrintNumber(" %d", int(v));
    }
    return -1;
}

int AStream::IoShort(int16_t& v) {
    if (!file) return -1;
    if (mode == kRead) {
        long long value = v;
        ScanInteger(value, INT16_MIN, INT16_MAX);
        v = int16_t(value);
        return status;
    }
    if (mode == kWrite) {
        pendingSpace = 1;
        return PrintNumber(" %hd", v);
    }
    return -1;
}

int AStream::IoLong(int32_t& v) {
    if (!file) return -1;
    if (mode == kRead) {
        long long value = v;
        ScanInteger(value, INT32_MIN, INT32_MAX);
        v = int32_t(value);
        return status;
    }
    if (mode == kWrite) {
        FlushSeparator();
        pendingSpace = 1;
        return PrintNumber("%d", int(v));
    }
    return -1;
}

int AStream::IoFloat(float& v) {
    if (!file) return -1;
    if (mode == kRead) return ScanNumber("%f", &v);
    if (mode == kWrite) {
        FlushSeparator();
        pendingSpace = 1;
        return PrintNumber("%g", double(v));
    }
    return -1;
}

int AStream::IoDouble(double& v) {
    if (!file) return -1;
    if (mode == kRead) return ScanNumber("%lf", &v);
    if (mode == kWrite) {
        FlushSeparator();
        pendingSpace = 1;
        return PrintNumber("%g", v);
    }
    return -1;
}

int AStream::IoWord(char* buf, std::size_t size) {
    if (!file) return -1;
    if (mode == kRead) {
        if (SkipSpace() < 0) return status = -1;
        return ReadWord(buf, size);
    }
    if (mode == kWrite) {
        FlushSeparator();
        pendingSpace = 1;
        return PrintText(buf);
    }
    return -1;
}

int AStream::IoLowerWord(char* buf, std::size_t size) {
    int result = IoWord(buf, size);
    // Lowering applies only to what was read; on write the caller's buffer is left as it is.
    if (mode == kRead && result >= 0 && size > 0) LowerAscii(buf);
    return result;
}

// On read the word is read into scratch and discarded without comparing it with word; on write the
// word is printed as is.
int AStream::IoConstWord(const char* word) {
    if (mode == kRead) {
        char scratch[256];
        return IoWord(scratch, sizeof scratch);
    }
    return IoWord(const_cast<char*>(word), 0);
}

int AStream::IoString(char* buf, std::size_t size) {
    if (!file) return -1;
    if (mode == kRead) {
        int c = SkipSpace();
        if (c < 0) return status = -1;
        const int quote = static_cast<unsigned char>(quoteChar);
        // An unquoted value is read as a plain word.
        if (c != quote) return ReadWord(buf, size);
        Get();
        // Everything up to the next quote; an empty string leaves buf unchanged.
        std::size_t n = 0;
        bool tooLong = false;
        while ((c = Get()) != EOF && c != quote) {
            if (c == '\n') ++line;
            if (n + 1 < size) buf[n++] = char(c);
            else tooLong = true;
        }
        // Result is 1 for any characters read, 0 for an empty quoted string, and -1 when input
        // ends right after the opening quote. Characters are copied without escape handling.
        int result = n > 0 || tooLong ? 1 : (c == EOF ? -1 : 0);
        if (result == 1 && size > 0) buf[n] = '\0';
        if (tooLong) {
            Error("String longer than %d characters", int(size ? size - 1 : 0));
            result = 0;
        }
        if (c != quote) Error("Closing string quote expected ");
        return result;
    }
    if (mode == kWrite) {
        if (pendingLineBreak) LineBreak();
        else if (pendingSpace) std::putc(' ', file);
        // Writes the text between quote characters without escaping; WriteQuoted is the escaping
        // form.
        status = std::fprintf(file, "%c%s%c", quoteChar, buf ? buf : "", quoteChar);
        if (status < 0) status = -1;
        return status;
    }
    return -1;
}

int AStream::WriteQuoted(const char* text) {
    if (!file) return -1;
    if (pendingLineBreak) LineBreak();
    else if (pendingSpace) std::putc(' ', file);
    std::putc(quoteChar, file);
    for (const char* p = text ? text : ""; *p; ++p) {
        // A quote character is always escaped; a backslash is escaped only when escapeBackslash is
        // set.
        if (*p == quoteChar || (*p == '\\' && escapeBackslash)) std::putc('\\', file);
        std::putc(*p, file);
        if (*p == '\n') ++line;
    }
    std::putc(quoteChar, file);
    return 1;
}

int AStream::WriteToken(const char* text) {
    if (!file) return -1;
    FlushSeparator();
    pendingSpace = 1;
    return PrintText(text);
}

// Writes nothing in read mode and returns the previous status.
int AStream::WriteComment(const char* text) {
    if (mode == kWrite && file) {
        status = std::fprintf(file, "%c%s\n", commentChar, text ? text : "");
        if (status < 0) status = -1;
        ++line;
    }
    return status;
}

int AStream::NewLine() {
    if (mode == kWrite && file) LineBreak();
    pendingSpace = 0;
    return status;
}

// With indentation off nothing is written and status is left unchanged; the same applies to
// WriteSpaces.
int AStream::WriteTabs(int n) {
    if (mode == kWrite && file && !indentationOff) {
        status = 0;
        for (int i = 0; i < n; ++i) status = std::putc('\t', file) == EOF ? -1 : 0;
        pendingSpace = 0;
    }
    return status;
}

int AStream::WriteSpaces(int n) {
    if (mode == kWrite && file && !indentationOff) {
        status = 0;
        for (int i = 0; i < n; ++i) status = std::putc(' ', file) == EOF ? -1 : 0;
        pendingSpace = 0;
    }
    return status;
}

void AStream::Error(const char* format, ...) {
    char message[10000];
    va_list args;
    va_start(args, format);
    // Messages longer than the buffer are cut by vsnprintf.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ReportWarning(theReporter, "%s:%d Error %s\n", path.c_str(), line, message);
}

// In write mode this only deepens the indent for the block; NextKeyword takes it back.
bool AStream::BeginKeywords() {
    if (mode == kWrite) {
        ++indent;
        return true;
    }
    if (mode != kRead || !file) return false;
    consumed = 0;
    if (SkipSpace() < 0) {
        status = -1;
        return false;
    }
    ReadWord(token, sizeof token);
    LowerAscii(token);
    return status != -1;
}

bool AStream::Keyword(const char* name) {
    if (mode == kRead) {
        // The token is lowercased when read, so a name containing capital letters never matches.
        if (std::strcmp(name, token) != 0) return false;
        consumed = 1;
        return true;
    }
    if (mode == kWrite && file) {
        FlushSeparator();
        PrintText(name);
        // Writes one space itself and clears pendingSpace, so the value written next follows on
        // the same line.
        std::putc(' ', file);
        pendingSpace = 0;
        return true;
    }
    return false;
}

bool AStream::NextKeyword() {
    if (mode == kWrite) {
        --indent;
        return true;
    }
    // Every token must be claimed by a Keyword call before moving on; an unclaimed one is reported
    // and ends the loop.
    if (mode != kRead || !file) return false;
    if (!consumed) {
        Error("Unhandled token %s", token);
        return false;
    }
    int c = SkipSpace();
    // A character that cannot start a keyword, such as a closing bracket, ends the loop and is
    // left unread for the caller.
    if (c < 0 || !IsAlnum(c)) return false;
    ReadWord(token, sizeof token);
    LowerAscii(token);
    consumed = 0;
    return status != -1;
}

int AStream::KeywordInt(const char* name, int32_t& v) {
    if (mode == kRead) {
        if (std::strcmp(name, token) != 0) return 0;
        consumed = 1;
        IoInt(v);
        return 1;
    }
    // The write form emits name, value and line break, so each keyword lands on its own indented
    // line.
    if (mode != kWrite || !Keyword(name)) return 0;
    IoInt(v);
    NewLine();
    return 1;
}

int AStream::KeywordFloat(const char* name, float& v) {
    if (mode == kRead) {
        if (std::strcmp(name, token) != 0) return 0;
        consumed = 1;
        IoFloat(v);
        return 1;
    }
    if (mode != kWrite || !Keyword(name)) return 0;
    IoFloat(v);
    NewLine();
    return 1;
}

int AStream::KeywordWord(const char* name, char* buf, std::size_t size) {
    if (mode == kRead) {
        if (std::strcmp(name, token) != 0) return 0;
        consumed = 1;
        IoWord(buf, size);
        return 1;
    }
    if (mode != kWrite || !Keyword(name)) return 0;
    IoWord(buf, size);
    NewLine();
    return 1;
}

int AStream::KeywordLowerWord(const char* name, char* buf, std::size_t size) {
    int result = KeywordWord(name, buf, size);
    // Lowering happens only for a keyword that matched on read.
    if (result == 1 && mode == kRead && size > 0) LowerAscii(buf);
    return result;
}

int AStream::KeywordString(const char* name, char* buf, std::size_t size) {
    if (mode == kRead) {
        if (std::strcmp(name, token) != 0) return 0;
        consumed = 1;
        IoString(buf, size);
        return 1;
    }
    if (mode != kWrite || !Keyword(name)) return 0;
    IoString(buf, size);
    NewLine();
    return 1;
}
