// A process launcher for tests: records what would have been started and starts
// nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/Spawn.h"

class RecordingLauncher : public ProcessLauncher {
public:
    int Launch(const std::vector<std::string>& argv) override {
        launched.push_back(argv);
        return result;
    }
    std::vector<std::vector<std::string>> launched;
    int result = 0;  // what Launch answers
};
