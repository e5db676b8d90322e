#include "infra/panic/signal_record.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "infra/panic/panic_log.hpp"

namespace tessmar::infra::panic::signal_record {
namespace {

constexpr std::size_t kMaxFrames = 64;
constexpr std::size_t kPathMax = 4096;

// The record under construction; one writer at a time (see `Owner`).
char g_record[64 * 1024];
// backtrace_symbols_fd's output, read back from the scratch file.
char g_names[48 * 1024];
char g_dir[kPathMax];
char g_file[kPathMax + 16];
char g_mkdir[kPathMax];
std::atomic<bool> g_ready{false};
std::atomic<long> g_zone_offset{0};  // seconds east of UTC
int g_scratch = -1;                  // memory file for frame names; -1: addresses only
std::atomic<long> g_owner{0};        // thread id of the writer

// A fixed-size text buffer filled without allocation.
struct Out {
  char* data;
  std::size_t cap;
  std::size_t len = 0;
  void add(const char* s, std::size_t n) {
    if (n > cap - len) n = cap - len;
    std::memcpy(data + len, s, n);
    len += n;
  }
  void add(const char* s) { add(s, std::strlen(s)); }
  void ch(char c) { add(&c, 1); }
  void num(std::uint64_t v, int width = 0, char pad = '0') {
    char tmp[24];
    int n = 0;
    do {
      tmp[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    for (int i = n; i < width; ++i) ch(pad);
    while (n > 0) ch(tmp[--n]);
  }
  void hex(std::uintptr_t v) {
    add("0x");
    char tmp[2 * sizeof v];
    int n = 0;
    do {
      tmp[n++] = "0123456789abcdef"[v & 0xF];
      v >>= 4;
    } while (v != 0);
    while (n > 0) ch(tmp[--n]);
  }
};

const char* signal_text(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (invalid memory reference)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic exception)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGILL: return "SIGILL (illegal instruction)";
    default: return "fatal signal";
  }
}

bool has_fault_address(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

void add_timestamp(Out& out) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_zone_offset.load(std::memory_order_relaxed);
  long long days = local / 86400;
  long long rest = local % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  long y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civil_from_days(static_cast<long>(days), y, m, d);
  out.num(static_cast<std::uint64_t>(y), 4);
  out.ch('-');
  out.num(m, 2);
  out.ch('-');
  out.num(d, 2);
  out.ch(' ');
  out.num(static_cast<std::uint64_t>(rest / 3600), 2);
  out.ch(':');
  out.num(static_cast<std::uint64_t>(rest / 60 % 60), 2);
  out.ch(':');
  out.num(static_cast<std::uint64_t>(rest % 60), 2);
  out.ch('.');
  out.num(static_cast<std::uint64_t>(now.tv_nsec / 1000000), 3);
}

// The frame names backtrace_symbols_fd writes, one a line, or nothing.
std::size_t frame_names(void* const* frames, int count) {
  if (g_scratch < 0) return 0;
  if (::ftruncate(g_scratch, 0) != 0 || ::lseek(g_scratch, 0, SEEK_SET) != 0) return 0;
  ::backtrace_symbols_fd(frames, count, g_scratch);
  if (::lseek(g_scratch, 0, SEEK_SET) != 0) return 0;
  std::size_t len = 0;
  while (len < sizeof g_names) {
    const ssize_t n = ::read(g_scratch, g_names + len, sizeof g_names - len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    len += static_cast<std::size_t>(n);
  }
  return len;
}

// One numbered frame a line: " 0# name(+0x12) [0x55...]".
void add_backtrace(Out& out) {
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, static_cast<int>(kMaxFrames));
  const std::size_t names_len = frame_names(frames, count);
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    if (i < 10) out.ch(' ');
    out.num(static_cast<std::uint64_t>(i));
    out.add("# ");
    std::size_t end = pos;
    while (end < names_len && g_names[end] != '\n') ++end;
    if (end > pos)
      out.add(g_names + pos, end - pos);
    else
      out.hex(reinterpret_cast<std::uintptr_t>(frames[i]));
    out.ch('\n');
    pos = end < names_len ? end + 1 : end;
  }
}

// mkdir -p on the prepared folder, with a copy made in place.
void make_folders() {
  const std::size_t n = std::strlen(g_dir);
  for (std::size_t i = 1; i <= n; ++i) {
    if (i == n || g_dir[i] == '/') {
      std::memcpy(g_mkdir, g_dir, i);
      g_mkdir[i] = '\0';
      ::mkdir(g_mkdir, 0777);  // an existing folder is fine; any other failure shows at open
    }
  }
}

long thread_id() { return static_cast<long>(::syscall(SYS_gettid)); }

// Only one thread at a time builds a record. A second crashing thread waits
// for the first (about a second at most); a crash inside the writer itself
// (the same thread) gives up at once.
bool take_owner() {
  const long me = thread_id();
  for (int tries = 0; tries < 1000; ++tries) {
    long expected = 0;
    if (g_owner.compare_exchange_strong(expected, me)) return true;
    if (expected == me) return false;
    timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

}  // namespace

void refresh_zone_offset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) g_zone_offset.store(local.tm_gmtoff, std::memory_order_relaxed);
}

void prepare(const std::filesystem::path& dir) {
  const std::string text = std::filesystem::absolute(dir).string();
  if (text.size() >= kPathMax) return;
  std::memcpy(g_dir, text.c_str(), text.size() + 1);
  const std::string file = text + "/" + std::string(kFileName);
  std::memcpy(g_file, file.c_str(), file.size() + 1);
  refresh_zone_offset();
  if (g_scratch < 0) g_scratch = ::memfd_create("tessmar-crash-frames", MFD_CLOEXEC);
  // The first call loads the unwinder; later calls in a handler allocate nothing.
  void* warm[2];
  ::backtrace(warm, 2);
  g_ready.store(true, std::memory_order_release);
}

void write(int sig, const siginfo_t* info) noexcept {
  if (!g_ready.load(std::memory_order_acquire)) return;
  if (!take_owner()) return;
  const int saved_errno = errno;
  Out out{g_record, sizeof g_record};
  out.add("\n=== PANIC at ");
  add_timestamp(out);
  out.add(" ===\nLocation: unknown\nMessage: ");
  out.add(signal_text(sig));
  // Only a fault the kernel reports carries an address (not a signal sent by a process).
  if (info != nullptr && info->si_code > 0 && has_fault_address(sig)) {
    out.add(" at address ");
    out.hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
  }
  out.add("\nBacktrace:\n");
  add_backtrace(out);
  out.ch('\n');
  make_folders();
  const int fd = ::open(g_file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < out.len) {
      const ssize_t n = ::write(fd, g_record + done, out.len - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  errno = saved_errno;
  g_owner.store(0);
}

}  // namespace tessmar::infra::panic::signal_record
