/*
 * A hash table from pointer keys to untyped values, built from singly linked chains of heap
 * entries, one chain per bucket. enter, find and remove each walk the chain that bucketOf picks
 * for the key. enter calls grow once the entry count passes twice the bucket count. grow moves
 * every existing entry into a larger head array without allocating new entries.
 */
#include "vrml/YvPtrDict.h"

#include <cassert>

YvPtrDict::YvPtrDict(int bucketCount) : bucketCount_(bucketCount) {
    assert(bucketCount > 0);
    // The () sets every head to null, which each chain walk treats as the end of a chain.
    buckets_ = new Entry*[bucketCount_]();
}

YvPtrDict::~YvPtrDict() {
    // clear frees the entries, so only the head array is left for delete[].
    clear();
    delete[] buckets_;
}

void YvPtrDict::clear() {
    for (int b = 0; b < bucketCount_; ++b) {
        Entry* e = buckets_[b];
        buckets_[b] = nullptr;
        while (e) {
            Entry* next = e->next;
            delete e;
            e = next;
        }
    }
    count_ = 0;
}

// The bucket of a key is its low 32 bits, unsigned, modulo the bucket count.
YvPtrDict::Entry*& YvPtrDict::bucketOf(const void* key) const {
    uint32_t k = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
    // A reference to the slot is returned so that callers can link a head in place. For example,
    // key 0x1000 (4096) with 251 buckets lands in bucket 80.
    return buckets_[k % static_cast<uint32_t>(bucketCount_)];
}

bool YvPtrDict::enter(const void* key, void* value) {
    // link points at the pointer to rewrite, so appending to an empty bucket needs no special
    // case.
    Entry** link = &bucketOf(key);
    for (; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            (*link)->value = value;
            return false;
        }
    }
    *link = new Entry{key, value, nullptr};
    // With 251 buckets, the 503rd distinct key makes the count exceed 502, and the table grows to
    // 503 buckets.
    if (++count_ > 2 * bucketCount_) grow();
    return true;
}

void YvPtrDict::grow() {
    const int oldCount = bucketCount_;
    Entry** old = buckets_;
    bucketCount_ = 2 * oldCount + 1;
    buckets_ = new Entry*[bucketCount_]();
    for (int b = 0; b < oldCount; ++b) {
        for (Entry* e = old[b]; e;) {
            Entry* next = e->next;
            // bucketOf already sees the new count and array here, and each moved entry becomes its
            // new chain's head.
            Entry*& head = bucketOf(e->key);
            e->next = head;
            head = e;
            e = next;
        }
    }
    delete[] old;
}

bool YvPtrDict::find(const void* key, void*& value) const {
    for (const Entry* e = bucketOf(key); e; e = e->next) {
        if (e->key == key) {
            value = e->value;
            return true;
        }
    }
    // A miss clears the value, which lets lookup return null.
    value = nullptr;
    return false;
}

bool YvPtrDict::remove(const void* key) {
    for (Entry** link = &bucketOf(key); *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Entry* e = *link;
            *link = e->next;
            delete e;
            --count_;
            return true;
        }
    }
    return false;
}
