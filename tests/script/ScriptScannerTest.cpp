// The scanner's tokens: operators longest first, numbers, keywords, texts and
// comments, and its reading one character at a time.
#include <gtest/gtest.h>

#include <string>

#include "script/ScriptProgram.h"

namespace {

// The tokens as text: codes, with a number's value after ':' and an
// identifier's or text's characters in quotes.
std::string scan(const char* text) {
    ScriptProgram program;
    std::string out;
    for (const auto& token : program.scan(text)) {
        if (!out.empty()) out += ' ';
        out += std::to_string(token.code);
        char buffer[64];
        if (token.code == 258) {
            std::snprintf(buffer, sizeof buffer, ":%.16g", token.number);
            out += buffer;
        }
        if (token.code == 259 || token.code == 260) out += ":'" + token.text + "'";
    }
    return out;
}

TEST(ScriptScanner, Tokens) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case cases[] = {
        {"a>>>=b", "260:'a' 283 260:'b'"},
        {"a>>>b", "260:'a' 302 260:'b'"},
        {"a>>=b", "260:'a' 281 260:'b'"},
        {"a<<=b>=c", "260:'a' 282 260:'b' 298 260:'c'"},
        {"x.y", "260:'x' 313 260:'y'"},
        {"1..2", "258:1 258:0.2"},
        {"010", "258:8"},
        {"08", "258:8"},
        {"089", "258:89"},
        {"0x1g", "258:1 260:'g'"},
        {"0xFFFFFFFF", "258:2147483647"},
        {"0777777777777", "258:2147483647"},
        {"3000000000", "258:3000000000"},
        {"1e", "258:1 260:'e'"},
        {"1.5e3 .5 5.", "258:1500 258:0.5 258:5"},
        {"1e+x 1E- 1e++2 5E--7", "258:1 260:'e' 303 260:'x' 258:1 260:'E' 304 258:1 260:'e' 311 258:2 258:5 260:'E' 312 258:7"},
        {"2.5E-1x .5e 07.5 0xg 0x", "258:0.25 260:'x' 258:0.5 260:'e' 258:7.5 258:0 260:'xg' 258:0 260:'x'"},
        {"TRUE true FALSE false", "258:1 258:1 258:0 258:0"},
        {"True truex", "260:'True' 260:'truex'"},
        {"this switch float", "666 666 666"},
        {"function if else for in while with break continue return new var null",
         "262 263 264 265 266 267 268 269 270 271 272 273 274"},
        {"+= -= *= /= %= &= ^= |=", "276 277 278 279 280 284 285 286"},
        {"? : || && | ^ & == != < <= > >> << + - * / % ! ~ ++ -- [ ]",
         "287 288 289 290 291 292 293 294 295 296 297 299 300 301 303 304 305 306 307 308 310 311 312 314 315"},
        {"( ) { } ; $", "40 41 123 125 59 36"},
        {"'a\\'", "259:'a\\'"},
        {"\"it's\" 'say \"x\"'", "259:'it's' 259:'say \"x\"'"},
        {"\"open", "259:'open'"},
        {"a /* x // y **/ b", "260:'a' 260:'b'"},
        {"a // c /* d\rb // e\nc", "260:'a' 260:'b' 260:'c'"},
        {"a /* open", "260:'a'"},
        {"\xe9x \"\xe9\"", "233 260:'x' 259:'\xe9'"},
    };
    for (const Case& c : cases) EXPECT_EQ(scan(c.text), c.tokens) << c.text;
}

// Names of any length, around the length past which the scanner reads a name
// itself: each ends at the first character that cannot go on a name, which
// stays the next token, and a keyword that a name goes on is part of it. A long
// run of blanks separates two tokens like one blank; long numbers are read
// whole.
TEST(ScriptScanner, LongTokens) {
    for (size_t length : {31, 32, 33, 40000}) {
        const std::string name = "x" + std::string(length - 2, '_') + "9";
        const std::string text = name + "+" + name + "$function " + name + " function" + name;
        const std::string quoted = "260:'" + name + "'";
        EXPECT_EQ(scan(text.c_str()), quoted + " 303 " + quoted + " 36 262 " + quoted + " 260:'function" + name + "'")
            << length;
    }
    EXPECT_EQ(scan(("a" + std::string(40000, ' ') + "\n\tb").c_str()), "260:'a' 260:'b'");
    EXPECT_EQ(scan(("0" + std::string(40000, '7') + "+0x" + std::string(40000, 'f')).c_str()),
              "258:2147483647 303 258:2147483647");
    EXPECT_EQ(scan(("0." + std::string(40000, '5') + "e1 " + std::string(400, '9')).c_str()), "258:5.555555555555555 258:inf");
}

TEST(ScriptScanner, CountsLinesAsItReads) {
    ScriptProgram program;
    program.scan("a\n/* x\n\f */ b // c\n");
    EXPECT_EQ(program.getLine(), 4);
}

}  // namespace
