// Data-driven script cases: each file under cases/ holds cases of one group.
// A case is a script, the globals it sees, calls with their results, the
// globals' values afterwards and every message with its channel, in order:
//
//   === name
//   function f(a) { return a; }      (the script, up to ---)
//   ---
//   global level SFFloat 0.5         (also: readonly NAME TYPE [VRML text])
//   compile 0                        (the compile's result; 1 when absent)
//   call f 1 "text" undefined        (arguments: numbers, texts, undefined)
//   result 1                         (the last call's value, see describe)
//   value level 2                    (a global's VRML text)
//   warning some text                (also: error TEXT, trace TEXT)
//   budget 1000                      (the step budget of the calls below)
//   events level 1                   (events the global's field sent so far)
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "script/ScriptHarness.h"
#include "vrml/YvConnection.h"
#include "vrml/YvField.h"
#include "vrml/YvString.h"

namespace scripttest {

std::string describe(const ScriptValue& value) {
    char buffer[64];
    switch (value.getTag()) {
    case kScriptUndefined:
        return "undefined";
    case kScriptNumber:
        std::snprintf(buffer, sizeof buffer, "%.16g", value.getNumber());
        return buffer;
    case kScriptText:
    case kScriptOwnedText: {
        YvString text;
        value.toString(text);
        return std::string("text:\"") + text.getString() + "\"";
    }
    case kScriptObject: {
        YvString text;
        value.toString(text);
        const int32_t type = value.getObject()->getFieldType();
        if (type == kYvSFString) return std::string("string:\"") + text.getString() + "\"";
        return "object" + std::to_string(type) + ":\"" + text.getString() + "\"";
    }
    default:
        return "tag" + std::to_string(value.getTag());
    }
}

}  // namespace scripttest

namespace {

using scripttest::Message;

struct Case {
    std::string file;
    std::string name;
    std::string source;
    std::vector<std::string> steps;  // directives in order
};

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<Case> loadCases() {
    std::vector<Case> cases;
    const std::filesystem::path folder = std::filesystem::path(TOVEL_SOURCE_DIR) / "tests/script/cases";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string line;
        Case* current = nullptr;
        bool inSource = false;
        while (std::getline(in, line)) {
            if (line.rfind("=== ", 0) == 0) {
                cases.push_back({path.stem().string(), trim(line.substr(4)), {}, {}});
                current = &cases.back();
                inSource = true;
            } else if (!current) {
                continue;
            } else if (inSource && line == "---") {
                inSource = false;
            } else if (inSource) {
                current->source += line + "\n";
            } else if (!trim(line).empty() && line[0] != '#') {
                current->steps.push_back(line);
            }
        }
    }
    return cases;
}

// Splits arguments: "quoted texts" stay whole.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end;
        if (text[i] == '"') end = text.find('"', i + 1) + 1;
        else end = text.find(' ', i);
        if (end == std::string::npos || end == 0) end = text.size();
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// \n stands for a line feed and \s for a blank (kept at the end of a line).
std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 's')) {
            out += text[i + 1] == 'n' ? '\n' : ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int32_t typeIdOf(const std::string& name) {
    static const std::map<std::string, int32_t> ids = {
        {"SFBool", 1},      {"SFImage", 2},     {"SFTime", 3},    {"SFColor", 4},   {"MFColor", 5},
        {"SFFloat", 6},     {"MFFloat", 7},     {"SFInt32", 8},   {"MFInt32", 9},   {"SFNode", 10},
        {"MFNode", 11},     {"SFRotation", 12}, {"MFRotation", 13}, {"SFString", 14}, {"MFString", 15},
        {"SFVec2f", 16},    {"MFVec2f", 17},    {"SFVec3f", 18},  {"MFVec3f", 19},  {"SFMatrix", 22},
        {"MFTime", 25},     {"Array", 26}};
    auto it = ids.find(name);
    return it == ids.end() ? 0 : it->second;
}

// Keeps the literal texts of the arguments alive for the call.
struct Arguments {
    std::deque<std::string> texts;
    std::vector<ScriptValue> values;
};

Arguments parseArguments(const std::vector<std::string>& list, size_t from) {
    Arguments args;
    for (size_t i = from; i < list.size(); ++i) {
        const std::string& w = list[i];
        ScriptValue value;
        if (w.size() >= 2 && w.front() == '"') {
            args.texts.push_back(w.substr(1, w.size() - 2));
            value.setText(args.texts.back().c_str());
        } else if (w != "undefined") {
            value.setNumber(std::strtod(w.c_str(), nullptr));
        }
        args.values.push_back(value);
    }
    return args;
}

using scripttest::CountingConnection;

class ScriptCases : public testing::TestWithParam<Case> {};

TEST_P(ScriptCases, Run) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.file + ": " + c.name);
    if (c.file == "date") {  // broken-down times in a known zone
        setenv("TZ", "UTC", 1);
        tzset();
    }
    scripttest::ScriptHarness harness;
    std::map<std::string, ScriptFieldObject*> globals;
    std::map<std::string, int> events;
    std::vector<Message> expected;
    int expectedCompile = 1;
    for (const std::string& step : c.steps) {
        const auto w = words(step);
        if (w[0] == "global" || w[0] == "readonly") {
            std::string initial = w.size() > 3 ? trim(step.substr(step.find(w[2]) + w[2].size())) : "";
            ScriptFieldObject* object = ScriptFieldObject::create(typeIdOf(w[2]), nullptr, w[0] == "readonly", nullptr);
            ASSERT_NE(object, nullptr) << step;
            if (!initial.empty()) object->getField()->set(initial.c_str());
            globals[w[1]] = object;
            object->getField()->addConnection(new CountingConnection(&events[w[1]]));
            static std::deque<std::string> names;
            names.push_back(w[1]);
            harness.program().addGlobal(names.back().c_str(), object);
        } else if (w[0] == "compile") {
            expectedCompile = std::atoi(w[1].c_str());
        }
    }
    EXPECT_EQ(harness.compile(c.source.c_str()), expectedCompile);
    std::string lastResult;
    const int64_t budget = ScriptCall::getStepBudget();
    // The cases count steps; a loaded machine must not end a long case by time.
    const int timeBudget = ScriptCall::getTimeBudget();
    ScriptCall::setTimeBudget(10000);
    for (const std::string& step : c.steps) {
        const auto w = words(step);
        if (w[0] == "budget") {
            ScriptCall::setStepBudget(std::atoll(w[1].c_str()));
        } else if (w[0] == "call") {
            Arguments args = parseArguments(w, 2);
            lastResult = scripttest::describe(harness.call(w[1].c_str(), args.values));
        } else if (w[0] == "result") {
            EXPECT_EQ(lastResult, trim(step.substr(6))) << step;
        } else if (w[0] == "value") {
            YvString text;
            ASSERT_TRUE(globals.count(w[1])) << step;
            globals[w[1]]->getField()->get(text);
            EXPECT_EQ(std::string(text.getString()), trim(step.substr(step.find(' ', 6) + 1))) << step;
        } else if (w[0] == "events") {
            EXPECT_EQ(events[w[1]], std::atoi(w[2].c_str())) << step;
        } else if (w[0] == "warning" || w[0] == "error" || w[0] == "trace") {
            expected.push_back({w[0], unescape(step.substr(w[0].size() + 1))});
        }
    }
    ScriptCall::setStepBudget(budget);
    ScriptCall::setTimeBudget(timeBudget);
    EXPECT_EQ(harness.messages(), expected);
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file + "_" + info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptCases, testing::ValuesIn(loadCases()), caseName);

// In a zone with summer time and a locale with other day names: a component
// setter moves only its component, and the date texts keep the C library's
// English form.
TEST(ScriptDate, SettersKeepSummerTimeAndTextsStayInEnglish) {
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    // Central European time with its summer time, as a rule that needs no zone files.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    scripttest::ScriptHarness harness;
    // 1 July 2020 12:30 UTC is 14:30 summer time there.
    const int compiled = harness.compile(
        "function set() { var d = new Date(1593606600); d.setSeconds(10); return d.getTime(); }\n"
        "function local() { return new Date(1593606600).toLocaleString(); }\n"
        "function gmt() { return new Date(1593606600).toGMTString(); }\n");
    const std::string set = scripttest::describe(harness.call("set"));
    const std::string local = scripttest::describe(harness.call("local"));
    const std::string gmt = scripttest::describe(harness.call("gmt"));
    std::setlocale(LC_ALL, savedLocale.c_str());
    if (oldZone) setenv("TZ", savedZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
    EXPECT_EQ(compiled, 1);
    EXPECT_EQ(set, "1593606610");
    EXPECT_EQ(local, "string:\"Wed Jul  1 14:30:00 2020\n\"");
    EXPECT_EQ(gmt, "string:\"Wed Jul  1 12:30:00 2020\n GMT\"");
    EXPECT_TRUE(harness.messages().empty());
}

}  // namespace
