#pragma once
// The running applications on X11: the processes that own managed windows,
// in the order their first window was mapped. The name is the WM_CLASS
// class (else the window title), the executable path /proc/PID/exe, the icon
// the _NET_WM_ICON of the first of its windows that has one. There are no
// bundles on X11: the bundle path is always nothing.

#include "platform/running_applications.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

class X11RunningApplications final : public RunningApplications {
 public:
  explicit X11RunningApplications(Session& session) : session_(session) {}

  std::optional<RunningApplication> application(std::int32_t pid) override;
  std::vector<RunningApplication> applications() override;

 private:
  std::vector<RunningApplication> collect(std::optional<std::int32_t> only);

  Session& session_;
};

// The target of /proc/PID/exe; nothing when it cannot be read.
std::optional<std::string> executable_path_of(std::int32_t pid);

}  // namespace tessmar::platform::x11
