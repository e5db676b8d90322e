#pragma once
// The MCP sessions of one running server: opened by "initialize", named by a
// 128-bit random id, ended by DELETE, when idle too long, or to make room for
// a new one when the table is full. Used on the server's network thread only.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "infra/mcp/tools.hpp"
#include "result.hpp"

namespace tessmar::infra::mcp {

// The open event stream of a session (the connection that carries it).
class EventStream {
 public:
  virtual ~EventStream() = default;
  // Ends the stream and closes its connection.
  virtual void end_stream() = 0;
};

struct Session {
  std::shared_ptr<const McpServer> server;
  std::string protocol_version;
  std::chrono::steady_clock::time_point last_used;
  std::weak_ptr<EventStream> stream;  // at most one per session
};

class SessionTable {
 public:
  using Clock = std::chrono::steady_clock;

  SessionTable(std::size_t max_sessions, std::chrono::milliseconds idle_limit)
      : max_sessions_(max_sessions), idle_limit_(idle_limit) {}

  // Opens a session with a fresh id. When the table is full it first ends
  // the least recently used session that holds no open event stream; fails
  // when every session holds one, or when the random source fails.
  Result<std::string> open(std::shared_ptr<const McpServer> server, std::string protocol_version,
                           Clock::time_point now);

  // The live session of that id, marked as used now; none when unknown or expired.
  Session* find(const std::string& id, Clock::time_point now);

  // Ends a session and its event stream; false when unknown.
  bool end(const std::string& id);

  // Ends every session (the server stops).
  void clear();

  std::size_t size() const { return sessions_.size(); }

 private:
  // Drops sessions idle longer than the limit that hold no open stream.
  void expire(Clock::time_point now);
  // Drops the least recently used session that holds no open stream; false when there is none.
  bool drop_least_recently_used();

  std::size_t max_sessions_;
  std::chrono::milliseconds idle_limit_;
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace tessmar::infra::mcp
