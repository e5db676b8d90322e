#include "windows/webhost/web_host.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "windows/webhost/bridge.hpp"
#include "windows/webhost/web_engine.hpp"

namespace tessmar::windows::webhost {

// What posted tasks and the scheme's callback share with the host: the host
// itself while it exists (main thread only), the log records in flight, and
// those kept while the view is off the screen (its page hidden): a record
// delivered to a hidden page would wake the web process for a console no one
// can look at.
struct WebHost::Shared {
  WebHost* host = nullptr;
  PageFiles page;
  std::function<Response(std::string_view uri)> serve;
  std::atomic<std::size_t> pending_logs{0};
  std::mutex logs_mutex;
  bool view_shown = false;               // under logs_mutex; set on the main thread
  std::deque<std::string> hidden_logs;  // under logs_mutex, in order
};

// Scripts held while no document of the page is committed (main thread).
struct WebHost::Held {
  bool committed = false;
  std::deque<std::string> scripts;
};

namespace {

thread_local bool delivering_log = false;

// The engine's functions; the engine is loaded before the first host is made.
const WebEngine& wk() { return web_engine(); }

struct GFree {
  void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

// One message waiting for its answer: the page's promise and its context.
// Answered once; released on the main thread only (leaked otherwise, which
// happens only when the loop has already stopped).
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context, platform::MainLoop& loop)
      : reply_(wk().webkit_script_message_reply_ref(reply)),
        context_(static_cast<JSCContext*>(g_object_ref(context))),
        loop_(&loop) {}
  PendingReply(PendingReply&& o) noexcept
      : reply_(std::exchange(o.reply_, nullptr)), context_(std::exchange(o.context_, nullptr)), loop_(o.loop_) {}
  PendingReply(const PendingReply&) = delete;
  ~PendingReply() { release(); }

  void answer(const std::string& text) {
    if (reply_ == nullptr) return;
    JSCValue* value = wk().jsc_value_new_string(context_, text.c_str());
    wk().webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    release();
  }

 private:
  void release() {
    if (reply_ == nullptr) return;
    if (loop_->is_main_thread()) {
      wk().webkit_script_message_reply_unref(reply_);
      g_object_unref(context_);
    }
    reply_ = nullptr;
    context_ = nullptr;
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  platform::MainLoop* loop_;
};

std::string message_text(JSCValue* value) {
  if (wk().jsc_value_is_string(value)) return GText(wk().jsc_value_to_string(value)).get();
  if (wk().jsc_value_is_object(value)) {
    GText json(wk().jsc_value_to_json(value, 0));
    if (json) return json.get();
  }
  return {};
}

void finish_scheme_request(WebKitURISchemeRequest* request, Response r) {
  GInputStream* stream = nullptr;
  gint64 size = 0;
  if (!r.body.empty()) {
    stream = g_memory_input_stream_new_from_data(r.body.data(), static_cast<gssize>(r.body.size()), nullptr);
    size = static_cast<gint64>(r.body.size());
  } else {
    // The stream keeps a copy of a body made for this request.
    size = static_cast<gint64>(r.owned_body.size());
    GBytes* bytes = g_bytes_new(r.owned_body.data(), r.owned_body.size());
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  WebKitURISchemeResponse* response = wk().webkit_uri_scheme_response_new(stream, size);
  wk().webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status),
                                             r.status == 200 ? "OK" : "Not Found");
  SoupMessageHeaders* headers = wk().soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!r.content_type.empty()) {
    // WebKit takes the response's type as a bare MIME type (a script typed
    // "text/javascript; charset=utf-8" would be refused under nosniff); the
    // header keeps the charset.
    const std::string_view type = r.content_type;
    const std::string mime(type.substr(0, type.find(';')));
    wk().webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    wk().soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  }
  for (const auto& [name, value] : r.headers) wk().soup_message_headers_append(headers, name.c_str(), value.c_str());
  wk().webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  wk().webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

std::string uri_host(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  const char* host = g_uri_get_host(parsed);
  std::string out = host != nullptr ? host : "";
  g_uri_unref(parsed);
  return out;
}

constexpr const char* kMessageSignal = "script-message-with-reply-received::tessmar";

bool is_web_link(std::string_view uri) { return uri.starts_with("https://") || uri.starts_with("http://"); }

}  // namespace

struct WebHost::Glue {
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& shared = *static_cast<std::shared_ptr<Shared>*>(data);
    const char* uri = wk().webkit_uri_scheme_request_get_uri(request);
    if (shared->serve) {
      finish_scheme_request(request, shared->serve(uri != nullptr ? uri : ""));
      return;
    }
    const char* path = wk().webkit_uri_scheme_request_get_path(request);
    finish_scheme_request(request, serve(shared->page, uri_host(uri), path != nullptr ? path : "/"));
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* host = static_cast<WebHost*>(data);
    PendingReply pending(reply, wk().jsc_value_get_context(value), host->loop_);
    // Only the page itself may talk to the host: no frame can hold anything
    // else (navigation policy), and the main frame must show the page now.
    const char* shown = wk().webkit_web_view_get_uri(host->view_);
    if (shown == nullptr || !host->shows_page(shown)) {
      pending.answer(reply_text(std::unexpected(std::string("bridge refused: not the window's page"))));
      return TRUE;
    }
    auto message = parse_message(message_text(value));
    if (!message) {
      pending.answer(reply_text(std::unexpected(message.error())));
      return TRUE;
    }
    std::weak_ptr<Shared> weak = host->shared_;
    platform::MainLoop* loop = &host->loop_;
    auto answer = [pending = std::move(pending), weak, loop](ipc::Answer a) mutable {
      std::string text = reply_text(a);
      auto finish = [pending = std::move(pending), weak, text = std::move(text)]() mutable {
        auto shared = weak.lock();
        if (shared && shared->host != nullptr) pending.answer(text);
      };
      if (loop->is_main_thread()) {
        finish();
      } else {
        loop->post(std::move(finish));
      }
    };
    host->options_.invoke(message->cmd, message->args, std::move(answer));
    return TRUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* host = static_cast<WebHost*>(data);
    if (event == WEBKIT_LOAD_STARTED) host->held_->committed = false;
    if (event == WEBKIT_LOAD_FINISHED) {
      const char* loaded = wk().webkit_web_view_get_uri(view);
      log::debug(log::targets::kLib, "web view loaded {}", loaded != nullptr ? loaded : "");
    }
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = wk().webkit_web_view_get_uri(view);
    if (uri == nullptr || !host->shows_page(uri)) return;
    host->held_->committed = true;
    auto scripts = std::move(host->held_->scripts);
    host->held_->scripts.clear();
    for (auto& script : scripts) host->deliver(std::move(script));
  }

  // The view came on the screen: the records kept meanwhile go to the page,
  // in order, before any written later.
  static void on_map(GtkWidget*, gpointer data) {
    auto* host = static_cast<WebHost*>(data);
    std::deque<std::string> kept;
    {
      std::lock_guard lock(host->shared_->logs_mutex);
      host->shared_->view_shown = true;
      kept.swap(host->shared_->hidden_logs);
    }
    delivering_log = true;
    for (auto& script : kept) host->deliver(std::move(script));
    delivering_log = false;
  }

  static void on_unmap(GtkWidget*, gpointer data) {
    auto* host = static_cast<WebHost*>(data);
    std::lock_guard lock(host->shared_->logs_mutex);
    host->shared_->view_shown = false;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* host = static_cast<WebHost*>(data);
    WebKitNavigationAction* action = wk().webkit_navigation_policy_decision_get_navigation_action(
        reinterpret_cast<WebKitNavigationPolicyDecision*>(decision));
    const char* uri = wk().webkit_uri_request_get_uri(wk().webkit_navigation_action_get_request(action));
    std::string_view target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && host->shows_page(target)) {
      wk().webkit_policy_decision_use(decision);
      return TRUE;
    }
    wk().webkit_policy_decision_ignore(decision);
    if (is_web_link(target) && wk().webkit_navigation_action_is_user_gesture(action) && host->options_.open_external)
      host->options_.open_external(target);
    return TRUE;
  }
};

WebHost::WebHost(GtkWidget* window, platform::MainLoop& loop, WebHostOptions options)
    : loop_(loop), options_(std::move(options)), shared_(std::make_shared<Shared>()), held_(std::make_unique<Held>()) {
  if (options_.scheme.empty()) options_.scheme = std::string(kPageScheme);
  shared_->host = this;
  shared_->page = options_.page;
  shared_->serve = options_.serve;
  if (auto engine = load_web_engine(); !engine) {
    log::error(log::targets::kLib, "no web view: {}", engine.error());
    return;
  }

  // A view kept loaded in the background: its web process measures its
  // memory (a walk over its whole memory map) once an hour, not every 30 s,
  // and keeps no caches for pages it might browse to.
  WebKitMemoryPressureSettings* memory = wk().webkit_memory_pressure_settings_new();
  wk().webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
  auto* context = static_cast<WebKitWebContext*>(
      g_object_new(wk().webkit_web_context_get_type(), "memory-pressure-settings", memory, nullptr));
  wk().webkit_memory_pressure_settings_free(memory);
  wk().webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = wk().webkit_web_context_get_security_manager(context);
  const std::string& scheme = options_.scheme;
  wk().webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  wk().webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The scheme's callback holds the shared part for as long as the context lives.
  wk().webkit_web_context_register_uri_scheme(context, scheme.c_str(), &Glue::on_scheme_request,
                                              new std::shared_ptr<Shared>(shared_),
                                              [](gpointer p) { delete static_cast<std::shared_ptr<Shared>*>(p); });

  WebKitUserContentManager* content = wk().webkit_user_content_manager_new();
  const std::string start(document_start_script());
  WebKitUserScript* script = wk().webkit_user_script_new(start.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  wk().webkit_user_content_manager_add_script(content, script);
  wk().webkit_user_script_unref(script);
  wk().webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler, nullptr);
  g_signal_connect(content, kMessageSignal, G_CALLBACK(&Glue::on_message), this);

  view_ = static_cast<WebKitWebView*>(
      g_object_new(wk().webkit_web_view_get_type(), "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  WebKitSettings* settings = wk().webkit_web_view_get_settings(view_);
  wk().webkit_settings_set_enable_developer_extras(settings, FALSE);
  wk().webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  wk().webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  wk().webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  wk().webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // Painted without the compositor's layers and their buffers.
  wk().webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Glue::on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&Glue::on_load_changed), this);
  g_signal_connect(view_, "map", G_CALLBACK(&Glue::on_map), this);
  g_signal_connect(view_, "unmap", G_CALLBACK(&Glue::on_unmap), this);
  // Keep the page's context menu away (no "reload", no inspector).
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean { return TRUE; }),
                   nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

WebHost::~WebHost() {
  shared_->host = nullptr;
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    WebKitUserContentManager* content = wk().webkit_web_view_get_user_content_manager(view_);
    g_signal_handlers_disconnect_by_data(content, this);
    gtk_widget_destroy(GTK_WIDGET(view_));
  }
}

void WebHost::load(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  load_uri(options_.scheme + "://" + std::string(kPageHost) + "/" + std::string(path));
}

void WebHost::load_uri(const std::string& uri) {
  if (view_ != nullptr) wk().webkit_web_view_load_uri(view_, uri.c_str());
}

void WebHost::deliver(std::string script) {
  if (view_ == nullptr) return;
  if (!held_->committed) {
    // Until the page's document exists a script would run in the one before.
    if (held_->scripts.size() >= kMaxHeldScripts) held_->scripts.pop_front();
    held_->scripts.push_back(std::move(script));
    return;
  }
  wk().webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                           nullptr, nullptr, nullptr);
}

void WebHost::send_event(std::string_view event, std::string_view payload_json) {
  auto script = dispatch_script(event, payload_json);
  if (!script) return;  // not JSON: never handed to the page as script
  std::weak_ptr<Shared> weak = shared_;
  loop_.post([weak, script = std::move(*script)]() mutable {
    auto shared = weak.lock();
    if (shared && shared->host != nullptr) shared->host->deliver(std::move(script));
  });
}

void WebHost::send_log(int level, std::string_view message) {
  if (delivering_log) return;
  core::json::OrderedJson record{{"level", level}, {"message", message}};
  auto script = dispatch_script("host:log-record",
                                record.dump(-1, ' ', false, core::json::OrderedJson::error_handler_t::replace));
  {
    std::lock_guard lock(shared_->logs_mutex);
    if (!shared_->view_shown) {
      if (shared_->hidden_logs.size() >= kMaxPendingLogRecords) shared_->hidden_logs.pop_front();
      shared_->hidden_logs.push_back(std::move(*script));
      return;
    }
  }
  if (shared_->pending_logs.fetch_add(1) >= kMaxPendingLogRecords) {
    shared_->pending_logs.fetch_sub(1);
    return;
  }
  std::weak_ptr<Shared> weak = shared_;
  auto task = [weak, script = std::move(*script)]() mutable {
    auto shared = weak.lock();
    if (!shared) return;
    shared->pending_logs.fetch_sub(1);
    if (shared->host == nullptr) return;
    delivering_log = true;
    shared->host->deliver(std::move(script));
    delivering_log = false;
  };
  if (!loop_.post(std::move(task))) shared_->pending_logs.fetch_sub(1);
}

}  // namespace tessmar::windows::webhost
