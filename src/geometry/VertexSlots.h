// The new number of each vertex (or vertex record) of a shell named so far in a
// part being cut from it (a sub-shell, a device buffer): an open-addressed table
// that grows with the part, so that its size follows the part's and not the
// shell's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class VertexSlots {
public:
    // The slot of shell vertex v (not negative): -1 when v is new to the table.
    int32_t& At(int32_t v) {
        if (2 * (filled_.size() + 1) > keys_.size()) Grow();
        size_t i = Home(v);
        while (keys_[i] != v) {
            if (keys_[i] < 0) {
                keys_[i] = v;
                values_[i] = -1;
                filled_.push_back(uint32_t(i));
                break;
            }
            i = (i + 1) & (keys_.size() - 1);
        }
        return values_[i];
    }
    // True when v is in the table, without adding it.
    bool Has(int32_t v) const {
        if (keys_.empty()) return false;
        for (size_t i = Home(v);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == v) return true;
            if (keys_[i] < 0) return false;
        }
    }
    void Clear() {
        for (uint32_t i : filled_) keys_[i] = -1;
        filled_.clear();
    }

private:
    size_t Home(int32_t v) const { return size_t((uint32_t(v) * 0x9E3779B1u) >> (32 - bits_)); }
    void Grow() {
        std::vector<int32_t> keys = std::move(keys_), values = std::move(values_);
        ++bits_;
        keys_.assign(size_t(1) << bits_, -1);
        values_.assign(keys_.size(), -1);
        filled_.clear();
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] >= 0) At(keys[i]) = values[i];
    }

    std::vector<int32_t> keys_, values_;
    std::vector<uint32_t> filled_;  // the entries in use, for Clear
    int bits_ = 10;
};
