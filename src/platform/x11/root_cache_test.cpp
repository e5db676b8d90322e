// What a connection remembers of the root: values read from the server are
// kept only while no later event changed them.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/root_cache.hpp"

#include <X11/Xatom.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/x11/clients.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/properties.hpp"
#include "platform/x11/window_facts.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

constexpr Window kRoot = 1;

XEvent property_event(Atom atom, unsigned long serial) {
  XEvent event{};
  event.type = PropertyNotify;
  event.xproperty.serial = serial;
  event.xproperty.window = kRoot;
  event.xproperty.atom = atom;
  return event;
}

XEvent configure_event(Window window, Window above, unsigned long serial) {
  XEvent event{};
  event.type = ConfigureNotify;
  event.xconfigure.serial = serial;
  event.xconfigure.event = kRoot;
  event.xconfigure.window = window;
  event.xconfigure.above = above;
  return event;
}

Atoms some_atoms() {
  Atoms atoms;
  atoms.net_active_window = 101;
  atoms.net_client_list_stacking = 102;
  atoms.net_client_list = 103;
  atoms.net_supporting_wm_check = 104;
  return atoms;
}

TEST(RootCache, AValueReadBeforeTheEventThatChangedItIsNotCurrent) {
  const Atoms atoms = some_atoms();
  RootCache cache;
  cache.active = 7;
  cache.apply(property_event(atoms.net_active_window, 20), atoms, kRoot, -1);
  EXPECT_FALSE(cache.active.has_value());
  EXPECT_EQ(cache.changed_at.active, 20u);
  // Read with request 20 on: the event came after the server processed the
  // read, which saw the old value.
  EXPECT_FALSE(RootCache::current_since(cache.changed_at.active, 20));
  // Read with request 21 on: the reply came after the event.
  EXPECT_TRUE(RootCache::current_since(cache.changed_at.active, 21));
  // Other values are not touched by it.
  EXPECT_TRUE(RootCache::current_since(cache.changed_at.stacking_property, 20));
  EXPECT_TRUE(RootCache::current_since(cache.changed_at.client_list, 20));
}

TEST(RootCache, EachListNotesItsOwnChanges) {
  const Atoms atoms = some_atoms();
  RootCache cache;
  cache.apply(property_event(atoms.net_client_list, 30), atoms, kRoot, -1);
  cache.apply(property_event(atoms.net_client_list_stacking, 31), atoms, kRoot, -1);
  cache.apply(property_event(atoms.net_supporting_wm_check, 32), atoms, kRoot, -1);
  EXPECT_EQ(cache.changed_at.client_list, 30u);
  EXPECT_EQ(cache.changed_at.stacking_property, 31u);
  EXPECT_EQ(cache.changed_at.manager_running, 32u);
  EXPECT_EQ(cache.changed_at.active, 0u);
}

// A change of the stacking list alone is a reorder of the clients known; a
// change of the client list after it means a client came or went, and the
// stacking list is read again.
TEST(RootCache, AChangedClientListMakesTheStackingListBeReadAgain) {
  const Atoms atoms = some_atoms();
  RootCache cache;
  cache.stacking_property = std::optional<std::vector<Window>>{std::vector<Window>{5}};
  cache.apply(property_event(atoms.net_client_list_stacking, 40), atoms, kRoot, -1);
  EXPECT_TRUE(cache.stacking_reordered);
  EXPECT_TRUE(cache.stacking_property.has_value());
  cache.apply(property_event(atoms.net_client_list, 41), atoms, kRoot, -1);
  EXPECT_FALSE(cache.stacking_reordered);
  EXPECT_FALSE(cache.stacking_property.has_value());
  EXPECT_FALSE(RootCache::current_since(cache.changed_at.stacking_property, 41));
}

// A window nobody manages that comes or is mapped (an overlay, a patch, a
// menu) changes none of the manager's lists: they stay known; a managed one
// may, and the stacking list is read again.
TEST(RootCache, OnlyWindowsTheManagerManagesChangeItsLists) {
  const Atoms atoms = some_atoms();
  const std::vector<Window> known{5};
  auto stacking_known = [&] {
    RootCache cache;
    cache.stacking_property = std::optional<std::vector<Window>>{known};
    return cache;
  };
  struct Case {
    const char* what;
    int type;
    bool override_redirect;
    bool lists_kept;
  };
  const std::vector<Case> cases{
      {"an unmanaged window made", CreateNotify, true, true},
      {"an unmanaged window mapped", MapNotify, true, true},
      {"a window made", CreateNotify, false, false},
      {"a window mapped", MapNotify, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RootCache cache = stacking_known();
    XEvent event{};
    event.type = k.type;
    event.xany.serial = 50;
    if (k.type == CreateNotify) {
      event.xcreatewindow.parent = kRoot;
      event.xcreatewindow.window = 9;
      event.xcreatewindow.override_redirect = k.override_redirect;
    } else {
      event.xmap.event = kRoot;
      event.xmap.window = 9;
      event.xmap.override_redirect = k.override_redirect;
    }
    cache.apply(event, atoms, kRoot, -1);
    EXPECT_EQ(cache.stacking_property.has_value(), k.lists_kept);
    EXPECT_EQ(RootCache::current_since(cache.changed_at.stacking_property, 50), k.lists_kept);
  }
}

TEST(RootCache, AStackingChangeCountsWhileTheChildrenAreBeingRead) {
  const Atoms atoms = some_atoms();
  RootCache cache;
  // No list yet (a read is under way): the change cannot be applied, but a
  // list read before it must not be kept.
  cache.apply(configure_event(5, 6, 40), atoms, kRoot, -1);
  EXPECT_FALSE(cache.children.has_value());
  EXPECT_FALSE(RootCache::current_since(cache.changed_at.children, 40));

  cache.children = std::vector<Window>{5, 6};
  cache.apply(configure_event(5, 6, 41), atoms, kRoot, -1);
  EXPECT_EQ(cache.children, (std::vector<Window>{6, 5}));
  EXPECT_EQ(cache.changed_at.children, 41u);
}

XEvent focus_event(int type, Window window, int mode, int detail) {
  XEvent event{};
  event.type = type;
  event.xfocus.window = window;
  event.xfocus.mode = mode;
  event.xfocus.detail = detail;
  return event;
}

// The manager moves the input focus first and names the active window a
// moment later (openbox names None in between): the focus a client took is
// known until it leaves that client, and a change of _NET_ACTIVE_WINDOW
// after it is noted. Grabs and the pointer's share of the focus move nothing.
TEST(RootCache, TheFocusIsFollowedFromItsEvents) {
  const Atoms atoms = some_atoms();
  struct Step {
    const char* what;
    XEvent event;
    Window focus;
    bool active_changed_since;
  };
  XEvent unmap{};
  unmap.type = UnmapNotify;
  unmap.xunmap.window = 7;
  XEvent destroy{};
  destroy.type = DestroyNotify;
  destroy.xdestroywindow.window = 8;
  const std::vector<Step> steps{
      {"focus in", focus_event(FocusIn, 7, NotifyNormal, NotifyNonlinear), 7, false},
      {"active named", property_event(atoms.net_active_window, 50), 7, true},
      {"a grab", focus_event(FocusIn, 8, NotifyGrab, NotifyNonlinear), 7, true},
      {"the pointer", focus_event(FocusIn, 8, NotifyNormal, NotifyPointer), 7, true},
      {"into a child", focus_event(FocusOut, 7, NotifyNormal, NotifyInferior), 7, true},
      {"into a child's window", focus_event(FocusIn, 7, NotifyNormal, NotifyNonlinearVirtual), 7, false},
      {"out of another", focus_event(FocusOut, 8, NotifyNormal, NotifyNonlinear), 7, false},
      {"unmapped", unmap, None, false},
      {"focus in while grabbed", focus_event(FocusIn, 8, NotifyWhileGrabbed, NotifyAncestor), 8, false},
      {"destroyed", destroy, None, false},
      {"focus in again", focus_event(FocusIn, 7, NotifyNormal, NotifyNonlinear), 7, false},
      {"focus out", focus_event(FocusOut, 7, NotifyNormal, NotifyNonlinear), None, false},
  };
  RootCache cache;
  for (const auto& step : steps) {
    cache.apply(step.event, atoms, kRoot, -1);
    EXPECT_EQ(cache.focus, step.focus) << step.what;
    EXPECT_EQ(cache.active_changed_since_focus, step.active_changed_since) << step.what;
  }
}

// Another client changes the active window again and again while a
// connection that follows the root reads it: whatever the reads overlapped,
// once the changes stop and their events are read, the connection knows the
// value the server holds.
class RootCacheServerTest : public DesktopTest {
 protected:
  // A connection of its own that follows the root, as a thread's does.
  std::shared_ptr<Connection> follower() {
    auto opened = Connection::open(server_->display());
    if (!opened) {
      ADD_FAILURE() << opened.error();
      return nullptr;
    }
    std::shared_ptr<Connection> connection = std::move(*opened);
    connection->track_root();
    EXPECT_TRUE(window_manager_running(*connection));
    return connection;
  }

  // Names the active window as the manager does (without a flush).
  void set_active(Window window) {
    const long value = static_cast<long>(window);
    XChangeProperty(client_->display(), client_->root(), client_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  }
};

TEST_F(RootCacheServerTest, TheActiveWindowFollowedThroughABurstOfChangesIsTheServersOwn) {
  Display* changer = client_->display();
  const Atom active_atom = client_->atom("_NET_ACTIVE_WINDOW");
  const Window first = client_->make_window(window_description("Alpha", 1201, 40, 40));
  const Window second = client_->make_window(window_description("Bravo", 1202, 300, 40));
  // The manager has settled the focus: it leaves the property alone from now on.
  client_->activate(second);
  ASSERT_TRUE(frontmost_becomes(1202));

  const std::shared_ptr<Connection> follower = this->follower();
  ASSERT_TRUE(follower);

  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> stop{false};
    // Reads as a thread's connection does: what arrived, then the value.
    std::thread reader([&] {
      while (!stop.load()) {
        follower->refresh();
        (void)active_window(*follower);
      }
    });
    for (int change = 0; change < 100; ++change) {
      set_active(None);
      set_active(change % 2 == 0 ? first : second);
      XFlush(changer);
    }
    const Window last = round % 2 == 0 ? first : second;
    set_active(last);
    XSync(changer, False);
    stop.store(true);
    reader.join();

    // Every event sent before this round trip's reply is in now.
    XSync(follower->display(), False);
    follower->refresh();
    const auto known = active_window(*follower);
    ASSERT_TRUE(known.has_value()) << "round " << round << " (the server holds 0x" << std::hex
                                   << read_card32_one(changer, client_->root(), active_atom, XA_WINDOW).value_or(0)
                                   << ")";
    EXPECT_EQ(*known, last) << "round " << round;
  }

  set_active(second);
  XSync(changer, False);
}

// A connection that lists the windows learns of an activation from the
// focus events on them, and keeps naming the new window while the
// manager's _NET_ACTIVE_WINDOW says None.
TEST_F(RootCacheServerTest, TheActiveWindowIsTheClientThatTookTheFocus) {
  const Window first = client_->make_window(window_description("Charlie", 1211, 40, 300));
  const Window second = client_->make_window(window_description("Delta", 1212, 300, 300));
  client_->activate(first);
  ASSERT_TRUE(frontmost_becomes(1211));

  const std::shared_ptr<Connection> follower = this->follower();
  ASSERT_TRUE(follower);
  ASSERT_NE(current_facts(*follower, first, false), nullptr);
  ASSERT_NE(current_facts(*follower, second, false), nullptr);

  client_->activate(second);
  XSync(follower->display(), False);
  follower->refresh();
  EXPECT_EQ(follower->root_cache().focus, second);
  EXPECT_EQ(active_window(*follower), std::optional<Window>(second));

  // None named after the focus moved (openbox does so on its way to naming
  // the new window) does not undo it.
  set_active(None);
  XSync(client_->display(), False);
  XSync(follower->display(), False);
  follower->refresh();
  EXPECT_EQ(active_window(*follower), std::optional<Window>(second));

  set_active(second);  // as the manager left it
  XSync(client_->display(), False);
}

}  // namespace
}  // namespace tessmar::platform::x11
