#pragma once
// Test support: what xfce4-panel's systray shows on the X server, as a user
// sees it. Finds the systray plug-in's window in the panel and the menus it
// pops up (windows of the plug-in's process), reads them as pixels, tells
// the rows of a menu apart, and clicks and types through xdotool.
// Header-only, for the shell's tests.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::tray::testing {

// A window's pixels as 0xRRGGBB, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Picture&) const = default;

  // The rows from `top` to `bottom` (both included).
  Picture rows(int top, int bottom) const {
    Picture out;
    out.width = width;
    out.height = bottom - top + 1;
    out.pixels.assign(pixels.begin() + static_cast<std::ptrdiff_t>(top) * width,
                      pixels.begin() + static_cast<std::ptrdiff_t>(bottom + 1) * width);
    return out;
  }

  // The most common colour: the background.
  std::uint32_t background() const {
    std::map<std::uint32_t, std::size_t> counts;
    for (auto p : pixels) ++counts[p];
    auto best = std::max_element(counts.begin(), counts.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? 0 : best->first;
  }

  // Whether a pixel stands out from `background`: drawn on it.
  static bool inked(std::uint32_t pixel, std::uint32_t background) {
    auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    int distance = 0;
    for (int shift : {0, 8, 16}) distance += std::abs(channel(pixel, shift) - channel(background, shift));
    return distance > 60;
  }

  // How many pixels stand out from the background.
  std::size_t ink() const {
    const auto bg = background();
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [&](auto p) { return inked(p, bg); }));
  }
};

// One row of a menu as drawn: a line of text (an item) or a separator line,
// from `top` to `bottom` in the menu's window.
struct MenuRow {
  int top = 0;
  int bottom = 0;
  bool separator = false;
  bool operator==(const MenuRow&) const = default;
};

// The rows of a drawn menu, top to bottom. The window's edge (its border) is
// left out; a separator is a thin line across most of the width, an item the
// band its text inks (gaps of a few pixels, as between the dot of an "i" and
// its stem, stay inside the band).
inline std::vector<MenuRow> menu_rows(const Picture& menu) {
  constexpr int kEdge = 4;
  constexpr int kGapInsideText = 3;
  const auto bg = menu.background();
  const int inner = menu.width - 2 * kEdge;
  std::vector<MenuRow> rows;
  int last_text_row = -100;
  for (int y = kEdge; y < menu.height - kEdge; ++y) {
    int count = 0;
    for (int x = kEdge; x < menu.width - kEdge; ++x) count += Picture::inked(menu.at(x, y), bg) ? 1 : 0;
    if (count == 0) continue;
    const bool line = count * 10 >= inner * 6;
    if (line) {
      if (!rows.empty() && rows.back().separator && rows.back().bottom == y - 1) {
        rows.back().bottom = y;
      } else {
        rows.push_back({y, y, true});
      }
      continue;
    }
    if (!rows.empty() && !rows.back().separator && y - last_text_row <= kGapInsideText + 1) {
      rows.back().bottom = y;
    } else {
      rows.push_back({y, y, false});
    }
    last_text_row = y;
  }
  return rows;
}

// The panel's windows on one X server, through a connection of its own.
class PanelScreen {
 public:
  // Windows of other processes come and go (menus, tooltips): the
  // connection answers a request about one that just went as "not there".
  explicit PanelScreen(std::string display)
      : display_name_(std::move(display)), display_(platform::x11::testing::open_display(display_name_)) {}
  ~PanelScreen() { platform::x11::testing::close_display(display_); }
  PanelScreen(const PanelScreen&) = delete;
  PanelScreen& operator=(const PanelScreen&) = delete;

  bool connected() const { return display_ != nullptr; }

  // The systray plug-in's window, embedded in the panel (the window of the
  // plug-in's process that carries XEmbed information).
  std::optional<Window> systray() {
    std::optional<Window> found;
    walk(DefaultRootWindow(display_), [&](Window w) {
      if (!found && viewable(w) && has_property(w, "_XEMBED_INFO") && of_systray(w)) found = w;
    });
    return found;
  }

  // The menu the systray shows (a popup menu window of its process), when one is open.
  std::optional<Window> open_menu() {
    std::optional<Window> found;
    for (Window w : top_levels()) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(display_, w, &a) == 0 || a.map_state != IsViewable || !a.override_redirect) continue;
      if (window_type(w) == atom("_NET_WM_WINDOW_TYPE_POPUP_MENU") && of_systray(w)) found = w;
    }
    return found;
  }

  // A window's pixels; nothing when it cannot be read (gone, unmapped).
  std::optional<Picture> picture(Window w) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, w, &a) == 0 || a.map_state != IsViewable) return std::nullopt;
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long red = image->red_mask != 0 ? image->red_mask : 0xFF0000;
    const unsigned long green = image->green_mask != 0 ? image->green_mask : 0x00FF00;
    const unsigned long blue = image->blue_mask != 0 ? image->blue_mask : 0x0000FF;
    auto eight_bits = [](unsigned long pixel, unsigned long mask) {
      const int shift = __builtin_ctzl(mask);
      const unsigned long top = mask >> shift;
      return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
    };
    Picture out;
    out.width = a.width;
    out.height = a.height;
    out.pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        out.pixels.push_back(eight_bits(p, red) << 16 | eight_bits(p, green) << 8 | eight_bits(p, blue));
      }
    }
    XDestroyImage(image);
    return out;
  }

  // Clicks the first button at (`x`, `y`) of window `w` (the pointer stays there).
  Result<void> click(Window w, int x, int y) {
    Window child = None;
    int root_x = 0;
    int root_y = 0;
    if (XTranslateCoordinates(display_, w, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child) == 0)
      return fail("the window is gone");
    return xdotool({"mousemove", std::to_string(root_x), std::to_string(root_y), "click", "1"});
  }

  // Clicks the middle of window `w`.
  Result<void> click_middle(Window w) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(display_, w, &a) == 0) return fail("the window is gone");
    return click(w, a.width / 2, a.height / 2);
  }

  // Presses and releases a key (an X key name such as "Escape").
  Result<void> key(const std::string& name) { return xdotool({"key", name}); }

 private:
  Result<void> xdotool(std::vector<std::string> words) {
    const char* program = "/usr/bin/xdotool";
    if (::access(program, X_OK) != 0) return fail("xdotool is not installed");
    words.insert(words.begin(), program);
    tessmar::testing::TempDir dir;
    tessmar::testing::Process run;
    if (auto r = run.start(words, {{"PATH", "/usr/bin:/bin"}, {"DISPLAY", display_name_}}, dir / "out"); !r) return r;
    const auto code = run.wait();
    if (code != 0) return fail("xdotool failed: " + tessmar::testing::TempDir::read(dir / "out"));
    return {};
  }

  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

  template <typename F>
  void walk(Window w, const F& visit) {
    visit(w);
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, w, &root, &parent, &children, &count) == 0) return;
    std::vector<Window> list(children, children + count);
    if (children != nullptr) XFree(children);
    for (Window c : list) walk(c, visit);
  }

  std::vector<Window> top_levels() {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) != 0)
      out.assign(children, children + count);
    if (children != nullptr) XFree(children);
    return out;
  }

  bool viewable(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
  }

  bool has_property(Window w, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display_, w, atom(name), 0, 1, False, AnyPropertyType, &type, &format, &count,
                                          &after, &data) == Success &&
                       type != None;
    if (data != nullptr) XFree(data);
    return found;
  }

  std::optional<unsigned long> first_value(Window w, const char* name, Atom type_wanted) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> out;
    if (XGetWindowProperty(display_, w, atom(name), 0, 1, False, type_wanted, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1)
      out = *reinterpret_cast<unsigned long*>(data);
    if (data != nullptr) XFree(data);
    return out;
  }

  Atom window_type(Window w) { return first_value(w, "_NET_WM_WINDOW_TYPE", XA_ATOM).value_or(None); }

  // Whether the window belongs to the systray plug-in's process (its command line names the plug-in).
  bool of_systray(Window w) {
    auto pid = first_value(w, "_NET_WM_PID", XA_CARDINAL);
    if (!pid) return false;
    const auto cmdline = tessmar::testing::TempDir::read("/proc/" + std::to_string(*pid) + "/cmdline");
    return cmdline.find("libsystray.so") != std::string::npos;
  }

  std::string display_name_;
  Display* display_ = nullptr;
};

}  // namespace tessmar::tray::testing
