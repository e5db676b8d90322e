/*
 * Fetches window properties through Xlib and turns the raw reply into C++ values. Reads funnel
 * through get_property, which hands back whatever type and format the server reported; read_card32
 * and read_text then refuse a reply that doesn't fit. The WM_CLASS reader is built on read_text,
 * and its splitting is separate so that it works on plain bytes without a display.
 */
#include "platform/x11/properties.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

namespace tessmar::platform::x11 {

namespace {

// One property as the server answered it: its type, format and items, the
// data held until the value goes.
struct RawProperty {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  XMemory<unsigned char> data;
};

// At most `length` 32-bit units of the property, of `type`; nothing when
// there is no window or property, or the request failed.
std::optional<RawProperty> get_property(Display* display, Window window, Atom property, Atom type, long length) {
  if (window == None || property == None) return std::nullopt;
  RawProperty raw;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // Reads from offset 0 without deleting the property. What lies beyond `length` is left out
  // silently, since `after` is not looked at.
  const int status = XGetWindowProperty(display, window, property, 0, length, False, type, &raw.type, &raw.format,
                                        &raw.count, &after, &data);
  if (status != Success) return std::nullopt;
  raw.data.reset(data);
  return raw;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> read_card32(Display* display, Window window, Atom property, Atom type,
                                                      long max_items) {
  auto raw = get_property(display, window, property, type, max_items);
  // An absent property still yields Success, with type None, so status alone does not tell that a
  // value exists.
  if (!raw || raw->type == None || raw->format != 32 || (type != AnyPropertyType && raw->type != type))
    return std::nullopt;
  // Xlib hands format-32 data out as an array of long.
  const auto* values = reinterpret_cast<const unsigned long*>(raw->data.get());
  // A property with zero items gives an empty vector, which callers can tell from nullopt.
  std::vector<std::uint32_t> out(raw->count);
  for (unsigned long i = 0; i < raw->count; ++i) out[i] = static_cast<std::uint32_t>(values[i]);
  return out;
}

std::optional<std::uint32_t> read_card32_one(Display* display, Window window, Atom property, Atom type) {
  auto values = read_card32(display, window, property, type, 1);
  if (!values || values->empty()) return std::nullopt;
  return values->front();
}

std::optional<std::string> read_text(Display* display, Window window, Atom property, Atom type) {
  // The length counts 4-byte units, so text is cut after 16384 bytes.
  auto raw = get_property(display, window, property, type, 4096);
  if (!raw || raw->type != type || raw->format != 8 || !raw->data) return std::nullopt;
  // Built from the count, not up to a NUL: split_wm_class needs the NULs inside.
  return std::string(reinterpret_cast<const char*>(raw->data.get()), raw->count);
}

std::optional<std::pair<std::string, std::string>> read_wm_class(Display* display, Window window) {
  auto bytes = read_text(display, window, XA_WM_CLASS, XA_STRING);
  if (!bytes) return std::nullopt;
  return split_wm_class(*bytes);
}

std::pair<std::string, std::string> split_wm_class(const std::string& all) {
  // For "xterm\0XTerm\0" the NULs are at 5 and 11, so the class is the 11 - 5 - 1 = 5 bytes from
  // 6. Without any NUL the whole text is the instance and the class stays empty.
  const std::size_t first_end = all.find('\0');
  std::string instance = all.substr(0, first_end);
  std::string klass;
  if (first_end != std::string::npos) {
    const std::size_t second_end = all.find('\0', first_end + 1);
    klass = all.substr(first_end + 1, second_end == std::string::npos ? std::string::npos : second_end - first_end - 1);
  }
  return {std::move(instance), std::move(klass)};
}

void write_cardinal(Display* display, Window window, Atom property, std::uint32_t value) {
  // Xlib reads format-32 items as longs, so the value is widened first; a pointer to the 32-bit
  // parameter would be read past its end where long has 64 bits.
  const unsigned long data = value;
  XChangeProperty(display, window, property, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&data), 1);
}

}  // namespace tessmar::platform::x11
