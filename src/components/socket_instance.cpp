// Single instance through the runtime folder, for sessions without a bus:
// the primary holds an exclusive lock on "instance.lock" and listens on
// "instance.sock", both in $XDG_RUNTIME_DIR/com.tessmar.app (mode 0700). A
// later launch finds the lock taken, connects, sends its launch and waits for
// the primary's "ok". The primary takes connections only from its own user
// and at most kMaxHandOverBytes from each.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "components/instance_guards.hpp"
#include "infra/fs/os_error.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {
namespace {

constexpr std::string_view kAnswer = "ok\n";
constexpr auto kConnectPatience = std::chrono::seconds(3);
constexpr int kAnswerWaitMs = 5000;

// Reads errno at the moment of the call, so it has to follow the failed system call with no other
// one in between.
std::string os_error(std::string_view what) { return std::string(what) + ": " + infra::fs::os_error_text(errno); }

// Sole owner of one descriptor, with -1 for "holds none". Declaring the moves removes the copies,
// and a moved-from Fd goes back to -1, so one descriptor is closed by one owner.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    // Without this check a self-move would close the descriptor in reset() and then keep -1.
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The program's folder in the runtime folder: made with mode 0700, or an
// existing folder of this user, narrowed to 0700.
Result<std::filesystem::path> private_folder(const std::filesystem::path& runtime_dir, const std::string& id) {
  auto dir = runtime_dir / id;
  // EEXIST is no error here: the checks that follow decide whether the existing entry can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("cannot make " + dir.string()));
  struct stat st {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR test
  // even when it points to a folder.
  if (::lstat(dir.c_str(), &st) != 0) return fail(os_error("cannot read " + dir.string()));
  if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder");
  if (st.st_uid != ::getuid()) return fail(dir.string() + " belongs to another user");
  // 077 covers the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and skips
  // the chmod.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return fail(os_error("cannot protect " + dir.string()));
  return dir;
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  // The terminating NUL has to fit too, hence >=. With Linux's 108-byte sun_path, a path of 107
  // bytes passes and one of 108 is refused.
  if (p.size() >= sizeof(addr.sun_path)) return fail("socket path too long: " + p);
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  return addr;
}

// One hand-over being read on the main loop.
struct Connection {
  // Owned by its main-loop source: when on_readable returns G_SOURCE_REMOVE, the destroy callback
  // deletes the Connection and this member closes the socket.
  Fd fd;
  std::string bytes;
  SecondLaunchHandler* handler;
};

class SocketInstance final : public SingleInstance {
 public:
  SocketInstance(Fd lock, Fd listener, std::filesystem::path socket_path, SecondLaunchHandler handler)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)),
        handler_(std::move(handler)) {
    // The source keeps a plain pointer to this object, so the object must stay at one address
    // until the destructor removes the source.
    watch_ = g_unix_fd_add(listener_.get(), G_IO_IN, on_accept, this);
  }
  ~SocketInstance() override {
    // The order matters: the watch goes before its descriptor closes, and the socket file goes
    // while lock_ is still held. The members are released after this body, so a new primary cannot
    // take the lock and bind its socket only to have it unlinked here.
    if (watch_ != 0) g_source_remove(watch_);
    ::unlink(socket_path_.c_str());
  }
  std::string_view guard() const override { return "runtime socket"; }

 private:
  static gboolean on_accept(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<SocketInstance*>(data);
    // Non-blocking, so that on_readable can read until EAGAIN without stalling the main loop.
    Fd client(::accept4(self->listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) return G_SOURCE_CONTINUE;
    ucred peer{};
    socklen_t len = sizeof(peer);
    // The kernel supplies the peer's uid, not the message. On refusal `client` closes on return,
    // and the caller gets no "ok".
    if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
      log::warn(log::targets::kLib, "single instance: refused a hand-over from another user");
      return G_SOURCE_CONTINUE;
    }
    auto* conn = new Connection{std::move(client), {}, &self->handler_};
    // G_IO_HUP and G_IO_ERR are watched as well, so a caller that goes away still wakes
    // on_readable and its Connection is freed.
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, conn->fd.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                       on_readable, conn, [](gpointer c) { delete static_cast<Connection*>(c); });
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto* conn = static_cast<Connection*>(data);
    char buf[4096];
    for (;;) {
      // Drains what has arrived. A read of 0 marks the end of the message, which hand_over causes
      // by shutting down its writing side.
      const ssize_t n = ::read(conn->fd.get(), buf, sizeof(buf));
      if (n > 0) {
        conn->bytes.append(buf, static_cast<std::size_t>(n));
        // Tested after each append, so the buffer passes the limit by at most one 4096-byte read.
        // A message of exactly the limit is accepted, as in hand_over.
        if (conn->bytes.size() > kMaxHandOverBytes) {
          log::warn(log::targets::kLib, "single instance: dropped a hand-over larger than {} bytes", kMaxHandOverBytes);
          return G_SOURCE_REMOVE;
        }
        continue;
      }
      // Nothing more for now: the bytes so far stay in the Connection until the next wake-up.
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
      if (n < 0 && errno == EINTR) continue;
      break;  // end of the message (or a read error)
    }
    // A caller that closes without sending leaves no bytes, which decode_launch rejects as well.
    auto launch = decode_launch(conn->bytes);
    if (!launch) {
      log::warn(log::targets::kLib, "single instance: dropped a malformed hand-over");
      return G_SOURCE_REMOVE;
    }
    // An exception must not pass through GLib's C frames. After a failed handler the answer is
    // still sent: "ok" says the launch arrived, not that the handler succeeded.
    try {
      if (*conn->handler) (*conn->handler)(*launch);
    } catch (const std::exception& e) {
      log::error(log::targets::kLib, "second-launch handler failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kLib, "second-launch handler failed");
    }
    // MSG_NOSIGNAL turns a caller that has already gone into an error return instead of a SIGPIPE
    // that would end the primary.
    [[maybe_unused]] auto sent = ::send(conn->fd.get(), kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
    return G_SOURCE_REMOVE;
  }

  Fd lock_;
  Fd listener_;
  std::filesystem::path socket_path_;
  SecondLaunchHandler handler_;
  guint watch_ = 0;
};

// The second launch's side: sends the launch, waits for the answer.
Result<void> hand_over(const sockaddr_un& addr, const Launch& self) {
  const auto deadline = std::chrono::steady_clock::now() + kConnectPatience;
  Fd fd;
  for (;;) {
    // Each try takes a fresh socket, since the state of a socket after a failed connect is
    // unspecified. The assignment closes the previous one.
    fd = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(os_error("socket"));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) break;
    // The primary may still be making its socket.
    if (std::chrono::steady_clock::now() >= deadline) return fail(os_error("the running instance does not answer"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string message = encode_launch(self);
  // The same limit as the reader's, checked before sending so that the user gets the real reason.
  if (message.size() > kMaxHandOverBytes) return fail("the command line is too long to hand over");
  std::size_t sent = 0;
  // send may take only part of the message; `sent` marks where the next call goes on.
  while (sent < message.size()) {
    const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(os_error("hand-over failed"));
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd.get(), SHUT_WR);
  // The writing side is now shut, which ends the primary's read loop; the reading side stays open
  // for the answer. The wait includes the primary's handler, which runs before "ok" is sent.
  pollfd p{fd.get(), POLLIN, 0};
  if (::poll(&p, 1, kAnswerWaitMs) <= 0) return fail("the running instance did not take the hand-over");
  char answer[8] = {};
  const ssize_t n = ::read(fd.get(), answer, sizeof(answer));
  // A primary that dropped the hand-over closes without answering, so the read gives 0 and fails
  // the length test.
  if (n < static_cast<ssize_t>(kAnswer.size()) || std::string_view(answer, kAnswer.size()) != kAnswer)
    return fail("the running instance did not take the hand-over");
  return {};
}

}  // namespace

// Every piece ends in a NUL, the last one too: "/home/a" with the argument "x" becomes
// "/home/a\0x\0", 10 bytes. A piece that itself held a NUL would decode as two.
std::string encode_launch(const Launch& launch) {
  std::string out = launch.working_dir.string();
  out.push_back('\0');
  for (const auto& a : launch.args) {
    out += a;
    out.push_back('\0');
  }
  return out;
}

std::optional<Launch> decode_launch(std::string_view bytes) {
  // The final NUL guarantees that each find below succeeds, and it exposes a message cut off
  // inside a piece.
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  Launch launch;
  bool first = true;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    // Empty pieces count: "/w\0\0" gives the folder "/w" and one empty argument.
    std::string piece(bytes.substr(start, end - start));
    if (first) {
      launch.working_dir = piece;
      first = false;
    } else {
      launch.args.push_back(std::move(piece));
    }
    start = end + 1;
  }
  return launch;
}

GuardClaim claim_runtime_socket(const std::filesystem::path& runtime_dir, const Launch& self,
                                SecondLaunchHandler on_second_launch, const SingleInstanceOptions& options) {
  auto dir = private_folder(runtime_dir, options.application_id);
  if (!dir) return fail(dir.error());
  const auto lock_path = *dir / "instance.lock";
  const auto socket_path = *dir / "instance.sock";
  auto addr = socket_address(socket_path);
  if (!addr) return fail(addr.error());

  // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep the
  // flock held after the primary ended.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail(os_error("cannot open " + lock_path.string()));
  // The kernel drops a flock with its last descriptor, so a crashed primary leaves the file but no
  // lock.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return fail(os_error("cannot lock " + lock_path.string()));
    Claim claim;
    claim.primary = false;
    auto handed = hand_over(*addr, self);
    if (!handed) {
      // A failed hand-over is still a claim, not an error: this launch is not the primary and ends
      // with code 1 and the reason.
      claim.exit_code = 1;
      claim.note = handed.error();
    }
    return claim;
  }

  // The lock is ours: a socket file left by an ended primary is stale.
  ::unlink(socket_path.c_str());
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return fail(os_error("socket"));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof(*addr)) != 0)
    return fail(os_error("cannot bind " + socket_path.string()));
  ::chmod(socket_path.c_str(), 0600);
  // Until listen succeeds, connects are refused and hand_over keeps retrying, so no caller gets in
  // before the chmod above.
  if (::listen(listener.get(), 8) != 0) return fail(os_error("cannot listen on " + socket_path.string()));
  Claim claim;
  // The lock moves into the component and is held as long as that lives. On each failure return
  // above, the local Fd releases it.
  claim.component =
      std::make_unique<SocketInstance>(std::move(lock), std::move(listener), socket_path, std::move(on_second_launch));
  return claim;
}

}  // namespace tessmar::components
