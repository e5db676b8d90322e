/*
 * Fills the atom fields from one table that pairs each name with a member pointer. Names go to the
 * server together, and the ids come back in the same order, so the table position links the two.
 */
#include "platform/x11/atoms.hpp"

#include <array>
#include <utility>

namespace tessmar::platform::x11 {

bool Atoms::intern(Display* display) {
  // A new atom needs a row here, a field in the struct and a larger array size. Too small a size
  // does not compile; too large a one leaves a null name at the end.
  const std::array<std::pair<const char*, Atom Atoms::*>, 32> table{{
      {"_NET_CLIENT_LIST", &Atoms::net_client_list},
      {"_NET_CLIENT_LIST_STACKING", &Atoms::net_client_list_stacking},
      {"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
      {"_NET_WM_PID", &Atoms::net_wm_pid},
      {"_NET_WM_NAME", &Atoms::net_wm_name},
      {"UTF8_STRING", &Atoms::utf8_string},
      {"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
      {"_NET_WM_WINDOW_TYPE_DESKTOP", &Atoms::type_desktop},
      {"_NET_WM_WINDOW_TYPE_DOCK", &Atoms::type_dock},
      {"_NET_WM_WINDOW_TYPE_TOOLBAR", &Atoms::type_toolbar},
      {"_NET_WM_WINDOW_TYPE_MENU", &Atoms::type_menu},
      {"_NET_WM_WINDOW_TYPE_UTILITY", &Atoms::type_utility},
      {"_NET_WM_WINDOW_TYPE_SPLASH", &Atoms::type_splash},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::type_dialog},
      {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &Atoms::type_dropdown_menu},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::type_popup_menu},
      {"_NET_WM_WINDOW_TYPE_TOOLTIP", &Atoms::type_tooltip},
      {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &Atoms::type_notification},
      {"_NET_WM_WINDOW_TYPE_COMBO", &Atoms::type_combo},
      {"_NET_WM_WINDOW_TYPE_DND", &Atoms::type_dnd},
      {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::type_normal},
      {"_NET_WM_STATE", &Atoms::net_wm_state},
      {"_NET_WM_STATE_HIDDEN", &Atoms::state_hidden},
      {"_NET_WM_STATE_FULLSCREEN", &Atoms::state_fullscreen},
      {"_NET_WM_STATE_BELOW", &Atoms::state_below},
      {"_NET_WM_WINDOW_OPACITY", &Atoms::net_wm_window_opacity},
      {"_NET_WM_ICON", &Atoms::net_wm_icon},
      {"_NET_WM_CM_S0", &Atoms::net_wm_cm_s0},
      {"_COMPTON_SHADOW", &Atoms::compton_shadow},
      {"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
      {"_NET_RESTACK_WINDOW", &Atoms::net_restack_window},
      {"_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY", &Atoms::type_on_screen_display},
  }};
  std::array<char*, table.size()> names{};
  // XInternAtoms takes non-const strings but only reads them, so casting the literals is sound.
  for (std::size_t i = 0; i < table.size(); ++i) names[i] = const_cast<char*>(table[i].first);
  std::array<Atom, table.size()> atoms{};
  // False for only_if_exists makes the server create names it does not know yet. Returning here
  // leaves the fields untouched when the call fails.
  if (XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data()) == 0) return false;
  // Row i's member receives id i; for example, row 0 sets net_client_list.
  for (std::size_t i = 0; i < table.size(); ++i) this->*(table[i].second) = atoms[i];
  return true;
}

}  // namespace tessmar::platform::x11
