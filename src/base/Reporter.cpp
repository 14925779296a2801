#include "base/Reporter.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/MessageBox.h"

namespace {

// One lock for the boxes of all sinks. Recursive, so that a subclass may take it
// again on the thread that holds it; created on first use, never destroyed.
std::recursive_mutex& BoxLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

constexpr int kReportBufferSize = 10000;

// Formats into buf and returns the length of the text that is sent. A text that
// does not fit is cut after the last whole UTF-8 character that does, so that a
// user interface that decodes the text gets valid input.
int FormatReport(char (&buf)[kReportBufferSize], const char* format, va_list args) {
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n <= 0) return 0;
    if (n < kReportBufferSize) return n;
    n = kReportBufferSize - 1;
    int start = n;
    while (start > 0 && (static_cast<unsigned char>(buf[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const unsigned char lead = static_cast<unsigned char>(buf[start - 1]);
        int need = lead < 0x80 ? 1 : lead >= 0xFC ? 6 : lead >= 0xF8 ? 5 : lead >= 0xF0 ? 4
                 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (n - (start - 1) < need) n = start - 1;
    }
    buf[n] = '\0';
    return n;
}

struct BoxScope {
    explicit BoxScope(std::atomic<int32_t>& d) : depth(d) {
        BoxLock().lock();
        ++depth;
    }
    ~BoxScope() {
        BoxLock().unlock();
        --depth;
    }
    std::atomic<int32_t>& depth;
};

// The engine's own sink: built before any dynamic initialiser runs and never
// destroyed, so reports from static constructors and destructors are safe.
union BaseSink {
    constexpr BaseSink() : sink() {}
    ~BaseSink() {}
    Reporter sink;
};
constinit BaseSink theBaseSink;

}  // namespace

Reporter* theReporter = &theBaseSink.sink;

int Reporter::ShowBox(std::atomic<int32_t>& boxesOff, bool error, const char* text) {
    if (boxesOff) return -1;
    // Tested before the lock: a report raised while this sink's box is open (from
    // the box's own message loop, or another thread) is dropped, not stacked.
    if (depth != 0) return -1;
    BoxScope scope(depth);
    auto kind = error ? platform::BoxKind::Error : platform::BoxKind::Warning;
    if (platform::ShowMessageBox(kind, text) != platform::BoxAnswer::Ok) boxesOff = 1;
    return 0;
}

int Reporter::Error(const char* text) { return ShowBox(errorBoxesOff, true, text); }
int Reporter::Warning(const char* text) { return ShowBox(warningBoxesOff, false, text); }
int Reporter::Status(const char*) { return 0; }
int Reporter::Trace(const char*) { return 0; }

int Reporter::Lock() {
    BoxLock().lock();
    return ++depth;
}

int Reporter::TryLock() {
    if (depth != 0) return 0;
    BoxLock().lock();
    ++depth;
    return 1;
}

void Reporter::Unlock() {
    BoxLock().unlock();
    --depth;
}

namespace {

int SendReport(Reporter* sink, int (Reporter::*slot)(const char*), bool statusFirst,
               const char* format, va_list args) {
    if (!sink) return -1;
    char buf[kReportBufferSize];
    int n = FormatReport(buf, format, args);
    if (n <= 0) return 0;
    // Short warnings also go to the status line; its answer does not matter.
    if (statusFirst && n <= 120) sink->Status(buf);
    return (sink->*slot)(buf);
}

}  // namespace

int ReportError(Reporter* sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = SendReport(sink, &Reporter::Error, false, format, args);
    va_end(args);
    return result;
}

int ReportStatus(Reporter* sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = SendReport(sink, &Reporter::Status, false, format, args);
    va_end(args);
    return result;
}

int ReportTrace(Reporter* sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = SendReport(sink, &Reporter::Trace, false, format, args);
    va_end(args);
    return result;
}

int ReportWarning(Reporter* sink, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = SendReport(sink, &Reporter::Warning, true, format, args);
    va_end(args);
    return result;
}
