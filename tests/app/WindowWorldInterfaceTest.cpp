// The window's bridge to the world's user interface node (URL bar, chat bar),
// the URL bar's completion while typing and the status bar's picture panes, in
// the program's window under a virtual display.
#include "WindowFixture.h"

#include <wx/image.h>
#include <wx/imagpng.h>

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

TEST_F(WindowTest, UrlBarOffersEarlierEntriesWhileTheUserTypes) {
    WriteWorld("world.wrl", kGoodWorld);
    Start();
    UrlAutoComplete& completion = frame->View()->urlCompletion;
    ASSERT_EQ(completion.GetKind(), UrlAutoComplete::Kind::ComboBox) << "installed at the first drawing";
    completion.urls = {"http://www.foo.com", "foo.org", "bar.net"};
    frame->SetUrlList(completion.urls);
    wxComboBox* url = frame->UrlCombo();
    url->SetValue("foo.");  // raises the text event as typing does
    // The matches are offered beside the text; the bar's own list and the
    // typed text stay as they were.
    EXPECT_EQ(completion.Completions("foo."), (std::vector<std::string>{"http://www.foo.com", "foo.org"}));
    EXPECT_EQ(url->GetCount(), 3u);
    EXPECT_EQ(url->GetValue().utf8_string(), "foo.") << "the typed text stays";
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
