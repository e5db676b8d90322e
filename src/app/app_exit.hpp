#pragma once
// Quitting. An exit request (the tray's Quit, UserCmd::Quit, a signal) reaches
// the run-event callback, which queues "app_exited" once; then the components'
// exit hooks run in their order (the analytics queue is sent), the log is
// flushed and the process ends with the requested code. The program's own
// threads are neither stopped nor joined, and no static destructor runs that
// they could race with. Nothing is saved on exit. Main thread only.

#include <functional>
#include <string_view>
#include <vector>

#include "infra/analytics/track.hpp"

namespace tessmar::app {

enum class RunEvent { ExitRequested, Exit };

class AppExit {
 public:
  // Ends the process with the code; the program's is end_process_now.
  using EndProcess = std::function<void(int code)>;

  AppExit(infra::analytics::Tracker& tracker, EndProcess end_process);

  // Runs at exit, after "app_exited" was queued, in the order added.
  void add_exit_hook(std::string_view name, std::function<void()> hook);

  // The run-event callback.
  void on_run_event(RunEvent event);

  // An exit request: the run events in their order, then the end. Only the
  // first request counts; the process ends within it.
  void request(int code);

 private:
  struct Hook {
    std::string name;
    std::function<void()> run;
  };
  infra::analytics::Tracker& tracker_;
  EndProcess end_process_;
  std::vector<Hook> hooks_;
  bool requested_ = false;
};

// Flushes the standard streams and ends the process with `code` at once (a
// LeakSanitizer build checks for leaks first: _Exit skips its check at exit).
[[noreturn]] void end_process_now(int code);

}  // namespace tessmar::app
