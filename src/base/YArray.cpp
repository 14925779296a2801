/*
 * Grows raw int buffers whose count and capacity live outside them, and gives IntArray and
 * FloatArray their text form through ArrayIo.
 */
#include "base/YArray.h"

#include "base/YArrayIo.h"

// Example: capacity 10, count 10, n 3 gives grown 15 and capacity 15. With no buffer and n 4,
// calloc takes 5 ints and capacity becomes 5. A null source only reserves room.
int IntBufferAppend(int32_t*& buffer, int& count, int& capacity, const int32_t* source, int n) {
    if (n < 0) return -1;
    if (!buffer || capacity < count + n) {
        int grown = capacity * 3 / 2;
        int c = capacity + n > grown ? capacity + n : grown;
        if (buffer) {
            auto* p = static_cast<int32_t*>(std::realloc(buffer, size_t(c) * sizeof(int32_t)));
            if (!p) return -1;
            buffer = p;
            capacity = c;
        } else {
            auto* p = static_cast<int32_t*>(std::calloc(size_t(c) + 1, sizeof(int32_t)));
            if (!p) return -1;
            buffer = p;
            capacity = c + 1;
        }
    }
    if (source) {
        IntBufferCopy(buffer + count, source, n);
        count += n;
    }
    return 0;
}

void IntBufferCopy(int32_t* dst, const int32_t* src, int n) {
    if (n > 0) std::memmove(dst, src, size_t(n) * sizeof(int32_t));
}

// Period 16 writes a line break before each item whose index modulo 16 is 15; reading reserves
// count + count / 2 + 1024 when the array is full.
int IntArray::Io(AStream& s) {
    return ArrayIo(s, *this, 16, 1024, [&s](int32_t& v) { return s.IoInt(v); });
}

int FloatArray::Io(AStream& s) {
    return ArrayIo(s, *this, 16, 1024, [&s](float& v) { return s.IoFloat(v); });
}
