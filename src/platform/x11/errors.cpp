#include "platform/x11/errors.hpp"

#include <X11/Xproto.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>
#include <vector>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::platform::x11 {
namespace {

thread_local ErrorTrap* current_trap = nullptr;

// The backend's own connections; few, and read on every untrapped error.
std::mutex own_connections_lock;
std::vector<Display*>& own_connections() {
  static std::vector<Display*> displays;
  return displays;
}

bool is_own_connection(Display* display) {
  std::lock_guard lock(own_connections_lock);
  const auto& displays = own_connections();
  return std::find(displays.begin(), displays.end(), display) != displays.end();
}

int on_error(Display* display, XErrorEvent* event) {
  if (event == nullptr) return 0;
  if (ErrorTrap::record(display, *event)) return 0;
  if (!is_own_connection(display)) {
    log::debug(log::targets::kX11, "X error of another library's connection: {} (request {}.{}, resource 0x{:x})",
               error_text(display, event->error_code), static_cast<int>(event->request_code),
               static_cast<int>(event->minor_code), event->resourceid);
    return 0;
  }
  if (event->request_code == X_ConfigureWindow) {
    // A restack sent without waiting, relative to a window that went away
    // meanwhile: the next ordering puts it right.
    log::debug(log::targets::kX11, "X error of a restack: {} (resource 0x{:x})", error_text(display, event->error_code),
               event->resourceid);
    return 0;
  }
  log::warn(log::targets::kX11, "X error: {} (request {}.{}, resource 0x{:x})", error_text(display, event->error_code),
            static_cast<int>(event->request_code), static_cast<int>(event->minor_code), event->resourceid);
  return 0;
}

int on_io_error(Display* display) {
  // Once per connection; the session says once that the server is gone.
  log::debug(log::targets::kX11, "X connection to {} lost", display != nullptr ? DisplayString(display) : "?");
  return 0;
}

}  // namespace

void install_error_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(on_error);
    XSetIOErrorHandler(on_io_error);
  });
}

void enter_own_connection(Display* display) {
  std::lock_guard lock(own_connections_lock);
  own_connections().push_back(display);
}

void remove_own_connection(Display* display) {
  std::lock_guard lock(own_connections_lock);
  std::erase(own_connections(), display);
}

std::string error_text(Display* display, int code) {
  // The core protocol's errors, as Xlib words them. Xlib looks texts up in a
  // database shared by every connection of the process, and errors trapped
  // on several threads at once made it free the same memory twice: core
  // codes are answered here, the others one thread at a time.
  static constexpr std::array<std::string_view, 18> kCore{
      "",
      "BadRequest (invalid request code or no such operation)",
      "BadValue (integer parameter out of range for operation)",
      "BadWindow (invalid Window parameter)",
      "BadPixmap (invalid Pixmap parameter)",
      "BadAtom (invalid Atom parameter)",
      "BadCursor (invalid Cursor parameter)",
      "BadFont (invalid Font parameter)",
      "BadMatch (invalid parameter attributes)",
      "BadDrawable (invalid Pixmap or Window parameter)",
      "BadAccess (attempt to access private resource denied)",
      "BadAlloc (insufficient resources for operation)",
      "BadColor (invalid Colormap parameter)",
      "BadGC (invalid GC parameter)",
      "BadIDChoice (invalid resource ID chosen for this connection)",
      "BadName (named color or font does not exist)",
      "BadLength (poly request too large or internal Xlib length error)",
      "BadImplementation (server does not implement operation)"};
  if (code > 0 && code < static_cast<int>(kCore.size())) return std::string(kCore[static_cast<std::size_t>(code)]);
  static std::mutex lookups;
  char buffer[256] = {};
  {
    std::lock_guard lock(lookups);
    XGetErrorText(display, code, buffer, sizeof buffer);
  }
  return buffer[0] != '\0' ? std::string(buffer) : "error " + std::to_string(code);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), first_serial_(NextRequest(display)), outer_(current_trap) {
  current_trap = this;
}

ErrorTrap::~ErrorTrap() { current_trap = outer_; }

bool ErrorTrap::sync_ok() {
  XSync(display_, False);
  return error_code_ == 0;
}

bool ErrorTrap::record(Display* display, const XErrorEvent& event) {
  ErrorTrap* trap = current_trap;
  if (trap == nullptr || trap->display_ != display || event.serial < trap->first_serial_) return false;
  if (trap->error_code_ == 0) trap->error_code_ = event.error_code;
  log::debug(log::targets::kX11, "X error (trapped): {} (request {}.{}, resource 0x{:x})",
             error_text(display, event.error_code), static_cast<int>(event.request_code),
             static_cast<int>(event.minor_code), event.resourceid);
  return true;
}

}  // namespace tessmar::platform::x11
