#pragma once
// Reading an application's window elements through the accessibility
// interface.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/accessibility.hpp"

namespace tessmar::platform::focus {

// The application's "AXWindows", in the order the interface answers them;
// nothing when the attribute cannot be read or is not a list of elements.
std::optional<std::vector<AxElement>> window_elements(Accessibility& ax, const AxElement& application);

// The first element whose window number equals `wid`; nothing when none does.
std::optional<AxElement> find_window(Accessibility& ax, const std::vector<AxElement>& windows, std::uint32_t wid);

// A boolean attribute's value: a boolean as it is, a number by != 0; nothing
// for any other kind.
std::optional<bool> as_bool(const AxValue& value);

}  // namespace tessmar::platform::focus
