// A YViewHost for tests without a window: records status texts and levels,
// navigation modes, chat bar lines and LoadUrl calls, and serves registry values from maps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/Reporter.h"
#include "core/YViewHost.h"
#include "vrml/YvMFString.h"

// Each call is recorded in a public member for the test to read, and registry reads are answered
// from the ints and strings maps.
class FakeHost : public YViewHost {
public:
    struct LoadCall {
        std::vector<std::string> urls, parameters;
        std::string baseUrl;
    };

    // A null text is stored as empty; statusText holds only the latest text, while statusTexts
    // keeps every one in order.
    void SetStatusText(const char* text, int level) override {
        statusText = text ? text : "";
        statusLevel = level;
        statusTexts.push_back(statusText);
    }
    void Trace(const char* text) override { traces.push_back(text ? text : ""); }
    int GetStatusLevel() override { return statusLevel; }
    const char* GetStatusText() override { return statusText.c_str(); }
    Reporter* GetReporter() override { return reporter; }
    void Invalidate() override { ++invalidations; }
    void RestoreCursor() override { ++cursorRestores; }
    void SetLinkCursor(bool on) override { linkCursors.push_back(on); }
    void AddChatLine(const char* text) override { chatLines.push_back(text ? text : ""); }
    int SetNavigationMode(int mode) override {
        modes.push_back(mode);
        return mode;
    }
    // Every name is recorded, known or not. The result is 1 only when knownModeNames has the name;
    // the number mapped to it is not used here.
    int SetNavigationModeByName(const char* name) override {
        modeNames.push_back(name ? name : "");
        return knownModeNames.count(modeNames.back()) ? 1 : 0;
    }
    // Gives the last name asked for, even one that was refused, and null before any.
    const char* GetNavigationModeName() override { return modeNames.empty() ? nullptr : modeNames.back().c_str(); }
    // Copies each url and parameter string into a LoadCall, ignores the first argument and always
    // returns 0.
    int LoadUrl(const char*, const YvMFString& url, const YvMFString& parameter, const char* baseUrl) override {
        LoadCall call;
        for (int32_t i = 0; i < url.getNum(); ++i) call.urls.emplace_back(url.getString(i));
        for (int32_t i = 0; i < parameter.getNum(); ++i) call.parameters.emplace_back(parameter.getString(i));
        call.baseUrl = baseUrl ? baseUrl : "";
        loads.push_back(call);
        return 0;
    }
    // On a miss, *value is left untouched.
    bool ReadRegistryInt(const char* name, int* value) override {
        auto it = ints.find(name);
        if (it == ints.end()) return false;
        *value = it->second;
        return true;
    }
    bool ReadRegistryString(const char* name, std::string* value) override {
        auto it = strings.find(name);
        // An empty stored string counts as missing.
        if (it == strings.end() || it->second.empty()) return false;
        *value = it->second;
        return true;
    }

    // Taken from theReporter when the host is built, not when it is asked.
    Reporter* reporter = theReporter;
    std::string statusText;
    int statusLevel = 0;
    std::vector<std::string> statusTexts, traces, modeNames, chatLines;
    std::vector<int> modes;
    std::vector<bool> linkCursors;
    std::vector<LoadCall> loads;
    int invalidations = 0, cursorRestores = 0;
    std::map<std::string, int> ints;
    std::map<std::string, std::string> strings;
    std::map<std::string, int> knownModeNames{{"walk", 1}, {"examine", 4}, {"fly", 2}, {"none", 0}};
};
