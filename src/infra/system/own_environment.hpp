#pragma once
// Variables the program puts in its own environment for its own helper
// processes (the web view's processes inherit it): set once at start, while
// the program has no other thread, and left out of the environment of the
// programs it launches for the user (a browser for a link).

#include <string>
#include <string_view>
#include <vector>

namespace tessmar::infra::system {

// Sets `name` to `value` unless the environment already holds it (then the
// user's value stays and is passed on). Only before other threads start.
void set_for_own_helpers(const std::string& name, const std::string& value);

// The variables set_for_own_helpers put in the environment, in that order.
std::vector<std::string> own_helper_variables();

}  // namespace tessmar::infra::system
