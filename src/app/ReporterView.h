// The view's message sink: errors and warnings go to the status line at level
// 4 and to the console when there is one, else to the base boxes; status texts
// go to the frame's status line. It counts the errors and warnings it is given,
// so that a caller can tell whether a load reported any.
#pragma once

#include "base/Reporter.h"

// What the sink needs of its view.
class ReporterViewHost {
public:
    virtual ~ReporterViewHost() = default;
    // The host's SetStatusText.
    virtual void SetStatusText(const char* text, int level) = 0;
    // The frame's status line, repainted at once.
    virtual void SetFrameStatusText(const char* text) = 0;
    // Appends to the console dialog and shows it without activation; false when
    // there is no console.
    virtual bool AppendToConsole(const char* text) = 0;
};

class ReporterView : public Reporter {
public:
    explicit ReporterView(ReporterViewHost* view) : view_(view) {}

    int Error(const char* text) override;
    int Status(const char* text) override;
    int Warning(const char* text) override;
    int Trace(const char* text) override;

    int errorCount = 0;
    int warningCount = 0;
    int Reported() const { return errorCount + warningCount; }

private:
    ReporterViewHost* view_;
};
