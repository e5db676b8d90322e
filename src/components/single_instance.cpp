#include "components/single_instance.hpp"

#include <unistd.h>

#include <system_error>

#include "components/desktop_paths.hpp"
#include "components/instance_guards.hpp"

namespace tessmar::components {
namespace {

// A guard that guards nothing: the program is the only instance.
class NoGuard final : public SingleInstance {
 public:
  std::string_view guard() const override { return "none"; }
};

// The session bus's claim and the runtime folder's, held together: a launch
// that finds no session bus hands over through the runtime folder.
class BothGuards final : public SingleInstance {
 public:
  BothGuards(std::unique_ptr<SingleInstance> bus, std::unique_ptr<SingleInstance> folder)
      : bus_(std::move(bus)), folder_(std::move(folder)) {}
  std::string_view guard() const override { return bus_->guard(); }

 private:
  std::unique_ptr<SingleInstance> bus_;
  std::unique_ptr<SingleInstance> folder_;
};

}  // namespace

bool session_bus_known(const infra::paths::Env& env) {
  auto address = env("DBUS_SESSION_BUS_ADDRESS");
  if (address && !address->empty()) return true;
  // The address GLib uses when the variable is unset.
  auto runtime = runtime_dir(env);
  std::error_code ec;
  return runtime && std::filesystem::is_socket(*runtime / "bus", ec);
}

Launch current_launch(int argc, char** argv) {
  Launch launch;
  for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  std::error_code ec;
  launch.working_dir = std::filesystem::current_path(ec);
  return launch;
}

Claim claim_single_instance(const Launch& self, const SecondLaunchHandler& on_second_launch,
                            const SingleInstanceOptions& options) {
  std::string why;
  auto runtime = runtime_dir(options.env);
  if (options.use_session_bus && session_bus_known(options.env)) {
    auto claim = claim_on_session_bus(self, on_second_launch, options);
    if (claim && (!claim->primary || !runtime)) return std::move(*claim);
    if (claim) {
      // The primary on the bus holds the runtime folder's guard too, so that
      // a launch without the bus finds it; an instance started without the
      // bus that holds it already is the one this launch hands over to.
      auto folder = claim_runtime_socket(*runtime, self, on_second_launch, options);
      if (!folder) return std::move(*claim);
      if (!folder->primary) return std::move(*folder);
      claim->component = std::make_unique<BothGuards>(std::move(claim->component), std::move(folder->component));
      return std::move(*claim);
    }
    why = "the session bus cannot be used (" + claim.error() + ")";
  } else {
    why = "no session bus";
  }
  if (runtime) {
    auto claim = claim_runtime_socket(*runtime, self, on_second_launch, options);
    if (claim) {
      if (claim->primary) claim->note = "single instance through the runtime folder: " + why;
      return std::move(*claim);
    }
    why += "; " + claim.error();
  } else {
    why += " and " + runtime.error();
  }
  Claim claim;
  claim.note = "running without a single-instance guard: " + why;
  claim.component = std::make_unique<NoGuard>();
  return claim;
}

}  // namespace tessmar::components
