// The tree editor's New, Rename, Insert File, Save As and field editing
// commands on the live world in the program's window under a virtual display,
// with their dialogs answered from the test.
#include "WindowFixture.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>

#include "app/DNewNodeDialog.h"
#include "app/DStringDialog.h"
#include "app/DTreeEditor.h"
#include "app/TreeEditorCommands.h"
#include "edit/YNodeClipboard.h"
#include "nodes/media/YvSound.h"
#include "support/ScriptedQuestions.h"
#include "nodes/grouping/Yv2Inline.h"
#include "vrml/YvMFields.h"
#include "nodes/grouping/Yv2Group.h"

namespace {

using namespace windowtest;
using testsupport::ScriptedQuestions;

// Five points in c, which the tree shows folded as "point[ ....]" until its elements are opened.
const char* const kWorld =
    "#VRML V2.0 utf8\n"
    "DEF a Transform { translation 0 1 0 children [ DEF b Shape { geometry Box {} } ] }\n"
    "DEF k Material { diffuseColor 1 0 0 }\n"
    "DEF c Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 0, 2 2 2 ] }\n";

// The first item with the text, depth first.
TreeItem FindItem(DTreeEditor& editor, const std::string& text, TreeItem under = kTreeRoot) {
    // Only items already in the tree are searched, so a node's fields can be found only after
    // Fill. A child's subtree is searched before the next sibling, and null comes back when no
    // item matches.
    for (TreeItem item = editor.FirstChild(under); item; item = editor.NextSibling(item)) {
        if (editor.ItemText(item) == text) return item;
        if (TreeItem found = FindItem(editor, text, item)) return found;
    }
    return nullptr;
}

// Answers the modal dialogs: the new-node and prompt dialogs get `text`, the
// colour dialog `colour`, file dialogs are cancelled; what was shown is kept.
struct DialogAnswers {
    DialogAnswers() {
        // The handler that was installed is kept so the destructor can restore it. The lambda
        // captures this, so the object must stay where it was made while its handler is installed.
        previous = SetModalDialogHandler([this](wxDialog& dialog) {
            if (auto* node = dynamic_cast<DNewNode*>(&dialog)) {
                shown.push_back("new node");
                node->SetTypeName(text);
            } else if (auto* prompt = dynamic_cast<DStringDialog*>(&dialog)) {
                shown.push_back(dialog.FindWindow(DStringDialog::kPrompt)->GetLabel().utf8_string());
                offered = static_cast<wxTextCtrl*>(dialog.FindWindow(DStringDialog::kText))->GetValue().utf8_string();
                prompt->SetText(text);
            } else if (auto* chooser = dynamic_cast<wxColourDialog*>(&dialog)) {
                shown.push_back("colour");
                offered = chooser->GetColourData().GetColour().GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
                // The colour dialog has no data to transfer, so the chosen colour is set and OK
                // returned directly.
                chooser->GetColourData().SetColour(colour);
                return wxID_OK;
            } else {
                shown.push_back("other");
                return wxID_CANCEL;
            }
            // The new-node and prompt dialogs accept only if their own validation of the set text
            // passes, so a refused text comes back as Cancel.
            return dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
        });
    }
    ~DialogAnswers() { SetModalDialogHandler(previous); }

    ModalDialogHandler previous;
    std::string text;
    // Pure green, which the editor writes as "0 1 0" in an SFColor field.
    wxColour colour{0, 255, 0};
    std::string offered;
    std::vector<std::string> shown;
};

class WindowTreeEditorCommands : public WindowTest {
protected:

    DTreeEditor& Open() {
        WriteWorld("world.wrl", kWorld);
        Start();
        Command(cmd::kTreeEditor);
        DTreeEditor* editor = frame->View()->treeEditor;
        EXPECT_NE(editor, nullptr);
        // The world shows as one item whose fields hold the top-level nodes;
        // every test works below the Transform.
        if (editor) {
            // Filling Scene first makes the top-level nodes visible, and filling a Transform then
            // shows its fields, children included.
            Fill(*editor, "Scene");
            Fill(*editor, "a Transform");
        }
        return *editor;
    }
    // Looks a node up by its DEF name in the current scene, or gives null.
    YvNode* Find(const char* name) { return frame->View()->browser->GetScene()->findNode(YvAtom(name)); }
    // Relies on node a being a Transform, which kWorld guarantees.
    YvMFNode& ChildrenOfA() { return static_cast<Yv2Group*>(Find("a"))->children; }
    // Fills a node item with its fields, as a double click does.
    void Fill(DTreeEditor& editor, const char* text) {
        TreeItem item = FindItem(editor, text);
        ASSERT_NE(item, nullptr) << text;
        editor.OnItemDoubleClick(item);
    }
    void Select(DTreeEditor& editor, const char* text, TreeItem under = kTreeRoot) {
        TreeItem item = FindItem(editor, text, under);
        ASSERT_NE(item, nullptr) << text;
        editor.SelectItem(item);
    }
    std::string Selected(DTreeEditor& editor) { return editor.ItemText(editor.SelectedItem()); }
    // Everything reported: the console and the boxes.
    std::string Reported(const std::vector<std::string>& more = {}) {
        // Console output first, then the reported boxes, the messages and any extra lines, each on
        // its own line, so a search covers every way an error can be reported.
        std::string all = Console();
        for (const auto& list : {boxes, messages, more})
            for (const std::string& text : list) all += text + "\n";
        return all;
    }
};

}  // namespace

TEST_F(WindowTreeEditorCommands, NewPlacesAnUnnamedNodeAfterTheSelectionWithAllItsFields) {
    DTreeEditor& editor = Open();
    DialogAnswers answers;
    Select(editor, "b Shape");
    answers.text = "Transform";
    // New inserts after the selected b, so the node made lands at index 1.
    editor.DoCommand(DTreeEditor::kNew);
    ASSERT_EQ(ChildrenOfA().getNum(), 2);
    YvNode* made = ChildrenOfA().get1Value(1);
    EXPECT_STREQ(made->getTypeName(), "Transform");
    EXPECT_TRUE(made->getName().isEmpty());
    EXPECT_EQ(Selected(editor), "Transform");
    // The new item is filled at once, its translation shown at the default 0 0 0.
    EXPECT_NE(FindItem(editor, "translation 0 0 0 # exposedField SFVec3f", editor.SelectedItem()), nullptr);
    EXPECT_EQ(editor.editCount, 1);

    // An unknown type name is reported and inserts nothing. editCount stays 1, and the clipboard
    // still holds the node the first New made.
    answers.text = "Nope";
    editor.DoCommand(DTreeEditor::kNew);
    EXPECT_NE(Reported().find("Node type Nope unknown"), std::string::npos) << Reported();
    ASSERT_EQ(editor.clipboard->Count(), 1);
    EXPECT_EQ(editor.clipboard->content.get1Value(0), made);
    EXPECT_EQ(ChildrenOfA().getNum(), 2);
    EXPECT_EQ(editor.editCount, 1);
    EXPECT_EQ(answers.shown, (std::vector<std::string>{"new node", "new node"}));
}

TEST_F(WindowTreeEditorCommands, RenameGivesAValidNameAndANewItem) {
    DTreeEditor& editor = Open();
    DialogAnswers answers;
    Select(editor, "b Shape");
    // The space in "a b" is not valid in a name and becomes an underscore, giving "a_b".
    answers.text = "a b";
    editor.DoCommand(DTreeEditor::kRename);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"New Node Name"});
    EXPECT_EQ(answers.offered, "b");
    EXPECT_STREQ(ChildrenOfA().get1Value(0)->getName().getString(), "a_b");
    EXPECT_EQ(Selected(editor), "a_b Shape");
    EXPECT_EQ(FindItem(editor, "b Shape"), nullptr);
    // A rename is not counted as an edit.
    EXPECT_EQ(editor.editCount, 0);

    Select(editor, "children # exposedField MFNode");
    // A field item cannot be renamed; the refusal comes before any dialog, so shown stays at one
    // entry.
    editor.DoCommand(DTreeEditor::kRename);
    EXPECT_NE(Reported().find("Can\u00b4t rename this object"), std::string::npos) << Reported();
    EXPECT_EQ(answers.shown.size(), 1u);
}

TEST_F(WindowTreeEditorCommands, InsertFilePlacesWhatTheFileBecomes) {
    DTreeEditor& editor = Open();
    WriteFile(work / "two.wrl", "#VRML V2.0 utf8\nDEF p Shape { geometry Sphere {} }\nDEF q Shape { geometry Cone {} }\n");

    // A cancelled file dialog inserts nothing.
    DialogAnswers answers;
    const TreeItem a = FindItem(editor, "a Transform");
    Select(editor, "children # exposedField MFNode", a);
    // The answers helper cancels file dialogs, so nothing is inserted.
    editor.DoCommand(DTreeEditor::kInsertFile);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"other"});
    EXPECT_EQ(ChildrenOfA().getNum(), 1);

    // A .wav file becomes a Sound with a looping AudioClip, inserted at the front of the children
    // before b.
    ASSERT_TRUE(InsertFileAt(editor, work / "clip.wav"));
    ASSERT_EQ(ChildrenOfA().getNum(), 2);
    auto* sound = dynamic_cast<YvSound*>(ChildrenOfA().get1Value(0));
    ASSERT_NE(sound, nullptr);
    auto* clip = dynamic_cast<YvAudioClip*>(sound->source.getValue());
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->loop.getValue());
    EXPECT_EQ(Selected(editor), "Sound");

    {
        ScriptedQuestions questions;
        questions.answers = {false};
        Select(editor, "children # exposedField MFNode", a);
        // Declining the Inline question inserts a Group holding the file's two nodes, again at
        // index 0.
        ASSERT_TRUE(InsertFileAt(editor, work / "two.wrl"));
        EXPECT_EQ(questions.asked, std::vector<std::string>{"Insert " + (work / "two.wrl") + " as Inline node ?"});
    }
    ASSERT_EQ(ChildrenOfA().getNum(), 3);
    auto* group = dynamic_cast<Yv2Group*>(ChildrenOfA().get1Value(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children.getNum(), 2);
    EXPECT_STREQ(group->children.get1Value(1)->getName().getString(), "q");
    // Both file inserts count as edits; the cancelled one does not.
    EXPECT_EQ(editor.editCount, 2);

    // A field that holds no nodes takes no file.
    Select(editor, "translation 0 1 0 # exposedField SFVec3f");
    EXPECT_FALSE(InsertFileAt(editor, work / "clip.wav"));
    EXPECT_NE(Reported().find("Can\u00b4t insert file on this object"), std::string::npos) << Reported();
    EXPECT_EQ(editor.editCount, 2);
}

TEST_F(WindowTreeEditorCommands, SaveAsWritesTheNodeAndMayReplaceItByAnInline) {
    DTreeEditor& editor = Open();
    YvNode* b = Find("b");
    Select(editor, "b Shape");
    // The .txt name is refused with a message and no file is written.
    EXPECT_FALSE(SaveNodeTo(editor, work / "b.txt"));
    EXPECT_NE(Reported().find("Operation not supported in this version"), std::string::npos) << Reported();
    EXPECT_FALSE(Exists(work / "b.txt"));
    // A name chosen without an extension is written with ".wrl"; the chooser
    // starts in the shown world's folder.
    {
        ScriptedQuestions questions;
        questions.answers = {false};
        std::string startedIn;
        ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
            auto* chooser = dynamic_cast<wxFileDialog*>(&dialog);
            if (!chooser) return int(wxID_CANCEL);
            startedIn = chooser->GetDirectory().utf8_string();
            chooser->SetPath(wxString::FromUTF8(work / "plain"));
            // The path is set through the chooser, and the test pumps until the chooser reports it
            // back.
            Pump([&] { return chooser->GetPath().utf8_string() == work / "plain"; });
            return int(wxID_OK);
        });
        Select(editor, "b Shape");
        editor.DoCommand(DTreeEditor::kSaveNode);
        SetModalDialogHandler(previous);
        EXPECT_TRUE(Exists(work / "plain.wrl")) << Reported();
        // The chooser started in the folder of the shown world.
        EXPECT_EQ(startedIn, std::filesystem::path(ThemeFile("world.wrl")).parent_path().string());
    }

    for (bool replace : {false, true}) {
        ScriptedQuestions questions;
        // Answers no in the first pass and yes in the second to the question whether the saved
        // node is replaced by an Inline.
        questions.answers = {replace};
        const std::string path = work / (replace ? "replaced.wrl" : "kept.wrl");
        Select(editor, "b Shape");
        ASSERT_TRUE(SaveNodeTo(editor, path)) << replace;
        // rfind from position 0 is a test that the file starts with the header and b's DEF.
        EXPECT_EQ(ReadFile(path).rfind("#VRML V2.0 utf8\n#written by tovel 2.05\n\nDEF b Shape", 0), 0u) << ReadFile(path);
        EXPECT_EQ(questions.asked, std::vector<std::string>{"Replace node by Inline to  " + path + " ?"});
        YvNode* first = ChildrenOfA().get1Value(0);
        ASSERT_EQ(ChildrenOfA().getNum(), 1);
        if (!replace) {
            EXPECT_EQ(first, b);
            // Saving without replacing keeps b in place and is not an edit.
            EXPECT_EQ(editor.editCount, 0);
            continue;
        }
        auto* inlined = dynamic_cast<Yv2Inline*>(first);
        ASSERT_NE(inlined, nullptr);
        EXPECT_EQ(std::string(inlined->url.getString(0)), path);
        ASSERT_EQ(inlined->children.getNum(), 1);
        // The Inline points at the saved file and holds the original b object as its child.
        EXPECT_EQ(inlined->children.get1Value(0), b);
        EXPECT_EQ(Selected(editor), "Inline");
        EXPECT_EQ(editor.editCount, 1);
    }

    Select(editor, "translation 0 1 0 # exposedField SFVec3f");
    editor.DoCommand(DTreeEditor::kSaveNode);
    // Only a node item can be saved; a field item is refused with a message.
    EXPECT_NE(Reported().find("Can only save a selected node"), std::string::npos) << Reported();
}

TEST_F(WindowTreeEditorCommands, FieldValuesAreEditedAsTextColourOrElement) {
    DTreeEditor& editor = Open();
    DialogAnswers answers;
    Fill(editor, "k Material");
    Fill(editor, "c Coordinate");

    Select(editor, "translation 0 1 0 # exposedField SFVec3f");
    answers.text = "0 2 0";
    editor.DoCommand(DTreeEditor::kEdit);
    EXPECT_EQ(answers.shown, std::vector<std::string>{"New SFVec3f Field value"});
    // The prompt's title names the field type, and its text starts as the current value.
    EXPECT_EQ(answers.offered, "0 1 0");
    EXPECT_NE(FindItem(editor, "translation 0 2 0 # exposedField SFVec3f"), nullptr);
    EXPECT_EQ(editor.editCount, 1);

    // A colour field opens the colour dialog on "&Edit"; as a string it is text.
    Select(editor, "diffuseColor 1 0 0 # exposedField SFColor");
    editor.DoCommand(DTreeEditor::kEdit);
    EXPECT_EQ(answers.shown.back(), "colour");
    // The dialog is offered red as CSS text. The green answer is stored as "0 1 0".
    EXPECT_EQ(answers.offered, "rgb(255, 0, 0)");
    EXPECT_NE(FindItem(editor, "diffuseColor 0 1 0 # exposedField SFColor"), nullptr);
    Select(editor, "diffuseColor 0 1 0 # exposedField SFColor");
    answers.text = "0 0 1";
    editor.DoCommand(DTreeEditor::kEditString);
    EXPECT_EQ(answers.shown.back(), "New SFColor Field value");
    EXPECT_NE(FindItem(editor, "diffuseColor 0 0 1 # exposedField SFColor"), nullptr);
    // Three edits so far: the translation, the colour by dialog and the colour by text.
    EXPECT_EQ(editor.editCount, 3);

    // Five values are not edited as one text; their elements are.
    const size_t shown = answers.shown.size();
    Select(editor, "point[ ....] # exposedField MFVec3f");
    editor.DoCommand(DTreeEditor::kEdit);
    EXPECT_NE(Reported().find("Can\u00b4t edit this object"), std::string::npos) << Reported();
    // The refusal comes before any dialog, so nothing new was shown.
    EXPECT_EQ(answers.shown.size(), shown);
    editor.OnItemDoubleClick(FindItem(editor, "point[ ....] # exposedField MFVec3f"));
    // Element items are numbered from 1, so "#2" is the second point, index 1 in the field.
    Select(editor, "1 0 0 #2");
    answers.text = "9 9 9";
    editor.DoCommand(DTreeEditor::kEdit);
    EXPECT_NE(FindItem(editor, "9 9 9 #2"), nullptr);
    const auto& point = static_cast<YvMFVec3f&>(*Find("c")->getField("point"));
    ASSERT_EQ(point.getNum(), 5);
    EXPECT_EQ(point.getValues()[1], Point3(9, 9, 9));
    EXPECT_EQ(editor.editCount, 4);

    // A refused answer changes nothing and is not an edit.
    Select(editor, "9 9 9 #2");
    answers.text = "9 x";
    editor.DoCommand(DTreeEditor::kEdit);
    EXPECT_NE(Reported().find("Can\u00b4t set field to new value '9 x'"), std::string::npos) << Reported();
    EXPECT_EQ(point.getValues()[1], Point3(9, 9, 9));
    EXPECT_EQ(editor.editCount, 4);
}
