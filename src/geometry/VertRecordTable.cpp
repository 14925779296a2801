#include <cstdlib>

#include "geometry/YShellI.h"

// Records are chained by bucket (the position index modulo the bucket count)
// through two flat arrays, so that a builder adding a record per face corner
// never allocates per record.
void VertRecordTable::Init(YArray<VertexRecord>* records, int bucketCount) {
    records_ = records;
    heads_.assign(size_t(bucketCount > 0 ? bucketCount : 1), -1);
    next_.clear();
    if (!records_) return;
    next_.reserve(size_t(records_->count));
    for (int i = 0; i < records_->count; ++i) {
        const size_t b = size_t(std::abs(int64_t((*records_)[i].position)) % int64_t(heads_.size()));
        next_.push_back(heads_[b]);
        heads_[b] = i;
    }
}

void VertRecordTable::Reserve(int n) {
    if (!records_ || n <= records_->count) return;
    records_->Reserve(n);
    next_.reserve(size_t(n));
}

int VertRecordTable::FindOrAdd(const VertexRecord& record, bool add) {
    if (!records_) return -1;
    // A position below the bucket count is its own bucket: no division.
    const size_t p = size_t(std::abs(int64_t(record.position)));
    const size_t b = p < heads_.size() ? p : p % heads_.size();
    for (int32_t i = heads_[b]; i >= 0; i = next_[size_t(i)])
        if ((*records_)[i] == record) return i;
    if (!add) return -1;
    const int index = records_->Append(record);
    if (index < 0) return -1;
    next_.push_back(heads_[b]);
    heads_[b] = index;
    return index;
}

void VertRecordTable::Clear() {
    heads_.assign(heads_.size(), -1);
    next_.clear();
}
