// The example plug-in's counting routine, linked into the tests directly:
// what the callback receives round by round.
#include "mWstuff/mWDlls/mWDllCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Backs an mWStringList whose callbacks reach this object through the handle: a count, an item by
// index, a clear, and an append that ignores null text. Each Receive call adds a copy of items to
// received.
struct Strings {
    std::vector<std::string> items;
    std::vector<std::vector<std::string>> received;
    mWStringList list{this, [](void* h) { return int(static_cast<Strings*>(h)->items.size()); },
                      [](void* h, int i) {
                          auto& items = static_cast<Strings*>(h)->items;
                          // An index out of range yields an empty string rather than reading past
                          // the vector.
                          return i >= 0 && size_t(i) < items.size() ? items[size_t(i)].c_str() : "";
                      },
                      [](void* h) { static_cast<Strings*>(h)->items.clear(); },
                      [](void* h, const char* text) {
                          if (text) static_cast<Strings*>(h)->items.emplace_back(text);
                      }};
};

void Receive(void* context, mWStringList* list) {
    auto* s = static_cast<Strings*>(context);
    s->received.push_back(static_cast<Strings*>(list->handle)->items);
}

}  // namespace

TEST(mWDllCount, CountsUpFromFiveAndSendsEachCountAlone) {
    struct Case {
        const char* name;
        int rounds;
        bool callback;
        std::vector<std::vector<std::string>> received;
    };
    const Case cases[] = {
        {"three rounds", 3, true, {{"6"}, {"7"}, {"8"}}},
        {"no rounds", 0, true, {}},
        {"without a callback nothing", 3, false, {}},
    };
    for (const Case& c : cases) {
        Strings s;
        // The list starts with "a" and "b", so each expected snapshot holding a single count shows
        // the old items were cleared first.
        s.items = {"a", "b"};
        mWDllCountUp(&s.list, &s, c.callback ? Receive : nullptr, c.rounds, 1);
        // For three rounds the snapshots are {"6"}, {"7"} and {"8"}; zero rounds or a null
        // callback leave received empty.
        EXPECT_EQ(s.received, c.received) << c.name;
    }
}
