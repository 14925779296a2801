// The web view on WebKitGTK: a WebKitWebView in a GtkOffscreenWindow, on the
// GTK main loop that the window's toolkit runs. Pages get no scripts of their
// own, no file access, no new windows, no downloads and no script dialogs, and
// keep nothing between runs (an ephemeral context of the view's own). Every
// connection goes through the view's proxy (WebProxy.h), which holds pages of
// worlds from the net to public addresses. Built into the module
// tovel_webview, which the engine loads on first use (WebView.cpp).
#include "platform/WebView.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/WebProxy.h"

namespace {

bool GtkRunUntil(const std::function<bool()>& done, int timeoutMs);

// Waits for WebKit's answer end as soon as it comes (a few milliseconds
// normally); the bound is for a web process that never answers, far above a
// normal answer, since a busy machine may starve the web process for seconds.
constexpr int kScriptTimeoutMs = 60000;
constexpr int kCaptureTimeoutMs = 60000;
constexpr const char* kScriptWorld = "tovel";

// Addresses that pages of worlds from the net may not load: local files, and
// addresses whose credentials hide the host. Hosts themselves are checked by
// the address they are reached at, in the view's proxy (WebProxy.h). The rule
// language has no alternatives, so each prefix is a rule of its own.
const char* const kBlockedPrefixes[] = {
    "^file:",
    "^[a-z]+://[^/]*@",
};

std::string BlockedUrlRules() {
    std::string json = "[";
    for (const char* prefix : kBlockedPrefixes) {
        if (json.size() > 1) json += ",";
        json += "{\"trigger\":{\"url-filter\":\"";
        for (const char* p = prefix; *p; ++p) {
            if (*p == '\\') json += '\\';
            json += *p;
        }
        json += "\"},\"action\":{\"type\":\"block\"}}";
    }
    return json + "]";
}

// The rule for connections of views that block private hosts; set by the
// engine when it loads the module.
PublicAddressCheck g_addressCheck = nullptr;

void SetAddressCheck(PublicAddressCheck allowed) { g_addressCheck = allowed; }

// An ephemeral context of a view's own, whose every connection goes through
// the view's proxy; downloads are cancelled. Without a proxy the view goes
// through one that cannot exist (the name is reserved never to resolve), and
// so loads nothing from the net.
WebKitWebContext* NewContext(int proxyPort) {
    WebKitWebContext* c = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(c, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(c, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                     }),
                     nullptr);
    const std::string proxy =
        proxyPort > 0 ? "http://127.0.0.1:" + std::to_string(proxyPort) : std::string("http://proxy.invalid:1");
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(c),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
    return c;
}

// The compiled filter of blocked addresses, made once; null when it could not be made.
WebKitUserContentFilter* BlockedUrlFilter() {
    static WebKitUserContentFilter* filter = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("tovel-webfilter-" + std::to_string(getpid()));
        WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(dir.c_str());
        const std::string rules = BlockedUrlRules();
        GBytes* bytes = g_bytes_new(rules.data(), rules.size());
        struct Result {
            bool done = false;
            WebKitUserContentFilter* filter = nullptr;
        } result;
        webkit_user_content_filter_store_save(
            store, "blocked-urls", bytes, nullptr,
            +[](GObject* source, GAsyncResult* async, gpointer data) {
                auto* r = static_cast<Result*>(data);
                r->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source),
                                                                         async, nullptr);
                r->done = true;
            },
            &result);
        GtkRunUntil([&] { return result.done; }, kScriptTimeoutMs);
        g_bytes_unref(bytes);
        g_object_unref(store);
        std::error_code error;
        std::filesystem::remove_all(dir, error);
        return result.filter;
    }();
    return filter;
}

class GtkWebView : public WebView {
public:
    GtkWebView(int size, Callbacks callbacks)
        : size_(size), callbacks_(std::move(callbacks)), proxy_(g_addressCheck) {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_javascript_markup(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
        webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        content_ = webkit_user_content_manager_new();
        context_ = NewContext(proxy_.Port());
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                             "user-content-manager", content_, "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_ref_sink(view_);
        window_ = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window_), size, size);
        gtk_widget_set_size_request(GTK_WIDGET(view_), size, size);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show_all(window_);

        g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(view_, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                             static_cast<GtkWebView*>(data)->requested_ = false;
                         }),
                         this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
        g_signal_connect(view_, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer) {
                             return gboolean(TRUE);  // handled: nothing is shown
                         }),
                         nullptr);
        g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) {
                             return static_cast<GtkWidget*>(nullptr);  // no new windows
                         }),
                         nullptr);
        LoadHtml("", "");
    }

    ~GtkWebView() override {
        if (idle_) g_source_remove(idle_);
        g_signal_handlers_disconnect_by_data(view_, this);
        webkit_web_view_stop_loading(view_);
        gtk_widget_destroy(window_);
        g_object_unref(view_);
        g_object_unref(content_);
        g_object_unref(context_);
    }

    void Navigate(const std::string& url) override {
        loaded_ = false;
        requested_ = true;
        webkit_web_view_load_uri(view_, url.c_str());
    }
    void LoadHtml(const std::string& html, const std::string& baseUrl) override {
        loaded_ = false;
        requested_ = true;
        webkit_web_view_load_html(view_, html.c_str(), baseUrl.empty() ? "about:blank" : baseUrl.c_str());
    }
    void GoBack() override { webkit_web_view_go_back(view_); }
    void GoForward() override { webkit_web_view_go_forward(view_); }
    void Reload() override { webkit_web_view_reload(view_); }
    void Stop() override {
        requested_ = false;
        webkit_web_view_stop_loading(view_);
    }
    // The view's own loading flag drops for a moment between a load asked for
    // and its start, as when the first page replaces the empty document (and
    // the longer the more the machine is loaded); the request covers the gap.
    bool Busy() const override { return requested_ || webkit_web_view_is_loading(view_); }
    int ReadyState() const override {
        if (webkit_web_view_is_loading(view_)) return 1;
        return loaded_ ? 4 : 0;
    }
    std::string Location() const override {
        const char* uri = webkit_web_view_get_uri(view_);
        return uri ? uri : "";
    }

    std::optional<std::string> RunScript(const std::string& script) override {
        struct Result {
            bool done = false;
            std::optional<std::string> text;
        };
        auto result = std::make_shared<Result>();
        // The callback may come after a timeout; it holds the result itself.
        auto* holder = new std::shared_ptr<Result>(result);
        webkit_web_view_evaluate_javascript(
            view_, ("(function(){" + script + "})()").c_str(), -1, kScriptWorld, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* async, gpointer data) {
                auto* held = static_cast<std::shared_ptr<Result>*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error);
                if (value) {
                    // The script context that answers arrive in is kept for the
                    // process's life rather than torn down and built again after
                    // each quiet spell.
                    static JSCContext* kept = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
                    (void)kept;
                    gchar* text = jsc_value_to_string(value);
                    (*held)->text = text ? text : "";
                    g_free(text);
                    g_object_unref(value);
                }
                if (error) g_error_free(error);
                (*held)->done = true;
                delete held;
            },
            holder);
        GtkRunUntil([&] { return result->done; }, kScriptTimeoutMs);
        return result->done ? result->text : std::nullopt;
    }

    bool Capture(uint8_t* out) override {
        struct Result {
            bool done = false;
            cairo_surface_t* surface = nullptr;
        };
        auto result = std::make_shared<Result>();
        auto* holder = new std::shared_ptr<Result>(result);
        webkit_web_view_get_snapshot(
            view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            +[](GObject* source, GAsyncResult* async, gpointer data) {
                auto* held = static_cast<std::shared_ptr<Result>*>(data);
                (*held)->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
                (*held)->done = true;
                if (held->use_count() == 1 && (*held)->surface) cairo_surface_destroy((*held)->surface);
                delete held;
            },
            holder);
        GtkRunUntil([&] { return result->done; }, kCaptureTimeoutMs);
        if (!result->surface) return false;
        cairo_surface_t* surface = result->surface;
        result->surface = nullptr;
        bool ok = false;
        if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32 ||
            cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) {
            cairo_surface_flush(surface);
            ConvertCaptureToRgba(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                 cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                                 size_, out);
            ok = true;
        }
        cairo_surface_destroy(surface);
        return ok;
    }

    void SetPrivateHostsBlocked(bool blocked) override {
        if (blocked == blocked_) return;
        proxy_.SetGuarded(blocked);
        blocked_ = blocked;
        WebKitUserContentFilter* filter = BlockedUrlFilter();
        if (!filter) return;
        if (blocked)
            webkit_user_content_manager_add_filter(content_, filter);
        else
            webkit_user_content_manager_remove_filter(content_, filter);
    }

private:
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        if (event == WEBKIT_LOAD_STARTED) self->requested_ = false;
        if (event != WEBKIT_LOAD_FINISHED) return;
        self->loaded_ = true;
        if (!self->idle_)
            self->idle_ = g_idle_add(
                +[](gpointer d) {
                    auto* me = static_cast<GtkWebView*>(d);
                    me->idle_ = 0;
                    if (me->callbacks_.documentComplete) me->callbacks_.documentComplete();
                    return gboolean(G_SOURCE_REMOVE);
                },
                self);
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            const std::string url = uri ? uri : "";
            if (url == "about:blank" || (self->callbacks_.allowNavigation && self->callbacks_.allowNavigation(url))) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
                self->requested_ = false;  // a refused load never starts
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            // What the view cannot show would become a download: refused.
            if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                webkit_policy_decision_ignore(decision);
            else
                webkit_policy_decision_use(decision);
            return TRUE;
        default:
            return FALSE;
        }
    }

    static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
        auto* self = static_cast<GtkWebView*>(data);
        if (!self->callbacks_.statusText) return;
        const char* link = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit)
                                                                        : nullptr;
        self->callbacks_.statusText(link ? link : "");
    }

    int size_;
    Callbacks callbacks_;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    platform::WebProxy proxy_;
    GtkWidget* window_ = nullptr;
    guint idle_ = 0;
    bool loaded_ = false;
    bool requested_ = false;  // a load asked for that has not started yet
    bool blocked_ = false;
};

bool GtkAvailable() {
    static const bool available = gtk_init_check(nullptr, nullptr);
    return available;
}

bool GtkRunUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::unique_ptr<WebView> GtkCreate(int size, WebView::Callbacks callbacks) {
    if (!GtkAvailable()) return nullptr;
    return std::make_unique<GtkWebView>(size, std::move(callbacks));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const WebViewModule* TovelWebViewModule() {
    static const WebViewModule module{SetAddressCheck, GtkAvailable, GtkRunUntil, GtkCreate};
    return &module;
}
