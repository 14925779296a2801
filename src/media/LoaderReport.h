// The one place where the loader hands texts to a Reporter. Called on the
// user-interface thread only: download workers keep their texts with the request.
#pragma once

#include <string>

class Reporter;

enum class ReportKind { Error, Warning, Status, Trace };

// The process-wide current reporter.
Reporter* CurrentReporter();
// Sends the text to the reporter (nothing when it is null or the text is empty).
int SendReport(Reporter* reporter, ReportKind kind, const std::string& text);
// True when the reporter wants optional reports.
bool IsVerbose(Reporter* reporter);
// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
