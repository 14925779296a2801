// A bounded random corpus over compile and call: token soups inside function
// bodies and byte mutations of valid scripts. Run under the sanitizers, it
// checks that no input crashes, leaks, hangs or reads out of bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "script/ScriptHarness.h"

namespace {

// The pool mixes the globals level and name, edge-sized and quoted literals, every assignment and
// binary operator, keywords, field type names, partial calls, comment markers, a line feed and a
// non-ASCII byte. Random picks from it reach many parser paths.
const char* const kTokens[] = {
    "a", "b", "f", "g", "x", "level", "name", "Math", "Math.PI", "1", "0", "-1", "2147483648", "0x7fffffff", "1e308",
    "0.5", "\"s\"", "'t'", "\"%s%d%n\"", "(", ")", "{", "}", "[", "]", ";", ",", ".", "=", "+=", "-=", "*=", "/=",
    "%=", ">>>=", "<<=", ">>=", "&=", "|=", "^=", "?", ":", "||", "&&", "|", "^", "&", "==", "!=", "<", "<=", ">",
    ">=", ">>", "<<", ">>>", "+", "-", "*", "/", "%", "!", "~", "++", "--", "if", "else", "for", "while", "break",
    "continue", "return", "var", "new", "SFString", "SFFloat", "SFVec3f", "SFNode", "Foo", "null", "true",
    "f(", "g(", "a.length", ".charAt(", ".substring(", ".indexOf(", ".lastIndexOf(", ".toString(", "in", "with",
    "this", "\xe9", "/*", "*/", "//", "\n",
};

// The seeds compile as they stand and use the level and name globals that compileAndRun registers.
// In the first seed, g(0) calls g(-1), which then calls f(-1, 3).
const char* const kSeeds[] = {
    "function f(a, b) { var s = 0; for (i = 0; i < a; i++) { s += i % b; } return s; }\n"
    "function g(x) { return x ? f(x, 3) : g(x - 1); }",
    "function f(a) { t = new SFString(\"%s-%s\", a, \"x\"); return t.substring(1, 3) + t[0]; }\n"
    "function g() { level = level * 2; name[1] = \"Q\"; return name.length; }",
    "function f(a, b) { while (a < 10) { a++; if (a == b) break; } return a >>> 1 | b << 2; }",
};

// Each function gets 0 to 2 arguments. Each argument is a number from -5 to 14, the text "ab", or
// a default ScriptValue, which is left undefined.
void runAll(scripttest::ScriptHarness& h, std::mt19937& random) {
    for (int32_t i = 0; i < h.program().getFunctionCount(); ++i) {
        std::vector<ScriptValue> args;
        const int n = int(random() % 3);
        for (int k = 0; k < n; ++k) {
            ScriptValue value;
            switch (random() % 3) {
            case 0: value.setNumber(double(int(random() % 20) - 5)); break;
            case 1: value.setText("ab"); break;
            default: break;
            }
            args.push_back(value);
        }
        // Results are ignored; only a crash, leak or overrun under the sanitizers counts as a
        // failure.
        h.call(h.program().getFunction(i)->getName(), args);
    }
}

// A fresh harness per source keeps globals and messages from carrying between rounds. Functions
// run only when compile returns 1.
void compileAndRun(const std::string& source, std::mt19937& random) {
    scripttest::ScriptHarness h;
    h.addGlobal("level", kYvSFFloat, "1");
    h.addGlobal("name", kYvSFString, "abc");
    if (h.compile(source.c_str()) == 1) runAll(h, random);
}

TEST(ScriptFuzz, RandomTokenBodies) {
    const int64_t budget = ScriptCall::getStepBudget();
    // A step budget of 20000 bounds any loop a random body forms, so no round hangs. The old
    // budget is restored at the end.
    ScriptCall::setStepBudget(20000);
    // A fixed seed makes the 3000 rounds the same on every run.
    std::mt19937 random(20240517);
    for (int round = 0; round < 3000; ++round) {
        std::string source = "function f(a, b) {";
        // The body gets 0 to 39 blank-separated tokens, and g reaches f through a nested call.
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i) {
            source += kTokens[random() % std::size(kTokens)];
            source += ' ';
        }
        source += "}\nfunction g(x) { return f(x, 1); }";
        compileAndRun(source, random);
    }
    ScriptCall::setStepBudget(budget);
}

TEST(ScriptFuzz, MutatedScripts) {
    const int64_t budget = ScriptCall::getStepBudget();
    ScriptCall::setStepBudget(20000);
    std::mt19937 random(77);
    for (int round = 0; round < 3000; ++round) {
        std::string source = kSeeds[random() % std::size(kSeeds)];
        // Between one and four edits are made, stopping early if the source becomes empty.
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !source.empty(); ++e) {
            const size_t at = random() % source.size();
            // Each edit erases one to four characters (erase stops at the end), inserts a token,
            // or overwrites the byte at at.
            switch (random() % 3) {
            case 0: source.erase(at, 1 + random() % 4); break;
            case 1: source.insert(at, kTokens[random() % std::size(kTokens)]); break;
            default: source[at] = char(random() % 256 ? random() % 256 : 1); break;
            }
        }
        compileAndRun(source, random);
    }
    ScriptCall::setStepBudget(budget);
}

}  // namespace
