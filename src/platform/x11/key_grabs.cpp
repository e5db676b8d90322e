/*
 * Turns accelerator text into key grabs on the X server and calls a handler when such a key goes
 * down or up. open() connects, fills lock_variants_ in the constructor and hands the connection's
 * descriptor to the watcher, whose callback runs dispatch(). register_shortcut() parses the text,
 * finds keycode and modifier mask, grabs every lock variant and only then adds the entry to
 * grabs_, which dispatch() searches for each key event. Grabbing and ungrabbing both walk
 * lock_variants_, so it must not change once a shortcut is registered.
 */
#include "platform/x11/key_grabs.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <fmt/format.h>

#include "core/config/accelerator.hpp"
#include "platform/x11/errors.hpp"

namespace tessmar::platform::x11 {
namespace {

// The bits of an event's state that count for a match; lock and mouse button bits fall away.
constexpr unsigned kShortcutModifiers = ControlMask | Mod1Mask | ShiftMask | Mod4Mask;

KeySym keysym_of(const core::config::Accelerator& accelerator) {
  const std::string& key = accelerator.key;
  static const std::vector<std::pair<std::string_view, KeySym>> named{{",", XK_comma},
                                                                      {".", XK_period},
                                                                      {"/", XK_slash},
                                                                      {";", XK_semicolon},
                                                                      {"'", XK_apostrophe},
                                                                      {"[", XK_bracketleft},
                                                                      {"]", XK_bracketright},
                                                                      {"\\", XK_backslash},
                                                                      {"-", XK_minus},
                                                                      {"=", XK_equal},
                                                                      {"`", XK_grave},
                                                                      {"Plus", XK_plus},
                                                                      {"Space", XK_space},
                                                                      {"Return", XK_Return},
                                                                      {"Tab", XK_Tab},
                                                                      {"Escape", XK_Escape},
                                                                      {"Backspace", XK_BackSpace},
                                                                      {"Delete", XK_Delete},
                                                                      {"Insert", XK_Insert},
                                                                      {"Home", XK_Home},
                                                                      {"End", XK_End},
                                                                      {"PageUp", XK_Prior},
                                                                      {"PageDown", XK_Next},
                                                                      {"Up", XK_Up},
                                                                      {"Down", XK_Down},
                                                                      {"Left", XK_Left},
                                                                      {"Right", XK_Right}};
  for (const auto& [name, sym] : named) {
    if (key == name) return sym;
  }
  // Gives the lower-case symbol, as Shift travels in the modifier mask: "T" is XK_a + 19, which is
  // XK_t.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return XK_a + (key[0] - 'A');
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return XK_0 + (key[0] - '0');
  // F1 to F24 have consecutive key symbols.
  if (auto n = accelerator.function_key()) return XK_F1 + static_cast<KeySym>(*n - 1);
  return NoSymbol;
}

unsigned modifier_mask(const core::config::Accelerator& a) {
  return (a.control ? ControlMask : 0u) | (a.alt ? Mod1Mask : 0u) | (a.shift ? ShiftMask : 0u) |
         (a.super ? Mod4Mask : 0u);
}

// The mask of the modifier that holds the key of `sym`, or 0.
unsigned mask_holding(Display* d, KeySym sym) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  // Unused slots of the modifier map hold keycode 0, so searching for 0 would match one of them.
  if (code == 0) return 0;
  const XModifierMap map{XGetModifierMapping(d)};
  if (!map) return 0;
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == code) {
        // The map's rows follow the order of the mask bits: a key found in row 4 gives 1 << 4 =
        // 16, Mod2Mask.
        mask = 1u << mod;
        break;
      }
    }
  }
  return mask;
}

}  // namespace

Result<std::unique_ptr<X11KeyGrabs>> X11KeyGrabs::open(const std::string& display_name, const FdWatcher& watch_fd) {
  if (!watch_fd) return fail("global shortcuts need a way to watch the X connection");
  auto connection = Connection::open(display_name);
  if (!connection) return fail(connection.error());
  std::unique_ptr<X11KeyGrabs> grabs(new X11KeyGrabs(std::move(*connection)));
  // The callback keeps a plain pointer. It stays valid when the unique_ptr is moved to the caller,
  // and the destructor stops the watch before the object goes.
  X11KeyGrabs* self = grabs.get();
  grabs->stop_watch_ = watch_fd(grabs->connection_->fd(), [self] {
    if (self->connection_->dead()) return false;
    self->dispatch();
    return true;
  });
  return grabs;
}

X11KeyGrabs::X11KeyGrabs(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {
  install_error_handlers();
  Display* d = connection_->display();
  Bool supported = False;
  // Repeats then arrive as further presses with no releases between them, which dispatch() drops
  // while the grab is marked pressed.
  XkbSetDetectableAutoRepeat(d, True, &supported);
  const unsigned locks[] = {LockMask, mask_holding(d, XK_Num_Lock), mask_holding(d, XK_Scroll_Lock)};
  lock_variants_.push_back(0);
  for (unsigned lock : locks) {
    // A lock without a key on this keyboard has no bit to add. One that shares a bit with Control,
    // Alt, Shift or Super would make the grab take a different shortcut as well.
    if (lock == 0 || (lock & kShortcutModifiers) != 0) continue;
    // The size is taken before the list grows, so each lock combines only with the entries already
    // there: {0} becomes {0, 2} with Caps Lock, then {0, 2, 16, 18} with Num Lock on Mod2.
    const std::size_t n = lock_variants_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if ((lock_variants_[i] & lock) == 0) lock_variants_.push_back(lock_variants_[i] | lock);
    }
  }
}

X11KeyGrabs::~X11KeyGrabs() {
  // The watch goes first so that no callback reaches a half-destroyed object; the grabs are
  // released while the connection still exists.
  if (stop_watch_) stop_watch_();
  unregister_all();
}

void X11KeyGrabs::ungrab(const Grab& grab) const {
  for (unsigned lock : lock_variants_)
    XUngrabKey(connection_->display(), static_cast<int>(grab.keycode), grab.modifiers | lock, connection_->root());
}

Result<void> X11KeyGrabs::register_shortcut(std::string_view accelerator, shortcuts::ShortcutHandler handler) {
  auto parsed = core::config::parse_accelerator(accelerator);
  if (!parsed) return fail(parsed.error());
  if (!parsed->has_modifier() && !parsed->is_function_key()) return fail(std::string(shortcuts::kNeedsModifier));
  if (connection_->dead()) return fail("the connection to the X server is lost");
  Display* d = connection_->display();
  const KeyCode code = XKeysymToKeycode(d, keysym_of(*parsed));
  if (code == 0) return fail(fmt::format("the key '{}' is not on this keyboard", parsed->key));
  Grab grab{std::string(accelerator), code, modifier_mask(*parsed), std::move(handler)};
  // The server lets a client grab its own combination again without an error, so duplicates must
  // be found here. Keycode and mask are compared, not the text, so two spellings of one shortcut
  // clash.
  for (const Grab& g : grabs_) {
    if (g.keycode == grab.keycode && g.modifiers == grab.modifiers)
      return fail(fmt::format("the shortcut '{}' is already registered", accelerator));
  }
  // XGrabKey returns before the server has answered; a refusal shows only after the round trip in
  // sync_ok().
  ErrorTrap trap(d);
  for (unsigned lock : lock_variants_)
    XGrabKey(d, code, grab.modifiers | lock, connection_->root(), False, GrabModeAsync, GrabModeAsync);
  if (!trap.sync_ok()) {
    // Read before ungrab() sends further requests.
    const int error = trap.error_code();
    // The server judges each variant by itself, so some may have been granted although another was
    // refused. All are given back, and ungrabbing one that was not held does nothing.
    ungrab(grab);
    XSync(d, False);
    if (error == BadAccess)
      return fail(fmt::format("the shortcut '{}' is taken by another program ({})", accelerator, error_text(d, error)));
    return fail(fmt::format("the shortcut '{}' cannot be grabbed: {}", accelerator, error_text(d, error)));
  }
  grabs_.push_back(std::move(grab));
  return {};
}

// Clears the list even when the connection is dead and no request can be sent. A shortcut held
// down at this moment gets no Released call.
void X11KeyGrabs::unregister_all() {
  if (!connection_->dead()) {
    ErrorTrap trap(connection_->display());
    for (const Grab& g : grabs_) ungrab(g);
    trap.sync_ok();
  }
  grabs_.clear();
}

void X11KeyGrabs::dispatch() {
  Display* d = connection_->display();
  // Xlib may read several events from the socket at once, so the queue is emptied here; the
  // descriptor need not become readable again for those left in it.
  while (!connection_->dead() && XPending(d) > 0) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type != KeyPress && event.type != KeyRelease) continue;
    const bool press = event.type == KeyPress;
    // With Caps Lock on, Control+Alt gives the state 4 | 8 | 2 = 14, and the mask leaves 12, the
    // value stored in the grab.
    const unsigned mods = event.xkey.state & kShortcutModifiers;
    for (Grab& g : grabs_) {
      if (g.keycode != event.xkey.keycode) continue;
      // A press must match the modifiers; the release ends whichever grab was pressed.
      if (press ? (g.modifiers != mods || g.pressed) : !g.pressed) continue;
      // Set before the call, because g may no longer exist once the handler returns.
      g.pressed = press;
      // Handler and text are copied since the handler may call unregister_all(), which destroys
      // the entry, or register a shortcut, which can move the entries.
      const auto handler = g.handler;
      const std::string accelerator = g.accelerator;
      handler(accelerator, press ? shortcuts::ShortcutState::Pressed : shortcuts::ShortcutState::Released);
      break;  // the handler may have changed the grabs
    }
  }
}

}  // namespace tessmar::platform::x11
