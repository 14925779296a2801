// A Reporter for tests: records what is reported instead of showing boxes.
#pragma once

#include <string>
#include <vector>

#include "base/Reporter.h"

namespace testsupport {

// Records errors, warnings and traces; installed as theReporter for its lifetime.
class CapturingReporter : public Reporter {
public:
    CapturingReporter() : previous_(theReporter) { theReporter = this; }
    ~CapturingReporter() override { theReporter = previous_; }
    CapturingReporter(const CapturingReporter&) = delete;
    CapturingReporter& operator=(const CapturingReporter&) = delete;

    int Error(const char* text) override {
        errors.emplace_back(text);
        return 0;
    }
    int Warning(const char* text) override {
        warnings.emplace_back(text);
        return 0;
    }
    int Status(const char*) override { return 0; }
    int Trace(const char* text) override {
        traces.emplace_back(text);
        return 0;
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> traces;

private:
    Reporter* previous_;
};

}  // namespace testsupport
