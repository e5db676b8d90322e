#pragma once
// Reading window properties. Each read is one round trip; a window that is
// gone, a missing property or one of another type answers nothing.

#include "platform/x11/xlib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessmar::platform::x11 {

// A format-32 property (CARDINAL, WINDOW, ATOM...) of `type` (AnyPropertyType
// accepts any) as unsigned 32-bit values, at most `max_items` of them.
std::optional<std::vector<std::uint32_t>> read_card32(Display* display, Window window, Atom property, Atom type,
                                                      long max_items = 1 << 16);

// The first value of a format-32 property.
std::optional<std::uint32_t> read_card32_one(Display* display, Window window, Atom property, Atom type);

// A format-8 text property of `type` (STRING, UTF8_STRING), as bytes.
std::optional<std::string> read_text(Display* display, Window window, Atom property, Atom type);

// WM_CLASS as (instance, class).
std::optional<std::pair<std::string, std::string>> read_wm_class(Display* display, Window window);

// The value of WM_CLASS, two NUL-terminated texts, as (instance, class).
std::pair<std::string, std::string> split_wm_class(const std::string& bytes);

// Writes a format-32 CARDINAL property.
void write_cardinal(Display* display, Window window, Atom property, std::uint32_t value);

}  // namespace tessmar::platform::x11
