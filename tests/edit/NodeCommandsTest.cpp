// The tree editor's commands without the window: nodes made by type name,
// renaming, what an inserted file becomes by its type, one node written as a
// file (golden file), and field values edited as text, where a refused answer
// changes nothing and a list answer replaces the whole list.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <string>
#include <vector>

#include "edit/NodeCommands.h"
#include "interaction/PickWorld.h"
#include "media/ReadVrmlFile.h"
#include "nodes/media/YvMovieTexture.h"
#include "nodes/media/YvSound.h"
#include "nodes/media/YvTexture.h"
#include "support/ScriptedQuestions.h"
#include "support/TempDir.h"
#include "nodes/grouping/Yv2Inline.h"
#include "nodes/grouping/YvAnchor.h"
#include "vrml/YvMFields.h"
#include "vrml/YvMFString.h"
#include "vrml/YvScene.h"
#include "vrml/YvString.h"

using namespace nodecommand;
using testsupport::ScriptedQuestions;

namespace {

// Golden files are looked up in the source tree rather than the build directory, so the test finds
// them wherever it runs.
const std::string kGolden = std::string(TOVEL_SOURCE_DIR) + "/tests/edit/golden/";

// Everything reported, in order, as "kind: text".
class OrderedReporter : public Reporter {
public:
    int Error(const char* text) override { return Note("error", text); }
    int Warning(const char* text) override { return Note("warning", text); }
    int Status(const char* text) override { return Note("status", text); }
    int Trace(const char* text) override { return Note("trace", text); }
    // Matches whole entries, so a check must give kind, colon, blank and text exactly.
    bool Has(const std::string& entry) const {
        for (const std::string& e : log)
            if (e == entry) return true;
        return false;
    }
    std::vector<std::string> log;

private:
    // Each report is appended in arrival order and every kind returns 0.
    int Note(const char* kind, const char* text) {
        log.push_back(std::string(kind) + ": " + text);
        return 0;
    }
};

// The field's value as text; a null string reads as empty, so comparisons never see a null
// pointer.
std::string Text(const YvField& field) {
    YvString text;
    field.get(text);
    return text.getString() ? text.getString() : "";
}

// The single url, or "?" for any other count, so a missing or extra url fails the comparison
// visibly.
std::string Url(const YvMFString& url) { return url.getNum() == 1 ? url.getString(0) : "?"; }

}  // namespace

TEST(NodeCommands, NewNodesAreMadeByVrml2TypeName) {
    struct Case {
        const char* typed;
        const char* type;  // null: no such type
    };
    // Blanks around the typed name are trimmed; an unknown or empty name gives no node and a
    // warning naming the type as typed.
    const Case cases[] = {
        {"Transform", "Transform"}, {" Shape ", "Shape"}, {"Material", "Material"},
        {"Separator", "Separator"}, {"Nope", nullptr},    {"", nullptr},
    };
    for (const Case& c : cases) {
        OrderedReporter reporter;
        YvRef<YvNode> node = MakeNodeOfType(c.typed, nullptr, &reporter);
        if (!c.type) {
            EXPECT_FALSE(node) << c.typed;
            ASSERT_FALSE(reporter.log.empty()) << c.typed;
            EXPECT_EQ(reporter.log.back(), "warning: Node type " + std::string(c.typed) + " unknown");
            continue;
        }
        ASSERT_TRUE(node) << c.typed;
        EXPECT_STREQ(node->getTypeName(), c.type) << c.typed;
        EXPECT_TRUE(node->getName().isEmpty()) << c.typed;
        EXPECT_TRUE(reporter.log.empty()) << c.typed;
    }
    // GetTypeName gives the class name, Yv2Material, where getTypeName gave the VRML name
    // Material.
    EXPECT_EQ(std::string(MakeNodeOfType("Material", nullptr, nullptr)->GetTypeName()), "Yv2Material");
    // The list offered for new nodes has 30 entries, its last being the empty name.
    EXPECT_EQ(NewNodeTypeNames().size(), 30u);
    EXPECT_EQ(NewNodeTypeNames().back(), "");
}

TEST(NodeCommands, RenameFollowsTheVrml2IdentifierRules) {
    // Blanks and dots become underscores and a leading digit gets an underscore put in front, so
    // "1st" is stored as "_1st"; an empty answer leaves an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"door", "door"}, {"a b", "a_b"}, {"1st", "_1st"}, {"x.y", "x_y"}, {"", ""}};
    for (const auto& [typed, stored] : cases) {
        YvRef<YvNode> node = MakeNodeOfType("Group", nullptr, nullptr);
        // Naming the node first shows that an empty answer clears an existing name rather than
        // keeping it.
        RenameNode(*node, "old");
        RenameNode(*node, typed);
        EXPECT_STREQ(node->getName().getString(), stored) << typed;
    }
}

TEST(NodeCommands, InsertedFilesBecomeNodesByType) {
    TempDir dir;
    struct Case {
        const char* file;
        std::vector<bool> answers;
        const char* question;  // null: none asked
        const char* type;
    };
    // A .wrl is offered as an Inline and a .gif as a MovieTexture, each after one question, and a
    // no to the gif gives an ImageTexture; other image, page and sound files, uppercase extensions
    // included, are placed without a question.
    const Case cases[] = {
        {"world.wrl", {true}, "Insert %s as Inline node ?", "Inline"},
        {"anim.gif", {true}, "Insert %s as MovieTexture ?", "MovieTexture"},
        {"anim.gif", {false}, "Insert %s as MovieTexture ?", "ImageTexture"},
        {"photo.JPG", {}, nullptr, "ImageTexture"},
        {"shot.png", {}, nullptr, "ImageTexture"},
        {"page.html", {}, nullptr, "Anchor"},
        {"tune.mid", {}, nullptr, "Sound"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.file;
        ScriptedQuestions questions;
        questions.answers.assign(c.answers.begin(), c.answers.end());
        OrderedReporter reporter;
        // None of these files is ever written, so only the name decides the node, and the path is
        // stored exactly as given.
        InsertedFile made = NodesForFile(path, nullptr, &reporter);
        ASSERT_TRUE(made.made) << c.file;
        EXPECT_TRUE(made.read.empty()) << c.file;
        EXPECT_STREQ(made.made->getTypeName(), c.type) << c.file;
        if (c.question) {
            char question[512];
            // The expected question is the template with the full path put in for %s.
            std::snprintf(question, sizeof question, c.question, path.c_str());
            EXPECT_EQ(questions.asked, std::vector<std::string>{question}) << c.file;
        } else {
            EXPECT_TRUE(questions.asked.empty()) << c.file;
        }
        // A Sound holds the file in its clip.
        YvNode* holder = made.made.get();
        if (auto* sound = dynamic_cast<YvSound*>(holder)) holder = sound->source.getValue();
        // The url field is looked up by name on the node, or on a Sound's clip, and must hold
        // exactly the path.
        YvField* url = holder ? holder->getField("url") : nullptr;
        ASSERT_NE(url, nullptr) << c.file;
        EXPECT_EQ(Url(static_cast<YvMFString&>(*url)), path) << c.file;
    }

    // A sound is a Sound, not spatialised, playing a looping AudioClip of the file.
    InsertedFile sound = NodesForFile(dir / "clip.wav", nullptr, nullptr);
    auto* s = dynamic_cast<YvSound*>(sound.made.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->spatialize.getValue());
    auto* clip = dynamic_cast<YvAudioClip*>(s->source.getValue());
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->loop.getValue());
    EXPECT_EQ(Url(clip->url), dir / "clip.wav");
}

TEST(NodeCommands, VrmlFileReadInGivesItsNodesAndLendsDeclarations) {
    TempDir dir;
    // One PROTO, two DEF nodes and a ROUTE between them; reading the file in must give both nodes
    // in file order and add the PROTO and the ROUTE to the open world.
    WriteFile(dir / "two.wrl",
              "#VRML V2.0 utf8\nPROTO Knob [] { Sphere {} }\nDEF A TimeSensor {}\nDEF B TimeSensor {}\n"
              "ROUTE B.isActive TO A.set_enabled\n");
    // Stops inside its open brackets, so it cannot be read.
    WriteFile(dir / "broken.wrl", "#VRML V2.0 utf8\nTransform { children [ Shape { geometry Box { size 1 2 } \n");
    PickWorld world("Shape { geometry Box {} }");
    // Counts taken before the read, so the checks measure only what it added.
    const int protos = world.world->protos.getNum();
    const int routes = world.world->routes.getNum();

    ScriptedQuestions questions;
    OrderedReporter reporter;
    InsertedFile two = NodesForFile(dir / "two.wrl", world.browser.get(), &reporter);
    // Read in, the file gives no single made node; its top-level nodes come back in read instead.
    EXPECT_FALSE(two.made);
    ASSERT_EQ(two.read.size(), 2u);
    EXPECT_STREQ(two.read[0]->getName().getString(), "A");
    EXPECT_STREQ(two.read[1]->getName().getString(), "B");
    EXPECT_EQ(world.world->protos.getNum(), protos + 1);
    EXPECT_EQ(world.world->routes.getNum(), routes + 1);
    // Exactly one question is asked even though no answer was scripted.
    EXPECT_EQ(questions.asked.size(), 1u);

    // A file that does not read, or does not open, places nothing and is reported.
    for (const char* file : {"broken.wrl", "missing.wrl"}) {
        OrderedReporter failed;
        InsertedFile none = NodesForFile(dir / file, world.browser.get(), &failed);
        EXPECT_FALSE(none.ok()) << file;
        EXPECT_FALSE(failed.log.empty()) << file;
    }
}

TEST(NodeCommands, SavedNodeMatchesItsGoldenFileAndReadsBack) {
    TempDir dir;
    // The door holds an instance of the world's own PROTO, and the written file must still read
    // back on its own as a single node.
    PickWorld world(
        "PROTO Knob [ field SFColor tint 1 0 0 ] { Shape { appearance Appearance { material Material { "
        "diffuseColor IS tint } } geometry Sphere {} } }\n"
        "DEF door Transform { translation 0 1 0 children [ Knob { tint 0 0 1 } Shape { geometry Box {} } ] }");
    OrderedReporter reporter;
    const std::string path = dir / "door.wrl";
    ASSERT_TRUE(WriteNodeFile(*world.Find("door"), path, world.browser.get(), &reporter));
    // On success the only report is the status line with the path.
    EXPECT_EQ(reporter.log, std::vector<std::string>{"status: Writing file " + path + "..."});
    const std::string written = ReadFile(path);
    const std::string goldenPath = kGolden + "saved-node.wrl";
    const std::string golden = ReadFile(goldenPath);
    // Without its golden file the test fails: the output shown is the text to
    // check in after reading it through.
    EXPECT_FALSE(golden.empty()) << "no golden file " << goldenPath;
    EXPECT_EQ(written, golden);
    // The write leaves no path.tmp file beside the result.
    EXPECT_FALSE(Exists(path + ".tmp"));

    YvRef<YvScene> back(new YvScene());
    OrderedReporter reading;
    // Read into a fresh scene, the file must give one top-level node still named door; on failure
    // the number of reports is shown.
    EXPECT_EQ(ReadVrmlFile(path.c_str(), &reading, back.get(), 0), 0) << reading.log.size();
    ASSERT_EQ(back->children.getNum(), 1);
    EXPECT_STREQ(back->children.get1Value(0)->getName().getString(), "door");

    // A VRML 1.0 world writes a VRML 1.0 file.
    PickWorld old("#VRML V1.0 ascii\nDEF Cap Cube {}", false);
    ASSERT_TRUE(WriteNodeFile(*old.Find("Cap"), dir / "cap.VRML", old.browser.get(), nullptr));
    // rfind at position 0 tests that the file begins with the VRML 1.0 header and the writer line;
    // the capitalised .VRML extension is accepted.
    EXPECT_EQ(ReadFile(dir / "cap.VRML").rfind("#VRML V1.0 ascii\n#written by tovel 2.05\n", 0), 0u);
}

TEST(NodeCommands, SavingRefusesOtherExtensionsAndUnwritablePaths) {
    TempDir dir;
    PickWorld world("DEF box Shape { geometry Box {} }");
    struct Case {
        const char* file;
        const char* refusal;
    };
    // Only VRML files are written: x.txt and the bare name wrl, which has no extension, get a
    // warning, and a missing folder gives an error with the path and the system's reason.
    const Case cases[] = {
        {"x.txt", "warning: Operation not supported in this version"},
        {"wrl", "warning: Operation not supported in this version"},
        {"no/such/folder/x.wrl", "error: Can't write file %s: No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.file;
        OrderedReporter reporter;
        EXPECT_FALSE(WriteNodeFile(*world.Find("box"), path, world.browser.get(), &reporter)) << c.file;
        ASSERT_FALSE(reporter.log.empty()) << c.file;
        // The status line comes first even when the write is refused, and neither the target nor a
        // .tmp file is left.
        EXPECT_EQ(reporter.log.front(), "status: Writing file " + path + "...") << c.file;
        char refusal[512];
        std::snprintf(refusal, sizeof refusal, c.refusal, path.c_str());
        EXPECT_EQ(reporter.log.back(), refusal) << c.file;
        EXPECT_FALSE(Exists(path)) << c.file;
        EXPECT_FALSE(Exists(path + ".tmp")) << c.file;
    }
    // A read-only file is refused and stays as it was.
    const std::string locked = dir / "locked.wrl";
    WriteFile(locked, "old");
    // Mode 0444 makes the file read-only; the refusal must leave its text "old" as it was.
    std::filesystem::permissions(locked, std::filesystem::perms(0444));
    OrderedReporter reporter;
    EXPECT_FALSE(WriteNodeFile(*world.Find("box"), locked, world.browser.get(), &reporter));
    ASSERT_FALSE(reporter.log.empty());
    EXPECT_EQ(reporter.log.back(), "error: Can't write file " + locked + ": the file is read-only");
    EXPECT_EQ(ReadFile(locked), "old");
    // The question has two blanks before the path, and the Inline made for the path takes the
    // given node itself as its one child, compared by pointer.
    EXPECT_EQ(ReplaceByInlineQuestion("/a/b.wrl"), "Replace node by Inline to  /a/b.wrl ?");
    YvRef<YvNode> inlined = MakeInlineFor("/a/b.wrl", {world.Find("box")}, nullptr);
    auto* node = dynamic_cast<Yv2Inline*>(inlined.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Url(node->url), "/a/b.wrl");
    ASSERT_EQ(node->children.getNum(), 1);
    EXPECT_EQ(node->children.get1Value(0), world.Find("box"));
}

TEST(NodeCommands, FieldEditStartsFromTheValueText) {
    PickWorld world(
        "DEF T Transform { translation 0 1 0 }\nDEF M Material { diffuseColor 1 0 0 }\n"
        "DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\nDEF F Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 2 2 2 ] }\n"
        "DEF K Color { color [ 1 0 0, 0 0 1 ] }\nDEF S Shape { geometry Box {} }\nDEF G Group { children [ Shape {} Shape {} ] }\nDEF W WorldInfo { title \"hall\" }");
    struct Case {
        const char* name;
        const char* node;
        const char* field;
        int element, mode;
        bool editable;
        int shownMode;
        const char* text;
        const char* prompt;
    };
    // Mode 0 shows a colour field as a colour edit (mode 2), 1 forces plain text and 2 forces the
    // colour edit even for a vector. A list of three values is shown whole, one of five only by
    // element, and an element past the end or a node field is not editable. The prompt names the
    // field's type, the list type even for one element.
    const Case cases[] = {
        {"single value", "T", "translation", -1, 0, true, 0, "0 1 0", "New SFVec3f Field value"},
        {"colour edits as colour", "M", "diffuseColor", -1, 0, true, 2, "1 0 0", "New SFColor Field value"},
        {"colour as string", "M", "diffuseColor", -1, 1, true, 1, "1 0 0", "New SFColor Field value"},
        {"forced colour", "T", "translation", -1, 2, true, 2, "0 1 0", "New SFVec3f Field value"},
        {"three values", "C", "point", -1, 0, true, 0, "[0 0 0, 1 0 0, 0 1 0]", "New MFVec3f Field value"},
        {"five values", "F", "point", -1, 0, false, 0, "[ ....]", "New MFVec3f Field value"},
        {"element of five", "F", "point", 4, 0, true, 0, "2 2 2", "New MFVec3f Field value"},
        {"element past the end", "F", "point", 5, 0, false, 0, "[ ....]", "New MFVec3f Field value"},
        {"colour element", "K", "color", 1, 0, true, 2, "0 0 1", "New MFColor Field value"},
        {"node", "S", "geometry", -1, 0, false, 0, "[ ....]", "New SFNode Field value"},
        {"nodes", "G", "children", -1, 0, false, 0, "[ ....]", "New MFNode Field value"},
        {"string", "W", "title", -1, 0, true, 0, "hall", "New SFString Field value"},
    };
    for (const Case& c : cases) {
        // An element of -1 edits the whole field.
        FieldEdit edit = BeginFieldEdit(world.Find(c.node)->getField(c.field), c.element, c.mode);
        EXPECT_EQ(edit.editable, c.editable) << c.name;
        EXPECT_EQ(edit.mode, c.shownMode) << c.name;
        if (c.editable) {
            EXPECT_EQ(edit.text, c.text) << c.name;
        }
        EXPECT_EQ(edit.prompt, c.prompt) << c.name;
    }
    // With no field nothing is editable and the prompt names no type.
    FieldEdit none = BeginFieldEdit(nullptr, -1, 0);
    EXPECT_FALSE(none.editable);
    EXPECT_EQ(none.prompt, "New Field value");
}

TEST(NodeCommands, StoredAnswersReplaceValuesOrChangeNothing) {
    struct Case {
        const char* name;
        const char* world;  // DEF N ...
        const char* field;
        int element;
        const char* answer;
        bool accepted;
        const char* after;
    };
    const char* const kThree = "DEF N Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }";
    // An answer without brackets replaces a whole list by that one value and an element answer
    // changes only that element. An answer that reads only in part is refused whole, so no value
    // from it is kept. Colour text with six decimals is stored and read back in its short form.
    const Case cases[] = {
        {"list answer replaces the whole list", kThree, "point", -1, "[1 1 1, 2 2 2]", true, "[1 1 1, 2 2 2]"},
        {"one value replaces the whole list", kThree, "point", -1, "5 5 5", true, "5 5 5"},
        {"element", kThree, "point", 1, "9 9 9", true, "[0 0 0, 9 9 9, 0 1 0]"},
        {"element half read", kThree, "point", 1, "9 9 x", false, "[0 0 0, 1 0 0, 0 1 0]"},
        {"list half read", kThree, "point", -1, "[7 7 7, 8 x]", false, "[0 0 0, 1 0 0, 0 1 0]"},
        {"empty list gets a value", "DEF N Coordinate {}", "point", -1, "1 2 3", true, "1 2 3"},
        {"single value", "DEF N Transform {}", "translation", -1, "0 2 0", true, "0 2 0"},
        {"single value refused", "DEF N Transform { translation 0 1 0 }", "translation", -1, "up", false, "0 1 0"},
        {"colour text", "DEF N Material {}", "diffuseColor", -1, "0.500000 0.250000 1.000000", true, "0.5 0.25 1"},
    };
    for (const Case& c : cases) {
        PickWorld world(c.world);
        YvField* field = world.Find("N")->getField(c.field);
        ASSERT_NE(field, nullptr) << c.name;
        // Kept so a refused answer can be checked for leaving the default flag as it was.
        const bool wasDefault = field->isDefault();
        OrderedReporter reporter;
        EXPECT_EQ(StoreFieldEdit(*field, c.element, c.answer, &reporter), c.accepted) << c.name;
        EXPECT_EQ(Text(*field), c.after) << c.name;
        // An accepted answer reports nothing and leaves the field marked changed and no longer
        // default.
        if (c.accepted) {
            EXPECT_TRUE(reporter.log.empty()) << c.name;
            EXPECT_FALSE(field->isDefault()) << c.name;
            EXPECT_TRUE(field->isChanged()) << c.name;
        } else {
            // The warning uses the acute accent character U+00B4 in place of an apostrophe and
            // quotes the answer as typed.
            EXPECT_EQ(reporter.log.back(), "warning: Can\u00b4t set field to new value '" + std::string(c.answer) + "'")
                << c.name;
            EXPECT_EQ(field->isDefault(), wasDefault) << c.name;
        }
    }
}

TEST(NodeCommands, ColourEditsAndElementTexts) {
    YvSFColor colour(0.5f, 0.25f, 1);
    struct Case {
        const YvField* field;
        const char* text;
        float r, g, b;
    };
    // A colour field gives its own value and ignores the text; without one, three numbers in the
    // text are used, while a list or a word gives black. rgb starts at 9 so every case shows the
    // values were written.
    const Case cases[] = {
        {&colour, "0 0 0", 0.5f, 0.25f, 1},
        {nullptr, "0.2 0.4 0.6", 0.2f, 0.4f, 0.6f},
        {nullptr, "[1 0 0, 0 1 0]", 0, 0, 0},
        {nullptr, "red", 0, 0, 0},
    };
    for (const Case& c : cases) {
        float rgb[3] = {9, 9, 9};
        StartColour(c.field, c.text, rgb);
        EXPECT_FLOAT_EQ(rgb[0], c.r) << c.text;
        EXPECT_FLOAT_EQ(rgb[1], c.g) << c.text;
        EXPECT_FLOAT_EQ(rgb[2], c.b) << c.text;
    }
    const float rgb[3] = {0.5f, 0.25f, 1};
    // Six decimals per channel, the same form the stored-answer test feeds back as colour text.
    EXPECT_EQ(ColourText(rgb), "0.500000 0.250000 1.000000");

    YvMFVec3f points;
    const Point3 values[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    points.setValues(3, values);
    // An element's item text is its value, then # and its position counted from 1, so index 2
    // shows #3.
    EXPECT_EQ(ElementItemText(points, 2), "0 0 1 #3");
}
