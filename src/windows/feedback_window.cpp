/*
 * Keeps at most one feedback window, with its web page, and answers what that page asks for.
 * Opening builds the GTK window and then the web host, whose callbacks fetch pages from the
 * plug-in and hand page commands to invoke, which lets through a submission or the page's own
 * close. A submission runs on a worker, so the main thread stays free. A close, by page or by
 * user, is posted to the main loop, so the web view is not torn down inside its own callback.
 */
#include "windows/feedback_window.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "windows/bring_forward.hpp"

namespace tessmar::windows {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:kitemetrics|";

}  // namespace

Result<void> check_feedback_page_command(std::string_view cmd) {
  if (cmd == kFeedbackSubmitCommand || cmd == kCloseWindowCommand) return {};
  return fail(fmt::format("command {} is not available in the feedback window", cmd));
}

struct FeedbackWindows::Glue {
  // The user's close: the window goes, with its page, once the signal is over.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<FeedbackWindows*>(data);
    // The weak pointer expires when the destructor drops alive_, so a task still queued by then
    // does nothing instead of touching a dead object.
    self->loop_.post([self, alive = std::weak_ptr<bool>(self->alive_)] {
      if (alive.lock()) self->destroy();
    });
    // TRUE stops GTK's default handling, which would destroy the window at once, before the posted
    // destroy has released the web host.
    return TRUE;
  }
};

FeedbackWindows::FeedbackWindows(platform::MainLoop& loop, kitemetrics::Plugin& plugin)
    : loop_(loop), plugin_(plugin) {}

FeedbackWindows::~FeedbackWindows() {
  *alive_ = false;
  alive_.reset();
  if (window_ != nullptr) destroy();
}

Result<void> FeedbackWindows::on_main_thread() const {
  if (loop_.is_main_thread()) return {};
  return fail("windows are made and focused on the main thread only");
}

bool FeedbackWindows::exists(std::string_view label) {
  return loop_.is_main_thread() && window_ != nullptr && label == label_;
}

Result<void> FeedbackWindows::focus(std::string_view label) {
  if (auto main = on_main_thread(); !main) return main;
  if (window_ == nullptr || label != label_) return fail(fmt::format("window not found: {}", label));
  bring_forward(GTK_WINDOW(window_));
  return {};
}

Result<void> FeedbackWindows::open(const kitemetrics::feedback_window::WindowDescription& description) {
  if (auto main = on_main_thread(); !main) return main;
  // A second request with the same label only focuses the window, so its first title, size and
  // address stay. Another label is refused, since there is room for one window.
  if (window_ != nullptr) {
    if (description.label == label_) return focus(description.label);
    return fail(fmt::format("a window labelled {} is already open", label_));
  }
  if (gdk_display_get_default() == nullptr) return fail("no display");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), description.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), description.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), description.width, description.height);

  webhost::WebHostOptions options;
  options.scheme = std::string(kitemetrics::kFeedbackScheme);
  options.serve = [&plugin = plugin_](std::string_view uri) {
    auto page = plugin.serve_scheme(uri);
    webhost::Response r;
    r.status = page.status;
    r.content_type = std::move(page.content_type);
    r.owned_body = std::move(page.body);
    r.headers = std::move(page.headers);
    return r;
  };
  options.invoke = [this](std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer) {
    invoke(cmd, args, std::move(answer));
  };
  // Set before the page loads, because invoke compares the page's close request with label_.
  window_ = window;
  label_ = description.label;
  host_ = std::make_unique<webhost::WebHost>(window, loop_, std::move(options));
  g_signal_connect(window, "delete-event", G_CALLBACK(Glue::on_delete), this);
  host_->load_uri(description.url);
  bring_forward(GTK_WINDOW(window));
  return {};
}

void FeedbackWindows::invoke(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer) {
  if (auto allowed = check_feedback_page_command(cmd); !allowed) return answer(std::unexpected(allowed.error()));
  if (cmd == kCloseWindowCommand) {
    const auto label = args.find("label");
    if (label == args.end() || !label->is_string() || label->get_ref<const std::string&>() != label_)
      return answer(std::unexpected(std::string("the feedback window closes only itself")));
    // Answered before the destroy is posted, since the reply goes to a page that the destroy takes
    // away.
    answer(ipc::json_null());
    loop_.post([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock()) destroy();
    });
    return;
  }
  // Sending waits for the service (at most the HTTP client's time-out).
  submissions_.post([&plugin = plugin_, name = std::string(cmd.substr(kPluginPrefix.size())), args,
                     answer = std::move(answer)]() mutable {
    // The outer result is empty when the plug-in knows no such command; the inner one holds the
    // command's own error. The name has lost its prefix by now: plugin:kitemetrics|submit_feedback
    // arrives as submit_feedback.
    auto done = plugin.handle_command(name, args);
    if (!done) return answer(std::unexpected(fmt::format("command {} not found", name)));
    if (!*done) return answer(std::unexpected(std::move(done->error())));
    answer(ipc::json_value(core::json::OrderedJson(**done)));
  });
}

void FeedbackWindows::destroy() {
  if (window_ == nullptr) return;
  GtkWidget* window = window_;
  // Cleared first, so that a second posted close finds no window and returns, and exists and focus
  // report none during the teardown.
  window_ = nullptr;
  label_.clear();
  host_.reset();
  g_signal_handlers_disconnect_by_data(window, this);
  gtk_widget_destroy(window);
  log::debug(log::targets::kLib, "the feedback window is closed");
}

}  // namespace tessmar::windows
