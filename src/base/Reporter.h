// The message sink through which every diagnostic of the system reaches the user.
// Errors and warnings open modal OK/Cancel boxes; Cancel switches that kind of box
// off for the life of the sink, and a sink never opens a box while it shows one.
#pragma once

#include <atomic>
#include <cstdint>

class Reporter {
public:
    constexpr Reporter() = default;
    virtual ~Reporter() = default;

    // Each takes one zero-terminated text. The box slots return 0 after a box was
    // shown and -1 when it was not (switched off, or a box of this sink is open).
    virtual int Error(const char* text);
    virtual int Status(const char* text);
    virtual int Warning(const char* text);
    virtual int Trace(const char* text);

    // Box lock for subclasses: one process-wide lock shared by all sinks, plus this
    // sink's depth. Lock enters and returns the new depth; TryLock returns 0 without
    // entering when this sink already shows a report, else enters and returns 1.
    int Lock();
    int TryLock();
    void Unlock();

    std::atomic<int32_t> errorBoxesOff{0};
    std::atomic<int32_t> warningBoxesOff{0};
    int32_t verbose = 0;      // verbosity level written by the view from its settings
    int32_t reportCount = 0;  // syntax errors the reader reported through this sink
    std::atomic<int32_t> depth{0};

private:
    int ShowBox(std::atomic<int32_t>& boxesOff, bool error, const char* text);
};

// The current sink. It starts as the engine's own base sink and is never null
// unless a user stores null; the view installs its own sink and puts back the
// previous one when it goes away.
extern Reporter* theReporter;

// Printf-style report functions. The text is formatted into a 10000-byte buffer;
// a longer text is cut at the last whole UTF-8 character that fits and still sent.
// An empty text sends nothing and returns 0. ReportWarning also shows texts of at
// most 120 characters on the status line before the warning.
int ReportError(Reporter* sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ReportStatus(Reporter* sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ReportWarning(Reporter* sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
int ReportTrace(Reporter* sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
