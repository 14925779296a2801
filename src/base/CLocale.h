// Numbers in text formats are read and written in the "C" locale, whatever locale
// the process runs in (a locale with a decimal comma must never change a file).
#pragma once

#include <cstddef>
#include <locale.h>

// The "C" locale object, made once for the process.
locale_t CLocale();

// Switches the calling thread to the "C" locale for its lifetime.
class CNumericScope {
public:
    CNumericScope() : previous_(uselocale(CLocale())) {}
    ~CNumericScope() { uselocale(previous_); }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t previous_;
};

// snprintf in the "C" locale.
int FormatC(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
