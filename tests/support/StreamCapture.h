// Test helpers for code that reports through theReporter and reads or writes an AStream.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/AStream.h"
#include "support/CapturingReporter.h"

namespace testsupport {

// The bytes that `write` produces on a stream in write mode.
inline std::string WrittenBytes(const std::function<void(AStream&)>& write) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    {
        AStream s(memory, AStream::kWrite);
        write(s);
    }
    std::fclose(memory);
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

// Runs `read` on a stream in read mode over `text` and returns its result.
template <class Read>
int ReadFromText(std::string text, Read read) {
    std::FILE* f = fmemopen(text.data(), text.size(), "r");
    int result;
    {
        AStream s(f, AStream::kRead);
        result = read(s);
    }
    std::fclose(f);
    return result;
}

}  // namespace testsupport
