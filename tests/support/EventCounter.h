// Counting the events a field sends.
#pragma once

#include "vrml/YvConnection.h"

namespace testsupport {

// Counts the events a field sends; the field owns it.
class EventCounter : public YvConnection {
public:
    int OnTrigger(YvField*) override {
        ++count;
        return 1;
    }
    int count = 0;
};

inline EventCounter* Count(YvField& field) {
    auto* counter = new EventCounter();
    field.addConnection(counter);
    return counter;
}

}  // namespace testsupport
