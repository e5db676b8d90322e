/*
 * Keeps the sessions in a map under random ids and decides which may be dropped. Opening and
 * finding first sweep out the sessions past the idle limit, and opening then evicts one more if
 * the table is still full. Neither step touches a session whose event stream is alive, which the
 * weak pointer tells.
 */
#include "infra/mcp/session_table.hpp"

#include "infra/mcp/random_id.hpp"

namespace tessmar::infra::mcp {
namespace {

void end_stream_of(Session& s) {
  if (auto stream = s.stream.lock()) stream->end_stream();
}

}  // namespace

Result<std::string> SessionTable::open(std::shared_ptr<const McpServer> server, std::string protocol_version,
                                       Clock::time_point now) {
  expire(now);
  if (sessions_.size() >= max_sessions_ && !drop_least_recently_used()) return fail("too many sessions");
  for (;;) {
    auto bits = random_128();
    if (!bits) return fail(bits.error());
    std::string id = hex_id(*bits);
    // The id is checked before `server` is moved from, so another round still has it.
    if (sessions_.contains(id)) continue;
    sessions_.emplace(id, Session{std::move(server), std::move(protocol_version), now, {}});
    return id;
  }
}

Session* SessionTable::find(const std::string& id, Clock::time_point now) {
  expire(now);
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return nullptr;
  it->second.last_used = now;
  // The pointer stays valid while other sessions are added, but not once this one is erased, which
  // a later call may do.
  return &it->second;
}

bool SessionTable::end(const std::string& id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return false;
  // The entry leaves the map first, so a call back into the table from end_stream no longer finds
  // it.
  Session s = std::move(it->second);
  sessions_.erase(it);
  end_stream_of(s);
  return true;
}

void SessionTable::clear() {
  auto all = std::move(sessions_);
  sessions_.clear();
  for (auto& [id, s] : all) end_stream_of(s);
}

void SessionTable::expire(Clock::time_point now) {
  std::erase_if(sessions_, [&](const auto& entry) {
    const Session& s = entry.second;
    return s.stream.expired() && now - s.last_used > idle_limit_;
  });
}

bool SessionTable::drop_least_recently_used() {
  auto oldest = sessions_.end();
  for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
    if (it->second.stream.expired() && (oldest == sessions_.end() || it->second.last_used < oldest->second.last_used))
      oldest = it;
  if (oldest == sessions_.end()) return false;
  sessions_.erase(oldest);
  return true;
}

}  // namespace tessmar::infra::mcp
