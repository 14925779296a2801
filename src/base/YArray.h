// YArray: the growable array record {data, count, capacity, borrowed} used for almost
// every list of values. A borrowed array points at storage it does not own: that
// storage is never freed and is copied into owned storage before the array must
// reallocate or append into it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

// True when index names one of the count elements of an array.
inline bool ValidIndex(int32_t index, int count) { return index >= 0 && index < count; }

template <class T>
class YArray {
public:
    // Plain values live in malloc storage and are copied bytewise; other elements
    // (node references, paths) live in new[] storage and are copied by assignment.
    static constexpr bool kPlain = std::is_trivially_copyable_v<T>;
    using value_type = T;

    T* data = nullptr;
    int count = 0;
    int capacity = 0;
    int borrowed = 0;

    YArray() = default;
    explicit YArray(int n) { Allocate(n); }
    YArray(const YArray& other) { *this = other; }
    YArray(YArray&& other) noexcept
        : data(other.data), count(other.count), capacity(other.capacity), borrowed(other.borrowed) {
        other.data = nullptr;
        other.count = other.capacity = other.borrowed = 0;
    }
    ~YArray() {
        Release();
        data = nullptr;
        borrowed = 0;
    }

    YArray& operator=(const YArray& other) {
        if (this == &other) return *this;
        SetLength(other.count, false);
        if (other.data && other.count > 0) CopyElements(data, other.data, other.count);
        return *this;
    }
    YArray& operator=(YArray&& other) noexcept {
        if (this != &other) {
            Release();
            data = other.data;
            count = other.count;
            capacity = other.capacity;
            borrowed = other.borrowed;
            other.data = nullptr;
            other.count = other.capacity = other.borrowed = 0;
        }
        return *this;
    }

    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
    T* begin() { return data; }
    T* end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
    int Count() const { return count; }

    // Fresh owned storage of n uninitialised elements (null for 0); count = capacity = n.
    void Allocate(int n) {
        Release();
        data = nullptr;
        borrowed = 0;
        count = capacity = 0;
        if (n > 0 && AllocateStorage(n)) count = capacity = n;
    }

    // Sets the count. Without exact, storage only grows; with exact, it is made exactly
    // n elements. A borrowed buffer is kept while the count fits into it without exact.
    void SetLength(int n, bool exact = false) {
        if (n < 0) n = 0;
        if (!exact && n <= capacity) {
            count = n;
            return;
        }
        if (exact && n == capacity && !borrowed) {
            count = n;
            return;
        }
        if (Resize(n)) count = n;
    }

    void MakeOwned() {
        if (borrowed) Resize(count);
    }

    // Sets a count, growing the storage as appends do (by doubling, by half from
    // 1024 elements), so that lengthening an array step by step takes linear
    // time. New elements are uninitialised.
    void GrowLength(int n) {
        if (n > capacity) {
            const int64_t grown = capacity >= 1024 ? int64_t(capacity) + LargeGrowth(capacity) : int64_t(capacity) * 2;
            Reserve(grown > n ? int(grown) : n);
        }
        SetLength(n);
    }

    void Reserve(int n) {
        if (capacity < n) Resize(n);
    }

    // Points the array at the caller's buffer of n elements without copying it.
    void Borrow(int n, T* buffer) {
        Release();
        data = buffer;
        count = capacity = n;
        borrowed = 1;
    }

    // Appends one element and returns its index, or -1 when storage could not grow.
    // Below 1024 elements a full array triples; from 1024 on it grows by half, so
    // that an array filled one element at a time costs linear time.
    int Append(const T& element) {
        T value(element);  // the element may live in this array's storage
        int i = count;
        if (count == capacity) {
            if (capacity >= kMaxCapacity) return -1;
            int g = capacity >= 1024 ? LargeGrowth(capacity) : (2 * capacity > 1 ? 2 * capacity : 1);
            SetLength(count + g, false);
            if (capacity <= i) return -1;
            count = i;
        }
        if (borrowed && !Resize(capacity)) return -1;
        data[i] = std::move(value);
        count = i + 1;
        return i;
    }

    // Appends a run of m elements (source may lie in this array's storage).
    void AppendRange(int m, const T* source) {
        if (m <= 0) return;
        const int oldCount = count;
        const T* src = source;
        T* temp = nullptr;
        int need = count + m;
        bool grow = need > capacity;
        if ((grow || borrowed) && Inside(source)) {
            temp = new T[m];
            CopyElements(temp, source, m);
            src = temp;
        }
        if (grow) {
            int c;
            if (capacity >= 1024) c = capacity + LargeGrowth(capacity);
            else if (m >= 1024) c = count + m;
            else c = count + (2 * capacity > m ? 2 * capacity : m);
            if (c < need) c = need;
            Resize(c);
        } else if (borrowed) {
            Resize(capacity);  // the lender's buffer is never written by an append
        }
        if (capacity >= need) {
            CopyElements(data + oldCount, src, m);
            count = need;
        }
        delete[] temp;
    }

    // Sets the array to n elements copied from source. When source is this array's own
    // storage only the length changes; a borrowed buffer that is large enough is written.
    void Assign(int n, const T* source) {
        if (n < 0) n = 0;
        if (source && source == data) {
            if (n <= capacity) count = n;
            else if (Resize(n)) count = n;
            return;
        }
        T* temp = nullptr;
        if (source && n > capacity && Inside(source)) {
            temp = new T[n];
            CopyElements(temp, source, n);
            source = temp;
        }
        SetLength(n, false);
        if (source && n > 0 && count == n) CopyElements(data, source, n);
        delete[] temp;
    }

    void Fill(int n, const T& value) {
        T v(value);
        SetLength(n, false);
        for (int i = 0; i < count; ++i) data[i] = v;
    }

protected:
    // Growth of a full array of 1024 elements or more: half its capacity, within
    // the largest capacity an int count can hold.
    static constexpr int kMaxCapacity = INT32_MAX / 2;
    static int LargeGrowth(int capacity) {
        const int64_t grown = int64_t(capacity) + capacity / 2;
        return int((grown > kMaxCapacity ? kMaxCapacity : grown) - capacity);
    }

    bool Inside(const T* p) const {
        return data && p && std::less_equal<const T*>()(data, p) &&
               std::less<const T*>()(p, data + capacity);
    }

    static void CopyElements(T* dst, const T* src, int n) {
        if (dst == src || n <= 0) return;
        if constexpr (kPlain) {
            std::memmove(static_cast<void*>(dst), src, size_t(n) * sizeof(T));
        } else if (dst < src) {
            for (int i = 0; i < n; ++i) dst[i] = src[i];
        } else {
            for (int i = n - 1; i >= 0; --i) dst[i] = src[i];
        }
    }

    // Frees owned storage; borrowed storage is left alone.
    void Release() {
        if (!data || borrowed) return;
        if constexpr (kPlain) std::free(data);
        else delete[] data;
    }

    bool AllocateStorage(int n) {
        if constexpr (kPlain) data = static_cast<T*>(std::malloc(size_t(n) * sizeof(T)));
        else data = new (std::nothrow) T[n];
        return data != nullptr;
    }

    // Makes the storage owned and exactly n elements, keeping the first min(count, n)
    // elements; count is limited to n. A failed allocation leaves the array without storage.
    bool Resize(int n) {
        int keep = count < n ? count : n;
        T* fresh = nullptr;
        if (n > 0) {
            if constexpr (kPlain) {
                if (!borrowed) {
                    fresh = static_cast<T*>(std::realloc(data, size_t(n) * sizeof(T)));
                    if (!fresh) {
                        std::free(data);
                        data = nullptr;
                        count = capacity = 0;
                        return false;
                    }
                    data = fresh;
                    capacity = n;
                    count = keep;
                    return true;
                }
                fresh = static_cast<T*>(std::malloc(size_t(n) * sizeof(T)));
            } else {
                fresh = new (std::nothrow) T[n];
            }
            if (!fresh) {
                Release();
                data = nullptr;
                borrowed = 0;
                count = capacity = 0;
                return false;
            }
            if (data && keep > 0) {
                if constexpr (kPlain) {
                    std::memcpy(static_cast<void*>(fresh), data, size_t(keep) * sizeof(T));
                } else if (borrowed) {
                    for (int i = 0; i < keep; ++i) fresh[i] = data[i];
                } else {
                    for (int i = 0; i < keep; ++i) fresh[i] = std::move(data[i]);
                }
            }
        }
        Release();
        data = fresh;
        borrowed = 0;
        capacity = n;
        count = keep;
        return true;
    }
};

// Plain instances. IntArray and FloatArray have text forms through AStream.
class AStream;

class IntArray : public YArray<int32_t> {
public:
    using YArray::YArray;
    IntArray() = default;
    // n ints, all set to value.
    IntArray(int n, int32_t value) { Fill(n, value); }
    int Io(AStream& s);
};

class FloatArray : public YArray<float> {
public:
    using YArray::YArray;
    int Io(AStream& s);
};

using PtrArray = YArray<void*>;

// Appends n ints from source (when not null) to a buffer kept with external count and
// capacity. Grows to max(capacity + n, capacity * 3 / 2); a missing buffer is created
// zero-filled with one spare int. Returns 0, or -1 when allocation fails.
int IntBufferAppend(int32_t*& buffer, int& count, int& capacity, const int32_t* source, int n);
// Copies n ints; the ranges may overlap.
void IntBufferCopy(int32_t* dst, const int32_t* src, int n);
