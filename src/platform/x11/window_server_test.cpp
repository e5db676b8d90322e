// The window list and the frontmost process under a real window manager.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/window_server.hpp"

#include "platform/running_apps.hpp"
#include "platform/x11/window_facts.hpp"

#include <unistd.h>

#include <X11/extensions/XRes.h>
#include <fmt/format.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <functional>
#include <latch>
#include <thread>

#include "support/log_capture.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

using testing::DesktopTest;

class WindowServerTest : public DesktopTest {
 protected:
  // The window numbers of the list that belong to `windows`, front to back.
  std::vector<Window> listed(const std::vector<Window>& windows) {
    std::vector<Window> out;
    for (const auto& row : desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
      if (!row.number) continue;
      const auto w = static_cast<Window>(*row.number);
      if (std::find(windows.begin(), windows.end(), w) != windows.end()) out.push_back(w);
    }
    return out;
  }

  std::optional<WindowRow> row_of(Window w) {
    for (auto& row : desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
      if (row.number == static_cast<std::int64_t>(w)) return row;
    }
    return std::nullopt;
  }
};

TEST_F(WindowServerTest, ListFollowsTheStackingOrderAsWindowsAreRaised) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  const Window c = client_->make_window(window_description("Charlie", 1003, 560, 80));
  const std::vector<Window> all{a, b, c};

  struct Case {
    Window raised;
    std::vector<Window> expected;
  };
  const std::vector<Case> cases{
      {a, {a, c, b}},
      {b, {b, a, c}},
      {c, {c, b, a}},
      {a, {a, c, b}},
  };
  for (const auto& k : cases) {
    client_->activate(k.raised);
    ASSERT_TRUE(testing::wait_until(client_->display(), [&] { return listed(all) == k.expected; }))
        << "after raising 0x" << std::hex << k.raised;
  }
}

TEST_F(WindowServerTest, RowsCarryFramePidNameAndLayer) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 100, 120));
  auto row = row_of(a);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->owner_name, "Alpha");
  EXPECT_EQ(row->owner_pid, 1001);
  EXPECT_EQ(row->layer, 0);
  ASSERT_TRUE(row->bounds);
  // The frame holds the 200 × 150 client area, decorations included.
  XWindowAttributes frame{};
  ASSERT_NE(XGetWindowAttributes(client_->display(), client_->frame_of(a), &frame), 0);
  EXPECT_EQ(row->bounds->x, frame.x);
  EXPECT_EQ(row->bounds->y, frame.y);
  EXPECT_EQ(row->bounds->width, frame.width + 2 * frame.border_width);
  EXPECT_EQ(row->bounds->height, frame.height + 2 * frame.border_width);
  EXPECT_GE(row->bounds->width, 200);
  EXPECT_GE(row->bounds->height, 150);
}

// The list remembers what it read of each window; every change made before a
// list was asked for shows in that very list.
TEST_F(WindowServerTest, EachListShowsTheChangesMadeBeforeIt) {
  Display* d = client_->display();
  const Window a = client_->make_window(window_description("Alpha", 1001, 100, 120));
  const Window frame = client_->frame_of(a);
  ASSERT_NE(frame, a);
  ASSERT_TRUE(row_of(a));

  using Rect = std::array<int, 4>;
  auto frame_rect = [&] {
    XWindowAttributes f{};
    if (XGetWindowAttributes(d, frame, &f) == 0) return Rect{};
    return Rect{f.x, f.y, f.width + 2 * f.border_width, f.height + 2 * f.border_width};
  };
  auto set_cardinal = [&](const char* property, Atom type, unsigned long value) {
    XChangeProperty(d, a, client_->atom(property), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  };
  auto bounds_are_the_frames = [&](const std::optional<WindowRow>& row) {
    ASSERT_TRUE(row && row->bounds);
    const Rect r = frame_rect();
    EXPECT_EQ((Rect{static_cast<int>(row->bounds->x), static_cast<int>(row->bounds->y),
                    static_cast<int>(row->bounds->width), static_cast<int>(row->bounds->height)}),
              r);
  };
  auto name_is = [](const char* name) {
    return [name](const std::optional<WindowRow>& row) {
      ASSERT_TRUE(row);
      EXPECT_EQ(row->owner_name, name);
    };
  };
  auto done = [](const Rect&) { return true; };

  struct Case {
    const char* what;
    std::function<void()> change;
    // Whether the manager finished its part, given the frame before.
    std::function<bool(const Rect&)> settled;
    std::function<void(const std::optional<WindowRow>&)> check;
  };
  const std::vector<Case> cases{
      {"moved", [&] { XMoveWindow(d, a, 333, 222); }, [&](const Rect& before) { return frame_rect()[0] != before[0]; },
       bounds_are_the_frames},
      {"resized", [&] { XResizeWindow(d, a, 410, 290); },
       [&](const Rect& before) { return frame_rect()[2] != before[2] && frame_rect()[3] != before[3]; },
       bounds_are_the_frames},
      {"class renamed",
       [&] {
         XClassHint hint{const_cast<char*>("renamed"), const_cast<char*>("Renamed")};
         XSetClassHint(d, a, &hint);
       },
       done, name_is("Renamed")},
      {"class removed: the title names it", [&] { XDeleteProperty(d, a, XA_WM_CLASS); }, done, name_is("Alpha")},
      {"title changed", [&] { XStoreName(d, a, "Retitled"); }, done, name_is("Retitled")},
      {"pid changed", [&] { set_cardinal("_NET_WM_PID", XA_CARDINAL, 2002); }, done,
       [](const std::optional<WindowRow>& row) {
         ASSERT_TRUE(row);
         EXPECT_EQ(row->owner_pid, 2002);
       }},
      {"type changed",
       [&] { set_cardinal("_NET_WM_WINDOW_TYPE", XA_ATOM, client_->atom("_NET_WM_WINDOW_TYPE_UTILITY")); }, done,
       [](const std::optional<WindowRow>& row) {
         ASSERT_TRUE(row);
         EXPECT_EQ(row->layer, 3);
       }},
      {"minimized", [&] { XIconifyWindow(d, a, DefaultScreen(d)); }, [&](const Rect&) { return !client_->viewable(a); },
       [](const std::optional<WindowRow>& row) { EXPECT_FALSE(row); }},
      {"restored", [&] { XMapWindow(d, a); }, [&](const Rect&) { return client_->viewable(a); },
       [](const std::optional<WindowRow>& row) { EXPECT_TRUE(row); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const Rect before = frame_rect();
    k.change();
    XSync(d, False);
    ASSERT_TRUE(testing::wait_until(d, [&] { return k.settled(before); }));
    k.check(row_of(a));
  }
}

TEST_F(WindowServerTest, NewWindowsAppearAndDestroyedOnesGo) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  EXPECT_EQ(listed({a}), std::vector<Window>{a});
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  auto row = row_of(b);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->owner_name, "Bravo");
  EXPECT_EQ(row->owner_pid, 1002);
  client_->destroy_window(a);
  EXPECT_EQ(listed({a, b}), std::vector<Window>{b});
}

TEST_F(WindowServerTest, LayersFollowTheWindowType) {
  struct Case {
    const char* type;
    std::int64_t layer;
  };
  const std::vector<Case> cases{
      {"_NET_WM_WINDOW_TYPE_NORMAL", 0},  {"_NET_WM_WINDOW_TYPE_DIALOG", 0},        {"_NET_WM_WINDOW_TYPE_DOCK", 20},
      {"_NET_WM_WINDOW_TYPE_UTILITY", 3}, {"_NET_WM_WINDOW_TYPE_NOTIFICATION", 23},
  };
  for (const auto& k : cases) {
    auto s = window_description("Typed", 1004, 700, 500);
    s.type = k.type;
    const Window w = client_->make_window(s);
    auto row = row_of(w);
    ASSERT_TRUE(row) << k.type;
    EXPECT_EQ(row->layer, k.layer) << k.type;
    client_->destroy_window(w);
  }
}

// A process whose windows carry two classes (a toolkit's capitalised one and
// its own, as the program's settings window and overlays do) is one
// application in the list, named by its normal windows.
TEST_F(WindowServerTest, RunningApplicationsNameEachProcessOnce) {
  auto toolkit = window_description("Dupname", 1201, 40, 40);
  auto own = window_description("dupname", 1201, 300, 60);
  own.type = "_NET_WM_WINDOW_TYPE_UTILITY";
  const Window a = client_->make_window(toolkit);
  const Window b = client_->make_window(own);
  const Window c = client_->make_window(window_description("Dupother", 1202, 560, 80));
  ASSERT_TRUE(testing::wait_until(client_->display(), [&] { return listed({a, b, c}).size() == 3; }));
  const auto names = running_apps(desktop_->window_server());
  auto has = [&](const char* name) { return std::ranges::find(names, name) != names.end(); };
  EXPECT_TRUE(has("Dupname"));
  EXPECT_FALSE(has("dupname"));
  EXPECT_TRUE(has("Dupother"));
}

TEST_F(WindowServerTest, MinimizedWindowsAreNotOnScreen) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  XIconifyWindow(client_->display(), b, DefaultScreen(client_->display()));
  XFlush(client_->display());
  ASSERT_TRUE(testing::wait_until(client_->display(), [&] { return listed({a, b}) == std::vector<Window>{a}; }));
  // Without the on-screen option the minimized window is listed too.
  auto all = desktop_->window_server().window_list(0, 0);
  EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const WindowRow& r) { return r.number == std::int64_t(b); }));
}

TEST_F(WindowServerTest, PidFallsBackToTheClientThatMadeTheWindow) {
  const Window w = client_->make_window(window_description("NoPid", 0, 40, 400));
  auto row = row_of(w);
  ASSERT_TRUE(row);
  // The test process made the window through its own connection.
  EXPECT_EQ(row->owner_pid, static_cast<std::int64_t>(::getpid()));
}

TEST_F(WindowServerTest, FrontmostPidIsTheActiveWindowsOwner) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  // The manager settles focus asynchronously (the active window may read as
  // none for a moment), so each answer is waited for.
  client_->activate(a);
  EXPECT_TRUE(frontmost_becomes(1001));
  client_->activate(b);
  EXPECT_TRUE(frontmost_becomes(1002));
  EXPECT_EQ(desktop_->window_server().own_pid(), static_cast<std::int32_t>(::getpid()));
}

// A wait for a change of the list ends with the next one (here a new
// window), or when another thread interrupts it.
TEST_F(WindowServerTest, AWaitForAChangeEndsWithTheNextOne) {
  using namespace std::chrono_literals;
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  WindowServer& server = desktop_->window_server();
  ASSERT_TRUE(server.announces_changes());
  auto quiet = [&] {
    (void)listed({a});
    while (server.wait_for_change(50ms)) (void)listed({a});
  };
  quiet();

  std::thread maker([&] { client_->make_window(window_description("Bravo", 1002, 300, 60)); });
  EXPECT_TRUE(server.wait_for_change(10min));
  maker.join();

  quiet();
  std::thread interrupter([&] { server.interrupt_waits(); });
  EXPECT_TRUE(server.wait_for_change(10min));
  interrupter.join();
}

// A wait for a move of the frontmost window ends with the next activation
// (another thread's list knows both windows), not with other changes, and
// when another thread interrupts it.
TEST_F(WindowServerTest, AWaitForAFocusChangeEndsWhenTheFocusMoves) {
  using namespace std::chrono_literals;
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  WindowServer& server = desktop_->window_server();
  auto quiet = [&] {
    (void)listed({a, b});
    while (server.wait_for_focus_change(50ms)) (void)listed({a, b});
  };
  quiet();

  // A window moved: no focus change.
  XMoveWindow(client_->display(), b, 420, 90);
  XSync(client_->display(), False);
  EXPECT_FALSE(server.wait_for_focus_change(200ms));
  EXPECT_TRUE(server.wait_for_change(10min));

  quiet();
  std::thread activator([&] { client_->activate(b); });
  EXPECT_TRUE(server.wait_for_focus_change(10min));
  activator.join();
  EXPECT_TRUE(frontmost_becomes(1002));

  quiet();
  std::thread interrupter([&] { server.interrupt_waits(); });
  EXPECT_TRUE(server.wait_for_focus_change(10min));
  interrupter.join();
}

// Where a window stands is known without reading its changed name again;
// the list's next row reads it.
TEST_F(WindowServerTest, PlacementLeavesAChangedNameForTheList) {
  Display* d = client_->display();
  const Window a = client_->make_window(window_description("Alpha", 1001, 100, 120));
  auto opened = Connection::open(server_->display());
  ASSERT_TRUE(opened) << opened.error();
  const Connection& c = **opened;
  c.discard_queued_events();
  const WindowFacts* facts = current_facts(c, a, false);
  ASSERT_NE(facts, nullptr);
  EXPECT_EQ(facts->owner_name, "Alpha");
  const int x = facts->x;

  XClassHint hint{const_cast<char*>("renamed"), const_cast<char*>("Renamed")};
  XSetClassHint(d, a, &hint);
  XSync(d, False);
  ASSERT_TRUE(testing::wait_until(d, [&] {
    c.refresh();
    return c.window_cache().fresh(a) == nullptr;  // the cache heard of the change
  }));
  const WindowFacts* placed = current_facts(c, a, false, FactsNeed::Placement);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->x, x);
  EXPECT_EQ(placed->owner_name, "Alpha");
  const WindowFacts* all = current_facts(c, a, false);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->owner_name, "Renamed");
}

// The owner of a window the connection does not know is read alone, and
// the window is not remembered for it.
TEST_F(WindowServerTest, TheOwnerOfAnUnknownWindowIsReadAlone) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 100, 120));
  auto opened = Connection::open(server_->display());
  ASSERT_TRUE(opened) << opened.error();
  const Connection& c = **opened;
  EXPECT_EQ(owner_pid(c, a), std::optional<std::int64_t>(1001));
  EXPECT_EQ(c.window_cache().placed(a), nullptr);
  ASSERT_NE(current_facts(c, a, false), nullptr);
  EXPECT_EQ(owner_pid(c, a), std::optional<std::int64_t>(1001));
}

// Many new windows are read at once; one that is gone by then is left out
// without a warning, and the others are read in full, each with its own
// facts (a name from WM_CLASS or from the title, the owner from _NET_WM_PID
// or from the client that made it, its frame's geometry).
TEST_F(WindowServerTest, NewWindowsAreReadTogetherAndOneGoneIsLeftOut) {
  Display* d = client_->display();
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  const Window b = client_->make_window(window_description("NoPid", 0, 300, 60));
  const Window c = client_->make_window(window_description("Charlie", 1003, 560, 80));
  XDeleteProperty(d, c, XA_WM_CLASS);
  const std::string title = "Charlie's title";
  XChangeProperty(d, c, client_->atom("_NET_WM_NAME"), client_->atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  const Window gone = XCreateSimpleWindow(d, client_->root(), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(d, gone);
  XSync(d, False);

  auto opened = Connection::open(server_->display());
  ASSERT_TRUE(opened) << opened.error();
  const Connection& connection = **opened;
  tessmar::testing::LogCapture capture;
  {
    ErrorTrap trap(connection.display());
    read_new_facts(connection, {a, c, a, gone}, false);
  }
  XSync(connection.display(), False);  // an error left for later would be taken in here, outside the trap
  {
    ErrorTrap trap(connection.display());
    read_new_facts(connection, {b}, false);
  }
  EXPECT_TRUE(capture.messages(log::Level::Warn).empty());
  const WindowCache& cache = connection.window_cache();
  EXPECT_EQ(cache.fresh(gone), nullptr);

  struct Expected {
    Window window;
    std::optional<std::string> name;
    std::optional<std::int64_t> pid;
  };
  for (const auto& e : std::vector<Expected>{{a, "Alpha", 1001}, {b, "NoPid", ::getpid()}, {c, title, 1003}}) {
    const WindowFacts* facts = cache.fresh(e.window);
    ASSERT_NE(facts, nullptr) << std::hex << e.window;
    EXPECT_EQ(facts->owner_name, e.name);
    EXPECT_EQ(facts->pid, e.pid);
    EXPECT_EQ(facts->frame, client_->frame_of(e.window));
    EXPECT_TRUE(facts->viewable);
    XWindowAttributes frame{};
    ASSERT_NE(XGetWindowAttributes(d, facts->frame, &frame), 0);
    EXPECT_EQ((std::array{facts->x, facts->y, facts->width, facts->height}),
              (std::array{frame.x, frame.y, frame.width, frame.height}));
  }
}

TEST_F(WindowServerTest, WorksFromAnyThreadOnItsOwnConnection) {
  const Window a = client_->make_window(window_description("Alpha", 1001, 40, 40));
  client_->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  std::int32_t from_thread = 0;
  std::size_t rows = 0;
  std::thread([&] {
    from_thread = desktop_->window_server().frontmost_pid();
    rows = desktop_->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0).size();
  }).join();
  EXPECT_EQ(from_thread, 1001);
  EXPECT_GE(rows, 1u);
}

// Worker threads that come and go leave no connections open behind them.
TEST_F(WindowServerTest, EndedThreadsCloseTheirConnections) {
  auto clients = [&] {
    Display* d = client_->display();
    int count = 0;
    // Every connection is one X client; count them through X-Resource.
    XResClient* list = nullptr;
    XResQueryClients(d, &count, &list);
    if (list == nullptr) return -1;
    XFree(list);
    return count;
  };
  desktop_->window_server().frontmost_pid();
  const int before = clients();
  ASSERT_GT(before, 0);
  {
    // Five threads alive at once (so that none takes over another's id).
    std::latch queried(5);
    std::latch counted(1);
    std::vector<std::jthread> workers;
    for (int i = 0; i < 5; ++i) {
      workers.emplace_back([&] {
        desktop_->window_server().frontmost_pid();
        queried.count_down();
        counted.wait();
      });
    }
    queried.wait();
    EXPECT_EQ(clients(), before + 5);
    counted.count_down();
  }
  EXPECT_EQ(clients(), before);
}

// The manager may leave the name of the window it last made active on the
// root once that window is gone (openbox does when no other window takes the
// focus). No process is frontmost then; the gone window is asked about once,
// not on every look; and a window made later with the same number (the
// server hands a new client the numbers of one that left) is not taken for
// the active one until the manager names it.
TEST_F(WindowServerTest, AnActiveWindowThatIsGoneIsNoneAndAskedAboutOnce) {
  auto alpha = std::make_unique<testing::Client>(server_->display());
  const Window a = alpha->make_window(window_description("Alpha", 1001, 40, 40));
  alpha->activate(a);
  ASSERT_TRUE(frontmost_becomes(1001));
  alpha->destroy_window(a);
  // What the manager leaves behind, whatever it named meanwhile.
  Display* d = client_->display();
  const unsigned long gone = a;
  XChangeProperty(d, client_->root(), client_->atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&gone), 1);
  XSync(d, False);
  tessmar::testing::LogCapture capture;
  ASSERT_TRUE(frontmost_becomes(-1));
  const std::string resource = fmt::format("resource 0x{:x}", a);
  const std::size_t asked = capture.count(resource);
  for (int look = 0; look < 5; ++look) EXPECT_EQ(desktop_->window_server().frontmost_pid(), -1);
  EXPECT_EQ(capture.count(resource), asked) << "the gone window was asked about again";

  // The same number for a window of a client that came after (nobody
  // connects in between: the server gives it the slot Alpha's left), shown
  // where the manager does not manage it.
  alpha.reset();
  // The server frees the slot once it has seen the connection close.
  auto slot_free = [&] {
    int count = 0;
    XResClient* clients = nullptr;
    if (XResQueryClients(d, &count, &clients) == 0 || clients == nullptr) return false;
    bool freed = true;
    for (int i = 0; i < count; ++i) freed = freed && (a & ~clients[i].resource_mask) != clients[i].resource_base;
    XFree(clients);
    return freed;
  };
  ASSERT_TRUE(testing::wait_until(d, slot_free));
  testing::Client later(server_->display());
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window reused = XCreateWindow(later.display(), later.root(), 40, 40, 200, 150, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
  ASSERT_EQ(reused, a) << "the later client got other window numbers";
  const unsigned long pid = 1003;
  XChangeProperty(later.display(), reused, later.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(later.display(), reused);
  XSync(later.display(), False);
  for (int look = 0; look < 5; ++look) EXPECT_EQ(desktop_->window_server().frontmost_pid(), -1);

  // Named again by the manager, a window is the active one.
  const Window b = client_->make_window(window_description("Bravo", 1002, 300, 60));
  client_->activate(b);
  EXPECT_TRUE(frontmost_becomes(1002));
}

// Without a window manager the manager's lists left on the root are stale:
// the list follows the server's stacking order, and says once that no
// manager runs.
TEST(WindowServerWithoutManager, FollowsTheServerStackingOrder) {
  log::set_stdout_enabled(false);
  auto server = testing::XServer::start({.window_manager = false, .compositor = false});
  if (!server) TESSMAR_PEER_MISSING() << "cannot run a private X server: " << server.error();
  tessmar::testing::LogCapture capture;
  {
    testing::Client client((*server)->display());
    Display* d = client.display();
    std::vector<Window> made;  // bottom to top
    for (int i = 0; i < 3; ++i) {
      XSetWindowAttributes attributes{};
      attributes.background_pixel = 0x808080;
      const Window w = XCreateWindow(d, client.root(), 20 + 100 * i, 20, 200, 150, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWBackPixel, &attributes);
      const unsigned long pid = 4001 + static_cast<unsigned long>(i);
      XChangeProperty(d, w, client.atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
      XMapWindow(d, w);
      made.push_back(w);
    }
    // What a manager that went away leaves behind: its check window is gone
    // and its stacking list is the other way round.
    const Window gone = XCreateSimpleWindow(d, client.root(), 0, 0, 1, 1, 0, 0, 0);
    XChangeProperty(d, client.root(), client.atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&gone), 1);
    XDestroyWindow(d, gone);
    std::vector<unsigned long> stale(made.rbegin(), made.rend());
    XChangeProperty(d, client.root(), client.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(stale.data()), static_cast<int>(stale.size()));
    XSync(d, False);

    sim::ManualLoop loop;
    auto desktop = X11Desktop::create(loop, X11Options{(*server)->display(), {}});
    ASSERT_TRUE(desktop);
    auto front_to_back = [&] {
      std::vector<Window> out;
      for (const auto& row : (*desktop)->window_server().window_list(kWindowListOnScreenExcludingDesktop, 0)) {
        out.push_back(static_cast<Window>(row.number.value_or(0)));
      }
      return out;
    };
    EXPECT_EQ(front_to_back(), (std::vector<Window>{made[2], made[1], made[0]}));
    XRaiseWindow(d, made[0]);
    XSync(d, False);
    EXPECT_EQ(front_to_back(), (std::vector<Window>{made[0], made[2], made[1]}));
    XUnmapWindow(d, made[2]);
    XSync(d, False);
    EXPECT_EQ(front_to_back(), (std::vector<Window>{made[0], made[1]}));
    // The focus names the frontmost process (no manager keeps the active window).
    XSetInputFocus(d, made[1], RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_EQ((*desktop)->window_server().frontmost_pid(), 4002);
    for (Window w : made) XDestroyWindow(d, w);
    XSync(d, False);
  }
  EXPECT_EQ(capture.count("no window manager is running"), 1u);
}

}  // namespace
}  // namespace tessmar::platform::x11
