// The untyped pointer list of the VRML core (parent lists, children, the reader's
// field and interface lists). Its slot count is 0 or a power of two. The list does
// not own the pointed-to objects.
#pragma once

class YvPtrList {
public:
    YvPtrList() = default;
    // n slots in use (null), in the smallest power-of-two capacity that holds them.
    explicit YvPtrList(int n);
    YvPtrList(const YvPtrList&) = delete;
    YvPtrList& operator=(const YvPtrList&) = delete;
    ~YvPtrList() { delete[] items; }

    int getLength() const { return count; }
    int getCapacity() const { return capacity; }
    void* operator[](int i) const { return items[i]; }
    void*& operator[](int i) { return items[i]; }

    int find(const void* p) const;
    void append(void* p);
    // index is clamped to 0..length.
    void insert(int index, void* p);
    // index must be within 0..length-1; anything else is ignored.
    void remove(int index);
    // Removes the first entry equal to p.
    void removeItem(const void* p);
    // Removes the last entry equal to p: what was added last goes at once, so a
    // list emptied in the reverse order of its filling costs linear time.
    void removeLastItem(const void* p);
    // Grows the slots to the first power of two not below n, always reallocating.
    void expand(int n);

private:
    void** items = nullptr;
    int count = 0;
    int capacity = 0;
};
