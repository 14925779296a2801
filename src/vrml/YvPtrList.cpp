/*
 * A growable array of raw pointers, where count is the number of slots in use and capacity is the
 * number allocated. insert and remove shift the tail with memmove, and every growth goes through
 * expand. find and removeItem scan from the front, while removeLastItem scans from the back.
 */
#include "vrml/YvPtrList.h"

#include <cassert>
#include <cstring>

YvPtrList::YvPtrList(int n) {
    if (n <= 0) return;
    // For example, n = 5 gives capacity 8 and count 5, with all five slots null.
    capacity = 1;
    while (capacity < n) capacity *= 2;
    items = new void*[capacity]();
    count = n;
}

int YvPtrList::find(const void* p) const {
    for (int i = 0; i < count; ++i)
        if (items[i] == p) return i;
    return -1;
}

void YvPtrList::append(void* p) {
    if (capacity < count + 1) expand(count + 1);
    items[count++] = p;
}

void YvPtrList::insert(int index, void* p) {
    if (index < 0) index = 0;
    if (index > count) index = count;
    if (capacity < count + 1) expand(count + 1);
    // memmove handles the overlap as the count - index slots from index move up by one.
    std::memmove(items + index + 1, items + index, sizeof(void*) * size_t(count - index));
    items[index] = p;
    ++count;
}

void YvPtrList::remove(int index) {
    assert(index >= 0 && index < count);
    // When assert is compiled out, an out-of-range index is simply ignored here.
    if (index < 0 || index >= count) return;
    std::memmove(items + index, items + index + 1, sizeof(void*) * size_t(count - index - 1));
    --count;
}

void YvPtrList::removeItem(const void* p) {
    const int i = find(p);
    if (i >= 0) remove(i);
}

void YvPtrList::removeLastItem(const void* p) {
    for (int i = count - 1; i >= 0; --i) {
        if (items[i] == p) {
            remove(i);
            return;
        }
    }
}

void YvPtrList::expand(int n) {
    // The doubling starts at 1 for an empty list. For example, capacity 4 and n = 9 gives 16.
    int newCapacity = capacity < 1 ? 1 : capacity;
    while (newCapacity < n) newCapacity *= 2;
    void** newItems = new void*[newCapacity];
    // Only the first count slots are copied, and the slots above them are left uninitialised.
    if (count) std::memcpy(newItems, items, sizeof(void*) * size_t(count));
    delete[] items;
    items = newItems;
    capacity = newCapacity;
}
