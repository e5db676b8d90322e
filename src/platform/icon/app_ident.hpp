#pragma once
// Whether a bundle or executable path names an application.

#include <optional>
#include <string>
#include <string_view>

namespace tessmar::platform::icon {

// True when the path's last component (after its last "/"), less a trailing
// ".app" (exactly these lower-case letters), equals the name after both are
// lower-cased. False without a path. So "browser" matches ".../Browser.app" and
// ".../Browser", while "Foo" does not match ".../Foo.APP".
bool app_ident_matches(std::string_view name, const std::optional<std::string>& path);

}  // namespace tessmar::platform::icon
