#pragma once
// The atoms the backend uses, interned once per connection.

#include "platform/x11/xlib.hpp"

namespace tessmar::platform::x11 {

struct Atoms {
  Atom net_client_list = None;
  Atom net_client_list_stacking = None;
  Atom net_active_window = None;
  Atom net_wm_pid = None;
  Atom net_wm_name = None;
  Atom utf8_string = None;
  Atom net_wm_window_type = None;
  Atom type_desktop = None;
  Atom type_dock = None;
  Atom type_toolbar = None;
  Atom type_menu = None;
  Atom type_utility = None;
  Atom type_splash = None;
  Atom type_dialog = None;
  Atom type_dropdown_menu = None;
  Atom type_popup_menu = None;
  Atom type_tooltip = None;
  Atom type_notification = None;
  Atom type_combo = None;
  Atom type_dnd = None;
  Atom type_normal = None;
  Atom net_wm_state = None;
  Atom state_hidden = None;
  Atom state_fullscreen = None;
  Atom state_below = None;  // kept below the other windows
  Atom net_wm_window_opacity = None;
  Atom net_wm_icon = None;
  Atom net_wm_cm_s0 = None;  // the compositing manager selection of screen 0
  Atom compton_shadow = None;
  Atom net_supporting_wm_check = None;
  Atom net_restack_window = None;
  Atom type_on_screen_display = None;  // volume and brightness pop-ups

  // Interns every atom in one round trip; false when the server refused.
  bool intern(Display* display);
};

}  // namespace tessmar::platform::x11
