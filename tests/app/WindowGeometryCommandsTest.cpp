// The object creation and geometry commands in the program's window under a
// virtual display: their dialogs answered through the modal handler, their
// questions through the message-box handler.
#include "WindowFixture.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "app/Commands.h"
#include "app/DCreateObjectDialog.h"
#include "app/DFontLogoDialog.h"
#include "app/DMorphDialog.h"
#include "app/DSphereDeformerDialog.h"
#include "app/DTreeEditor.h"
#include "app/DFloatSlider.h"
#include "app/DialogControls.h"
#include "geometry/YDeformer.h"
#include "geometry/YSphereSubdiv.h"
#include "nodes/media/YvPixelTexture.h"
#include "vrml/YvScene.h"
#include "nodes/geometry/YvShape.h"
#include "nodes/grouping/YvMorph.h"

namespace {

using namespace windowtest;

void Click(wxWindow* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    dialog->GetEventHandler()->ProcessEvent(click);
}

// Answers the Create Object dialog with type and steps x; the height field's
// file chooser is cancelled.
ModalDialogHandler AnswerCreateObject(const std::string& type, int stepsX) {
    return [=](wxDialog& dialog) {
        if (dynamic_cast<wxFileDialog*>(&dialog)) return int(wxID_CANCEL);
        dialog.TransferDataToWindow();
        SetControlText(&dialog, DCreateObjectDialog::kType, type);
        SetControlText(&dialog, DCreateObjectDialog::kStepsX, std::to_string(stepsX));
        return dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
    };
}

// Answers every Yes/No question with answer and records it.
platform::MessageBoxHandler AnswerQuestions(std::vector<std::string>& asked, platform::BoxAnswer answer) {
    return [&asked, answer](platform::BoxKind, const char* text) {
        asked.emplace_back(text);
        return platform::ShownBoxButtons() == platform::BoxButtons::YesNo ? answer : platform::BoxAnswer::Ok;
    };
}

// The colour at the middle of the last presented frame passes test.
bool CentreIs(CMainFrame* frame, PixelTest test) {
    YView* browser = frame->View()->browser.get();
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!browser->device || !browser->device->ReadFrontBuffer(rgba, w, h) || w <= 0 || h <= 0) return false;
    return test(rgba.data() + (size_t(h / 2) * w + size_t(w / 2)) * 4);
}

// A cube of size 3 made the world through the Create Object dialog.
void CreateCube(CRulkView& view) {
    ModalDialogHandler previous = SetModalDialogHandler(AnswerCreateObject("cube", 3));
    view.HandleGeometryCommand(cmd::kNewObject);
    SetModalDialogHandler(previous);
}

TEST_F(WindowTest, GeometryCreateObjectBuildsTheTypeOrSaysWhyNot) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    ModalDialogHandler previous = SetModalDialogHandler(AnswerCreateObject("sphere", 32));
    Command(cmd::kNewObject);
    auto* sphere = dynamic_cast<YSphereSubdiv*>(browser.object.get());
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->level, 5);
    // It shows at once: its faces are there before Triangulate.
    EXPECT_TRUE(sphere->IsBuilt());
    EXPECT_EQ(sphere->GetFaceCount(), 20 * 1024);
    ASSERT_NE(view.createObjectDialog, nullptr);
    EXPECT_EQ(ControlText(view.createObjectDialog, DCreateObjectDialog::kStepsX), "5");

    // Unknown types and types that build nothing leave the world as it was.
    const struct {
        const char* type;
        const char* message;
    } refused[] = {{"x", "Unknow object type type 'x'!"},
                   {"torus surface", "Could not create object of type 'torus surface'"},
                   {"heightfield from image", "Could not create object of type 'heightfield from image'"}};
    for (const auto& c : refused) {
        messages.clear();
        SetModalDialogHandler(AnswerCreateObject(c.type, 3));
        Command(cmd::kNewObject);
        EXPECT_EQ(browser.object.get(), sphere) << c.type;
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }

    // Out of range steps keep the dialog open.
    messages.clear();
    SetModalDialogHandler(AnswerCreateObject("cube", 5001));
    Command(cmd::kNewObject);
    EXPECT_EQ(browser.object.get(), sphere);
    EXPECT_EQ(messages.size(), 1u);
    SetModalDialogHandler(previous);
}

// Ticked with a click, Append makes the new object a part of the world
// shown: the world, its address and its nodes stay, and the object joins them
// as a shape of its own. Unticked, the object replaces the world and is drawn
// lit, whatever the world before left in the render state.
TEST_F(WindowTest, GeometryAppendAddsTheObjectToTheWorldShown) {
    // The program's own start world: lights, materials and a background.
    WriteWorld("world.wrl", ReadFile(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/mWDefaultTheme/world.wrl"));
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YvRef<YvScene> world(browser.GetScene());
    ASSERT_TRUE(world);
    const int32_t before = world->children.getNum();
    const std::string address = browser.GetWorldUrl();
    bool ticked = false;
    ModalDialogHandler previous = SetModalDialogHandler([&](wxDialog& dialog) {
        dialog.TransferDataToWindow();
        SetControlText(&dialog, DCreateObjectDialog::kType, "icosahedron");
        auto* append = wxDynamicCast(dialog.FindWindow(DCreateObjectDialog::kAppend), wxCheckBox);
        if (!append) return int(wxID_CANCEL);
        const bool wanted = !append->GetValue();
        dialog.Show();
        if (Pump([&] { return dialog.IsShownOnScreen(); })) {
            wxUIActionSimulator sim;
            const wxRect r = append->GetScreenRect();
            sim.MouseMove(r.GetLeft() + 8, r.GetTop() + r.GetHeight() / 2);
            sim.MouseClick();
            ticked = Pump([&] { return append->GetValue() == wanted; });
        }
        dialog.Hide();
        return dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
    });
    Command(cmd::kNewObject);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(view.createObjectValues.append, 1);
    EXPECT_EQ(browser.GetScene(), world.get());
    EXPECT_FALSE(browser.object);
    ASSERT_EQ(world->children.getNum(), before + 1);
    EXPECT_TRUE(world->children.get1Value(before)->IsA(&YvShape::classType));
    EXPECT_EQ(std::string(browser.GetWorldUrl()), address);
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), address);

    // The click unticks it again: the object is the world now, lit.
    ticked = false;
    Command(cmd::kNewObject);
    SetModalDialogHandler(previous);
    ASSERT_TRUE(ticked);
    EXPECT_EQ(view.createObjectValues.append, 0);
    ASSERT_TRUE(browser.object);
    EXPECT_FALSE(browser.GetScene());
    EXPECT_TRUE(Pump([this] { return CentreIs(frame, [](const unsigned char* p) { return p[0] > 100; }); }));
}

TEST_F(WindowTest, GeometryHeightFieldBecomesTheWorld) {
    WriteWorld("world.wrl", kGoodWorld);
    const std::string image = work / "hills.ppm";
    WriteFile(image, std::string("P6\n2 2\n255\n") + std::string("\0\0\0\xff\xff\xff\x80\x80\x80\0\0\0", 12));
    Start();
    CRulkView& view = *frame->View();
    Command(cmd::kTreeEditor);
    ASSERT_NE(view.treeEditor, nullptr);
    // What the file chooser's OK leads to.
    view.CreateHeightField(image);
    EXPECT_EQ(view.lastHeightFieldPath, image);
    EXPECT_EQ(view.status.text, "Creating height field " + image);
    YvScene* world = view.browser->GetScene();
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->children.getNum(), 4);
    auto* texture = dynamic_cast<YvTexture2*>(world->children.get1Value(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->filename.getValue(), image.c_str());
    EXPECT_FALSE(view.browser->object);
    // The tree editor closed with the old world and shows the new one when opened again.
    EXPECT_EQ(view.treeEditor, nullptr);
    Command(cmd::kTreeEditor);
    ASSERT_NE(view.treeEditor, nullptr);
    DTreeEditor& editor = *view.treeEditor;
    const TreeItem scene = editor.FirstChild(kTreeRoot);
    ASSERT_TRUE(scene);
    editor.OnItemDoubleClick(scene);
    std::function<bool(TreeItem)> showsTexture = [&](TreeItem under) {
        for (TreeItem i = editor.FirstChild(under); i; i = editor.NextSibling(i))
            if (editor.ItemText(i).find("Texture2") != std::string::npos || showsTexture(i)) return true;
        return false;
    };
    EXPECT_TRUE(showsTexture(scene));
    // The world draws without complaint.
    const uint32_t drawn = view.browser->frameCount;
    ASSERT_TRUE(Pump([&] { return view.browser->frameCount > drawn; }));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, GeometryFontLogoAsSolidPlateAndTubes) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    if (!platform::FontContext::Create(view.fontLogoValues.font)) GTEST_SKIP() << "no font";
    browser.SetBackgroundColor(1, 0, 0);
    ModalDialogHandler previous = SetModalDialogHandler([](wxDialog& dialog) {
        return dynamic_cast<DFontLogoDialog*>(&dialog) ? int(wxID_OK) : int(wxID_CANCEL);
    });

    // "I": the middle of the view lies in the letter.
    view.fontLogoValues.text = "I";
    view.fontLogoValues.extrude = 0;
    Command(cmd::kNewFontLogo);
    ASSERT_NE(dynamic_cast<YShell*>(browser.object.get()), nullptr);
    EXPECT_FALSE(browser.GetBackfaceCulling());
    EXPECT_EQ(view.status.text, "") << "the progress text ends with the work";
    const uint32_t drawn = browser.frameCount;
    ASSERT_TRUE(Pump([&] { return browser.frameCount > drawn; }));
    EXPECT_FALSE(CentreIs(frame, IsRed)) << "the letter covers the middle";

    // Inverted, the letter is a hole in the plate: the background shows.
    view.fontLogoValues.invert = 1;
    Command(cmd::kNewFontLogo);
    const uint32_t drawnPlate = browser.frameCount;
    ASSERT_TRUE(Pump([&] { return browser.frameCount > drawnPlate; }));
    EXPECT_TRUE(CentreIs(frame, IsRed)) << "the hole shows the clear colour";
    EXPECT_GT(FrameShare(frame, [](const unsigned char* p) { return !IsRed(p); }), 0.01)
        << "the plate is drawn around it";

    // Outlines with Extrude become a VRML world of tubes.
    view.fontLogoValues.invert = 0;
    view.fontLogoValues.outlineOnly = 1;
    view.fontLogoValues.extrude = 1;
    Command(cmd::kNewFontLogo);
    EXPECT_FALSE(browser.object);
    ASSERT_NE(browser.GetScene(), nullptr);

    // Cancelled: nothing changes.
    YvScene* tubes = browser.GetScene();
    SetModalDialogHandler([](wxDialog&) { return int(wxID_CANCEL); });
    Command(cmd::kNewFontLogo);
    EXPECT_EQ(browser.GetScene(), tubes);
    SetModalDialogHandler(previous);
}

TEST_F(WindowTest, GeometrySphereDeformerDialogDrivesTheDeformer) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    CreateCube(view);
    auto* cube = dynamic_cast<YShell*>(browser.object.get());
    ASSERT_NE(cube, nullptr);
    const Point3 corner = cube->vertices[7];

    Command(cmd::kSphereDeformer);
    ASSERT_NE(browser.objectDeformer, nullptr);
    YSphereDeformer& d = *browser.objectDeformer;
    EXPECT_FLOAT_EQ(d.center.x, 5);
    DSphereDeformerDialog* dialog = view.sphereDeformerDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(ControlText(dialog, DSphereDeformerDialog::kRadius), "3");
    EXPECT_EQ(ControlText(dialog, DSphereDeformerDialog::kScale), "0.5");

    SetControlText(dialog, DSphereDeformerDialog::kRadius, "2");
    SetControlChecked(dialog, DSphereDeformerDialog::kDisplay, false);
    Click(dialog, DSphereDeformerDialog::kApply);
    EXPECT_FLOAT_EQ(d.radius, 2);
    EXPECT_EQ(d.display, 0);
    EXPECT_EQ(view.nav.mouseMode, 13);

    d.hasTransform = 1;
    d.transform.SetTranslationXYZ(1, 2, 3);
    Click(dialog, DSphereDeformerDialog::kUnsetTransform);
    EXPECT_EQ(d.hasTransform, 0);
    EXPECT_EQ(d.changed, 1);

    // Frames draw the deformed object and leave its points as they were.
    d.center = corner;
    view.Invalidate();
    const uint32_t drawn = browser.frameCount;
    ASSERT_TRUE(Pump([&] { return browser.frameCount > drawn; }));
    EXPECT_EQ(cube->vertices[7].x, corner.x);
    EXPECT_EQ(cube->vertices[7].z, corner.z);

    Command(cmd::kDisableDeformers);
    EXPECT_EQ(browser.objectDeformer, nullptr);
    EXPECT_EQ(view.sphereDeformerDialog, nullptr);
}

TEST_F(WindowTest, GeometryMorphDialogEditsTheMorphNode) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    CreateCube(view);
    YvRef<YObject> cube = browser.object;

    // A single object is put under a new Morph node in a scene.
    Command(cmd::kMorph);
    EXPECT_FALSE(browser.object);
    DMorphDialog* d = view.morphDialog;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->morph);
    YvMorph& morph = *d->morph;
    EXPECT_TRUE(d->IsShown());
    EXPECT_EQ(ControlText(d, DMorphDialog::kType), "SPHERE");

    SetControlText(d, DMorphDialog::kType, "WAVE");
    // Typing into an edit moves its slider.
    dynamic_cast<wxTextCtrl*>(d->FindWindow(DMorphDialog::kWaves))->SetValue("3");
    EXPECT_EQ(d->sliders[3]->GetValue(), 300);
    SetControlText(d, DMorphDialog::kRotation, "0 2 0 90");
    Click(d, DMorphDialog::kApply);
    EXPECT_EQ(morph.type.getValue(), YvMorph::kWave);
    EXPECT_FLOAT_EQ(morph.wave_nwaves.getValue(), 3);
    EXPECT_FLOAT_EQ(morph.swirl_nwaves.getValue(), 3);
    EXPECT_FLOAT_EQ(morph.rotation.y, 1);
    EXPECT_NEAR(morph.rotation.angle, 1.5707964f, 1e-6f);

    Click(d, DMorphDialog::kDefaults);
    EXPECT_EQ(morph.type.getValue(), YvMorph::kSphere);
    EXPECT_EQ(ControlText(d, DMorphDialog::kType), "SPHERE");

    // OK on a stopped clock asks to start it.
    browser.clock.animating = 0;
    std::vector<std::string> asked;
    platform::SetMessageBoxHandler(AnswerQuestions(asked, platform::BoxAnswer::Yes));
    Click(d, wxID_OK);
    EXPECT_EQ(asked, std::vector<std::string>{"Enable animation now ?"});
    EXPECT_EQ(browser.clock.animating, 1);
    EXPECT_FALSE(d->IsShown());
}

TEST_F(WindowTest, GeometryMorphOnAWorldWithoutMorphAsksToCombine) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;
    YvRef<YvScene> world = browser.GetScene();
    ASSERT_TRUE(world);
    std::vector<std::string> asked;
    const char* const question = "Current scene has no Morph Node\ncombine scene and create a new one ?";

    platform::SetMessageBoxHandler(AnswerQuestions(asked, platform::BoxAnswer::No));
    Command(cmd::kMorph);
    EXPECT_EQ(asked, std::vector<std::string>{question});
    EXPECT_EQ(browser.GetScene(), world.get());
    ASSERT_NE(view.morphDialog, nullptr);
    EXPECT_FALSE(view.morphDialog->IsShown());

    asked.clear();
    platform::SetMessageBoxHandler(AnswerQuestions(asked, platform::BoxAnswer::Yes));
    Command(cmd::kMorph);
    EXPECT_EQ(asked, std::vector<std::string>{question});
    ASSERT_TRUE(view.morphDialog->morph);
    EXPECT_TRUE(view.morphDialog->IsShown());
    EXPECT_NE(browser.GetScene(), world.get());
}

TEST_F(WindowTest, GeometryCombineTriangulateAndFlipNormals) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    CRulkView& view = *frame->View();
    YView& browser = *view.browser;

    // Without a single object both commands only say so.
    bool enabled = true;
    int check = -1;
    ASSERT_TRUE(view.UpdateGeometryCommand(cmd::kTriangulate, enabled, check));
    EXPECT_FALSE(enabled);
    Command(cmd::kTriangulate);
    EXPECT_EQ(messages, std::vector<std::string>{"Can\u00b4t triangulate, no current object"});
    Command(cmd::kFlipNormals);
    EXPECT_NE(Console().find("Flip Normals only supported for single object scenes"), std::string::npos);

    Command(cmd::kCombineObjects);
    EXPECT_EQ(view.status.text, "Combining all objects into one done");
    auto* shell = dynamic_cast<YShell*>(browser.object.get());
    ASSERT_NE(shell, nullptr);

    // The box's quads become triangles.
    Command(cmd::kTriangulate);
    EXPECT_EQ(view.status.text, "Triangulation done");
    for (int i = 0; i < shell->faces.count; i += std::abs(shell->faces[i]) + 1) ASSERT_EQ(shell->faces[i], 3);

    shell->Update();
    ASSERT_GT(shell->vertexNormals.count, 0);
    const Point3 normal = shell->vertexNormals[0];
    Command(cmd::kFlipNormals);
    EXPECT_TRUE(shell->props & YShell::kFlipNormals);
    EXPECT_FLOAT_EQ(shell->vertexNormals[0].x, -normal.x);
    EXPECT_FLOAT_EQ(shell->vertexNormals[0].y, -normal.y);
    EXPECT_FLOAT_EQ(shell->vertexNormals[0].z, -normal.z);
    ASSERT_TRUE(view.UpdateGeometryCommand(cmd::kFlipNormals, enabled, check));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(check, 1);

    // With nothing to combine the command says so.
    messages.clear();
    browser.SetObject(nullptr, false);
    Command(cmd::kCombineObjects);
    EXPECT_EQ(messages, std::vector<std::string>{"Could not build shell"});
}

}  // namespace
