/*
 * Three heap containers share one sizing routine, Grow. SplitPointArray stores x, y and z as three
 * separate float runs, BlockedPointArray interleaves them in blocks of four points, and
 * AlignedArray holds 32-bit words. Each keeps a realloc'd raw block plus a data pointer rounded up
 * to 16 bytes inside it, recomputed whenever Grow reports a reallocation; the kSlack extra bytes
 * leave room for that rounding. Assign and operator= size the target with SetLength before
 * copying, and CopyTo fills a PointArray.
 */
#include "base/SplitPointArray.h"

#include <cstdlib>
#include <cstring>

#include "base/PointArray.h"

namespace {

constexpr size_t kSlack = 12;

int RoundUp(int n, int granule) { return (n + granule - 1) / granule * granule; }

void* Aligned16(void* block) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
}

// Common sizing of the three layouts. Returns the aligned data pointer, or null when
// the block was not reallocated (or could not be).
bool Grow(void*& block, int& count, int& capacity, int n, bool exact, int granule,
          size_t elementSize) {
    if (n < 0) n = 0;
    // In exact mode the block is kept only if its capacity equals n rounded up to the granule.
    // Otherwise any capacity of at least n is enough.
    bool fits = exact ? capacity == RoundUp(n, granule) : capacity >= n;
    if (fits && block) {
        count = n;
        // Returning false tells the caller the block is unchanged, so its data pointers need no
        // update.
        return false;
    }
    int c = FixedArrayCapacity(n, granule);
    void* p = std::realloc(block, size_t(c) * elementSize + kSlack);
    // On failure the old block is freed and the array becomes empty. True is returned so the
    // caller recomputes its pointers as null.
    if (!p) {
        std::free(block);
        block = nullptr;
        count = capacity = 0;
        return true;
    }
    block = p;
    capacity = c;
    count = n;
    return true;
}

}  // namespace

int FixedArrayCapacity(int n, int granule) {
    // Examples with granule 4: n = 0 gives 4, n = 1022 gives 1028, n = 1030 gives 1032.
    if (n <= 0) return 4;
    if (n <= 1024 && n > 1024 - granule) return 1024 + granule;
    return RoundUp(n, granule);
}

SplitPointArray::~SplitPointArray() {
    std::free(block);
    block = nullptr;
}

void SplitPointArray::Clear() {
    std::free(block);
    block = nullptr;
    x = y = z = nullptr;
    count = capacity = 0;
}

void SplitPointArray::SetLength(int n, bool exact) {
    if (!Grow(block, count, capacity, n, exact, 4, 3 * sizeof(float))) return;
    x = block ? static_cast<float*>(Aligned16(block)) : nullptr;
    // Each run holds capacity floats, so y starts capacity floats after x, not count. Capacity is
    // always a multiple of 4, so with x 16-byte aligned, y and z are too.
    y = x ? x + capacity : nullptr;
    z = y ? y + capacity : nullptr;
}

void SplitPointArray::Assign(const PointArray& points) { Assign(points.count, points.data); }

void SplitPointArray::Assign(int n, const Point3* points) {
    SetLength(n);
    for (int i = 0; i < count; ++i) {
        x[i] = points[i].x;
        y[i] = points[i].y;
        z[i] = points[i].z;
    }
}

SplitPointArray& SplitPointArray::operator=(const SplitPointArray& other) {
    if (this == &other) return *this;
    SetLength(other.count);
    // The length check skips the copy when SetLength could not allocate.
    if (count > 0 && other.count == count) {
        std::memcpy(x, other.x, size_t(count) * sizeof(float));
        std::memcpy(y, other.y, size_t(count) * sizeof(float));
        std::memcpy(z, other.z, size_t(count) * sizeof(float));
    }
    return *this;
}

void SplitPointArray::CopyTo(PointArray& out) const {
    out.SetLength(count, false);
    out.MakeOwned();
    for (int i = 0; i < count && i < out.count; ++i) out.data[i].Set(x[i], y[i], z[i]);
}

BlockedPointArray::~BlockedPointArray() {
    std::free(block);
    block = nullptr;
}

void BlockedPointArray::Clear() {
    std::free(block);
    block = nullptr;
    data = nullptr;
    count = capacity = 0;
}

void BlockedPointArray::SetLength(int n, bool exact) {
    if (!Grow(block, count, capacity, n, exact, 4, 3 * sizeof(float))) return;
    data = block ? static_cast<float*>(Aligned16(block)) : nullptr;
}

void BlockedPointArray::Assign(const PointArray& points) { AssignScaled(points.count, points.data, 1.0f); }

void BlockedPointArray::Assign(int n, const Point3* points) { AssignScaled(n, points, 1.0f); }

void BlockedPointArray::AssignScaled(const PointArray& points, float s) {
    AssignScaled(points.count, points.data, s);
}

void BlockedPointArray::AssignScaled(int n, const Point3* points, float s) {
    SetLength(n);
    for (int i = 0; i < count; ++i) {
        // Point i lives in block i/4 of 12 floats: four x, then four y, then four z. Example: i =
        // 5 is block 1, lane 1, so x is at 13, y at 17, z at 21.
        float* b = data + (i / 4) * 12 + (i % 4);
        b[0] = points[i].x * s;
        b[4] = points[i].y * s;
        b[8] = points[i].z * s;
    }
}

BlockedPointArray& BlockedPointArray::operator=(const BlockedPointArray& other) {
    if (this == &other) return *this;
    SetLength(other.count);
    if (count > 0 && other.count == count)
        std::memcpy(data, other.data, size_t((count + 3) / 4) * 12 * sizeof(float));
    return *this;
}

Point3 BlockedPointArray::Get(int i) const {
    const float* b = data + (i / 4) * 12 + (i % 4);
    return Point3(b[0], b[4], b[8]);
}

void BlockedPointArray::CopyTo(PointArray& out) const {
    out.SetLength(count, false);
    out.MakeOwned();
    for (int i = 0; i < count && i < out.count; ++i) out.data[i] = Get(i);
}

AlignedArray::~AlignedArray() {
    std::free(block);
    block = nullptr;
}

void AlignedArray::Clear() {
    std::free(block);
    block = nullptr;
    data = nullptr;
    count = capacity = 0;
}

void AlignedArray::SetLength(int n, bool exact) {
    // Granule 8 rounds the word count up to a multiple of 8, apart from the minimum capacity of 4.
    if (!Grow(block, count, capacity, n, exact, 8, sizeof(uint32_t))) return;
    data = block ? static_cast<uint32_t*>(Aligned16(block)) : nullptr;
}
