// The real program as a person starts it: its own process, from a folder of
// its own, with a fresh home, under the display's window manager. What the
// screen shows is read back from the X server, and the window is driven with
// real input (the X test extension) where a person would use keys or mouse.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Settings.h"
#include "support/TempDir.h"

// Xlib last: its macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

const char* const kRedBox =
    "#VRML V2.0 utf8\nViewpoint { position 0 0 1.5 }\n"
    "Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }"
    " geometry Box { size 4 4 1 } }\n";

bool WaitFor(const std::function<bool()>& done, int seconds = 90) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// The program started in folder with home as its HOME and nothing of the
// caller's data or configuration folders.
class Program {
public:
    // A Wayland desktop without X for the program: DISPLAY unset, WAYLAND_DISPLAY set.
    struct Options {
        bool waylandOnly = false;
        std::string errors;  // file for the standard error, when not empty
        std::string path;    // the program file, when not the built one
    };
    Program(const fs::path& home, const fs::path& folder, const std::vector<std::string>& args)
        : Program(home, folder, args, Options()) {}
    Program(const fs::path& home, const fs::path& folder, const std::vector<std::string>& args,
            const Options& options) {
        std::vector<std::string> argv = {options.path.empty() ? std::string(TOVEL_PROGRAM) : options.path};
        argv.insert(argv.end(), args.begin(), args.end());
        pid_ = fork();
        if (pid_ != 0) return;
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) unsetenv(name);
        if (options.waylandOnly) {
            unsetenv("DISPLAY");
            setenv("WAYLAND_DISPLAY", "wayland-tovel-test", 1);
        }
        if (!options.errors.empty()) {
            if (!freopen(options.errors.c_str(), "w", stderr)) _exit(125);
        }
        std::vector<char*> pointers;
        for (std::string& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    ~Program() {
        if (Running()) Kill();
    }
    bool Running() {
        if (ended_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // The wait status once the program has ended by itself within seconds.
    bool Ended(int seconds) { return WaitFor([this] { return !Running(); }, seconds); }
    int WaitStatus() const { return status_; }
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

class WindowProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !(display_ = XOpenDisplay(nullptr))) GTEST_SKIP() << "no display";
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTEST";
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }

    Window Root() const { return DefaultRootWindow(display_); }

    // The title of a window, empty when it has none.
    std::string Title(Window window) {
        const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long length = 0, rest = 0;
        unsigned char* title = nullptr;
        std::string text;
        if (XGetWindowProperty(display_, window, name, 0, 1024, False, utf8, &type, &format, &length, &rest,
                               &title) == Success && title) {
            text.assign(reinterpret_cast<char*>(title), length);
            XFree(title);
        }
        return text;
    }
    // Every window on screen with a title, the window manager's frames looked
    // into.
    std::vector<std::pair<Window, std::string>> TitledWindows(Window parent = 0) {
        std::vector<std::pair<Window, std::string>> found;
        if (!parent) parent = Root();
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count)) return found;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            if (std::string title = Title(children[i]); !title.empty()) found.emplace_back(children[i], title);
            for (auto& entry : TitledWindows(children[i])) found.push_back(std::move(entry));
        }
        if (children) XFree(children);
        return found;
    }
    Window FindWindow(const std::string& title) {
        for (const auto& [window, text] : TitledWindows())
            if (text == title) return window;
        return 0;
    }
    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (const auto& entry : TitledWindows()) titles.push_back(entry.second);
        return titles;
    }

    // The pixels of a window (of the root: the screen) that are plainly red,
    // within the rectangle given in the window's own coordinates.
    long RedPixels(Window window, int x, int y, int width, int height) {
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(display_, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (!image) return 0;
        long red = 0;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                const unsigned long p = XGetPixel(image, i, j);
                red += ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 50 && (p & 0xff) < 50;
            }
        XDestroyImage(image);
        return red;
    }
    // On the screen: the part of the rectangle that is on it.
    long RedPixels(int x, int y, int width, int height) {
        const int right = std::min(x + width, DisplayWidth(display_, DefaultScreen(display_)));
        const int bottom = std::min(y + height, DisplayHeight(display_, DefaultScreen(display_)));
        x = std::max(x, 0);
        y = std::max(y, 0);
        if (right <= x || bottom <= y) return 0;
        return RedPixels(Root(), x, y, right - x, bottom - y);
    }
    // The red pixels of the program's window once it is there.
    long WindowRed(const char* title) {
        const Window window = FindWindow(title);
        XWindowAttributes attributes;
        if (!window || !XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable)
            return 0;
        return RedPixels(window, 0, 0, attributes.width, attributes.height);
    }
    long ScreenRed() {
        return RedPixels(0, 0, DisplayWidth(display_, DefaultScreen(display_)),
                         DisplayHeight(display_, DefaultScreen(display_)));
    }
    long ScreenArea() {
        return long(DisplayWidth(display_, DefaultScreen(display_))) * DisplayHeight(display_, DefaultScreen(display_));
    }
    // The window's rectangle on screen.
    bool Geometry(Window window, int& x, int& y, int& width, int& height) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return false;
        Window child = 0;
        XTranslateCoordinates(display_, window, Root(), 0, 0, &x, &y, &child);
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    // The top-left corner of the window manager's frame around a window (the
    // window itself where it has no frame), as the X server has it.
    bool FrameOrigin(Window window, int& x, int& y) {
        Window frame = window;
        for (;;) {
            Window root = 0, up = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, frame, &root, &up, &children, &count)) return false;
            if (children) XFree(children);
            if (up == root || up == 0) break;
            frame = up;
        }
        Window child = 0;
        return XTranslateCoordinates(display_, frame, Root(), 0, 0, &x, &y, &child);
    }

    void Key(KeySym key, KeySym modifier = 0) {
        const KeyCode mod = modifier ? XKeysymToKeycode(display_, modifier) : 0;
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (mod) XTestFakeKeyEvent(display_, mod, True, 0);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 0);
        if (mod) XTestFakeKeyEvent(display_, mod, False, 0);
        XSync(display_, False);
    }
    void MoveMouse(int x, int y) {
        XTestFakeMotionEvent(display_, -1, x, y, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void Button(bool down) {
        XTestFakeButtonEvent(display_, 1, down, 0);
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void Drag(int fromX, int fromY, int toX, int toY) {
        MoveMouse(fromX, fromY);
        Button(true);
        for (int step = 1; step <= 10; ++step)
            MoveMouse(fromX + (toX - fromX) * step / 10, fromY + (toY - fromY) * step / 10);
        Button(false);
    }

    // No settings but that the tip of the day stays away, so that keys reach
    // the view.
    void WithoutTips() { WriteFile(Home() / ".config/tovel/tovel.ini", "[Tip]\nStartUp=1\n"); }

    fs::path Home() const { return home.path(); }
    fs::path Folder() const { return folder.path(); }
    fs::path DataFolder() const { return Home() / ".local/share/tovel"; }

    Display* display_ = nullptr;
    TempDir home, folder;
};

constexpr const char* kTitle = "tovel 2.05";
constexpr const char* kDeviceBox = "tovel Direct 3D Message";

TEST_F(WindowProgram, AFirstStartFromAnotherFolderShowsTheWorldOfTheCommandLine) {
    WriteFile(Folder() / "worlds/red.wrl", kRedBox);
    Program::Options options;
    options.errors = (Home() / "errors.txt").string();
    Program program(Home(), Folder(), {"worlds/red.wrl"}, options);
    ASSERT_TRUE(WaitFor([&] { return !program.Running() || WindowRed(kTitle) > 100 * 100; }))
        << "the red box on the canvas";
    ASSERT_TRUE(program.Running());
    // The toolkit had nothing to complain of while the window came up.
    const std::string errors = ReadFile(options.errors);
    EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("*** BUG ***"), std::string::npos) << errors;
    const std::vector<std::string> titles = Titles();
    EXPECT_NE(FindWindow(kTitle), 0u);
    for (const std::string& title : titles) EXPECT_NE(title, kDeviceBox) << "the device came up without a message";
    // The program seeded its data folder from the data built beside it.
    EXPECT_EQ(ReadFile(DataFolder() / "mWstuff/tips.txt"), ReadFile(fs::path(TOVEL_SOURCE_DIR) / "data/mWstuff/tips.txt"));
    EXPECT_TRUE(fs::exists(DataFolder() / "mWstuff/mWDefaultTheme/world.wrl"));
    EXPECT_TRUE(fs::exists(DataFolder() / "panel/242.png"));
    EXPECT_TRUE(fs::exists(DataFolder() / "avatar.wrl"));
    EXPECT_TRUE(fs::exists(DataFolder() / "mWstuff/mWDlls/mWDll.so"));
    EXPECT_FALSE(fs::exists(Folder() / "mWstuff")) << "nothing is written into the starting folder";
}

TEST_F(WindowProgram, ASecondStartKeepsTheUsersFilesAndShowsTheSession) {
    // The user's own start world (a red box) and tips are there already.
    WithoutTips();
    WriteFile(DataFolder() / "mWstuff/mWDefaultTheme/world.wrl", kRedBox);
    WriteFile(DataFolder() / "mWstuff/tips.txt", "my own tip\n");
    {
        Program first(Home(), Folder(), {});
        ASSERT_TRUE(WaitFor([&] { return !first.Running() || WindowRed(kTitle) > 100 * 100; }));
        ASSERT_TRUE(first.Running());
        const Window window = FindWindow(kTitle);
        ASSERT_NE(window, 0u);
        // Closed as a person closes it: the window manager's close key.
        Key(XK_F4, XK_Alt_L);
        ASSERT_TRUE(first.Ended(60));
        EXPECT_TRUE(WIFEXITED(first.WaitStatus()) && WEXITSTATUS(first.WaitStatus()) == 0) << first.WaitStatus();
    }
    EXPECT_EQ(ReadFile(DataFolder() / "mWstuff/tips.txt"), "my own tip\n");
    EXPECT_EQ(ReadFile(DataFolder() / "mWstuff/mWDefaultTheme/world.wrl"), kRedBox);
    EXPECT_TRUE(fs::exists(DataFolder() / "mWstuff/mWDefaultTheme/saved.wrl")) << "the session was saved";
    EXPECT_TRUE(fs::exists(DataFolder() / "panel/242.png")) << "what was missing was seeded";

    Program second(Home(), Folder(), {});
    ASSERT_TRUE(WaitFor([&] { return !second.Running() || WindowRed(kTitle) > 100 * 100; }));
    ASSERT_TRUE(second.Running());
    for (const std::string& title : Titles()) EXPECT_NE(title, kDeviceBox);
    EXPECT_FALSE(fs::exists(DataFolder() / "mWstuff/mWDefaultTheme/saved.wrl.bad")) << "the session is not blamed";
}

TEST_F(WindowProgram, TheViewStaysDrawnThroughResizeMaximiseFullScreenAndMove) {
    WithoutTips();
    WriteFile(Folder() / "red.wrl", kRedBox);
    Program program(Home(), Folder(), {"red.wrl"});
    ASSERT_TRUE(WaitFor([&] { return !program.Running() || WindowRed(kTitle) > 100 * 100; }));
    const Window window = FindWindow(kTitle);
    ASSERT_NE(window, 0u);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(Geometry(window, x, y, width, height));
    const long windowed = ScreenRed();

    // F4: the view fills the screen; F4 again: back in the window.
    Key(XK_F4);
    EXPECT_TRUE(WaitFor([&] { return ScreenRed() > ScreenArea() * 9 / 10; }, 30)) << "full screen";
    Key(XK_F4);
    EXPECT_TRUE(WaitFor([&] { return ScreenRed() < ScreenArea() * 8 / 10 && ScreenRed() > windowed / 2; }, 30))
        << "back in the window";

    // A double click on the title bar maximises, another one restores.
    ASSERT_TRUE(Geometry(window, x, y, width, height));
    const int titleX = x + width / 2, titleY = y - 8;
    auto doubleClick = [&] {
        MoveMouse(titleX, titleY);
        Button(true);
        Button(false);
        Button(true);
        Button(false);
    };
    doubleClick();
    EXPECT_TRUE(WaitFor([&] { return ScreenRed() > windowed * 5 / 4; }, 30)) << "maximised";
    ASSERT_TRUE(Geometry(window, x, y, width, height));
    MoveMouse(x + width / 2, y - 8);
    Button(true);
    Button(false);
    Button(true);
    Button(false);
    EXPECT_TRUE(WaitFor([&] { return std::labs(ScreenRed() - windowed) < windowed / 5; }, 30)) << "restored";

    // Dragging the title bar moves the window: the view is drawn where it went.
    ASSERT_TRUE(Geometry(window, x, y, width, height));
    Drag(x + width / 2, y - 8, x + width / 2 + 150, y - 8 + 100);
    int movedX = 0, movedY = 0;
    ASSERT_TRUE(WaitFor([&] { return Geometry(window, movedX, movedY, width, height) && movedX != x; }, 30));
    EXPECT_TRUE(WaitFor([&] { return RedPixels(movedX, movedY, width, height) > long(width) * height / 4; }, 30))
        << "drawn after the move";

    // Dragging the lower right corner makes it smaller: drawn at its new size.
    ASSERT_TRUE(Geometry(window, x, y, width, height));
    Drag(x + width - 2, y + height + 3, x + width * 2 / 3, y + height * 2 / 3);
    int newWidth = 0, newHeight = 0;
    ASSERT_TRUE(WaitFor([&] { return Geometry(window, x, y, newWidth, newHeight) && newWidth < width; }, 30));
    EXPECT_TRUE(WaitFor([&] { return RedPixels(x, y, newWidth, newHeight) > long(newWidth) * newHeight / 4; }, 30))
        << "drawn after the resize";
    EXPECT_TRUE(program.Running());
}

TEST_F(WindowProgram, WithoutItsDataItSaysSoOnceAndShowsTheWorldOfTheCommandLine) {
    // The program alone in a folder of its own: no data beside it, no share/tovel.
    const fs::path program = Folder() / "bare/bin/tovel";
    fs::create_directories(program.parent_path());
    fs::copy_file(TOVEL_PROGRAM, program);
    WriteFile(Folder() / "red.wrl", kRedBox);
    Program bare(Home(), Folder(), {"red.wrl"}, {false, "", program.string()});
    ASSERT_TRUE(WaitFor([&] { return !bare.Running() || FindWindow("tovel") != 0; })) << "the missing data box";
    ASSERT_TRUE(bare.Running());
    EXPECT_EQ(FindWindow(kTitle), 0u) << "the box comes before the window";
    Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return !bare.Running() || WindowRed(kTitle) > 100 * 100; }));
    ASSERT_TRUE(bare.Running());
    const std::vector<std::string> titles = Titles();
    for (const char* absent : {"tovel", "Getting Started", "tovel console", kDeviceBox})
        EXPECT_EQ(std::count(titles.begin(), titles.end(), absent), 0) << absent;
}

TEST_F(WindowProgram, OnWaylandWithoutAnXServerItSaysWhatItNeeds) {
    const std::string errors = Folder() / "errors.txt";
    Program program(Home(), Folder(), {}, {true, errors, ""});
    ASSERT_TRUE(program.Ended(60));
    EXPECT_TRUE(WIFEXITED(program.WaitStatus()) && WEXITSTATUS(program.WaitStatus()) == 1) << program.WaitStatus();
    const std::string text = ReadFile(errors);
    EXPECT_NE(text.find("XWayland"), std::string::npos) << text;
    EXPECT_EQ(text.find("Unable to initialize GTK"), std::string::npos) << text;
}

// On a Wayland desktop (scripts/with-wayland.sh) with XWayland: the program is
// an X client there, with the compositor as its window manager.
using WaylandProgram = WindowProgram;

TEST_F(WaylandProgram, DrawsThroughXWayland) {
    if (!std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no Wayland desktop";
    WithoutTips();
    WriteFile(Folder() / "red.wrl", kRedBox);
    Program program(Home(), Folder(), {"red.wrl"});
    ASSERT_TRUE(WaitFor([&] { return !program.Running() || WindowRed(kTitle) > 100 * 100; }))
        << "the red box on the canvas";
    ASSERT_TRUE(program.Running());
    for (const std::string& title : Titles()) EXPECT_NE(title, kDeviceBox);
}

}  // namespace

// The place written at close is the frame's, where the next start puts the
// frame again: start after start, moved by the user or not, the window stays
// where it was, never lower by the height of its title bar.
TEST_F(WindowProgram, TheWindowKeepsItsPlaceFromStartToStart) {
    WriteFile(Home() / ".config/tovel/tovel.ini",
              "[Tip]\nStartUp=1\n[tovel]\nWinSizeX=480\nWinSizeY=360\nWinPosX=100\nWinPosY=120\n");
    WriteFile(Folder() / "red.wrl", kRedBox);
    int placeX = 100, placeY = 120;
    for (int start = 1; start <= 8; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        Program program(Home(), Folder(), {"red.wrl"});
        ASSERT_TRUE(WaitFor([&] { return !program.Running() || WindowRed(kTitle) > 100 * 100; }));
        const Window window = FindWindow(kTitle);
        ASSERT_NE(window, 0u);
        int x = 0, y = 0;
        ASSERT_TRUE(FrameOrigin(window, x, y));
        EXPECT_EQ(x, placeX);
        EXPECT_EQ(y, placeY);
        if (start % 2 == 0) {
            // Moved by its title bar; the frame is where the server says.
            int cx = 0, cy = 0, width = 0, height = 0;
            ASSERT_TRUE(Geometry(window, cx, cy, width, height));
            Drag(cx + width / 2, cy - 8, cx + width / 2 + 40, cy - 8 + 30);
            ASSERT_TRUE(WaitFor([&] { return FrameOrigin(window, x, y) && x != placeX && y != placeY; }, 30));
        }
        Key(XK_F4, XK_Alt_L);
        ASSERT_TRUE(program.Ended(60));
        Settings written((Home() / ".config/tovel/tovel.ini").string());
        ASSERT_TRUE(written.Load());
        EXPECT_EQ(written.GetInt("tovel", "WinPosX", -1), x);
        EXPECT_EQ(written.GetInt("tovel", "WinPosY", -1), y);
        placeX = x;
        placeY = y;
    }
}
