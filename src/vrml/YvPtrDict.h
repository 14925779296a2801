// Chained hash dictionary keyed by a pointer-sized value (a node, or the text of
// an interned name). Entries are owned; the values are not. The bucket count
// given at construction is the first: once the entries outnumber the buckets
// twice, the buckets double (staying odd), so that the chains stay short and a
// dictionary of a million names or nodes is as quick as one of a hundred.
#pragma once

#include <cstdint>

class YvPtrDict {
public:
    static constexpr int kDefaultBuckets = 251;

    explicit YvPtrDict(int bucketCount = kDefaultBuckets);
    YvPtrDict(const YvPtrDict&) = delete;
    YvPtrDict& operator=(const YvPtrDict&) = delete;
    ~YvPtrDict();

    // Frees every entry; the buckets stay.
    void clear();
    // Replaces the value of a present key (false) or appends a new entry (true).
    bool enter(const void* key, void* value);
    // True and the value when present; else false and null.
    bool find(const void* key, void*& value) const;
    bool remove(const void* key);

    // Set forms, used for visited sets.
    bool insert(const void* key) { return enter(key, const_cast<void*>(key)); }
    bool contains(const void* key) const {
        void* value;
        return find(key, value);
    }
    void* lookup(const void* key) const {
        void* value;
        find(key, value);
        return value;
    }

    int getBucketCount() const { return bucketCount_; }
    int getCount() const { return count_; }

private:
    struct Entry {
        const void* key;
        void* value;
        Entry* next;
    };

    Entry*& bucketOf(const void* key) const;
    void grow();

    int bucketCount_;
    int count_ = 0;
    Entry** buckets_;
};
