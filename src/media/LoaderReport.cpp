/*
 * Routes loader texts to a Reporter. SendReport picks the report call by kind and passes the text
 * through a "%s" format, so percent signs in it print as they stand. Format builds a printf-style
 * string in two passes.
 */
#include "media/LoaderReport.h"

#include "base/Reporter.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

Reporter* CurrentReporter() { return theReporter; }

int SendReport(Reporter* reporter, ReportKind kind, const std::string& text) {
    if (!reporter || text.empty()) return 0;
    switch (kind) {
    case ReportKind::Error: return ReportError(reporter, "%s", text.c_str());
    case ReportKind::Warning: return ReportWarning(reporter, "%s", text.c_str());
    case ReportKind::Status: return ReportStatus(reporter, "%s", text.c_str());
    case ReportKind::Trace: return ReportTrace(reporter, "%s", text.c_str());
    }
    return 0;
}

bool IsVerbose(Reporter* reporter) { return reporter && reporter->verbose != 0; }

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The length pass uses a copy because vsnprintf leaves args unusable for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // An empty result or a formatting error (n <= 0) gives the empty string.
    if (n > 0) {
        std::vector<char> buf(size_t(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), size_t(n));
    }
    va_end(args);
    return out;
}
