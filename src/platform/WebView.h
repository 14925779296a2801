// A web page rendered off screen: the engine behind a hidden web page. It loads
// pages into a square view that no one sees, takes its picture, and runs small
// scripts of ours against the page's document in a script world of our own
// (the page's own scripts are off). Navigation, new windows and downloads pass
// through the owner's rules.
//
// The view lives on the user-interface thread and needs the toolkit's main
// loop to make progress; where that loop is not running (tests, a wait for a
// picture) RunUntil turns it.
//
// The toolkit and the web engine live in a module of their own (tovel_webview),
// loaded when a view is first asked for, so that a process without web pages
// never loads them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Download.h"

// A picture in the toolkit's form (native-endian 32-bit ARGB, that is bytes
// B G R A, rows top-down, stride bytes apart) into size x size R G B A pixels,
// rows bottom-up, alpha 255; what the picture does not cover is white.
void ConvertCaptureToRgba(const uint8_t* argb, int width, int height, int stride, int size, uint8_t* out);

class WebView {
public:
    struct Callbacks {
        // A document finished loading (called from the main loop, not from
        // inside a load notification).
        std::function<void()> documentComplete;
        // Text for the status bar: the link under the pointer.
        std::function<void(const std::string&)> statusText;
        // Whether the view may show url (world-set loads, clicks, redirects).
        std::function<bool(const std::string&)> allowNavigation;
    };

    // True when the module loads and a display is there, so that views can be made.
    static bool Available();
    // Turns the main loop until done() holds or timeoutMs passed; done()'s last value.
    static bool RunUntil(const std::function<bool()>& done, int timeoutMs);

    // A view of size x size pixels showing an empty document; null without a
    // display, or when the module cannot be loaded (error, when given, then
    // says why).
    static std::unique_ptr<WebView> Create(int size, Callbacks callbacks, std::string* error = nullptr);
    virtual ~WebView() = default;

    virtual void Navigate(const std::string& url) = 0;
    // Shows html as a document whose address is baseUrl (about:blank when empty).
    virtual void LoadHtml(const std::string& html, const std::string& baseUrl) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    // A load is under way, or has been asked for by Navigate or LoadHtml and
    // not yet begun (unless stopped, refused or its page process is lost).
    virtual bool Busy() const = 0;
    // 4 when the last load finished, 1 while loading, 0 before any load.
    virtual int ReadyState() const = 0;
    // The address of the document shown.
    virtual std::string Location() const = 0;
    // Runs script (a function body) in our script world; its result as text,
    // nothing when it failed or took longer than a few seconds.
    virtual std::optional<std::string> RunScript(const std::string& script) = 0;
    // The view's picture into out: size x size pixels, rows bottom-up, R G B A
    // with alpha 255; false when no picture came.
    virtual bool Capture(uint8_t* out) = 0;
    // Blocks loads (documents and their parts) from file URLs, and every
    // connection to an address that is not public (IsPublicConnection),
    // whatever host name or redirect led there. Turned on, it also ends the
    // connections made before.
    virtual void SetPrivateHostsBlocked(bool blocked) = 0;
};

// What the module tovel_webview exports, under the name kWebViewModuleEntry: a
// function that returns its table.
struct WebViewModule {
    // Called once, before any view is made: the rule for views that block
    // private hosts.
    void (*setAddressCheck)(PublicAddressCheck allowed);
    bool (*available)();
    bool (*runUntil)(const std::function<bool()>& done, int timeoutMs);
    std::unique_ptr<WebView> (*create)(int size, WebView::Callbacks callbacks);
};
using WebViewModuleEntry = const WebViewModule* (*)();
constexpr const char* kWebViewModuleName = "tovel_webview";
constexpr const char* kWebViewModuleEntry = "TovelWebViewModule";
