#include "media/LoaderReport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

// Until the message sink exists, reports are dropped here.
Reporter* CurrentReporter() { return nullptr; }
int SendReport(Reporter*, ReportKind, const std::string&) { return 0; }
bool IsVerbose(Reporter*) { return false; }

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(size_t(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), size_t(n));
    }
    va_end(args);
    return out;
}
