/*
 * Turns each message into one bounded line and passes it to standard output, registered callbacks
 * and log files. write escapes and shortens the text, then picks a logger by target. Loggers are
 * made on first use and feed one shared distributing sink, so an output added or removed there
 * also counts for targets already in use. Sinks, loggers and their locks live in one process-wide
 * object.
 */
#include "log/log.hpp"

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tessmar::log {
namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%f][%*][%n] %v";

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::info;
}

Level from_spdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical: return Level::Error;
    case spdlog::level::warn: return Level::Warn;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::debug: return Level::Debug;
    default: return Level::Trace;
  }
}

// Writes our level names ("WARN", not "warning").
class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
    auto name = level_name(from_spdlog(msg.level));
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> make_formatter() {
  auto f = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
  // The flag is registered before the pattern is set, because spdlog looks up custom flags while
  // it compiles the pattern.
  f->add_flag<LevelFlag>('*').set_pattern(kPattern);
  return f;
}

// Hands every record to the registered outputs.
class CallbackSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::uint64_t add(Output out) {
    std::lock_guard lock(outputs_mutex_);
    // Ids start at 1, which leaves 0 to mean an empty OutputToken.
    auto id = ++next_id_;
    outputs_.emplace(id, std::move(out));
    return id;
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(outputs_mutex_);
    outputs_.erase(id);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Outputs run with this lock and the distributing sink's lock held, so an output must not log,
    // nor add or remove outputs: its thread would wait for itself. In return, once remove has come
    // back, no call to that output is still running.
    std::lock_guard lock(outputs_mutex_);
    if (outputs_.empty()) return;
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    std::string line(buf.data(), buf.size());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    Record rec{from_spdlog(msg.level), std::string(msg.logger_name.data(), msg.logger_name.size()),
               std::string(msg.payload.data(), msg.payload.size()), std::move(line)};
    for (auto& [id, out] : outputs_) out(rec);
  }
  void flush_() override {}

 private:
  std::mutex outputs_mutex_;
  std::map<std::uint64_t, Output> outputs_;
  std::uint64_t next_id_ = 0;
};

struct Facade {
  std::shared_ptr<spdlog::sinks::dist_sink_mt> dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::stdout_sink_mt> out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  std::shared_ptr<CallbackSink> callbacks = std::make_shared<CallbackSink>();
  std::atomic<bool> stdout_on{true};
  std::mutex loggers_mutex;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;

  Facade() {
    out->set_formatter(make_formatter());
    callbacks->set_formatter(make_formatter());
    dist->add_sink(out);
    dist->add_sink(callbacks);
  }

  // Loggers are never taken out of the map, so the returned reference stays valid after the lock
  // is released.
  spdlog::logger& logger(std::string_view target) {
    std::lock_guard lock(loggers_mutex);
    auto it = loggers.find(std::string(target));
    if (it == loggers.end()) {
      auto l = std::make_shared<spdlog::logger>(std::string(target), dist);
      // spdlog's default level would drop debug and trace records. Flushing from trace upwards
      // means flushing after every record.
      l->set_level(spdlog::level::trace);
      l->flush_on(spdlog::level::trace);
      it = loggers.emplace(std::string(target), std::move(l)).first;
    }
    return *it->second;
  }
};

Facade& facade() {
  static Facade* f = new Facade();  // never destroyed: threads may log during exit
  return *f;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

namespace {

bool is_control(char c) {
  // Where char is signed, the UTF-8 byte 0xC3 would be -61 and count as below 0x20; as unsigned it
  // is 195 and passes.
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t') || b == 0x7f;
}

}  // namespace

std::string one_line(std::string_view message) {
  std::string out;
  out.reserve(std::min(message.size(), kMaxMessageBytes));
  for (char c : message) {
    if (out.size() > kMaxMessageBytes) break;
    if (!is_control(c)) {
      out.push_back(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    }
  }
  if (out.size() > kMaxMessageBytes) {
    // Index 4096 exists, since out is longer than that. For 4095 letters followed by the bytes C3
    // A9, out[4096] is A9, a continuation byte, so the cut moves back to 4095 and drops the whole
    // character.
    std::size_t cut = kMaxMessageBytes;
    // Not inside a character: back to the start of the one the cut meets.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    // The count is of the input before escaping: 3000 line breaks leave 2048 escapes here, and the
    // note says 3000.
    out += fmt::format("\u2026 ({} bytes in all)", message.size());
  }
  return out;
}

void write(Level level, std::string_view target, std::string_view message) {
  try {
    std::string escaped;
    if (message.size() > kMaxMessageBytes || std::any_of(message.begin(), message.end(), is_control)) {
      escaped = one_line(message);
      message = escaped;
    }
    // The text goes in as a plain string view, so braces in it are not read as format
    // placeholders.
    facade().logger(target).log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
  } catch (...) {
    // Logging never fails towards its caller.
  }
}

OutputToken& OutputToken::operator=(OutputToken&& other) noexcept {
  if (this != &other) {
    // The output held so far is removed before the new id is taken. Without the self check, moving
    // a token onto itself would remove its own output.
    if (id_ != 0) facade().callbacks->remove(id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

OutputToken::~OutputToken() {
  if (id_ != 0) facade().callbacks->remove(id_);
}

OutputToken add_output(Output output) { return OutputToken(facade().callbacks->add(std::move(output))); }

void set_stdout_enabled(bool enabled) {
  auto& f = facade();
  // Only a real change touches the sink list: adding the same sink twice would print every record
  // twice.
  bool was = f.stdout_on.exchange(enabled);
  if (was == enabled) return;
  if (enabled) {
    f.dist->add_sink(f.out);
  } else {
    f.dist->remove_sink(f.out);
  }
}

bool add_rotating_file(const std::string& path, std::size_t max_bytes, std::size_t max_files) {
  try {
    // The constructor throws when the file cannot be opened, which becomes false below. Once
    // added, the sink receives only records written from then on.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, max_bytes, max_files);
    sink->set_formatter(make_formatter());
    facade().dist->add_sink(sink);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tessmar::log
