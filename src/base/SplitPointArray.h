// Point arrays with a fixed layout for the software transform path, which handles four
// points at a time from 16-byte-aligned memory. Storage comes from realloc with 12 bytes
// of slack; the data starts at the first multiple of 16 inside the block. Contents are
// not kept when the storage is reallocated: users size first, then fill.
#pragma once

#include <cstdint>

class PointArray;
class Point3;

// Capacity for a request of n elements: the first multiple of granule at or above n,
// 4 for n <= 0, and one granule past 1024 for requests just below it.
int FixedArrayCapacity(int n, int granule);

// Three float arrays x, y and z of capacity elements each.
class SplitPointArray {
public:
    void* block = nullptr;
    int count = 0;
    int capacity = 0;
    float* x = nullptr;
    float* y = nullptr;
    float* z = nullptr;

    SplitPointArray() = default;
    SplitPointArray(const SplitPointArray&) = delete;
    ~SplitPointArray();

    void SetLength(int n, bool exact = false);
    void Clear();
    void Assign(const PointArray& points);
    void Assign(int n, const Point3* points);
    SplitPointArray& operator=(const SplitPointArray& other);
    void CopyTo(PointArray& out) const;
};

// Points by four in blocks of twelve floats x0 x1 x2 x3 y0 y1 y2 y3 z0 z1 z2 z3.
class BlockedPointArray {
public:
    void* block = nullptr;
    int count = 0;
    int capacity = 0;
    float* data = nullptr;

    BlockedPointArray() = default;
    BlockedPointArray(const BlockedPointArray&) = delete;
    ~BlockedPointArray();

    void SetLength(int n, bool exact = false);
    void Clear();
    void Assign(const PointArray& points);
    void Assign(int n, const Point3* points);
    // Fills with every coordinate multiplied by s (-1 flips normals).
    void AssignScaled(const PointArray& points, float s);
    void AssignScaled(int n, const Point3* points, float s);
    BlockedPointArray& operator=(const BlockedPointArray& other);
    void CopyTo(PointArray& out) const;

    Point3 Get(int i) const;
};

// 32-bit elements; the renderer keeps transformed vertices of eight words each in it.
class AlignedArray {
public:
    void* block = nullptr;
    int count = 0;
    int capacity = 0;
    uint32_t* data = nullptr;

    AlignedArray() = default;
    AlignedArray(const AlignedArray&) = delete;
    AlignedArray& operator=(const AlignedArray&) = delete;
    ~AlignedArray();

    void SetLength(int n, bool exact = false);
    void Clear();
};
