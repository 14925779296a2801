// Plug-in libraries bound by mWDllNode: the example library mWDll and the test
// plug-ins of the build's data root, loaded only by events, only from the
// plug-in folder, with the exports looked up in their order, and callbacks
// that reach only live nodes.
#include <gtest/gtest.h>
#include <link.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/BrowserFixture.h"
#include "nodes/mWstuff/mWDllNode.h"
#include "platform/DataRoot.h"
#include "support/CapturingReporter.h"
#include "support/TempDir.h"
#include "vrml/YvNodeRef.h"

using browsertest::BoxRecorder;
using browsertest::Count;
using Strings = std::vector<std::string>;

namespace {

// Uses a data root for the life of the test.
struct ScopedDataRoot {
    explicit ScopedDataRoot(const std::string& root) { platform::SetDataRoot(root); }
    ~ScopedDataRoot() { platform::SetDataRoot(""); }
};

int CountMapped(const char* fileName) {
    struct Search {
        std::string suffix;
        int found = 0;
    } search{std::string("/") + fileName};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.size() >= s->suffix.size() && name.compare(name.size() - s->suffix.size(), s->suffix.size(),
                                                                 s->suffix) == 0)
                ++s->found;
            return 0;
        },
        &search);
    return search.found;
}

Strings Values(const YvMFString& field) {
    Strings out;
    for (int32_t i = 0; i < field.getNum(); ++i) out.emplace_back(field.getString(i));
    return out;
}

void Send(mWDllNode& node, const char* eventIn, const Strings& strings) {
    YvMFString value;
    value.setValues(&strings);
    ASSERT_TRUE(YvNode::sendEventInByName(&value, &node, eventIn)) << eventIn;
}

void Load(mWDllNode& node, const std::string& name) { Send(node, "set_InterfaceDescription", {name}); }

class PluginTest : public ::testing::Test {
protected:
    ScopedDataRoot root{TOVEL_DATA_ROOT};
    BoxRecorder boxes;
    std::string folder = mWDllNode::PluginFolder();
};

}  // namespace

TEST_F(PluginTest, TheFolderIsUnderTheDataRoot) {
    EXPECT_EQ(folder, std::string(TOVEL_DATA_ROOT) + "/mWstuff/mWDlls/");
}

// A Script loads the example library and sends it strings; the answer "34"
// comes back once per toDll. The value written in the file loads nothing.
TEST_F(PluginTest, TheExampleLibraryAnswersAScript) {
    browsertest::Browser b;
    ASSERT_EQ(b.Start(), 0) << b.error;
    ASSERT_EQ(CountMapped("mWDll.so"), 0);
    WriteFile(b.files / "dll.wrl",
              "#VRML V2.0 utf8\n"
              "DEF D mWDllNode { InterfaceDescription \"mWDll.so\" }\n"
              "DEF S Script { eventIn SFString go eventOut MFString name eventOut MFString strings\n"
              "  url \"vrmlscript: function go(v) {\n"
              "    if (v == 'load') name = new MFString('mWDll.dll');\n"
              "    else if (v == 'none') strings = new MFString();\n"
              "    else strings = new MFString('a', 'b'); }\" }\n"
              "ROUTE S.name TO D.set_InterfaceDescription\n"
              "ROUTE S.strings TO D.toDll\n");
    ASSERT_EQ(b.view->ReadFile((b.files / "dll.wrl").c_str()), 0);
    b.view->Redraw();
    auto* scene = b.view->scene.get();
    ASSERT_TRUE(scene);
    auto* node = static_cast<mWDllNode*>(scene->findNode(YvAtom("D")));
    YvNode* script = scene->findNode(YvAtom("S"));
    ASSERT_TRUE(node && script && node->IsA(&mWDllNode::classType));
    EXPECT_EQ(node->library(), nullptr);
    EXPECT_EQ(CountMapped("mWDll.so"), 0) << "the file's value loads nothing";
    browsertest::EventCounter* answers = Count(node->fromDll);

    struct Step {
        const char* go;
        int answers;
        Strings fromDll;
    } const steps[] = {
        {"send", 0, {""}},  // nothing bound yet
        {"load", 0, {""}},  // "mWDll.dll" names mWDll.so
        {"send", 1, {"34"}},
        {"none", 2, {"34"}},
    };
    for (const Step& s : steps) {
        YvSFString go(s.go);
        ASSERT_TRUE(YvNode::sendEventInByName(&go, script, "go"));
        b.view->Redraw();
        EXPECT_EQ(answers->count, s.answers) << s.go;
        EXPECT_EQ(Values(node->fromDll), s.fromDll) << s.go;
    }
    EXPECT_EQ(CountMapped("mWDll.so"), 1);
    EXPECT_NE(node->library(), nullptr);
    EXPECT_EQ(node->exchangeList(), Strings{"34"});
    EXPECT_TRUE(boxes.texts.empty());
}

// Names that are not plain file names of the folder, and a missing file,
// load nothing.
TEST_F(PluginTest, OnlyPlainNamesOfTheFolderLoad) {
    const char* const names[] = {"", ".", "..", "a/b", "a\\b", "c:x", "x\ty", "../mWDlls/mWDll.so", "missing.so"};
    for (const char* name : names) {
        YvRef<mWDllNode> node(new mWDllNode());
        boxes.texts.clear();
        Load(*node, name);
        EXPECT_EQ(node->library(), nullptr) << name;
        EXPECT_EQ(boxes.texts, Strings{"Dll not found: " + folder + name}) << name;
        EXPECT_FALSE(node->hasFlag(YvNode::kChanged)) << name << ": the change went no further";
    }
    YvRef<mWDllNode> node(new mWDllNode());
    boxes.texts.clear();
    Send(*node, "set_InterfaceDescription", {});
    EXPECT_EQ(boxes.texts, Strings{"Dll not found: " + folder}) << "an empty list";
}

// A world that changes the name by events gets one box for each node; every
// later failure of that node goes to the console, so the window stays usable.
TEST_F(PluginTest, EachNodeShowsOneBoxAndTellsTheConsoleTheRest) {
    testsupport::CapturingReporter console;
    YvRef<mWDllNode> node(new mWDllNode()), other(new mWDllNode());
    for (int i = 0; i < 5; ++i) Load(*node, "missing" + std::to_string(i) + ".so");
    Load(*node, "testFromScene.so");
    Load(*other, "missing.so");
    EXPECT_EQ(boxes.texts, (Strings{"Dll not found: " + folder + "missing0.so", "Dll not found: " + folder + "missing.so"}));
    Strings expected;
    for (int i = 1; i < 5; ++i) expected.push_back("Dll not found: " + folder + "missing" + std::to_string(i) + ".so");
    expected.push_back("Dll init failed");
    EXPECT_EQ(console.warnings, expected);
    Load(*node, "mWDll.so");
    EXPECT_NE(node->library(), nullptr) << "a good name still binds";
}

// The exports looked up: the first pair, the fallback pair only when both of
// the first are missing, and CallBackInit needed to bind.
TEST_F(PluginTest, ExportsAreLookedUpInOrder) {
    struct Case {
        const char* library;
        Strings boxes;
        Strings exchange;  // after toDll ["a"]
        int answers;
    } const cases[] = {
        // fromScene alone: the fallback pair it also has is not looked up.
        {"testFromScene.so", {"Dll init failed"}, {"a", "fromScene"}, 0},
        {"testCallBackInit.so", {}, {"a"}, 0},
        {"testFallbackPair.so", {}, {"a", "_fromScene"}, 1},
        {"mWDll.so", {}, {"34"}, 1},
    };
    for (const Case& c : cases) {
        YvRef<mWDllNode> node(new mWDllNode());
        browsertest::EventCounter* answers = Count(node->fromDll);
        boxes.texts.clear();
        Load(*node, c.library);
        EXPECT_NE(node->library(), nullptr) << c.library;
        EXPECT_EQ(boxes.texts, c.boxes) << c.library;
        EXPECT_EQ(node->hasFlag(YvNode::kChanged), c.boxes.empty()) << c.library << ": only a bound library passes the change on";
        Send(*node, "toDll", {"a"});
        EXPECT_EQ(node->exchangeList(), c.exchange) << c.library;
        EXPECT_EQ(answers->count, c.answers) << c.library;
        if (c.answers) {
            EXPECT_EQ(Values(node->fromDll), c.exchange) << c.library;
        }
    }
}

// A library that another user could have put there is not loaded: a file or
// folder writable by group or others.
TEST_F(PluginTest, LibrariesOthersCanWriteAreRefused) {
    namespace fs = std::filesystem;
    using P = fs::perms;
    struct Case {
        const char* what;
        const char* path;  // below the data root
        P added;
        bool loads;
    } const cases[] = {
        {"as built", "mWstuff/mWDlls/mWDll.so", P::none, true},
        {"file writable by the group", "mWstuff/mWDlls/mWDll.so", P::group_write, false},
        {"file writable by others", "mWstuff/mWDlls/mWDll.so", P::others_write, false},
        {"folder writable by the group", "mWstuff/mWDlls", P::group_write, false},
        {"mWstuff writable by others", "mWstuff", P::others_write, false},
    };
    for (const Case& c : cases) {
        TempDir data;
        fs::create_directories(data / "mWstuff/mWDlls");
        for (const char* dir : {"mWstuff", "mWstuff/mWDlls"}) fs::permissions(data / dir, P(0755));
        fs::copy_file(folder + "mWDll.so", data / "mWstuff/mWDlls/mWDll.so");
        fs::permissions(data / "mWstuff/mWDlls/mWDll.so", P(0755));
        fs::permissions(data / c.path, c.added, fs::perm_options::add);
        ScopedDataRoot here(data.path());
        YvRef<mWDllNode> node(new mWDllNode());
        boxes.texts.clear();
        Load(*node, "mWDll.so");
        EXPECT_EQ(node->library() != nullptr, c.loads) << c.what;
        EXPECT_EQ(boxes.texts, c.loads ? Strings{} : Strings{"Dll not found: " + data.path() + "mWstuff/mWDlls/mWDll.so"})
            << c.what;
    }
}

// A plug-in folder that is another user's is refused. Run by the superuser, the
// files are given to "nobody"; and the folder as built, owned by the
// superuser, is tried by a child process that runs as "nobody". Changing
// owners or users needs the superuser: other users skip the test and say so.
TEST_F(PluginTest, LibrariesOfAnotherOwnerAreRefused) {
    namespace fs = std::filesystem;
    if (geteuid() != 0) GTEST_SKIP() << "not run as the superuser: ownership refusals cannot be set up";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "there is no user nobody to own the files";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    auto makeFolder = [&](TempDir& data) {
        fs::create_directories(data / "mWstuff/mWDlls");
        fs::permissions(data.path(), fs::perms(0755));
        for (const char* dir : {"mWstuff", "mWstuff/mWDlls"}) fs::permissions(data / dir, fs::perms(0755));
        fs::copy_file(folder + "mWDll.so", data / "mWstuff/mWDlls/mWDll.so");
        fs::permissions(data / "mWstuff/mWDlls/mWDll.so", fs::perms(0755));
    };
    for (const char* path : {"mWstuff/mWDlls/mWDll.so", "mWstuff/mWDlls", "mWstuff"}) {
        TempDir data;
        makeFolder(data);
        ASSERT_EQ(chown((data / path).c_str(), uid, gid), 0) << path;
        ScopedDataRoot here(data.path());
        YvRef<mWDllNode> node(new mWDllNode());
        boxes.texts.clear();
        Load(*node, "mWDll.so");
        EXPECT_EQ(node->library(), nullptr) << path << " owned by nobody";
        EXPECT_EQ(boxes.texts, Strings{"Dll not found: " + data.path() + "mWstuff/mWDlls/mWDll.so"}) << path;
    }

    TempDir data;
    makeFolder(data);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
        ScopedDataRoot here(data.path());
        YvRef<mWDllNode> node(new mWDllNode());
        Load(*node, "mWDll.so");
        _exit(node->library() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the superuser's folder was loaded by nobody";
}

// The library answers through the node that bound it last; once that node is
// gone, its context is refused instead of being called.
TEST_F(PluginTest, CallbacksReachOnlyLiveNodes) {
    const char* const refused = "if(!DllNode || !param) return";
    YvRef<mWDllNode> first(new mWDllNode()), second(new mWDllNode());
    browsertest::EventCounter* firstAnswers = Count(first->fromDll);
    browsertest::EventCounter* secondAnswers = Count(second->fromDll);
    Load(*first, "mWDll.so");
    Load(*second, "mWDll.so");
    Send(*first, "toDll", {"a"});
    EXPECT_EQ(firstAnswers->count, 0);
    EXPECT_EQ(secondAnswers->count, 1) << "the node initialised last";
    EXPECT_TRUE(boxes.texts.empty());

    second = YvRef<mWDllNode>();
    Send(*first, "toDll", {"b"});
    EXPECT_EQ(firstAnswers->count, 0);
    EXPECT_EQ(boxes.texts, Strings{refused});
    EXPECT_EQ(Values(first->fromDll), Strings{""});

    boxes.texts.clear();
    std::vector<std::string> strings{"x"};
    mWStringList list{&strings, [](void* h) { return int(static_cast<Strings*>(h)->size()); },
                      [](void* h, int i) { return (*static_cast<Strings*>(h))[size_t(i)].c_str(); }, nullptr,
                      nullptr};
    mWDllNode::DllCallback(nullptr, &list);
    mWDllNode::DllCallback(first.get(), nullptr);
    EXPECT_EQ(boxes.texts, (Strings{refused, refused}));
    mWDllNode::DllCallback(first.get(), &list);
    EXPECT_EQ(Values(first->fromDll), Strings{"x"});
    EXPECT_EQ(firstAnswers->count, 1);

    // Without routes the value changes and nothing is sent.
    YvRef<mWDllNode> unrouted(new mWDllNode());
    Load(*unrouted, "mWDll.so");
    Send(*unrouted, "toDll", {});
    EXPECT_EQ(Values(unrouted->fromDll), Strings{"34"});
    EXPECT_TRUE(unrouted->fromDll.isChanged());
}
