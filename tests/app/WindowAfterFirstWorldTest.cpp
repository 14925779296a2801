// What the user meets once a first world is shown: addresses typed while a
// world from the net is shown, the background picture chosen then, objects
// made with New Object, and where the console opens.
#include "WindowFixture.h"

#include <wx/uiaction.h>

#include <cstring>

#include "app/DCreateObjectDialog.h"
#include "app/DOpenUrlDialog.h"
#include "app/DialogControls.h"

namespace {

using namespace windowtest;

class WindowAfterFirstWorldTest : public WindowTest {
protected:
    std::string WorldUrl() {
        const char* url = frame->View()->browser->GetWorldUrl();
        return url ? url : "";
    }
    // Types text into the URL bar with real keys and presses Enter.
    void TypeIntoUrlBar(const std::string& text) {
        ASSERT_TRUE(FocusByPointer(frame->UrlCombo()));
        frame->UrlCombo()->ChangeValue("");
        wxUIActionSimulator sim;
        ASSERT_TRUE(sim.Text(text.c_str()));
        ASSERT_TRUE(Pump([&] { return frame->UrlCombo()->GetValue().utf8_string() == text; }))
            << frame->UrlCombo()->GetValue();
        sim.Char(WXK_RETURN);
    }
    void OpenNetWorld(TestHttpServer& server) {
        frame->View()->OpenUrl(server.Url("/w.wrl"), 0);
        ASSERT_TRUE(Pump([&] { return WorldUrl() == server.Url("/w.wrl"); })) << Console();
    }
};

}  // namespace

// With a world from the net shown, a local path typed into the URL bar or the
// Open Url dialog opens that file of this computer, not a path on the world's
// server; a relative name still resolves against the world shown. The picture
// chosen for the background is the local file too.
TEST_F(WindowAfterFirstWorldTest, TypedLocalPathsOpenLocalFilesWhileANetWorldIsShown) {
    const std::string red = work / "mine/red.wrl", green = work / "mine/green.wrl";
    WriteFile(red, BoxWorld("1 0 0"));
    WriteFile(green, BoxWorld("0 1 0"));
    const std::string sky = work / "mine/sky.ppm";
    std::string redPixels;
    for (int i = 0; i < 4; ++i) redPixels += std::string("\xff\x00\x00", 3);
    WriteFile(sky, "P6\n2 2\n255\n" + redPixels);
    WriteWorld("world.wrl", BoxWorld("0 0 1"));
    TestHttpServer server;
    server.Add("/w.wrl", {200, "Content-Type: model/vrml\r\n", "#VRML V2.0 utf8\n"});
    server.Add("/near.wrl", {200, "Content-Type: model/vrml\r\n", BoxWorld("0 1 0")});
    Start();

    // The URL bar: the local path, then with the net world shown again a
    // name relative to it.
    OpenNetWorld(server);
    TypeIntoUrlBar(red);
    EXPECT_TRUE(Pump([&] { return WorldUrl() == red; })) << WorldUrl() << "\n" << Console();
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.5; }));
    OpenNetWorld(server);
    TypeIntoUrlBar("near.wrl");
    EXPECT_TRUE(Pump([&] { return WorldUrl() == server.Url("/near.wrl"); })) << WorldUrl() << "\n" << Console();

    // Open Url, with a file URL.
    OpenNetWorld(server);
    Command(cmd::kOpenUrl);
    DOpenUrlDialog* dialog = frame->View()->openUrlDialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Pump([&] { return dialog->IsShown(); }));
    auto* address = wxDynamicCast(dialog->FindWindow(DOpenUrlDialog::kUrl), wxTextCtrl);
    ASSERT_TRUE(FocusByPointer(address));
    address->SelectAll();
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text(("file://" + green).c_str()));
    ASSERT_TRUE(Pump([&] { return address->GetValue().utf8_string() == "file://" + green; }));
    ASSERT_TRUE(FocusByPointer(dialog->FindWindow(DOpenUrlDialog::kLoad)));
    sim.MouseClick();
    EXPECT_TRUE(Pump([&] { return WorldUrl() == green; })) << WorldUrl() << "\n" << Console();

    // Render > Background Image: what the OK of its file chooser leads to.
    OpenNetWorld(server);
    ASSERT_TRUE(frame->View()->LoadBackgroundImageFrom(sky));
    EXPECT_TRUE(Pump([this] { return FrameShare(frame, IsRed) > 0.5; })) << Console();

    for (const std::string& path : {red, green, sky}) EXPECT_EQ(server.Hits(path), 0) << path;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// New Object after the program's start world: the cube is lit, framed whole
// with the world's background around it, and the URL bar no longer names the
// world it replaced.
TEST_F(WindowAfterFirstWorldTest, NewObjectIsLitFramedAndUnnamed) {
    WriteWorld("world.wrl", ReadFile(std::string(TOVEL_SOURCE_DIR) + "/data/mWstuff/mWDefaultTheme/world.wrl"));
    Start();
    CRulkView& view = *frame->View();
    ASSERT_FALSE(frame->UrlCombo()->GetValue().empty());
    ModalDialogHandler previous = SetModalDialogHandler([](wxDialog& dialog) {
        dialog.TransferDataToWindow();
        SetControlText(&dialog, DCreateObjectDialog::kType, "cube");
        return dialog.TransferDataFromWindow() ? int(wxID_OK) : int(wxID_CANCEL);
    });
    Command(cmd::kNewObject);
    SetModalDialogHandler(previous);
    ASSERT_TRUE(view.browser->object);
    EXPECT_TRUE(frame->UrlCombo()->GetValue().empty()) << frame->UrlCombo()->GetValue();
    // The middle of the picture is the cube, lit; the rows at its top and
    // bottom edges are the background.
    auto litCentreAndFreeEdges = [this] {
        YView* browser = frame->View()->browser.get();
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!browser->device || !browser->device->ReadFrontBuffer(rgba, w, h) || w <= 0 || h <= 0) return false;
        auto at = [&](int x, int y) { return rgba.data() + (size_t(y) * w + size_t(x)) * 4; };
        const unsigned char* centre = at(w / 2, h / 2);
        if (centre[0] + centre[1] + centre[2] < 150) return false;
        for (int y : {1, h - 2})
            for (int x = 0; x < w; ++x)
                if (std::memcmp(at(x, y), at(0, y), 3) != 0) return false;
        return true;
    };
    EXPECT_TRUE(Pump(litCentreAndFreeEdges));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// The console opens beside the main window where the screen has room, and
// inside the view when it has none (the window maximised); it never covers
// the menu and the URL bar. Each message that shows it again places it so.
TEST_F(WindowAfterFirstWorldTest, TheConsoleLeavesTheMenuAndUrlBarFree) {
    settings->SetInt("tovel", "WinPosX", 0);
    settings->SetInt("tovel", "WinPosY", 0);
    settings->SetInt("tovel", "WinSizeX", 640);
    settings->SetInt("tovel", "WinSizeY", 480);
    WriteWorld("world.wrl", BoxWorld("0 0 1"));
    Start();
    DConsoleDialog* console = frame->View()->consoleDialog;
    ASSERT_NE(console, nullptr);
    wxWindow* view = frame->Canvas();
    // The console is shown and stands where it will stay.
    auto settled = [&] {
        if (!console->IsShownOnScreen()) return false;
        const wxPoint at = console->GetScreenPosition();
        Pump([] { return false; }, 300);
        return console->GetScreenPosition() == at;
    };
    // The bars: the frame's width, from its top down to the view.
    auto barsFree = [&] {
        const wxRect outer = frame->GetScreenRect(), inside = view->GetScreenRect();
        const wxRect bars(outer.x, outer.y, outer.width, inside.y - outer.y);
        return !console->GetScreenRect().Intersects(bars);
    };

    ReportWarning(theReporter, "first message");
    ASSERT_TRUE(Pump(settled));
    EXPECT_TRUE(barsFree()) << console->GetScreenRect().x << "," << console->GetScreenRect().y;
    EXPECT_GE(console->GetScreenRect().x, frame->GetScreenRect().GetRight()) << "beside the window";

    console->CloseWindow();
    frame->Maximize(true);
    ASSERT_TRUE(Pump([&] { return frame->IsMaximized() && view->GetScreenRect().width > 1000; }));
    ReportWarning(theReporter, "second message");
    ASSERT_TRUE(Pump(settled));
    EXPECT_TRUE(barsFree()) << console->GetScreenRect().x << "," << console->GetScreenRect().y;
    EXPECT_TRUE(view->GetScreenRect().Contains(console->GetScreenPosition()));
}
