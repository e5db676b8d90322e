#pragma once
// Single instance, per user. The first launch becomes the primary instance; a
// later launch hands its arguments and working folder to it and ends with
// code 0, before it opens the log file, makes a window or runs set-up.
//
// Where a session bus exists the GApplication convention carries the hand-over
// (the application id "com.tessmar.app" owned on the bus, the command line
// forwarded to its owner). Without one a per-user guard does: a lock file and
// a Unix socket in $XDG_RUNTIME_DIR/com.tessmar.app (folder mode 0700, the
// peer's uid checked, messages capped at kMaxHandOverBytes). The primary on
// the bus holds that guard too, so that a launch without the bus (or with
// another one) hands over to it, and a launch that wins the bus name while an
// instance started without the bus holds the guard hands over to that one.
// With neither the program starts as the only instance and says why in `note`.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/component.hpp"
#include "infra/paths/paths.hpp"

namespace tessmar::components {

inline constexpr const char* kApplicationId = "com.tessmar.app";
inline constexpr std::size_t kMaxHandOverBytes = std::size_t{64} * 1024;

// A launch as it is handed over: all arguments (the first is the program
// path) and the working folder.
struct Launch {
  std::vector<std::string> args;
  std::filesystem::path working_dir;
};

// Called on the main thread of the primary instance for each second launch.
using SecondLaunchHandler = std::function<void(const Launch&)>;

struct SingleInstanceOptions {
  std::string application_id = kApplicationId;
  infra::paths::Env env = infra::paths::process_env();
  // Whether the session bus may be tried (when its address is known).
  bool use_session_bus = true;
};

// The single-instance component of the primary instance; it keeps the claim
// (the bus name or the lock) for the life of the process.
class SingleInstance : public Component {
 public:
  std::string_view name() const override { return "single-instance"; }
  // "session bus", "runtime socket" or "none".
  virtual std::string_view guard() const = 0;
};

struct Claim {
  bool primary = true;
  // A second launch ends with this code (0 once the hand-over was taken).
  int exit_code = 0;
  // Why the primary runs without a guard or with the fallback one; empty when
  // the session bus serves.
  std::string note;
  std::unique_ptr<SingleInstance> component;  // set for the primary
};

// Claims the instance for `self`. For a second launch this hands `self` over
// and returns a claim with primary false. The handler runs from the GLib main
// loop of the default context.
Claim claim_single_instance(const Launch& self, const SecondLaunchHandler& on_second_launch,
                            const SingleInstanceOptions& options = {});

// Whether a session bus can be reached without starting one (its address is
// set, or the runtime folder holds its socket).
bool session_bus_known(const infra::paths::Env& env);

// The launch of this process: its arguments and the current folder.
Launch current_launch(int argc, char** argv);

}  // namespace tessmar::components
