#pragma once
// The logging component: the three outputs, in this order: standard output,
// the rotating file "tessmar.log" (40,000 bytes) in the state folder, and the
// web view, which keeps the latest records until the page exists and then
// forwards each record to it. Lines that came from the page's own console
// (they begin with "[APP]") are never forwarded back to it.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "components/component.hpp"
#include "infra/paths/paths.hpp"
#include "log/log.hpp"

namespace tessmar::components {

inline constexpr std::size_t kLogFileBytes = 40000;
inline constexpr const char* kLogFileName = "tessmar.log";
inline constexpr std::size_t kWebViewBacklog = 500;
inline constexpr std::string_view kPageLinePrefix = "[APP]";

// The web view output. Its sink is called with each record, in order, under
// the logging facade's lock: it must neither log nor wait (it posts to the
// main loop).
class WebViewLog {
 public:
  using Sink = std::function<void(const log::Record&)>;

  explicit WebViewLog(std::size_t backlog = kWebViewBacklog) : backlog_(backlog) {}

  // Receives every record (the output the facade calls).
  void write(const log::Record& record);

  // The page exists: the kept records go to `sink` at once, later ones as
  // they come. A second call replaces the sink.
  void attach(Sink sink);

  // Records kept while no page listens (the oldest go first beyond the backlog).
  std::size_t kept() const;

 private:
  mutable std::mutex mutex_;
  std::size_t backlog_;
  std::deque<log::Record> kept_;
  Sink sink_;
};

class LogOutputs final : public Component {
 public:
  std::string_view name() const override { return "log"; }

  // Opens the log file in the state folder and adds the web view output
  // (standard output is on from the start). Answers the problem with the file,
  // if any; the other outputs work regardless.
  std::string install(const infra::paths::Env& env = infra::paths::process_env());

  WebViewLog& web_view() { return web_view_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  WebViewLog web_view_;
  log::OutputToken web_view_token_;
  std::filesystem::path file_;
};

}  // namespace tessmar::components
