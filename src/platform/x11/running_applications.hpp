#pragma once
// The running applications on X11: the processes that own managed windows,
// in the order their first window was mapped. The name is the WM_CLASS
// class (else the window title), the executable path /proc/PID/exe. The
// icon is the one the application's desktop entry names, the entry found by
// the WM_CLASS of its windows and the icon in the data folders' icon theme
// (desktop_entries.hpp, icon_theme.hpp), drawn kDesktopIconSide pixels
// square; else the _NET_WM_ICON of the first of its windows that has one.
// The entry comes first, as desktops take it: window managers such as
// openbox put a placeholder of their own into the _NET_WM_ICON of a window
// that sets none. There are no bundles on X11: the bundle path is always
// nothing.

#include "infra/paths/paths.hpp"
#include "platform/running_applications.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

inline constexpr int kDesktopIconSide = 64;

class X11RunningApplications final : public RunningApplications {
 public:
  // `env` names the data folders of the desktop entries and icons.
  explicit X11RunningApplications(Session& session, infra::paths::Env env = infra::paths::process_env())
      : session_(session), env_(std::move(env)) {}

  std::optional<RunningApplication> application(std::int32_t pid) override;
  std::vector<RunningApplication> applications() override;

 private:
  std::vector<RunningApplication> collect(std::optional<std::int32_t> only);

  Session& session_;
  infra::paths::Env env_;
};

// The target of /proc/PID/exe; nothing when it cannot be read.
std::optional<std::string> executable_path_of(std::int32_t pid);

}  // namespace tessmar::platform::x11
