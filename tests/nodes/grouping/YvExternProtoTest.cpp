// EXTERNPROTO declarations: built-in node URNs, one parse per file shared by
// the declarations that name it, and the warning for a PROTO the file lacks.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "core/Ymodel.h"
#include "render/YLoadInlinesTraversal.h"
#include "support/LoaderFixture.h"
#include "nodes/grouping/YvExternProto.h"
#include "vrml/YvFieldFixture.h"
#include "vrml/YvScene.h"
#include "nodes/grouping/Yv2Transform.h"
#include "nodes/grouping/YvGroup.h"

namespace {

class ExternProtoTest : public LoaderTest {
protected:
    void TearDown() override {
        // The world and browser references are released before the base fixture's own teardown
        // runs.
        world.release();
        browser.release();
        LoaderTest::TearDown();
    }

    // Reads text as the browser's world.
    void ReadWorld(const std::string& text) {
        YvTextReader in(text.c_str(), true);
        // Parse messages go to sink, so the tests can read them from sink.messages.
        in.reader.setReporter(&sink);
        world = new YvScene();
        world->setBrowser(browser.get());
        // With the world placed in tmp, URLs that the world resolves are looked up in the test's
        // temporary directory.
        world->worldUrl.setValue((tmp / "world.wrl").c_str());
        world->baseUrl.setValue(tmp.path().c_str());
        in.reader.setScene(world.get());
        world->read(in.reader);
        // The world is made current last because that step already starts its loads, as
        // MissingProtoIsReported relies on.
        browser->SetScene(world.get());
    }

    // Walks the world with a load traversal until nothing is pending.
    void Load() {
        // Each pass uses a fresh traversal set up by the browser. After 100 passes the loop gives
        // up silently and leaves it to the assertions to fail.
        for (int i = 0; i < 100; ++i) {
            YLoadInlinesTraversal t;
            browser->SetupLoadTraversal(t);
            world->Traverse(&t);
            if (t.pendingLoads == 0) return;
        }
    }

    YvNode* node(const char* name) { return world->findNode(YvAtom(name)); }

    YvMessageSink sink;
    YvRef<YView> browser{new YView()};
    YvRef<YvScene> world;
};

}  // namespace

TEST_F(ExternProtoTest, UrnsCreateBuiltInNodes) {
    ReadWorld(
        "EXTERNPROTO T [ ] \"urn:inet:quenfield:node:Transform\"\n"
        "EXTERNPROTO S [ ] [ \"urn:inet:quenfield:node:NoSuchType\", \"urn:inet:quenfield:node:vrml1:Separator\" ]\n"
        "DEF A T { } DEF B S { }\n");
    EXPECT_TRUE(node("A") && node("A")->IsA(&Yv2Transform::classType));
    EXPECT_TRUE(node("B") && node("B")->IsA(&YvSeparator::classType));
}

// A declaration that repeats a name is reported on the line where it begins,
// however far its url list reaches.
TEST_F(ExternProtoTest, ARepeatedDeclarationIsReportedOnItsOwnLine) {
    ReadWorld("EXTERNPROTO A [ ] \"a.wrl\"\nEXTERNPROTO A [ eventIn SFBool on ]\n  [ \"b.wrl\"\n  ]\n\nGroup { }\n");
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "VRML syntax error: line   2\nWarning: duplicate EXTERNPROTO in context A");
}

TEST_F(ExternProtoTest, OneFileIsParsedOnceForAllItsDeclarations) {
    WriteFile(tmp / "lib.wrl",
              "#VRML V2.0 utf8\n"
              "PROTO First [ exposedField SFFloat v 1 ] { }\n"
              "PROTO Second [ exposedField SFFloat v 2 ] { }\n");
    std::string lib = tmp / "lib.wrl";
    // A and B pick PROTOs by fragment. C has no fragment and resolves to the file's first PROTO,
    // First.
    ReadWorld("EXTERNPROTO A [ exposedField SFFloat v ] \"" + lib + "#Second\"\n" +
              "EXTERNPROTO B [ exposedField SFFloat v ] \"" + lib + "#First\"\n" +
              "EXTERNPROTO C [ exposedField SFFloat v ] \"" + lib + "\"\n" +
              "DEF X A { } DEF Y B { } DEF Z C { }\n");
    Load();
    EXPECT_EQ(browser->protoScenes.getNum(), 1) << "the file is read once";
    const struct {
        const char* name;
        const char* proto;
        float v;
    } cases[] = {{"X", "Second", 2}, {"Y", "First", 1}, {"Z", "First", 1}};
    for (const auto& c : cases) {
        auto* instance = dynamic_cast<YvProtoInstance*>(node(c.name));
        ASSERT_TRUE(instance) << c.name;
        EXPECT_TRUE(instance->isInstantiated()) << c.name;
        auto* declaration = static_cast<YvExternProto*>(instance->getProtoNode());
        ASSERT_TRUE(declaration->proto) << c.name;
        EXPECT_STREQ(declaration->proto->getTypeName(), c.proto) << c.name;
        EXPECT_EQ(static_cast<YvSFFloat*>(instance->getField("v"))->getValue(), c.v)
            << c.name << ": an unset field takes the loaded default";
    }
}

TEST_F(ExternProtoTest, MissingProtoIsReported) {
    WriteFile(tmp / "lib.wrl", "#VRML V2.0 utf8\nPROTO First [ ] { }\n");
    std::string url = tmp / "lib.wrl";
    // The reporter is switched before ReadWorld because setting the scene starts the load, and it
    // is restored before any assertion.
    Reporter* saved = theReporter;  // the browser reports to the global sink
    theReporter = &sink;  // making the world current already starts its loads
    ReadWorld("EXTERNPROTO X [ ] \"" + url + "#X\"\nDEF N X { }\n");
    Load();
    theReporter = saved;
    auto* instance = dynamic_cast<YvProtoInstance*>(node("N"));
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->isInstantiated()) << "nothing to build from";
    bool found = false;
    // The message must match byte for byte, including the trailing space and newline.
    for (const std::string& m : sink.messages)
        found = found || m == "EXTERNPROTO:Can\xC2\xB4t find proto 'X' in " + url + " \n";
    EXPECT_TRUE(found) << (sink.messages.empty() ? "(none)" : sink.messages.back());
}

TEST_F(ExternProtoTest, AFileThatDoesNotParseGivesWayToTheNextUrlOnTheNextStep) {
    WriteFile(tmp / "bad.wrl", "this is no VRML file\n");
    WriteFile(tmp / "lib.wrl", "#VRML V2.0 utf8\nPROTO First [ ] { }\n");
    const std::string text = "EXTERNPROTO P [ ] [ \"" + std::string(tmp / "bad.wrl") + "\", \"" +
                             std::string(tmp / "lib.wrl") + "\" ]\n";
    YvTextReader in(text.c_str(), true);
    in.reader.setReporter(&sink);
    YvRef<YvScene> scene(new YvScene());
    scene->setBrowser(browser.get());
    in.reader.setScene(scene.get());
    scene->read(in.reader);
    // dynamic_cast confirms that the PROTO found by name is an external declaration.
    auto* declaration = dynamic_cast<YvExternProto*>(scene->findProto("P"));
    ASSERT_TRUE(declaration);
    // Steps until one finishes with a result.
    auto step = [&] {
        // loadStep is called with a fresh traversal until it returns 1, up to 200 tries, so the
        // lambda returns false if no step finishes.
        for (int i = 0; i < 200; ++i) {
            YLoadInlinesTraversal t;
            browser->SetupLoadTraversal(t);
            if (declaration->loadStep(&t) == 1) return true;
        }
        return false;
    };
    ASSERT_TRUE(step());
    // The first finished step comes from the unparsable file: the state is 4 and no PROTO is
    // loaded. The next step moves on to the second URL and ends in state 10 with First.
    EXPECT_EQ(declaration->request.state, 4) << "the failed file ends the step";
    EXPECT_FALSE(declaration->proto);
    ASSERT_TRUE(step());
    EXPECT_EQ(declaration->request.state, 10);
    ASSERT_TRUE(declaration->proto);
    EXPECT_STREQ(declaration->proto->getTypeName(), "First");
}

// A declaration given to a scene resolves its URLs against the scene's base
// URL, whoever made it.
TEST_F(ExternProtoTest, AddedToASceneItTakesTheScenesBaseUrl) {
    YvRef<YvExternProto> declaration(new YvExternProto());
    // The base URL set beforehand is replaced when the declaration is added to the scene.
    declaration->baseUrl = "http://127.0.0.1/elsewhere/";
    YvRef<YvScene> scene(new YvScene());
    scene->baseUrl.setValue("http://127.0.0.1/lib/");
    ASSERT_TRUE(scene->addProto(YvAtom("E"), declaration.get()));
    EXPECT_STREQ(declaration->baseUrl.getString(), "http://127.0.0.1/lib/");
    EXPECT_EQ(scene->findProto("E"), declaration.get());
}
