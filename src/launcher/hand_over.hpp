#pragma once
// The launcher's fast road for a second launch: when the program already runs
// on the session bus (it owns the application id "com.tessmar.app"), the
// launch forwards its command line there by the GApplication convention, as
// the program's own single-instance guard does, and ends with the code the
// running instance answers, before anything of the program is loaded. Only
// GLib and GIO are used.

#include <optional>
#include <string>

namespace tessmar::launcher {

inline constexpr const char* kApplicationId = "com.tessmar.app";

// The address GLib would use for the session bus, or nothing when it would
// have to start one (no address set, no bus in the runtime folder).
std::optional<std::string> known_session_bus();

// Hands the launch over to the running instance and answers its exit code;
// nothing when no instance runs on the session bus (or there is no bus, or
// the words ask about the program itself), so the program starts and sorts
// it out with its own guard, on the connection to the bus this opened.
std::optional<int> hand_over_to_running_instance(int argc, char** argv);

}  // namespace tessmar::launcher
