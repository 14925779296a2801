// MatrixArray: the growable array of 4 x 4 matrices. The list transforms keep
// one matrix per nesting level in it; like every YArray it may borrow a buffer,
// which it copies into owned storage before it grows.
#pragma once

#include "base/Matrix4.h"
#include "base/YArray.h"

class MatrixArray : public YArray<Matrix4> {
public:
    using YArray::YArray;
    MatrixArray() = default;
};
