// The grammar: accepted and refused forms, the parse-error report with its
// line and excerpt, the stack limit, and the tree a compile leaves.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "script/ScriptHarness.h"

namespace {

using scripttest::Message;
using scripttest::ScriptHarness;

// Each case compiles one source in a fresh harness and compares compile's return value, 1 for an
// accepted source and 0 for a refused one; an empty source counts as accepted.
TEST(ScriptParser, AcceptsAndRefusesForms) {
    struct Case {
        const char* source;
        int result;
    };
    // The refused forms here are a trailing comma in a call argument list, a for statement,
    // do..while, this, new without parentheses, an array literal, a statement outside any
    // function, and an unexpected byte, while var with no name and a leading comma in a call are
    // accepted.
    const Case cases[] = {
        {"", 1},
        {"function f(x) return x;", 1},
        {"function f() { var; }", 1},
        {"function f() { var , a; }", 1},
        {"function f() { f(, a); }", 1},
        {"function f() { f(a, ); }", 0},
        {"function f() { for (var i = 0; i < 1; i++); }", 0},
        {"function f() { do { } while (1); }", 0},
        {"function f() { return this; }", 0},
        {"function f() { x = new SFVec3f; }", 0},
        {"function f() { x = [1]; }", 0},
        {"function f() { a.b(1).c[2] = -a.b++; }", 1},
        {"function f() { if (a) if (b) c(); else d(); }", 1},
        {"x = 1;", 0},
        {"function f() { }\nfunction g(a, b, c) { return a ? b : c; }", 1},
        {"function f() { \xe9; }", 0},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        EXPECT_EQ(h.compile(c.source), c.result) << c.source;
        // A refused source must leave exactly one message and an accepted one none, so one fault
        // never produces a cascade of reports.
        EXPECT_EQ(h.messages().size(), c.result == 1 ? 0u : 1u) << c.source;
    }
}

TEST(ScriptParser, ReportsLineAndExcerpt) {
    ScriptHarness h;
    EXPECT_EQ(h.compile("function f() {\n  x = 1;\n  y = ;\n}\n", "S"), 0);
    EXPECT_EQ(h.messages(), (std::vector<Message>{{"warning", "Script node S: parse error: line 3 \"  y = ;\""}}));
    // The program's own error count agrees with the single message reported.
    EXPECT_EQ(h.program().getErrorCount(), 1);
}

TEST(ScriptParser, OutsideFunctionsIsOneParseError) {
    ScriptHarness h;
    EXPECT_EQ(h.compile("x = 1;", "S"), 0);
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].text, "Script node S: parse error: line 1 \"x = 1;\"");
}

TEST(ScriptParser, ForInAndWithFailTheCompileAndParsingGoesOn) {
    ScriptHarness h;
    EXPECT_EQ(h.compile("function f() {\nfor (a in b) { }\nwith (c) d();\n}\nfunction g( {", "S"), 0);
    ASSERT_EQ(h.messages().size(), 3u);
    // rfind with start 0 returning 0 tests that the text begins with the prefix.
    EXPECT_EQ(h.messages()[0].text.rfind("Script node S: <for..in> statement not implemented: line 2", 0), 0u);
    EXPECT_EQ(h.messages()[1].text.rfind("Script node S: <with> statement not implemented: line 3", 0), 0u);
    EXPECT_EQ(h.messages()[2].text.rfind("Script node S: parse error: line 5", 0), 0u);
    EXPECT_EQ(h.program().getErrorCount(), 3);
}

TEST(ScriptParser, DeepNestingIsAStackOverflow) {
    struct Case {
        std::string source;
        const char* what;
    };
    // 20000 nested parentheses grow the parser's own stack by one level for each pair.
    std::string parens = "function f() { return " + std::string(20000, '(') + "1" + std::string(20000, ')') + "; }";
    // Left-assoc chains do not grow the parser's stack, but the tree they make
    // is as deep as they are long.
    std::string chain = "function f() { return 1";
    for (int i = 0; i < 20000; ++i) chain += "+1";
    chain += "; }";
    std::string members = "function f() { return a";
    for (int i = 0; i < 20000; ++i) members += ".b";
    members += "; }";
    // Each deep shape must fail with exactly one stack overflow message instead of crashing,
    // whether the depth is in the parser or in the tree it builds.
    for (const Case& c : {Case{parens, "parens"}, Case{chain, "chain"}, Case{members, "members"}}) {
        ScriptHarness h;
        EXPECT_EQ(h.compile(c.source.c_str()), 0) << c.what;
        ASSERT_EQ(h.messages().size(), 1u) << c.what;
        EXPECT_NE(h.messages()[0].text.find("parser stack overflow"), std::string::npos) << c.what;
    }
}

TEST(ScriptParser, ModerateNestingCompilesAndRuns) {
    std::string chain = "function f() { return 1";
    for (int i = 0; i < 4000; ++i) chain += "+1";
    chain += "; }";
    ScriptHarness h;
    // 4000 additions stay under the depth limit, so the chain compiles.
    ASSERT_EQ(h.compile(chain.c_str()), 1);
    // One plus 4000 ones evaluates to 4001.
    EXPECT_EQ(h.call("f").getNumber(), 4001);
}

TEST(ScriptParser, BuildsFunctionsParametersAndLocals) {
    ScriptHarness h;
    ASSERT_EQ(h.compile("function f(a, b) { c = a; var d = x + 1; }\nfunction g() { }"), 1);
    ASSERT_EQ(h.program().getFunctionCount(), 2);
    ScriptFunction* f = h.program().getFunction(0);
    EXPECT_STREQ(f->getName(), "f");
    EXPECT_EQ(f->getParameterCount(), 2);
    // c, then x (read in the initial value before d exists), then d.
    ASSERT_EQ(f->getLocalCount(), 3);
    EXPECT_STREQ(f->getSlotName(2), "c");
    EXPECT_STREQ(f->getSlotName(3), "x");
    EXPECT_STREQ(f->getSlotName(4), "d");
}

TEST(ScriptParser, GlobalsResolveBeforeLocals) {
    ScriptHarness h;
    // Registering level as a global before compiling makes the name resolve to it, so the
    // assignment makes no local.
    ScriptFieldObject* level = h.addGlobal("level", kYvSFFloat, "1");
    ASSERT_EQ(h.compile("function f() { level = level + 1; }"), 1);
    EXPECT_EQ(h.program().getFunction(0)->getLocalCount(), 0);
    h.call("f");
    YvString text;
    // The call wrote through to the global's field: 1 plus 1 gives "2".
    level->getField()->get(text);
    EXPECT_STREQ(text.getString(), "2");
}

TEST(ScriptParser, CompileMessagesGoToTheProgramsSink) {
    scripttest::OrderedReporter sink;
    ScriptHarness h;  // theReporter is the harness's reporter from here on
    // Once the program has a sink, compile messages go there and none reach the harness.
    h.program().setMessageSink(&sink);
    // Compiling goes on past the unknown member and the unknown class, so all three faults are
    // reported in source order.
    EXPECT_EQ(h.compile("function f() { Math.FOO; new Foo(); x = ; }"), 0);
    EXPECT_TRUE(h.messages().empty());
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[0].text, "script error: FOO no such member");
    EXPECT_EQ(sink.messages[1].text, "script error: unkown class for 'new Foo' \n");
    EXPECT_EQ(sink.messages[2].text.rfind("Script node S: parse error", 0), 0u);
}

}  // namespace

// A locale with a decimal comma (as the toolkit may set) changes no number a
// script reads or writes.
TEST(ScriptNumbers, KeepThePointInADecimalCommaLocale) {
    // The result of setlocale is copied because the next setlocale call may overwrite the text it
    // points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The test needs this locale installed and stops with a hint if it is missing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "run scripts/deps.sh to generate it";
    ScriptHarness h;
    ASSERT_EQ(h.compile("function lit() { return 1.5; }\n"
                        "function num(t) { return parseFloat(t); }\n"
                        "function text() { return '' + 0.25; }\n"),
              1);
    // All three results are taken while the comma locale is active, and the locale is restored
    // before any expectation is checked.
    const double literal = h.call("lit").getNumber();
    ScriptValue text;
    text.setText("2.5");
    // parseFloat must read "2.5" with its point, not stop at it.
    const double parsed = h.call("num", {text}).getNumber();
    const std::string written = scripttest::describe(h.call("text"));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(literal, 1.5);
    EXPECT_EQ(parsed, 2.5);
    EXPECT_EQ(written, "string:\"0.25\"");
}
