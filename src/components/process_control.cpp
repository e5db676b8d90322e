#include "components/process_control.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <string>

#include "components/desktop_entry.hpp"
#include "components/glib_handles.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {

ProcessControl::ProcessControl(std::vector<std::string> args, std::function<void(int)> request_exit)
    : args_(std::move(args)), request_exit_(std::move(request_exit)), program_(current_executable()) {}

void ProcessControl::restart() {
  restart_ = true;
  exit(0);
}

void ProcessControl::on_exit() {
  if (!restart_) return;
  // Not /proc/self/exe now: after an update it names the replaced file, " (deleted)".
  if (!program_) {
    log::error(log::targets::kLib, "restart failed: {}", program_.error());
    return;
  }
  // A shell waits for this process to end (and its single-instance claim
  // with it), then starts the program, so that the new one is the primary.
  std::string wait =
      "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 0.1; done; exec \"$0\" \"$@\"";
  std::string shell = "/bin/sh", dash_c = "-c", program = program_->string();
  std::vector<char*> argv{shell.data(), dash_c.data(), wait.data(), program.data()};
  for (std::size_t i = 1; i < args_.size(); ++i) argv.push_back(args_[i].data());
  argv.push_back(nullptr);
  log::info(log::targets::kLib, "restarting {}", program);
  GErrorHolder error;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, error.out()))
    log::error(log::targets::kLib, "restart failed: {}", error.message("spawn failed"));
}

}  // namespace tessmar::components
