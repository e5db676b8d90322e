#pragma once
// Window "feedback-window": the analytics plug-in's feedback page in a window
// of its own, made when the plug-in asks for it and destroyed when it closes
// (by the page or by the user). Its page reaches exactly two commands, the
// plug-in's "submit_feedback" (run on a worker: it waits for the network) and
// the close of its own window; every other command is refused. Main thread
// only.

#include <memory>
#include <string>
#include <string_view>

#include "ipc/answer.hpp"
#include "ipc/worker_pool.hpp"
#include "kitemetrics/feedback_window.hpp"
#include "kitemetrics/plugin.hpp"
#include "platform/main_loop.hpp"
#include "result.hpp"
#include "windows/webhost/web_host.hpp"

struct _GtkWidget;

namespace tessmar::windows {

// The commands the feedback page may send.
inline constexpr std::string_view kFeedbackSubmitCommand = "plugin:kitemetrics|submit_feedback";
inline constexpr std::string_view kCloseWindowCommand = "host:close_window";

// Whether the feedback page may send `cmd`; the refusal text otherwise.
Result<void> check_feedback_page_command(std::string_view cmd);

class FeedbackWindows final : public kitemetrics::feedback_window::Windows {
 public:
  FeedbackWindows(platform::MainLoop& loop, kitemetrics::Plugin& plugin);
  ~FeedbackWindows() override;
  FeedbackWindows(const FeedbackWindows&) = delete;
  FeedbackWindows& operator=(const FeedbackWindows&) = delete;

  bool exists(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  // Makes the window (its title and inner size) and starts loading its page.
  Result<void> open(const kitemetrics::feedback_window::WindowDescription& description) override;

  // The page's commands; answered exactly once.
  void invoke(std::string_view cmd, const core::json::Json& args, ipc::AnswerFn answer);

  // The open window and its web view host (null when none is open).
  _GtkWidget* window() const { return window_; }
  webhost::WebHost* host() const { return host_.get(); }

 private:
  struct Glue;
  Result<void> on_main_thread() const;
  // Destroys the window and its page (main thread, outside the page's callbacks).
  void destroy();

  platform::MainLoop& loop_;
  kitemetrics::Plugin& plugin_;
  std::string label_;
  _GtkWidget* window_ = nullptr;
  std::unique_ptr<webhost::WebHost> host_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ipc::WorkerPool submissions_{1};  // last: joined before the rest goes away
};

}  // namespace tessmar::windows
