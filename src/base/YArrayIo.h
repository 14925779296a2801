// The array text form shared by the int, float and point arrays: the array-open
// character, the items, the array-close character.
#pragma once

#include "base/TextForms.h"

// Writing puts the separator before every item but the first and a line break after
// it before every item whose index modulo period is period - 1. Reading stops at the
// array-close character, at end of file or at an item that does not scan; a full
// array is first grown to count + count / 2 + extra.
template <class Array, class ItemIo>
int ArrayIo(AStream& s, Array& a, int period, int extra, ItemIo io) {
    if (IoFailed(s, s.IoChar(s.arrayOpen))) return -1;
    if (s.IsWriting()) {
        for (int i = 0; i < a.count; ++i) {
            if (i > 0) {
                s.IoChar(s.separator);
                if (i % period == period - 1) s.NewLine();
            }
            if (io(a.data[i]) < 0) return s.status;
        }
    } else if (s.IsReading()) {
        a.SetLength(0, false);
        int next = s.SkipSpace();
        while (next >= 0 && next != static_cast<unsigned char>(s.arrayClose)) {
            typename Array::value_type item{};
            if (IoFailed(s, io(item))) break;
            if (a.count == a.capacity) a.Reserve(a.count + a.count / 2 + extra);
            a.Append(item);
            next = s.SkipSpace();
        }
    } else {
        return -1;
    }
    if (IoFailed(s, s.IoChar(s.arrayClose))) return -1;
    return s.status;
}
