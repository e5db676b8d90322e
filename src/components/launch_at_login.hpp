#pragma once
// Launch at login: the autostart entry $XDG_CONFIG_HOME/autostart/
// com.tessmar.app.desktop, written atomically (the program's path escaped,
// no further arguments) or removed.

#include <filesystem>

#include "components/component.hpp"
#include "infra/paths/paths.hpp"
#include "result.hpp"

namespace tessmar::components {

class LaunchAtLogin : public Component {
 public:
  std::string_view name() const override { return "autostart"; }
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
  virtual Result<bool> is_enabled() = 0;

  // enable() when `on`, else disable().
  Result<void> apply(bool on) { return on ? enable() : disable(); }
};

class AutostartEntry final : public LaunchAtLogin {
 public:
  AutostartEntry(Result<std::filesystem::path> autostart_dir, std::filesystem::path exe);
  // The program's own entry, in the folder the environment names.
  static std::unique_ptr<AutostartEntry> for_program(const infra::paths::Env& env = infra::paths::process_env());

  Result<void> enable() override;
  Result<void> disable() override;
  Result<bool> is_enabled() override;

  // The entry's path, or why there is none.
  Result<std::filesystem::path> file() const;

 private:
  Result<std::filesystem::path> dir_;
  std::filesystem::path exe_;
};

}  // namespace tessmar::components
