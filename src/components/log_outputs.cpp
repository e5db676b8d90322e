/*
 * Holds log records back until a page can take them, and connects the file and page outputs at
 * start. write() queues records while no sink is set; attach() drains the queue into the new sink.
 * Both hold one mutex throughout, so a new record cannot overtake the kept ones, and a sink that
 * calls back into this object would deadlock.
 */
#include "components/log_outputs.hpp"

#include <system_error>

namespace tessmar::components {

void WebViewLog::write(const log::Record& record) {
  if (record.message.starts_with(kPageLinePrefix)) return;
  std::lock_guard lock(mutex_);
  if (sink_) {
    try {
      sink_(record);
    } catch (...) {
      // The page output is best effort; the other outputs have the record.
    }
    return;
  }
  kept_.push_back(record);
  while (kept_.size() > backlog_) kept_.pop_front();
}

void WebViewLog::attach(Sink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
  // An empty sink switches back to queueing and leaves the kept records in place.
  if (!sink_) return;
  for (const auto& r : kept_) {
    try {
      sink_(r);
    } catch (...) {
    }
  }
  kept_.clear();
}

std::size_t WebViewLog::kept() const {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

std::string LogOutputs::install(const infra::paths::Env& env) {
  std::string problem;
  auto dir = infra::paths::state_dir(env);
  if (!dir) {
    problem = "no log file: " + dir.error();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(*dir, ec);
    file_ = *dir / kLogFileName;
    if (!log::add_rotating_file(file_.string(), kLogFileBytes, 1))
      problem = "cannot open the log file " + file_.string();
  }
  web_view_token_ = log::add_output([this](const log::Record& r) { web_view_.write(r); });
  return problem;
}

}  // namespace tessmar::components
