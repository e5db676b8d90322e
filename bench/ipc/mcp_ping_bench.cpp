// Authenticated "ping" tool calls against the MCP server of the real engine
// (the platform started on the simulated desktop): requests per second and
// latency percentiles from a loopback load generator of a few kept-alive
// connections over 10 s, with the error count and the resident memory at
// the start and the end of the run.

#include <benchmark/benchmark.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <thread>

#include "infra/mcp/lifecycle.hpp"
#include "ipc/mcp_port.hpp"
#include "log/log.hpp"
#include "platform/start/platform_start.hpp"
#include "support/platform/sim/manual_loop.hpp"
#include "support/platform/sim/sim_desktop.hpp"
#include "support/recording_app.hpp"

namespace tessmar::ipc {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

constexpr auto kRun = std::chrono::seconds(10);
constexpr int kConnections = 4;
constexpr char kToken[] = "bench-token";

// The second field of statm is the resident size in pages: with 4096-byte pages, 500 pages give
// 2000 KiB. An unreadable file gives 0.
long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

http::request<http::string_body> post(std::uint16_t port, std::string body, const std::string& session) {
  http::request<http::string_body> req{http::verb::post, "/mcp", 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::authorization, std::string("Bearer ") + kToken);
  req.set(http::field::content_type, "application/json");
  req.set(http::field::accept, "application/json, text/event-stream");
  // The first request has no session yet, so the header is left out until the server has assigned
  // an id.
  if (!session.empty()) req.set("Mcp-Session-Id", session);
  req.keep_alive(true);
  req.body() = std::move(body);
  // Sets the content length from the body, so it must follow the body's assignment.
  req.prepare_payload();
  return req;
}

// Latencies counted in 10 us steps up to 1 s, allocated before the run so
// that the measurement itself adds nothing to the resident memory.
constexpr std::size_t kBuckets = 100000;
constexpr double kBucketUs = 10.0;

// Each connection thread writes to a result of its own, so counting needs no lock; the results are
// added up only after the threads are joined.
struct LoadResult {
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(kBuckets, 0);
  long requests = 0;
  long errors = 0;
};

// One kept-alive connection: opens a session, then calls "ping" until the deadline.
void run_connection(std::uint16_t port, Clock::time_point deadline, LoadResult& out) {
  // An exception that left the thread function would end the process. A failed connection counts
  // as one error instead and sends nothing more, while its earlier results stay.
  try {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
    // The same buffer serves every read on the connection, as it may hold bytes received beyond
    // the end of a response.
    beast::flat_buffer buffer;
    http::write(
        stream,
        post(
            port,
            R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})",
            ""));
    http::response<http::string_body> init;
    http::read(stream, buffer, init);
    const std::string session(init["Mcp-Session-Id"]);
    if (init.result() != http::status::ok || session.empty()) {
      ++out.errors;
      return;
    }
    // Built once and sent again unchanged, so the loop does not time the building of requests.
    const auto req =
        post(port,
             R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"ping","arguments":{"text":"load"}}})",
             session);
    // The deadline is checked only between requests, so the last one may finish after it.
    while (Clock::now() < deadline) {
      const auto t0 = Clock::now();
      http::write(stream, req);
      http::response<http::string_body> res;
      http::read(stream, buffer, res);
      const auto t1 = Clock::now();
      // A wrong answer counts as an error but still enters the request count and the histogram
      // below.
      if (res.result() != http::status::ok || res.body().find(R"("text":"load")") == std::string::npos) ++out.errors;
      const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
      // 237 us falls in bucket 23, which covers 230 to 240 us; anything of a second or more lands
      // in the last bucket.
      ++out.histogram[std::min(kBuckets - 1, static_cast<std::size_t>(us / kBucketUs))];
      ++out.requests;
    }
  } catch (const std::exception&) {
    ++out.errors;
  }
}

void BM_McpAuthenticatedPing(benchmark::State& state) {
  log::set_stdout_enabled(false);
  platform::sim::ManualLoop loop;
  platform::sim::SimDesktop desk(loop);
  desk.set_displays({platform::sim::SimDisplay{{0, 0, 1512, 982}, 1, 2.0, "Built-in"}});
  (void)desk.add_app(platform::sim::SimApp{100, "Editor"});
  (void)desk.add_window(platform::sim::SimWindow{.wid = 101, .pid = 100, .bounds = {80, 90, 820, 600}});
  (void)desk.focus_window(101);
  testing::RecordingApp app;
  auto cfg = core::config::AppConfig::defaults();
  // Port 0 lets the system pick a free port, which is why the real one is read from the handle
  // once the server runs.
  cfg.mcp = {.enabled = true, .port = 0, .token = kToken, .allowed_tools = std::nullopt};
  platform::start::StartOptions options;
  // Far longer than the run, so that periodic polling does not mix with the measured load.
  options.poll_period = std::chrono::hours(1);
  auto started = platform::start::start(desk, app, std::move(cfg), std::move(options));
  if (!started) return state.SkipWithError(started.error().c_str());
  infra::mcp::McpState mcp;
  if (auto r = infra::mcp::reconcile(mcp_context(started->handle, "bench"), mcp); !r)
    return state.SkipWithError(r.error().c_str());
  const std::uint16_t port = mcp.handle->bound_port();

  for (auto _ : state) {
    // Allocated and zeroed before the first memory reading, so the histograms belong to the
    // baseline and do not look like growth.
    std::vector<LoadResult> results(kConnections);
    const long rss_start = resident_kib();
    const auto begin = Clock::now();
    const auto deadline = begin + kRun;
    std::vector<std::thread> threads;
    for (int i = 0; i < kConnections; ++i)
      threads.emplace_back([&, i] { run_connection(port, deadline, results[static_cast<std::size_t>(i)]); });
    long rss_mid = 0;
    while (Clock::now() < deadline) {
      // This thread keeps running the loop's pending tasks while the connections work on theirs.
      loop.run_pending();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Zero means not sampled yet, so the reading is taken once, on the first pass after two
      // seconds.
      if (rss_mid == 0 && Clock::now() - begin > std::chrono::seconds(2)) rss_mid = resident_kib();
    }
    for (auto& t : threads) t.join();
    // Measured after the join, so the time covers the requests that ended past the deadline and
    // the rate divides by the real duration.
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);

    std::vector<std::uint64_t> histogram(kBuckets, 0);
    long requests = 0, errors = 0;
    for (auto& r : results) {
      for (std::size_t b = 0; b < kBuckets; ++b) histogram[b] += r.histogram[b];
      requests += r.requests;
      errors += r.errors;
    }
    // The upper edge of the bucket that holds the p-th fraction of the requests.
    auto pct = [&](double p) {
      // The rank counts from zero: for 1000 requests p = 0.99 gives 990, and the bucket holding
      // the 991st request is the answer. If that is bucket 23, the result is 240 us.
      const auto rank = static_cast<std::uint64_t>(p * static_cast<double>(requests));
      std::uint64_t seen = 0;
      for (std::size_t b = 0; b < kBuckets; ++b)
        if ((seen += histogram[b]) > rank) return static_cast<double>(b + 1) * kBucketUs;
      // Reached when no request was counted; the result is then the top of the range, 1000000 us.
      return static_cast<double>(kBuckets) * kBucketUs;
    };
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["req_per_s"] = static_cast<double>(requests) / seconds;
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    state.counters["errors"] = static_cast<double>(errors);
    state.counters["rss_2s_kib"] = static_cast<double>(rss_mid);
    state.counters["rss_end_kib"] = static_cast<double>(resident_kib());
    state.counters["rss_start_kib"] = static_cast<double>(rss_start);
  }

  // The server stops first, so that no request is still being served while the desktop, the
  // platform threads and the loop go down after it.
  mcp.handle->stop();
  mcp.handle->wait_stopped(std::chrono::seconds(5));
  desk.shutdown();
  started->threads->stop(std::chrono::seconds(2));
  loop.stop();
}
// One iteration already lasts the full ten seconds. Manual time makes the benchmark report the
// value given to SetIterationTime.
BENCHMARK(BM_McpAuthenticatedPing)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tessmar::ipc
