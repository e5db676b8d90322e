#pragma once
// An HTTP/1.1 server on 127.0.0.1 and an ephemeral port for tests of code that
// talks to a web service. It records every request and answers each with what
// the test's handler returns; a reply marked `hold` is never sent, so the
// client waits until its own time limit (or until the server goes away).
// The server runs on a thread of its own; the handler runs there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessmar::testing {

struct ReceivedRequest {
  std::string method{};
  std::string target{};
  std::map<std::string, std::string> headers{};  // names in lower case; a repeated name keeps the last value
  std::string body{};

  // The value of a header ("" when absent); `name` in any case.
  std::string header(std::string name) const;
};

struct CannedReply {
  int status = 200;
  std::string body{};
  std::map<std::string, std::string> headers{};
  bool hold = false;
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<CannedReply(const ReceivedRequest&)>;

  // Without a handler every request gets 200 with an empty body.
  explicit LoopbackHttpServer(Handler handler = {});
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  std::uint16_t port() const;
  // "http://127.0.0.1:<port>", without a trailing "/".
  std::string base_url() const;

  void set_handler(Handler handler);
  std::vector<ReceivedRequest> requests() const;
  // Waits (up to a generous bound) until at least `count` requests have arrived.
  bool wait_for_requests(std::size_t count) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_{};
};

}  // namespace tessmar::testing
