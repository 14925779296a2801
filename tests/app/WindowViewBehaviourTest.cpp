// The view as a person uses it, driven by real keys and clicks: keys that
// move the camera stop at walls, textures are smooth from the start, drags
// follow Relative Move, the picture comes back after a degraded drag and
// AutoSpin waits for the user.
#include "WindowFixture.h"

#include <array>

#include "app/DTextureOptionsDialog.h"
#include "app/DD3DOptionsDialog.h"
#include "app/ViewInput.h"
#include "core/Ymodel.h"
#include "support/TempDir.h"
#include "vrml/YvScene.h"

namespace windowtest {
namespace {

std::string TestWorld(const char* name) {
    return ReadFile(std::string(TOVEL_SOURCE_DIR) + "/tests/app/worlds/" + name);
}

// Pixels that are neither black nor white: grey between them.
bool IsMidGrey(const unsigned char* p) { return p[0] > 40 && p[0] < 215 && p[1] > 40 && p[1] < 215; }

void Wait(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Counts the mouse buttons, moves and keys that reach a window while it
// lives, so that a test goes on once its real input has arrived, however
// late a busy machine delivers it.
class InputSeen : public wxEvtHandler {
public:
    explicit InputSeen(wxWindow* window) : window_(window) {
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { Count(downs, e); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) { Count(ups, e); });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { Count(moves, e); });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) { Count(keys, e); });
        window_->PushEventHandler(this);
    }
    ~InputSeen() override { window_->RemoveEventHandler(this); }
    int downs = 0, ups = 0, moves = 0, keys = 0;

private:
    static void Count(int& n, wxEvent& e) {
        ++n;
        e.Skip();
    }
    wxWindow* window_;
};

// Moves the pointer to (x, y) on the screen and waits until the window of
// seen has had it there: then a press goes to that window.
bool PointerOver(InputSeen& seen, int x, int y) {
    wxUIActionSimulator sim;
    const int before = seen.moves;
    sim.MouseMove(x + 1, y);
    sim.MouseMove(x, y);
    return PumpUntil([&] { return seen.moves > before; });
}

// A drag with the real mouse from dx right of the middle of window, dy pixels
// up: the button is held until moved() (the camera's answer to the drag), then
// let go. Drags one after the other start at points apart, or the second
// press, however late, could count as a double click.
void DragUp(wxWindow* window, int dx, int dy, const std::function<bool()>& moved) {
    InputSeen seen(window);
    wxUIActionSimulator sim;
    const wxRect r = window->GetScreenRect();
    const int x = r.GetLeft() + r.GetWidth() / 2 + dx, y = r.GetTop() + r.GetHeight() / 2;
    ASSERT_TRUE(PointerOver(seen, x, y));
    sim.MouseDown();
    EXPECT_TRUE(PumpUntil([&] { return seen.downs > 0; }));
    const int before = seen.moves;
    sim.MouseMove(x, y - dy);
    EXPECT_TRUE(PumpUntil([&] { return seen.moves > before && moved(); })) << "the drag moved nothing";
    sim.MouseUp();
    EXPECT_TRUE(PumpUntil([&] { return seen.ups > 0; }));
}

// Held Up in walk mode with collision on stops before the wall and never
// reaches the boxes behind it.
TEST_F(WindowTest, ArrowKeysDoNotWalkThroughWalls) {
    WriteWorld("world.wrl", TestWorld("wall-before-walker.wrl"));
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    ASSERT_EQ(view->nav.navigationMode, 1);
    ASSERT_TRUE(b.collisionEnabled);
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    InputSeen seen(frame->Canvas());
    wxUIActionSimulator sim;
    for (int i = 0; i < 40; ++i) sim.Char(WXK_UP);
    ASSERT_TRUE(PumpUntil([&] { return seen.keys >= 40; })) << seen.keys << " keys arrived";
    EXPECT_GT(b.camera->eye.z, 2.1f + 0.2f);
    EXPECT_LT(b.camera->eye.z, 2.1f + 0.3f);
    EXPECT_STREQ(view->GetStatusText(), "Collision !");
}

// World > Optimize's result stays in the status line while the walker goes
// on pressing against the wall (a held key) and after it walks free; the
// next wall met says "Collision !" again.
TEST_F(WindowTest, OptimizesResultStaysWhileTheWalkerPressesAgainstAWall) {
    WriteWorld("world.wrl", TestWorld("wall-before-walker.wrl"));
    Start();
    CRulkView* view = frame->View();
    auto shown = [this] { return frame->GetStatusBar()->GetStatusText(0).utf8_string(); };
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_UP);
    EXPECT_TRUE(Pump([&] { return shown() == "Collision !"; })) << shown();
    Command(cmd::kOptimize);
    EXPECT_EQ(shown(), "Optimizing Tree done");
    Wait(300);
    sim.KeyUp(WXK_UP);
    Wait(100);
    EXPECT_EQ(shown(), "Optimizing Tree done") << "the key held against the wall";
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    sim.Char(WXK_DOWN);
    Wait(100);
    EXPECT_EQ(shown(), "Optimizing Tree done") << "walking free";
    sim.Char(WXK_UP);
    sim.Char(WXK_UP);
    EXPECT_TRUE(Pump([&] { return shown() == "Collision !"; })) << shown();
    EXPECT_STREQ(view->GetStatusText(), "Collision !");
}

// Textures are drawn smooth from the start, as the dialogs say; a choice
// made in a dialog goes to the settings file for the next start.
TEST_F(WindowTest, TexturesAreSmoothFromTheStartAndTheChoiceIsRemembered) {
    WriteWorld("world.wrl", TestWorld("smooth-pixel-texture.wrl"));
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsMidGrey) > 0.5; }))
        << "grey share " << FrameShare(frame, IsMidGrey) << "\n" << Console();
    EXPECT_EQ(b.textureFilter, 1);
    EXPECT_EQ(view->FillDirect3DOptions().smoothTextures, 1);
    DTextureOptionsDialog* dialog = nullptr;
    Command(cmd::kTextureOptions);
    dialog = view->textureOptionsDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->magFilter, "Linear");

    Direct3DOptions options = view->FillDirect3DOptions();
    options.smoothTextures = 0;
    view->ApplyDirect3DOptions(options);
    EXPECT_EQ(b.textureFilter, 0);
    EXPECT_EQ(settings->GetInt("Direct3D", "textureFiltering", -1), 0);
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsMidGrey) < 0.05; }));
}

// Camera > Relative Move: a walk follows the viewing direction down into the
// ground plane; without it the eye keeps its height.
TEST_F(WindowTest, RelativeMoveChangesDrags) {
    WriteWorld("world.wrl", TestWorld("walk-looking-down.wrl"));
    Start();
    CRulkView* view = frame->View();
    YView& b = *view->browser;
    ASSERT_EQ(view->nav.navigationMode, 1);
    frame->Raise();
    const float y = b.camera->eye.y, z = b.camera->eye.z;
    DragUp(frame->Canvas(), 0, 60, [&] { return b.camera->eye.z < z - 0.01f; });
    ASSERT_LT(b.camera->eye.z, z - 0.01f) << "the drag walked";
    EXPECT_NEAR(b.camera->eye.y, y, 1e-3f);

    Command(cmd::kRelativeMove);
    bool enabled = false;
    int check = -1;
    ASSERT_TRUE(view->UpdateCommand(cmd::kRelativeMove, enabled, check));
    EXPECT_EQ(check, 1);
    const float z2 = b.camera->eye.z;
    DragUp(frame->Canvas(), 40, 60, [&] { return b.camera->eye.z < z2 - 0.01f && b.camera->eye.y < y - 0.01f; });
    ASSERT_LT(b.camera->eye.z, z2 - 0.01f);
    EXPECT_LT(b.camera->eye.y, y - 0.01f) << "the walk follows the view down";
}

// With degraded rendering in wireframe, the release brings the solid
// picture back at once.
TEST_F(WindowTest, ReleaseRestoresThePictureAfterADegradedDrag) {
    settings->SetInt("Direct3D", "degrade", 1);
    settings->SetString("Direct3D", "degrade_style", "Wireframe");
    WriteWorld("world.wrl", BoxWorld("1 0 0"));
    Start();
    YView& b = *frame->View()->browser;
    ASSERT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.5; })) << Console();
    frame->Raise();
    InputSeen seen(frame->Canvas());
    wxUIActionSimulator sim;
    const wxRect r = frame->Canvas()->GetScreenRect();
    const int x = r.GetLeft() + r.GetWidth() / 2, y = r.GetTop() + r.GetHeight() / 2;
    ASSERT_TRUE(PointerOver(seen, x, y));
    sim.MouseDown();
    EXPECT_TRUE(PumpUntil([&] { return seen.downs > 0; }));
    sim.MouseMove(x + 4, y);
    ASSERT_TRUE(Pump([&] { return b.degradeActive && FrameShare(frame, IsRed) < 0.2; }))
        << "the drag draws wireframe";
    sim.MouseUp();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.5; })) << "solid again";
}

// A viewpoint that the world binds while the button is held ends the drag:
// its cursor gives way to the arrow at once.
TEST_F(WindowTest, AViewpointBoundDuringADragBringsTheArrowBack) {
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nDEF near Viewpoint { } DEF far Viewpoint { position 0 0 30 }\n");
    Start();
    YView& b = *frame->View()->browser;
    ViewCanvas* canvas = frame->Canvas();
    frame->Raise();
    Wait(100);
    wxUIActionSimulator sim;
    const wxRect r = canvas->GetScreenRect();
    sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
    Wait(50);
    sim.MouseDown();
    ASSERT_TRUE(Pump([canvas] { return canvas->CursorIndex() == 5; })) << "the drag shows the hand";
    YvNode* far = b.GetScene()->findNode(YvAtom("far"));
    ASSERT_NE(far, nullptr);
    YvSFBool on(true);
    YvNode::sendEventInByName(&on, far, "set_bind");
    EXPECT_EQ(b.boundViewpoint.getValue(), far);
    EXPECT_EQ(canvas->CursorIndex(), 0);
    sim.MouseUp();
    Wait(50);
}

// AutoSpin starts only after the quiet time following the last click, also
// in a world that animates.
TEST_F(WindowTest, AutoSpinWaitsForTheUser) {
    WriteWorld("world.wrl", TestWorld("animated-examine.wrl"));
    Start();
    CRulkView* view = frame->View();
    view->autoSpinDelay = 2.0f;
    ASSERT_EQ(view->viewSettings.autoSpin, 0);
    Command(cmd::kAutoSpin);
    ASSERT_EQ(view->viewSettings.autoSpin, 1);
    frame->Raise();
    ASSERT_EQ(view->spinning, 0);
    // The quiet time counts from the click as the view received it: a busy
    // machine may deliver it late, never early.
    InputSeen seen(frame->Canvas());
    wxUIActionSimulator sim;
    const wxRect r = frame->Canvas()->GetScreenRect();
    ASSERT_TRUE(PointerOver(seen, r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2));
    sim.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return seen.ups > 0; }));
    const auto clicked = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([view] { return view->spinning != 0; }));
    EXPECT_GE(std::chrono::steady_clock::now() - clicked, std::chrono::milliseconds(1000))
        << "spinning within a second of the click";
    // A left press stops the spin.
    sim.MouseClick();
    EXPECT_TRUE(Pump([view] { return view->spinning == 0; }));
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// The wheel brings the keys held with it to the world: Shift held while the
// wheel turns is seen as held.
TEST_F(WindowTest, TheWheelCarriesItsKeys) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    YView& b = *frame->View()->browser;
    b.SetKeyState(kVkShift, false);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    wheel.SetShiftDown(true);
    wheel.SetEventObject(frame->Canvas());
    frame->Canvas()->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_TRUE(b.IsKeyPressed(kVkShift));
}

}  // namespace
}  // namespace windowtest

namespace windowtest {
namespace {

// Render > Bounding Box shows the outline of the box around the shape, not
// its faces.
TEST_F(WindowTest, BoundingBoxStyleDrawsTheBoxOutline) {
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nViewpoint { position 0 0 10 }\nNavigationInfo { type \"EXAMINE\" }\n"
               "Background { skyColor 0 0 0 }\n"
               "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } } "
               "geometry Box { size 3 3 3 } }\n");
    Start();
    YView& b = *frame->View()->browser;
    auto centre = [&b] {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!b.device->ReadFrontBuffer(rgba, w, h) || w <= 0 || h <= 0) return std::array<int, 3>{-1, -1, -1};
        const uint8_t* p = &rgba[(size_t(h / 2) * w + w / 2) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const PixelTest lit = [](const unsigned char* p) { return p[0] > 40 || p[1] > 40 || p[2] > 40; };
    EXPECT_TRUE(Pump([&] {
        const auto c = centre();
        return c[0] > 200 && c[1] < 50;
    })) << "the box's face first";
    Command(cmd::kStyleBoxes);
    EXPECT_TRUE(Pump([&] {
        const auto c = centre();
        return c[0] < 40 && c[1] < 40 && c[2] < 40 && FrameShare(frame, lit) > 0.001;
    })) << "an outline around an empty middle";
    EXPECT_LT(FrameShare(frame, lit), 0.2);
}

}  // namespace
}  // namespace windowtest
