#include "platform/x11/properties.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace tessmar::platform::x11 {

std::optional<std::vector<std::uint32_t>> read_card32(Display* display, Window window, Atom property, Atom type,
                                                      long max_items) {
  if (window == None || property == None) return std::nullopt;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, max_items, False, type, &actual_type,
                                        &actual_format, &count, &after, &data);
  if (status != Success) return std::nullopt;
  const XMemory<unsigned char> held(data);
  std::optional<std::vector<std::uint32_t>> result;
  if (actual_type != None && actual_format == 32 && (type == AnyPropertyType || actual_type == type)) {
    // Xlib hands format-32 data out as an array of long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    std::vector<std::uint32_t> out(count);
    for (unsigned long i = 0; i < count; ++i) out[i] = static_cast<std::uint32_t>(values[i]);
    result = std::move(out);
  }
  return result;
}

std::optional<std::uint32_t> read_card32_one(Display* display, Window window, Atom property, Atom type) {
  auto values = read_card32(display, window, property, type, 1);
  if (!values || values->empty()) return std::nullopt;
  return values->front();
}

std::optional<std::string> read_text(Display* display, Window window, Atom property, Atom type) {
  if (window == None || property == None) return std::nullopt;
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &actual_format,
                                        &count, &after, &data);
  if (status != Success) return std::nullopt;
  const XMemory<unsigned char> held(data);
  std::optional<std::string> result;
  if (actual_type == type && actual_format == 8 && data != nullptr) {
    result = std::string(reinterpret_cast<const char*>(data), count);
  }
  return result;
}

std::optional<std::pair<std::string, std::string>> read_wm_class(Display* display, Window window) {
  auto bytes = read_text(display, window, XA_WM_CLASS, XA_STRING);
  if (!bytes) return std::nullopt;
  // Two NUL-terminated texts: the instance name, then the class name.
  const std::string& all = *bytes;
  const std::size_t first_end = all.find('\0');
  std::string instance = all.substr(0, first_end);
  std::string klass;
  if (first_end != std::string::npos) {
    const std::size_t second_end = all.find('\0', first_end + 1);
    klass = all.substr(first_end + 1, second_end == std::string::npos ? std::string::npos : second_end - first_end - 1);
  }
  return std::pair{std::move(instance), std::move(klass)};
}

void write_cardinal(Display* display, Window window, Atom property, std::uint32_t value) {
  const unsigned long data = value;
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&data), 1);
}

}  // namespace tessmar::platform::x11
