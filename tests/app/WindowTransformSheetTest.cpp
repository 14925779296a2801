// The "Transform" tool sheet in the program's window under a virtual display:
// opened with F8, its pages switched, its controls changed and closed.
#include "WindowFixture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/Commands.h"
#include "app/DTransformSheet.h"
#include "app/DTreeEditor.h"
#include "edit/TreeItems.h"
#include "core/YTransformHandlers.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/Yv2Transform.h"

namespace {

using namespace windowtest;

const char* const kTransformWorld =
    "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\n"
    "DEF T Transform { children Shape { geometry Box { size 4 4 4 } } }\n";


// Setting the box alone sends no event, so the wxEVT_CHECKBOX event the sheet listens for is built
// and processed by hand, with its Int set to 1 for checked and 0 for unchecked. A failed ASSERT
// here leaves only this helper; the calling test goes on.
void Check(wxWindow* page, int id, bool on) {
    auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// FindString is case-sensitive here, and SetSelection sends no event, so the wxEVT_COMBOBOX event
// is sent by hand with the chosen index in its Int, as a real pick would carry it.
void SelectEntry(wxComboBox* combo, const char* text) {
    const int index = combo->FindString(text, true);
    ASSERT_NE(index, wxNOT_FOUND) << text;
    combo->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(index);
    combo->GetEventHandler()->ProcessEvent(event);
}

// Returns the browser's active handler cast to H. It is null when no handler is installed or the
// installed one is of another type. The view keeps ownership.
template <class H>
H* Installed(CRulkView& view) {
    return dynamic_cast<H*>(view.browser->activeHandler.get());
}

// Each test opens the program on its own world; view and sheet stay null when the start fails,
// which tests catch with ASSERT_NE(sheet, nullptr).
class WindowTransformSheet : public WindowTest {
protected:
    // The selection settings go back to their start values after each test.
    void TearDown() override {
        WindowTest::TearDown();
        // TransformSelection() hands back one shared settings object that outlives a test, so
        // without this reset a later test would start in the mode and inside-inlines state this
        // test left.
        TransformSelection() = YTransformSelection();
    }
    // The program started on world, then the sheet opened with F8.
    void OpenSheet(const char* world) {
        WriteWorld("world.wrl", world);
        Start();
        // No frame means the program did not come up; view and sheet keep their null values for
        // the test to detect.
        if (!frame) return;
        view = frame->View();
        Command(cmd::kTransform);
        // The sheet pointer is read from the view only after the command, because the command is
        // what creates the sheet.
        sheet = view->transformSheet;
    }
    CRulkView* view = nullptr;
    DTransformSheet* sheet = nullptr;
};

}  // namespace

TEST_F(WindowTransformSheet, PagesSwapTheirHandlersAndStatusTexts) {
    OpenSheet(kTransformWorld);
    ASSERT_NE(sheet, nullptr);
    CRulkView& view = *this->view;
    EXPECT_EQ(sheet->GetTitle(), "Transform");
    // Five pages in this fixed order; the indexes given to SelectPage below rely on it.
    ASSERT_EQ(sheet->Pages()->GetPageCount(), 5u);
    const char* captions[] = {"Position", "Scale", "Rotation", "Selection Mode", "New Object"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(sheet->Pages()->GetPageText(i), captions[i]);

    // Position is active at once.
    YvRef<YEventHandler> first(Installed<YMoveTransformHandler>(view));
    ASSERT_TRUE(first);
    auto* move = static_cast<YMoveTransformHandler*>(first.get());
    EXPECT_EQ(move->fieldSelector, 0);
    // Axis mask 7 has all three axis bits set; unchecking x below leaves 6, so x is the bit of
    // value 1.
    EXPECT_EQ(move->axisMask, 7);
    EXPECT_EQ(move->mapMode, 0);
    EXPECT_FALSE(move->uniformScale);
    EXPECT_EQ(view.status.text, "Select and drag translates object");

    // Unchecking x reaches the installed handler at once; so does a space.
    wxWindow* position = sheet->Page(DTransformSheet::kPosition);
    Check(position, DTransformPosition::kX, false);
    EXPECT_EQ(move->axisMask, 6);

    sheet->SelectPage(1);
    // Scale installs a second YMoveTransformHandler object, not the Position one with new
    // settings; EXPECT_NE checks that.
    auto* scale = Installed<YMoveTransformHandler>(view);
    ASSERT_TRUE(scale);
    EXPECT_NE(scale, move);
    EXPECT_EQ(first->refCount, 1);  // only this test holds the Position handler now
    // The replaced handler no longer points back to a page, so later checkbox changes cannot reach
    // it.
    EXPECT_EQ(move->ownerPage, nullptr);
    EXPECT_EQ(scale->fieldSelector, 2);
    EXPECT_TRUE(scale->uniformScale);
    EXPECT_EQ(scale->axisMask, 7);
    EXPECT_EQ(view.status.text, "Select and drag scales object");

    sheet->SelectPage(2);
    auto* rotation = Installed<YMoveTransformHandler>(view);
    ASSERT_TRUE(rotation);
    EXPECT_EQ(rotation->fieldSelector, 4);
    // Rotation starts with only the bit of value 4 set, unlike the 7 of the other two pages.
    EXPECT_EQ(rotation->axisMask, 4);
    EXPECT_FALSE(rotation->trackball);
    Check(sheet->Page(DTransformSheet::kRotation), DTransformRotation::kTrackball, true);
    EXPECT_TRUE(rotation->trackball);

    // The selection-mode page installs nothing.
    sheet->SelectPage(3);
    EXPECT_FALSE(view.browser->activeHandler);
    EXPECT_EQ(view.status.text, "");

    sheet->SelectPage(4);
    auto* inserter = Installed<YNewObjectHandler>(view);
    ASSERT_TRUE(inserter);
    // New objects go into the scene root unless the page says otherwise.
    EXPECT_EQ(inserter->targetGroup.get(), view.browser->GetScene());
    EXPECT_FALSE(inserter->copyInstances);
    ASSERT_TRUE(inserter->templateNode && inserter->templateNode->IsA(&YvShape::classType));
    YvNode* geometry = static_cast<YvShape*>(inserter->templateNode.get())->geometry.getValue();
    ASSERT_TRUE(geometry);
    EXPECT_STREQ(geometry->getTypeName(), "Box");
    // Its two further fields: a scale 1 1 1 still marked default, a rotation 0 0 1 0.
    EXPECT_EQ(Point3(inserter->newScale.x, inserter->newScale.y, inserter->newScale.z), Point3(1, 1, 1));
    EXPECT_TRUE(inserter->newScale.isDefault());
    const YvSFRotation& turn = inserter->newRotation;
    EXPECT_TRUE(turn.x == 0 && turn.y == 0 && turn.z == 1 && turn.angle == 0);
    EXPECT_EQ(view.status.text, "Click to insert new objects");

    // Back on Position the page's own values hold: x stays off.
    sheet->SelectPage(0);
    // Mask 6 shows the new handler was built from the page's checkboxes, which kept x off across
    // four page changes.
    EXPECT_EQ(Installed<YMoveTransformHandler>(view)->axisMask, 6);

    // Closing takes the handler back; the view then destroys the sheet. The
    // weak reference empties when it goes, whatever address the next one gets.
    wxWeakRef<DTransformSheet> closed(sheet);
    sheet->Close();
    EXPECT_FALSE(view.browser->activeHandler);
    EXPECT_EQ(view.status.text, "");
    // The view destroys the sheet later, so the test pumps events until both the view's pointer
    // and the weak reference are empty.
    EXPECT_TRUE(Pump([&] { return view.transformSheet == nullptr && !closed; }));

    // The next command makes a new sheet with start values.
    Command(cmd::kTransform);
    ASSERT_NE(view.transformSheet, nullptr);
    // Back to 7 with a fresh sheet shows no checkbox state carries over from the destroyed sheet.
    EXPECT_EQ(Installed<YMoveTransformHandler>(view)->axisMask, 7);
    // No message box was reported at any point in the test.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTransformSheet, EnterHandsTheTypedValueToTheHandler) {
    OpenSheet(kTransformWorld);
    ASSERT_NE(sheet, nullptr);
    CRulkView& view = *this->view;
    auto* move = Installed<YMoveTransformHandler>(view);
    ASSERT_TRUE(move);
    // A press at the window's centre picks the box: its value is shown.
    ASSERT_EQ(move->OnLButtonDown(1, Point3(0, 0, 0)), 0);
    wxWindow* page = sheet->Page(DTransformSheet::kPosition);
    auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(DTransformPosition::kValue));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetValue(), "0 0 0");

    // ChangeValue sends no text event, so the new value reaches the handler only through the Enter
    // key that follows.
    edit->ChangeValue("1 2 3");
    // Enter goes to the page as wxEVT_CHAR_HOOK, the event wx sends to a window before its focused
    // control sees the key.
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    page->GetEventHandler()->ProcessEvent(enter);
    auto* t = static_cast<Yv2Transform*>(view.browser->GetScene()->findNode(YvAtom("T")));
    ASSERT_TRUE(t);
    // "1 2 3" typed and confirmed becomes T's translation component by component.
    EXPECT_EQ(t->translation.x, 1);
    EXPECT_EQ(t->translation.y, 2);
    EXPECT_EQ(t->translation.z, 3);
    // Enter applies the value but does not close or replace the sheet.
    EXPECT_TRUE(sheet->IsShown());
    EXPECT_EQ(view.transformSheet, sheet);
}

TEST_F(WindowTransformSheet, SelectionModeTakesKnownNamesOnLeaving) {
    OpenSheet(kGoodWorld);
    ASSERT_NE(sheet, nullptr);
    CRulkView& view = *this->view;
    wxWindow* page = sheet->Page(DTransformSheet::kSelectionMode);
    auto* combo = dynamic_cast<wxComboBox*>(page->FindWindow(DTransformMode::kMode));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 6u);

    struct Case {
        const char* typed;
        bool inside;
        int mode;
    } cases[] = {{"face", true, 10}, {"xyz", false, 10}, {"bottom shape single", false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The values are read only when page 3 is left, so each case enters that page, edits it,
        // then moves to page 0.
        sheet->SelectPage(3);
        combo->SetValue(c.typed);
        Check(page, DTransformMode::kInsideInlines, c.inside);
        sheet->SelectPage(0);
        EXPECT_EQ(TransformSelection().mode, c.mode);
        EXPECT_EQ(TransformSelection().insideInlines, c.inside);
        // A new handler copies both.
        EXPECT_EQ(Installed<YMoveTransformHandler>(view)->selectMode, c.mode);
    }
    // Coming back shows the current mode's name.
    sheet->SelectPage(3);
    EXPECT_EQ(combo->GetValue(), "bottom shape single");
}

TEST_F(WindowTransformSheet, NewObjectListsTheLibrarySortedAndInsertsTheChoice) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    const std::string library = work / "lib.wrl";
    // The library holds two named nodes, door at index 0 and ball at index 1, inside a Group DEF'd
    // as Objects.
    WriteFile(library, "#VRML V2.0 utf8\nDEF Objects Group { children [ DEF door Transform { }"
                       " DEF ball Shape { geometry Sphere { } } ] }\n");
    ASSERT_TRUE(view.browser->LoadObjectLibrary(library.c_str()));
    Command(cmd::kTransform);
    sheet = view.transformSheet;
    ASSERT_NE(sheet, nullptr);
    auto* page = static_cast<DTransformNewObject*>(sheet->Page(DTransformSheet::kNewObject));
    wxComboBox* types = page->ObjectTypes();
    // The entries are sorted without regard to case, so "ball Shape" comes before "Box". Client
    // data is 0 for the built-in shapes and the library index plus one for library nodes: door, at
    // index 0, has 1 and ball, at index 1, has 2.
    const char* order[] = {"ball Shape", "Box", "Cone", "Cylinder", "door Transform", "Sphere"};
    const intptr_t data[] = {2, 0, 0, 0, 1, 0};
    ASSERT_EQ(types->GetCount(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(types->GetString(i), order[i]);
        EXPECT_EQ(reinterpret_cast<intptr_t>(types->GetClientData(i)), data[i]) << order[i];
    }
    EXPECT_EQ(types->GetStringSelection(), "Box");

    sheet->SelectPage(4);
    auto* inserter = Installed<YNewObjectHandler>(view);
    ASSERT_TRUE(inserter);
    YvMFNode* objects = view.browser->GetObjectLibrary();
    ASSERT_TRUE(objects);
    SelectEntry(types, "door Transform");
    // A library choice makes the library node itself the template, by pointer and not as a copy.
    EXPECT_EQ(inserter->templateNode.get(), objects->get1Value(0));
    SelectEntry(types, "Cone");
    ASSERT_TRUE(inserter->templateNode && inserter->templateNode->IsA(&YvShape::classType));
    // A built-in choice gets a Shape template whose geometry is a node of the chosen type.
    EXPECT_STREQ(static_cast<YvShape*>(inserter->templateNode.get())->geometry.getValue()->getTypeName(), "Cone");

    // Unsharing reaches the handler at once.
    Check(page, DTransformNewObject::kShare, false);
    EXPECT_TRUE(inserter->copyInstances);
}

TEST_F(WindowTransformSheet, CanBeMadeWithTheTransformPagesOnly) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    // Only the three transform pages are made; Page returns null for an index the sheet lacks.
    view.ShowTransformSheet(DTransformSheet::kTransformPages);
    sheet = view.transformSheet;
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->Pages()->GetPageCount(), 3u);
    EXPECT_EQ(sheet->Pages()->GetPageText(2), "Rotation");
    EXPECT_EQ(sheet->Page(DTransformSheet::kNewObject), nullptr);
    // The command re-shows the existing sheet.
    Command(cmd::kTransform);
    EXPECT_EQ(view.transformSheet, sheet);
    EXPECT_EQ(sheet->Pages()->GetPageCount(), 3u);
}

TEST_F(WindowTransformSheet, AnOpenTreeEditorSelectsThePickedTransform) {
    OpenSheet(kTransformWorld);
    ASSERT_NE(sheet, nullptr);
    CRulkView& view = *this->view;
    Command(cmd::kTreeEditor);
    ASSERT_NE(view.treeEditor, nullptr);
    auto* move = Installed<YMoveTransformHandler>(view);
    ASSERT_TRUE(move);
    ASSERT_EQ(move->OnLButtonDown(1, Point3(0, 0, 0)), 0);
    TreeItemInfo item(view.treeEditor), parent(view.treeEditor);
    ASSERT_TRUE(view.treeEditor->ReadSelection(item, parent));
    // Picking the box with the tree editor open selects its Transform T in the tree, not the Shape
    // or the Box.
    EXPECT_EQ(item.node, view.browser->GetScene()->findNode(YvAtom("T")));
}

// The sheet's ways out, used as a person uses them: a click on Close and
// Escape each close it as its title bar does, taking the handler back; the
// view then destroys it.
TEST_F(WindowTransformSheet, CloseButtonAndEscapeCloseTheSheet) {
    OpenSheet(kTransformWorld);
    ASSERT_NE(sheet, nullptr);
    CRulkView& view = *this->view;
    // The Close button is tried first, then Escape; each pass ends by reopening the sheet, so the
    // next pass and teardown find one.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Close button");
        DTransformSheet* shown = view.transformSheet;
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(Installed<YMoveTransformHandler>(view));
        shown->Raise();
        // Simulated input goes to screen positions, so the test waits until the sheet is on screen
        // and has a width.
        ASSERT_TRUE(Pump([&] { return shown->IsShownOnScreen() && shown->GetScreenRect().GetWidth() > 0; }));
        wxUIActionSimulator sim;
        if (escape) {
            wxWindow* value = shown->Page(DTransformSheet::kPosition)->FindWindow(DTransformPosition::kValue);
            ASSERT_NE(value, nullptr);
            // Escape is sent while the text field has focus, which shows the field passes the key
            // on to the sheet.
            value->SetFocus();
            ASSERT_TRUE(Pump([&] { return wxWindow::FindFocus() == value; }));
            sim.Char(WXK_ESCAPE);
        } else {
            auto* close = wxDynamicCast(shown->FindWindow(wxID_CLOSE), wxButton);
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->GetLabel(), "Close");
            const wxRect r = close->GetScreenRect();
            // The pointer rests at the button's centre for 100 ms of event pumping before the
            // click, so the button sees the pointer before the press.
            sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
            Pump([] { return false; }, 100);
            sim.MouseClick();
        }
        EXPECT_TRUE(Pump([&] { return view.transformSheet == nullptr; }));
        EXPECT_FALSE(view.browser->activeHandler);
        EXPECT_EQ(view.status.text, "");
        Command(cmd::kTransform);
    }
}

// The Select page and the tab dialog carry their values to their controls and
// back; their controls have the ids and captions the program gives them.
TEST_F(WindowTransformSheet, SelectPageAndTabDialogExchangeTheirValues) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    // The Select page is a free window made with new and released with Destroy below, not deleted.
    auto* select = new DTransformSelect(frame);
    auto* edit = wxDynamicCast(select->FindWindow(DTransformSelect::kText), wxTextCtrl);
    auto* combo = wxDynamicCast(select->FindWindow(DTransformSelect::kMode), wxComboBox);
    auto* inside = wxDynamicCast(select->FindWindow(DTransformSelect::kInsideInlines), wxCheckBox);
    ASSERT_TRUE(edit && combo && inside);
    EXPECT_EQ(wxDynamicCast(select->FindWindow(DTransformSelect::kList), wxListCtrl), select->List());
    ASSERT_NE(select->List(), nullptr);
    EXPECT_EQ(combo->GetCount(), 6u);
    EXPECT_EQ(combo->GetString(5), "bottom shape single");
    EXPECT_EQ(inside->GetLabel(), "inside inlines");

    const struct {
        const char* text;
        const char* mode;
        bool inside;
    } cases[] = {{"door", "face", true}, {"", "top level DEF", false}, {"ü 2", "xyz", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        select->text = c.text;
        select->modeText = c.mode;
        select->insideInlines = c.inside;
        ASSERT_TRUE(select->TransferDataToWindow());
        EXPECT_EQ(edit->GetValue().utf8_string(), c.text);
        EXPECT_EQ(combo->GetValue().utf8_string(), c.mode);
        EXPECT_EQ(inside->GetValue(), c.inside);
        // Overwriting the members first means TransferDataFromWindow must read each value back
        // from the controls.
        select->text = "other";
        select->modeText = "other";
        select->insideInlines = !c.inside;
        ASSERT_TRUE(select->TransferDataFromWindow());
        EXPECT_EQ(select->text, c.text);
        EXPECT_EQ(select->modeText, c.mode);
        EXPECT_EQ(select->insideInlines, c.inside);
    }
    select->Destroy();

    // The tab dialog is built on the stack and never shown; only its title and control ids are
    // checked.
    DTransformTabDialog dialog(frame);
    EXPECT_EQ(dialog.GetTitle(), "Transform");
    ASSERT_NE(dialog.Tabs(), nullptr);
    EXPECT_EQ(wxDynamicCast(dialog.FindWindow(DTransformTabDialog::kTabs), wxNotebook), dialog.Tabs());
    for (int id : {int(wxID_OK), int(wxID_CANCEL)})
        EXPECT_NE(wxDynamicCast(dialog.FindWindow(id), wxButton), nullptr) << id;
}
