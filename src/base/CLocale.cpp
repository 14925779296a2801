/*
 * Supplies the process-wide "C" locale and a snprintf that switches the calling thread to it for
 * the one call.
 */
#include "base/CLocale.h"

#include <cstdarg>
#include <cstdio>

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

int FormatC(char* out, size_t size, const char* format, ...) {
    CNumericScope c;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}
