#pragma once
// A web view in a window (the settings window's, the feedback window's): the
// page served from its own URI scheme, its messages handed to a command entry
// and answered exactly once on the main thread, app events and native log
// records delivered to the page's dispatcher (held until the page's document
// exists, then in order; log records also while the view is off the screen,
// the latest kMaxPendingLogRecords of them). Navigation away from the page is
// refused (links to http and https open in the browser). Main thread only,
// except `send_event` and `send_log`, which are safe from any thread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "ipc/answer.hpp"
#include "platform/main_loop.hpp"
#include "windows/webhost/assets.hpp"

struct _GtkWidget;
struct _WebKitWebView;

namespace tessmar::windows::webhost {

// Where the page's commands go: a name, its argument object and the answer,
// which may come from any thread.
using InvokeFn = std::function<void(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer)>;

struct WebHostOptions {
  PageFiles page;  // what the scheme serves
  // The page's own scheme (empty: the settings page's), and, when set, what
  // answers its requests (the request's whole URI) in place of `page`.
  std::string scheme;
  std::function<Response(std::string_view uri)> serve;
  InvokeFn invoke;  // the page's commands
  std::function<void(std::string_view uri)> open_external;  // http(s) links the page may not navigate to
};

// Most events held while the page's document does not exist yet (the oldest go first).
inline constexpr std::size_t kMaxHeldScripts = 1000;
// Most log records on their way to the page at once; beyond it records are
// dropped. As many wait while the view is off the screen (the oldest go first).
inline constexpr std::size_t kMaxPendingLogRecords = 256;
// How often the web process measures its own memory, in seconds.
inline constexpr double kMemoryPollSeconds = 3600;

class WebHost {
 public:
  // Puts a web view into `window` (a GtkWindow); the page is not loaded yet.
  // Loads the web engine first when it is not loaded yet (see web_engine.hpp);
  // without it the window stays empty, the host does nothing and view() is
  // null (the reason is logged).
  WebHost(_GtkWidget* window, platform::MainLoop& loop, WebHostOptions options);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Loads `path` of the page ("/" by default).
  void load(std::string_view path = "/");
  // Loads a whole URI of the page's scheme (with its query).
  void load_uri(const std::string& uri);

  // An app event for the page; `payload_json` is JSON text (empty: null).
  void send_event(std::string_view event, std::string_view payload_json);
  // A native log record ("host:log-record"); bounded, and records written
  // while one is being delivered are dropped, so logging never feeds itself.
  // While the view is off the screen (the window hidden, the page's document
  // hidden) the latest records wait, and go to the page when it shows.
  void send_log(int level, std::string_view message);

  _WebKitWebView* view() const { return view_; }

 private:
  struct Glue;
  struct Shared;
  struct Held;
  void deliver(std::string script);

  bool shows_page(std::string_view uri) const { return is_page_uri(uri, options_.scheme); }

  platform::MainLoop& loop_;
  WebHostOptions options_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Held> held_;
  _WebKitWebView* view_ = nullptr;
};

}  // namespace tessmar::windows::webhost
