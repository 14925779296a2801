// The engine's side of the web view: the module tovel_webview (WebViewGtk.cpp)
// is loaded on first use and every view comes from it.
#include "platform/WebView.h"

#include "platform/DynamicLibrary.h"

namespace {

// The module's table; null with why set when it cannot be loaded.
const WebViewModule* Module(std::string* why = nullptr) {
    static std::string error;
    static const WebViewModule* module = [] {
        auto entry = reinterpret_cast<WebViewModuleEntry>(
            platform::LoadModuleEntry(kWebViewModuleName, kWebViewModuleEntry, &error));
        const WebViewModule* table = entry ? entry() : nullptr;
        if (table) {
            table->setAddressCheck(&IsPublicConnection);
            error.clear();
        }
        return table;
    }();
    if (!module && why) *why = error + " Web pages are not shown.";
    return module;
}

}  // namespace

bool WebView::Available() {
    const WebViewModule* module = Module();
    return module && module->available();
}

bool WebView::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    if (const WebViewModule* module = Module()) return module->runUntil(done, timeoutMs);
    return done();
}

std::unique_ptr<WebView> WebView::Create(int size, Callbacks callbacks, std::string* error) {
    const WebViewModule* module = Module(error);
    return module ? module->create(size, std::move(callbacks)) : nullptr;
}
