#pragma once
// Bench and test support: counts the requests every client of an X server
// sends, through the server's RECORD extension, and tells them apart by the
// client's process (X-Resource). Nothing passes through a proxy, so the
// clients' timing is not changed beyond the copies the server makes for the
// recording connection. Header-only; for the backend's benchmarks and for
// whole-program runs (count the requests of the program's pid).

#include "platform/x11/xlib.hpp"

#include <X11/extensions/XRes.h>
#include <X11/extensions/record.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "result.hpp"

namespace tessmar::platform::x11::testing {

class RequestCounter {
 public:
  // Starts recording the requests of every client (those that connect later
  // too). Fails when the server has no RECORD or X-Resource extension.
  static Result<std::unique_ptr<RequestCounter>> start(const std::string& display_name) {
    std::unique_ptr<RequestCounter> counter(new RequestCounter);
    counter->control_ = XOpenDisplay(display_name.c_str());
    counter->data_ = XOpenDisplay(display_name.c_str());
    if (counter->control_ == nullptr || counter->data_ == nullptr) return fail("cannot connect to " + display_name);
    int major = 0;
    int minor = 0;
    if (XRecordQueryVersion(counter->control_, &major, &minor) == 0) return fail("the server has no RECORD extension");
    int event_base = 0;
    int error_base = 0;
    if (XResQueryExtension(counter->control_, &event_base, &error_base) == 0)
      return fail("the server has no X-Resource extension");
    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return fail("cannot allocate a record range");
    range->core_requests.first = 1;
    range->core_requests.last = 127;
    range->ext_requests.ext_major.first = 128;
    range->ext_requests.ext_major.last = 255;
    range->ext_requests.ext_minor.first = 0;
    range->ext_requests.ext_minor.last = 0xFFFF;
    XRecordClientSpec clients = XRecordAllClients;
    counter->context_ = XRecordCreateContext(counter->control_, 0, &clients, 1, &range, 1);
    XFree(range);
    if (counter->context_ == 0) return fail("cannot create a record context");
    XSync(counter->control_, False);
    counter->own_bases_ = {counter->client_base(counter->control_), counter->client_base(counter->data_)};
    RequestCounter* self = counter.get();
    counter->thread_ = std::thread([self] {
      XRecordEnableContext(self->data_, self->context_, &RequestCounter::on_data, reinterpret_cast<XPointer>(self));
    });
    // The recording has begun once the server reported its start.
    for (int i = 0; i < 2000 && !counter->started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!counter->started()) return fail("the recording did not start");
    return counter;
  }

  ~RequestCounter() {
    if (control_ != nullptr && context_ != 0) {
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
    }
    if (thread_.joinable()) thread_.join();
    if (control_ != nullptr && context_ != 0) XRecordFreeContext(control_, context_);
    if (data_ != nullptr) XCloseDisplay(data_);
    if (control_ != nullptr) XCloseDisplay(control_);
  }
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  // Requests recorded so far of one client, by major opcode (the core
  // requests' numbers, 128 and above an extension's).
  std::map<int, std::uint64_t> opcodes_of(XID base) const {
    std::lock_guard lock(mutex_);
    auto found = opcodes_.find(base);
    return found != opcodes_.end() ? found->second : std::map<int, std::uint64_t>{};
  }

  // Requests recorded so far, by the client's resource base.
  std::map<XID, std::uint64_t> by_client() const {
    std::lock_guard lock(mutex_);
    return counts_;
  }

  // Requests recorded so far of the clients the process `pid` has connected
  // now (a client that disconnected since cannot be told apart any more).
  std::uint64_t of_pid(pid_t pid) const {
    std::uint64_t sum = 0;
    const auto pids = client_pids();
    for (const auto& [base, count] : by_client()) {
      auto found = pids.find(base);
      if (found != pids.end() && found->second == pid) sum += count;
    }
    return sum;
  }

  // The resource base of a connection's client (what by_client() keys its
  // counts by); 0 when the server cannot tell.
  XID client_base(Display* display) const {
    XResClientIdSpec spec{XAllocID(display), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(control_, 1, &spec, &count, &values) != Success) return 0;
    const XID base = count > 0 ? values[0].spec.client : 0;
    XResClientIdsDestroy(count, values);
    return base;
  }

  // The counter's own two connections' bases, for of_pid_except.
  std::vector<XID> own_bases() const { return own_bases_; }

  // Requests recorded so far of the process `pid`'s clients but those whose
  // resource bases are given (a bench's own connections in the program's
  // process).
  std::uint64_t of_pid_except(pid_t pid, const std::vector<XID>& bases) const {
    std::uint64_t sum = 0;
    const auto pids = client_pids();
    for (const auto& [base, count] : by_client()) {
      auto found = pids.find(base);
      if (found == pids.end() || found->second != pid) continue;
      if (std::find(bases.begin(), bases.end(), base) != bases.end()) continue;
      sum += count;
    }
    return sum;
  }

  // One recorded request, in the order the server ran them (`at`: when the
  // recording connection received it).
  struct Request {
    std::chrono::steady_clock::time_point at;
    XID base = 0;
    int major = 0;
    int minor = 0;
    std::uint32_t first = 0;  // the request's first 32-bit field (often a window)
    std::uint32_t second = 0;  // and its second
  };

  // From now on keeps every request in order (for a debug look at what the
  // server runs around one change); `take_trail` hands them over.
  void keep_trail(bool on) {
    std::lock_guard lock(mutex_);
    keep_trail_ = on;
  }
  std::vector<Request> take_trail() {
    std::lock_guard lock(mutex_);
    return std::exchange(trail_, {});
  }

  // Every connected client's resource base and process id.
  std::map<XID, pid_t> client_pids() const {
    std::map<XID, pid_t> out;
    XResClientIdSpec spec{None, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(control_, 1, &spec, &count, &values) != Success) return out;
    for (long i = 0; i < count; ++i) {
      const pid_t pid = XResGetClientPid(&values[i]);
      if (pid > 0) out[values[i].spec.client] = pid;
    }
    XResClientIdsDestroy(count, values);
    return out;
  }

 private:
  RequestCounter() = default;

  bool started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

  static void on_data(XPointer self_pointer, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<RequestCounter*>(self_pointer);
    {
      std::lock_guard lock(self->mutex_);
      if (data->category == XRecordStartOfData) self->started_ = true;
      if (data->category == XRecordFromClient) {
        ++self->counts_[data->id_base];
        if (data->data_len > 0) ++self->opcodes_[data->id_base][data->data[0]];
        if (self->keep_trail_ && data->data_len > 0) {
          Request r{std::chrono::steady_clock::now(), data->id_base, data->data[0], data->data[1], 0, 0};
          if (data->data_len > 1) std::memcpy(&r.first, data->data + 4, sizeof r.first);
          if (data->data_len > 2) std::memcpy(&r.second, data->data + 8, sizeof r.second);
          self->trail_.push_back(r);
        }
      }
    }
    XRecordFreeData(data);
  }

  Display* control_ = nullptr;
  Display* data_ = nullptr;
  XRecordContext context_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  bool started_ = false;
  std::map<XID, std::uint64_t> counts_;
  std::map<XID, std::map<int, std::uint64_t>> opcodes_;
  std::vector<XID> own_bases_;
  bool keep_trail_ = false;
  std::vector<Request> trail_;
};

}  // namespace tessmar::platform::x11::testing
