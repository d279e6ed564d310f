// The web view's engine on WebKitGTK: each page in an offscreen GTK window whose picture the view layer
// draws. Built as the module talvik_webview; nothing outside this file sees a GTK or WebKit type.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>

#include "device/linux/views/WebEngine.h"

namespace talvik2d {
namespace viewkit {
namespace {

WebNavigationType navigationTypeOf(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return WebNavigationType::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return WebNavigationType::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return WebNavigationType::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return WebNavigationType::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return WebNavigationType::FormResubmitted;
    default:
        return WebNavigationType::Other;
    }
}

std::string textOf(const char* s) { return s ? std::string(s) : std::string(); }

class GtkWebPage;

// One context for every page of the process: one network process, pages in memory only (nothing of a
// platform page, cookies included, is written to the player's disk).
WebKitWebContext* sharedContext() {
    static WebKitWebContext* context = webkit_web_context_new_ephemeral();
    return context;
}

struct Evaluation {
    GtkWebPage* page;
    std::function<void(bool, const std::string&)> done;
};

class GtkWebPage : public WebPage {
public:
    GtkWebPage(WebPageEvents* events, int width, int height) : _events(events) {
        _content = webkit_user_content_manager_new();
        _view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(),
                                             "user-content-manager", _content, nullptr));
        WebKitSettings* settings = webkit_web_view_get_settings(_view);
        // Drawn in software: the offscreen window's picture is then always the page as shown.
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        _window = gtk_offscreen_window_new();
        gtk_window_set_default_size(GTK_WINDOW(_window), width, height);
        gtk_widget_set_size_request(GTK_WIDGET(_view), width, height);
        gtk_container_add(GTK_CONTAINER(_window), GTK_WIDGET(_view));
        _cancel = g_cancellable_new();
        g_signal_connect(_view, "decide-policy", G_CALLBACK(onDecide), this);
        g_signal_connect(_view, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(_view, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(_view, "notify::title", G_CALLBACK(onTitle), this);
        g_signal_connect(_view, "close", G_CALLBACK(onClose), this);
        g_signal_connect(_window, "damage-event", G_CALLBACK(onDamage), this);
        gtk_widget_show_all(_window);
    }

    ~GtkWebPage() override {
        g_cancellable_cancel(_cancel);
        g_object_unref(_cancel);
        g_signal_handlers_disconnect_by_data(_view, this);
        g_signal_handlers_disconnect_by_data(_window, this);
        g_signal_handlers_disconnect_by_data(_content, this);
        for (const auto& handler : _handlers) {
            g_signal_handlers_disconnect_by_data(_content, handler.get());
            webkit_user_content_manager_unregister_script_message_handler(_content, handler->name.c_str());
        }
        webkit_web_view_stop_loading(_view);
        gtk_widget_destroy(_window);
        g_object_unref(_content);
    }

    void load(const std::string& url, const std::vector<std::pair<std::string, std::string>>& headers) override {
        WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
        if (SoupMessageHeaders* h = webkit_uri_request_get_http_headers(request))
            for (const auto& [name, value] : headers) soup_message_headers_replace(h, name.c_str(), value.c_str());
        webkit_web_view_load_request(_view, request);
        g_object_unref(request);
    }
    void loadHTML(const std::string& html, const std::string& baseURL) override {
        webkit_web_view_load_html(_view, html.c_str(), baseURL.empty() ? nullptr : baseURL.c_str());
    }
    bool canGoBack() const override { return webkit_web_view_can_go_back(_view); }
    void goBack() override { webkit_web_view_go_back(_view); }
    void reload() override { webkit_web_view_reload(_view); }
    void stop() override { webkit_web_view_stop_loading(_view); }
    bool isLoading() const override { return webkit_web_view_is_loading(_view); }
    std::string currentURL() const override { return textOf(webkit_web_view_get_uri(_view)); }

    void evaluate(const std::string& script, std::function<void(bool, const std::string&)> done) override {
        auto* evaluation = new Evaluation{this, std::move(done)};
        webkit_web_view_evaluate_javascript(_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                            _cancel, onEvaluated, evaluation);
    }

    void addScriptMessageHandler(const std::string& name) override {
        for (const auto& known : _handlers)
            if (known->name == name) return;
        _handlers.push_back(std::make_unique<Handler>(Handler{this, name}));
        const std::string signal = "script-message-received::" + name;
        g_signal_connect(_content, signal.c_str(), G_CALLBACK(onScriptMessage), _handlers.back().get());
        webkit_user_content_manager_register_script_message_handler(_content, name.c_str());
    }

    void resize(int width, int height) override {
        gtk_widget_set_size_request(GTK_WIDGET(_view), width, height);
        gtk_window_resize(GTK_WINDOW(_window), width, height);
    }

    bool picture(std::vector<uint8_t>& rgba, int& width, int& height) override {
        cairo_surface_t* surface = gtk_offscreen_window_get_surface(GTK_OFFSCREEN_WINDOW(_window));
        if (!surface) return false;
        width = gtk_widget_get_allocated_width(_window);
        height = gtk_widget_get_allocated_height(_window);
        if (width <= 0 || height <= 0) return false;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        rgba.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            uint8_t* out = rgba.data() + static_cast<size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                // Premultiplied ARGB in native order, as the engine's textures take premultiplied RGBA.
                const uint32_t p = row[x];
                out[4 * x] = static_cast<uint8_t>(p >> 16);
                out[4 * x + 1] = static_cast<uint8_t>(p >> 8);
                out[4 * x + 2] = static_cast<uint8_t>(p);
                out[4 * x + 3] = static_cast<uint8_t>(p >> 24);
            }
        }
        cairo_surface_destroy(image);
        return true;
    }
    uint64_t pictureGeneration() const override { return _generation; }

private:
    static gboolean onDecide(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                             gpointer data) {
        auto* self = static_cast<GtkWebPage*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const std::string url = textOf(webkit_uri_request_get_uri(request));
        const bool allowed =
            self->_events->decideLoad(url, navigationTypeOf(webkit_navigation_action_get_navigation_type(action)));
        if (!allowed) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            // A page that asks for a window of its own goes on in this one.
            webkit_policy_decision_ignore(decision);
            webkit_web_view_load_request(self->_view, request);
            return TRUE;
        }
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkWebPage*>(data);
        if (event == WEBKIT_LOAD_STARTED) {
            self->_failed = false;
            self->_events->loadStarted();
        } else if (event == WEBKIT_LOAD_FINISHED) {
            ++self->_generation;
            // A failed load also finishes; it was reported as a failure.
            if (!self->_failed) self->_events->loadFinished();
        }
    }
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
        auto* self = static_cast<GtkWebPage*>(data);
        // A load the policy refused or another load replaced is no failure of the page.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;
        self->_failed = true;
        self->_events->loadFailed(textOf(uri), textOf(error ? error->message : nullptr));
        return TRUE; // no error page of the engine's own
    }
    static void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
        static_cast<GtkWebPage*>(data)->_events->titleChanged(textOf(webkit_web_view_get_title(view)));
    }
    static void onClose(WebKitWebView*, gpointer data) { static_cast<GtkWebPage*>(data)->_events->closeRequested(); }
    static gboolean onDamage(GtkWidget*, GdkEvent*, gpointer data) {
        ++static_cast<GtkWebPage*>(data)->_generation;
        return FALSE;
    }
    struct Handler {
        GtkWebPage* page;
        std::string name;
    };
    static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* handler = static_cast<Handler*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        char* json = value ? jsc_value_to_json(value, 0) : nullptr;
        handler->page->_events->scriptMessage(handler->name, textOf(json ? json : "null"));
        g_free(json);
    }
    static void onEvaluated(GObject* object, GAsyncResult* result, gpointer data) {
        auto* evaluation = static_cast<Evaluation*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
        const bool cancelled = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!cancelled && evaluation->done) {
            std::string text;
            if (value && !jsc_value_is_undefined(value)) {
                char* s = jsc_value_to_string(value);
                text = textOf(s);
                g_free(s);
            }
            evaluation->done(value != nullptr, text);
        }
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        delete evaluation;
    }

    WebPageEvents* _events;
    WebKitUserContentManager* _content = nullptr;
    WebKitWebView* _view = nullptr;
    GtkWidget* _window = nullptr;
    GCancellable* _cancel = nullptr;
    std::vector<std::unique_ptr<Handler>> _handlers;
    uint64_t _generation = 0;
    bool _failed = false;
};

class GtkWebEngine : public WebEngine {
public:
    bool start(std::string* error) override {
        // Tried again once a display appears (a test starts its server after other pages failed).
        const char* display = std::getenv("DISPLAY");
        const std::string now = display ? display : "";
        if (!_started && (!_tried || now != _triedDisplay)) {
            _tried = true;
            _triedDisplay = now;
            // The engine keeps the C locale: numbers are formatted and parsed the same everywhere.
            gtk_disable_setlocale();
            _started = !now.empty() && gtk_init_check(nullptr, nullptr);
        }
        if (!_started && error) *error = "no display for web pages";
        return _started;
    }
    std::unique_ptr<WebPage> createPage(WebPageEvents* events, int width, int height) override {
        if (!_started) return nullptr;
        return std::make_unique<GtkWebPage>(events, width > 0 ? width : 1, height > 0 ? height : 1);
    }
    void pump(int waitMs) override {
        if (!_started) return;
        if (waitMs > 0) {
            // One wait for the next event, at most that long, then whatever else is ready.
            const guint timer = g_timeout_add(
                static_cast<guint>(waitMs), [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
            g_main_context_iteration(nullptr, TRUE);
            if (GSource* source = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(source);
        }
        for (int i = 0; i < 100 && g_main_context_iteration(nullptr, FALSE); ++i) {
        }
    }

private:
    bool _tried = false;
    bool _started = false;
    std::string _triedDisplay;
};

} // namespace
} // namespace viewkit
} // namespace talvik2d

extern "C" __attribute__((visibility("default"))) talvik2d::viewkit::WebEngine* talvik_web_engine() {
    static talvik2d::viewkit::GtkWebEngine engine;
    return &engine;
}
