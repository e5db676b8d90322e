#pragma once
// X error handling: the process-wide handlers never exit the process, and a
// scope can trap the errors its own requests cause.
//
// Xlib reports protocol errors (a window that vanished, a bad sibling) through
// one process-wide handler, and a lost connection through an I/O handler
// after which it would normally exit. The handlers installed here log instead:
// errors inside an ErrorTrap are recorded for that scope (and logged at Debug
// level), others of the backend's own connections are logged as warnings; a
// lost connection marks the connection dead and the program goes on.
//
// The handler is the whole process's, so it also sees the errors of other
// libraries' connections: GTK's (which the web view draws through) traps
// errors it expects and forgets its trap before they arrive. Those are
// theirs, not ours, and are logged at Debug level only.

#include "platform/x11/xlib.hpp"

#include <cstdint>
#include <string>

namespace tessmar::platform::x11 {

// Installs the process-wide handlers once; later calls do nothing.
void install_error_handlers();

// The backend's own connections (Connection enters each it opens and
// removes it before closing it); errors on any other are another library's.
void enter_own_connection(Display* display);
void remove_own_connection(Display* display);

// Xlib's description of an error code ("BadWindow (invalid Window parameter)").
std::string error_text(Display* display, int code);

// Records the errors of the requests made on `display` by the calling thread
// while the trap lives (requests issued before the trap are not its own).
// Traps nest; the innermost one records.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Whether an error was recorded so far (replies already read).
  bool failed() const { return error_code_ != 0; }
  int error_code() const { return error_code_; }

  // Waits until the server has handled every request so far (XSync), then
  // answers whether none of them failed.
  bool sync_ok();

  // For the error handler.
  static bool record(Display* display, const XErrorEvent& event);

 private:
  Display* display_;
  unsigned long first_serial_;
  int error_code_ = 0;
  ErrorTrap* outer_;
};

}  // namespace tessmar::platform::x11
