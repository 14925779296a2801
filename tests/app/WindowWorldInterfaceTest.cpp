// The window's bridge to the world's user interface node (URL bar, chat bar),
// the URL bar's completion while typing and the status bar's picture panes, in
// the program's window under a virtual display.
#include "WindowFixture.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>

#include <filesystem>

#include "app/BitmapStatusBar.h"
#include "app/LoadMeter.h"
#include "nodes/mWstuff/mWUserWorldInterface.h"
#include "platform/DataRoot.h"
#include "vrml/YvScene.h"

namespace {

using namespace windowtest;

mWUserWorldInterface* InterfaceNode(CMainFrame* frame, const char* name) {
    YvScene* scene = frame->View()->browser->GetScene();
    YvNode* node = scene ? scene->findNode(YvAtom(name)) : nullptr;
    return node && node->IsA(&mWUserWorldInterface::classType) ? static_cast<mWUserWorldInterface*>(node) : nullptr;
}

std::vector<std::string> Strings(const YvMFString& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getNum(); ++i) out.emplace_back(list.getString(i));
    return out;
}

struct ScopedDataRoot {
    explicit ScopedDataRoot(const std::string& root) : previous(platform::SetDataRoot(root)) {}
    ~ScopedDataRoot() { platform::SetDataRoot(previous); }
    std::string previous;
};

void AddPngHandler() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
}

}  // namespace

TEST_F(WindowTest, ChatAndUrlBarsTalkToTheWorldsInterfaceNode) {
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nDEF mWUserWorldInterface mWUserWorldInterface { }\n"
               "DEF echo mWUserWorldInterface { }\n"
               "ROUTE mWUserWorldInterface.IRCSendMessage TO echo.guiStringIn\n");
    Start();
    mWUserWorldInterface* ui = InterfaceNode(frame, "mWUserWorldInterface");
    mWUserWorldInterface* echo = InterfaceNode(frame, "echo");
    ASSERT_TRUE(ui && echo);

    // The world shows and hides the chat bar at once.
    YvSFBool on(true), off(false);
    YvNode::sendEventInByName(&on, ui, "setIRCBarVisible");
    EXPECT_TRUE(frame->ChatBar()->IsShown());
    YvNode::sendEventInByName(&off, ui, "setIRCBarVisible");
    EXPECT_FALSE(frame->ChatBar()->IsShown());

    // setIRCMessage appends the chat bar's edit text, not the event's.
    wxComboBox* chat = frame->ChatCombo();
    const unsigned before = chat->GetCount();
    chat->ChangeValue("typed here");
    YvSFString other("the event's text");
    YvNode::sendEventInByName(&other, ui, "setIRCMessage");
    ASSERT_EQ(chat->GetCount(), before + 1);
    EXPECT_EQ(chat->GetString(before).utf8_string(), "typed here");

    // Talk! sends the chat text as IRCSendMessage along its route.
    chat->ChangeValue("hello");
    Command(cmd::kChatTalk);
    EXPECT_STREQ(ui->IRCSendMessage.getValue(), "hello");
    EXPECT_EQ(Strings(echo->guiMFStringOut), (std::vector<std::string>{"hello"}));

    // Go! with an empty URL bar sends nothing; with text it sends that text.
    frame->UrlCombo()->ChangeValue("");
    Command(cmd::kUrlGo);
    EXPECT_FALSE(ui->guiMFStringOut.isChanged());
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 0u);
    frame->UrlCombo()->ChangeValue("http://a/");
    Command(cmd::kUrlGo);
    EXPECT_EQ(Strings(ui->guiMFStringOut), (std::vector<std::string>{"http://a/"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, AnInterfaceNodeUnderAnotherNameIsOnlyTheEventNode) {
    WriteWorld("world.wrl", "#VRML V2.0 utf8\nDEF other mWUserWorldInterface { }\n");
    Start();
    mWUserWorldInterface* other = InterfaceNode(frame, "other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(frame->View()->browser->event.getValue(), other);
    // Ctrl+K and Talk! find no node of that name (the URL bar then opens its
    // text itself: see the URL bar's window tests).
    Command(cmd::kSendVemka);
    frame->ChatCombo()->ChangeValue("hi");
    Command(cmd::kChatTalk);
    EXPECT_EQ(messages, (std::vector<std::string>{"severe: no mWUWI", "severe: no mWUWI"}));
    EXPECT_STREQ(other->IRCSendMessage.getValue(), "");
    EXPECT_EQ(frame->UrlCombo()->GetCount(), 0u);
}

// A world that sets overrideKeyCode claims one key press: the first arrow key
// is left to the window, which neither moves the camera nor takes the focus
// out of the view; the second one moves the camera, and the URL bar and its
// earlier entries are left alone.
TEST_F(WindowTest, AKeyPressTheWorldClaimsLeavesTheFocusInTheView) {
    WriteWorld("world.wrl",
               "#VRML V2.0 utf8\nDEF mWUserWorldInterface mWUserWorldInterface { overrideKeyCode TRUE }\n"
               "Shape { geometry Box { } }\n");
    WriteFile(work / "mWstuff/entries.txt", "http://a/\nhttp://b/\n");
    Start();
    mWUserWorldInterface* ui = InterfaceNode(frame, "mWUserWorldInterface");
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->overrideKeyCode.getValue());
    YView& b = *frame->View()->browser;
    // The camera's flight to the world's first view has landed.
    ASSERT_TRUE(Pump([&] { return !b.viewpointAnimation; }));
    const Point3 eye = b.camera->eye;
    const wxString address = frame->UrlCombo()->GetValue();
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    wxUIActionSimulator sim;
    sim.Char(WXK_UP);
    ASSERT_TRUE(Pump([&] { return !ui->overrideKeyCode.getValue(); }));
    EXPECT_EQ(wxWindow::FindFocus(), frame->Canvas()) << "the view keeps the keyboard";
    EXPECT_EQ(b.camera->eye, eye) << "the claimed key is not the view's";
    sim.Char(WXK_UP);
    EXPECT_TRUE(Pump([&] { return !(b.camera->eye == eye); })) << "the second key moves the camera";
    EXPECT_EQ(wxWindow::FindFocus(), frame->Canvas());
    EXPECT_EQ(frame->UrlCombo()->GetValue().utf8_string(), address.utf8_string());
    EXPECT_EQ(Strings(ui->guiMFStringOut), (std::vector<std::string>{""})) << "nothing sent to the world";
}

// Typed into the URL bar, a text pops up the earlier entries that begin with
// it, also with "www." or "http://www." in front; the user types on in the bar,
// opens an entry with a click as from the bar's own list, walks the list with
// the arrow keys, or closes it.
TEST_F(WindowTest, UrlBarOffersEarlierEntriesWhileTheUserTypes) {
    using Strings = std::vector<std::string>;
    WriteWorld("world.wrl", kGoodWorld);
    const std::string examined = work / "examined.wrl";
    WriteFile(examined, BoxWorld("0 1 0"));
    Start();
    UrlAutoComplete& completion = frame->View()->urlCompletion;
    ASSERT_EQ(completion.GetKind(), UrlAutoComplete::Kind::ComboBox) << "installed at the first drawing";
    completion.urls = {"http://www.example.com/", "example.org/page", "www.examine.net", examined};
    frame->SetUrlList(completion.urls);
    wxComboBox* url = frame->UrlCombo();
    auto offered = [&] {
        std::string out;
        for (const std::string& entry : completion.Offered()) out += entry + "\n";
        return out;
    };
    // A text the program writes offers nothing.
    ASSERT_TRUE(FocusByPointer(frame->Canvas()));
    url->SetValue("exa");
    EXPECT_TRUE(completion.Offered().empty());
    url->ChangeValue("");

    GtkComplaints complaints;
    ASSERT_TRUE(FocusByPointer(url));
    wxUIActionSimulator sim;
    const Strings web(completion.urls.begin(), completion.urls.begin() + 3);
    ASSERT_TRUE(sim.Text("exa"));
    EXPECT_TRUE(Pump([&] { return completion.Offered() == web; })) << offered();
    EXPECT_EQ(url->GetValue().utf8_string(), "exa") << "the typed text stays";
    EXPECT_EQ(url->GetCount(), 4u) << "the bar's own list keeps every entry";
    ASSERT_TRUE(sim.Text("mi"));
    EXPECT_TRUE(Pump([&] { return completion.Offered() == Strings{"www.examine.net"}; })) << offered();
    EXPECT_TRUE(url->HasFocus()) << "the typing stayed in the URL bar";

    // A click on an entry opens it, as a pick from the bar's own list does,
    // and closes the list.
    url->ChangeValue("");
    const std::string typed = examined.substr(0, examined.size() - 8);
    ASSERT_TRUE(sim.Text(typed.c_str()));
    ASSERT_TRUE(Pump([&] { return completion.Offered() == Strings{examined}; })) << offered();
    wxListBox* list = completion.OfferList();
    ASSERT_NE(list, nullptr);
    const wxSize inside = list->GetClientSize();
    int row = -1;
    for (int y = 0; y < inside.y && row < 0; ++y)
        if (list->HitTest(inside.x / 2, y) == 0) row = y + 3;
    ASSERT_GE(row, 0);
    sim.MouseMove(list->ClientToScreen(wxPoint(inside.x / 2, row)));
    sim.MouseClick();
    auto worldUrl = [this] {
        const char* shown = frame->View()->browser->GetWorldUrl();
        return std::string(shown ? shown : "");
    };
    EXPECT_TRUE(Pump([&] { return worldUrl() == examined; })) << worldUrl() << "\n" << Console();
    EXPECT_EQ(url->GetValue().utf8_string(), examined);
    EXPECT_TRUE(Pump([&] { return completion.Offered().empty(); })) << offered();

    // The arrow keys walk the list and Escape closes it; a text nothing begins
    // with offers nothing.
    url->ChangeValue("");
    ASSERT_TRUE(FocusByPointer(url));
    ASSERT_TRUE(sim.Text("exa"));
    EXPECT_TRUE(Pump([&] { return completion.Offered() == web; })) << offered();
    sim.Char(WXK_DOWN);
    sim.Char(WXK_DOWN);
    EXPECT_TRUE(Pump([&] { return url->GetValue().utf8_string() == "example.org/page"; })) << url->GetValue();
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(Pump([&] { return completion.Offered().empty(); })) << offered();
    ASSERT_TRUE(sim.Text("x"));
    EXPECT_TRUE(Pump([&] { return url->GetValue().utf8_string() == "example.org/pagex"; })) << url->GetValue();
    EXPECT_TRUE(completion.Offered().empty()) << offered();
    EXPECT_TRUE(complaints.texts.empty()) << complaints.texts.front();
}

TEST_F(WindowTest, StatusBarPanesShowTheirPicturesCutAtTheEdges) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    auto* bar = dynamic_cast<BitmapStatusBar*>(frame->GetStatusBar());
    ASSERT_NE(bar, nullptr);
    frame->StopLoadMeter();

    // A 40 x 40 picture, larger than the pane, of a colour per pixel.
    AddPngHandler();
    std::filesystem::create_directories(work / "root/mWstuff/bitmaps");
    wxImage picture(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) picture.SetRGB(x, y, (unsigned char)(x * 6), (unsigned char)(y * 6), 200);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(work / "root/mWstuff/bitmaps/900.png"), wxBITMAP_TYPE_PNG));
    ScopedDataRoot root(work / "root");

    frame->SetStatusText(wxString("Ok"));
    bar->SetPaneData(1, 0x10000 + 900);  // the low 16 bits name the picture
    bar->SetPaneData(2, 901);            // no such file: the pane stays empty
    wxRect pane;
    ASSERT_TRUE(bar->GetFieldRect(1, pane));
    ASSERT_LT(pane.width, 40);
    ASSERT_LT(pane.height, 40);

    const wxSize size = bar->GetClientSize();
    auto drawn = [&](int number) {
        wxBitmap target(size.x, size.y, 24);
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        bar->DrawPane(dc, number);
        dc.SelectObject(wxNullBitmap);
        return target.ConvertToImage();
    };
    const wxImage one = drawn(1);
    int inside = 0, wrong = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const bool in = pane.Contains(x, y);
            const bool white = one.GetRed(x, y) == 255 && one.GetGreen(x, y) == 255 && one.GetBlue(x, y) == 255;
            if (!in) {
                wrong += !white;
                continue;
            }
            ++inside;
            const int px = x - pane.x, py = y - pane.y;
            wrong += one.GetRed(x, y) != px * 6 || one.GetGreen(x, y) != py * 6 || one.GetBlue(x, y) != 200;
        }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(wrong, 0) << "pane 1 holds the picture's top-left corner and nothing beyond its edges";

    const wxImage two = drawn(2);
    bool twoBlank = true;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) twoBlank &= two.GetRed(x, y) == 255 && two.GetBlue(x, y) == 255;
    EXPECT_TRUE(twoBlank);

    // Pane 0 keeps its text.
    EXPECT_EQ(bar->GetStatusText(0).utf8_string(), "Ok");
    const wxImage zero = drawn(0);
    wxRect textPane;
    ASSERT_TRUE(bar->GetFieldRect(0, textPane));
    int inked = 0;
    for (int y = textPane.y; y < textPane.GetBottom(); ++y)
        for (int x = textPane.x; x < textPane.GetRight(); ++x) inked += zero.GetRed(x, y) < 128;
    EXPECT_GT(inked, 0) << "the text is drawn";
}

// The load meter's authored pictures: 12 x 16 pixels, a pink column of the
// resource's height rising from the bottom over red.
TEST(BitmapStatusBar, MeterPicturesShowTheirColumn) {
    AddPngHandler();
    ScopedDataRoot root(std::string(TOVEL_SOURCE_DIR) + "/data");
    for (int index = 0; index < 8; ++index) {
        const int resource = MeterResource(index);
        wxImage image;
        ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(BitmapStatusBar::BitmapPath(resource)), wxBITMAP_TYPE_PNG))
            << resource;
        ASSERT_EQ(image.GetWidth(), 12);
        ASSERT_EQ(image.GetHeight(), 16);
        const int pinkFrom = 16 - MeterColumnRows(resource);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool pink = y >= pinkFrom;
                wrong += image.GetRed(x, y) != 255 || image.GetGreen(x, y) != (pink ? 124 : 0) ||
                         image.GetBlue(x, y) != (pink ? 128 : 0);
            }
        EXPECT_EQ(wrong, 0) << resource;
    }
}
