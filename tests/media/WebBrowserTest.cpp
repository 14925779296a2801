/*
 * Checks how a document is handed to an external browser program: the URL must reach the program
 * as one argument however the path is quoted, and the status and warning texts name the command
 * and document. Command strings are split into words by quotes and blanks, and URL record files
 * are read for their title and url lines. The hand-off tests swap the loader's browser command and
 * cache directory, and HandOff the global reporter, and put them back before returning.
 */
#include "media/WebBrowser.h"

#include "base/Reporter.h"
#include "media/YFile.h"
#include "platform/Spawn.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

// The configured browser, its path with a blank given with or without quotes
// (the options dialog stores a chosen path as it is), gets the URL as one
// argument.
TEST(WebBrowser, FakeBrowserGetsTheUrlAsOneArgument) {
    TempDir tmp;
    std::string script = tmp / "my browser/fake.sh";
    // The fake browser writes its argument count and each argument in brackets to a temporary
    // file, then moves it to args.txt, so the polling loop never reads a half-written answer; the
    // script sits in a directory whose name has a blank.
    WriteFile(script,
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/args.txt\"\n"
              "printf '%s\\n' \"$#\" > \"$out.tmp\"\n"
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
              "mv \"$out.tmp\" \"$out\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    std::string saved = TheLoader().browserCommand;
    std::string savedCache = TheLoader().cacheDirectory;
    TheLoader().cacheDirectory = tmp / "cache/";
    SetProcessLauncher(nullptr);

    // A blank, quotes, an option-like word and a semicolon would split the URL or run further
    // commands if it passed through a shell unquoted; the answer must be a count of 1 and the
    // whole URL.
    const std::string url = "http://example.invalid/a b\" --evil \"c; rm -rf x.html";
    for (const std::string& command : {"\"" + script + "\"", script}) {
        // Removing the previous answer first keeps a stale args.txt from passing the second round.
        std::filesystem::remove(tmp / "my browser/args.txt");
        TheLoader().browserCommand = command;
        YFile* f = new YFile;
        f->AddRef();
        f->flags = YFile::kHandOff | YFile::kUserStarted;
        f->SetUrl(url);
        EXPECT_EQ(f->Load(), 0) << command;
        // A handed-off document leaves nothing to read locally.
        EXPECT_TRUE(f->fileToRead.empty());
        f->Release();

        // The program runs on its own: its answer is waited for, with a bound
        // far above any normal start.
        std::string args;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (args.empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            args = ReadFile(tmp / "my browser/args.txt");
        }
        EXPECT_EQ(args, "1\n[" + url + "]\n") << command;
    }
    TheLoader().browserCommand = saved;
    TheLoader().cacheDirectory = savedCache;
}

// Reporter that keeps every status and warning text, prefixed with its kind, so tests can look up
// exact lines.
class TextSink : public Reporter {
public:
    int Status(const char* text) override {
        texts.push_back(std::string("status:") + text);
        return 0;
    }
    int Warning(const char* text) override {
        texts.push_back(std::string("warning:") + text);
        return 0;
    }
    std::vector<std::string> texts;
};

// Hands a page to the configured browser and returns the texts it reported.
std::vector<std::string> HandOff(const std::string& command, const std::string& url) {
    TextSink sink;
    Reporter* savedReporter = theReporter;
    // The global reporter and the file's own reporter both point at the sink; the global reporter
    // and the browser command are restored before the texts are returned.
    theReporter = &sink;
    std::string saved = TheLoader().browserCommand;
    TheLoader().browserCommand = command;
    SetProcessLauncher(nullptr);
    YFile* f = new YFile;
    f->AddRef();
    f->reporter = &sink;
    f->flags = YFile::kHandOff | YFile::kUserStarted;
    f->SetUrl(url);
    f->Load();
    f->Release();
    TheLoader().browserCommand = saved;
    theReporter = savedReporter;
    return sink.texts;
}

TEST(WebBrowser, HandOffTextsShowTheCommandWithTheDocument) {
    TempDir tmp;
    std::string savedCache = TheLoader().cacheDirectory;
    TheLoader().cacheDirectory = tmp / "cache/";
    std::string script = tmp / "my browser/fake.sh";
    WriteFile(script, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    const std::string url = "http://example.invalid/page.html";

    const std::string command = "\"" + script + "\" --new-tab";
    std::vector<std::string> texts = HandOff(command, url);
    // The status text is the command as configured, a blank, the URL in quotes and " ...".
    EXPECT_NE(std::find(texts.begin(), texts.end(), "status:" + command + " \"" + url + "\" ..."),
              texts.end());

    // A program that cannot start is named with the document in the warning,
    // its path in quotes as it was started.
    const std::string missing = tmp / "no-such-browser";
    texts = HandOff(missing, url);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "warning:Can\xC2\xB4t execute '\"" + missing + "\" \"" + url + "\"'."),
              texts.end());
    TheLoader().cacheDirectory = savedCache;
}

// Quotes keep a blank inside one word, runs of blanks separate words and are dropped at the ends,
// and a bare pair of quotes gives one empty word; error code 2 has a text, while 42 gives an empty
// string.
TEST(WebBrowser, CommandWords) {
    struct Case {
        const char* command;
        std::vector<std::string> words;
    } cases[] = {
        {"firefox", {"firefox"}},
        {"\"/opt/my browser/run\" --new", {"/opt/my browser/run", "--new"}},
        {"  a   b ", {"a", "b"}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommand(c.command), c.words) << c.command;
    EXPECT_STREQ(ShellExecuteErrorText(2), "The specified file was not found.");
    EXPECT_STREQ(ShellExecuteErrorText(42), "");
}

// A record with a title but no url or file line returns -1, yet its title is still taken into the
// YFile; a missing record also returns -1.
TEST(WebBrowser, RecordWithoutUrlOrFileIsRefused) {
    TempDir tmp;
    WriteFile(tmp / "r.vrl", "title Only a title\ncontentType model/vrml\n");
    YFile f;
    EXPECT_EQ(ReadUrlRecordFile(f, tmp / "r.vrl"), -1);
    EXPECT_EQ(f.title, "Only a title");
    EXPECT_EQ(ReadUrlRecordFile(f, tmp / "missing.vrl"), -1);
}

// ReadUrlFromRecordFile returns 1 with the first url line and ignores lines after end;
// IsUrlRecordFor and HasUrlRecordFile look for the given name with .vrl appended.
// YFile::ReadUrlRecord instead ends with the last url line.
TEST(WebBrowser, RecordLookups) {
    TempDir tmp;
    WriteFile(tmp / "w.wrl.vrl", "title T\nurl http://h/w.wrl\nurl http://h/second\n");
    WriteFile(tmp / "late.vrl", "title T\nend\nurl http://h/after-end\n");
    std::string url;
    EXPECT_EQ(ReadUrlFromRecordFile(tmp / "w.wrl.vrl", url), 1);
    EXPECT_EQ(url, "http://h/w.wrl") << "the first url line";
    EXPECT_EQ(ReadUrlFromRecordFile(tmp / "late.vrl", url), -1) << "nothing after end";
    EXPECT_EQ(ReadUrlFromRecordFile(tmp / "missing.vrl", url), -1);
    EXPECT_TRUE(IsUrlRecordFor(tmp / "w.wrl", "http://h/w.wrl"));
    EXPECT_FALSE(IsUrlRecordFor(tmp / "w.wrl", "http://h/second"));
    EXPECT_TRUE(HasUrlRecordFile(tmp / "w.wrl"));
    EXPECT_FALSE(HasUrlRecordFile(tmp / "none"));

    YFile f;
    EXPECT_EQ(f.ReadUrlRecord(tmp / "w.wrl.vrl"), 1);
    EXPECT_EQ(f.url, "http://h/second");
    EXPECT_EQ(f.title, "") << "a url line clears the title read before it";
}

}  // namespace
