#pragma once
// The connected screens: the RandR monitors, primary first, in the
// bottom-left-origin form of the Screens interface.

#include "platform/screens.hpp"
#include "platform/x11/monitors.hpp"
#include "platform/x11/session.hpp"

namespace tessmar::platform::x11 {

class X11Screens final : public Screens {
 public:
  explicit X11Screens(Session& session) : session_(session) {}

  // One entry per active RandR monitor. The frame is measured from the
  // bottom-left corner of the primary monitor with y upward, so that the
  // caller's flip (y_top = H0 - origin_y - height) yields root coordinates
  // relative to the primary monitor's top-left corner. The display number
  // is the monitor's first RandR output id, or nothing when it has no
  // output; the scale is 1.0 (X has no point/pixel distinction); the name is
  // the monitor's name (the output name, such as "HDMI-1"). Works on any
  // thread.
  std::vector<ScreenDescription> screens() override;

 private:
  Session& session_;
};

// The conversion, on its own for tests.
std::vector<ScreenDescription> describe_monitors(const std::vector<Monitor>& monitors);

}  // namespace tessmar::platform::x11
