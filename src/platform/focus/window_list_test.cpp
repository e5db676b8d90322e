// Reading the window list: which rows survive, what missing keys default to,
// and which entries are candidates for focus.
#include "platform/focus/window_list.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/platform/focus/focus_scene.hpp"

namespace tessmar::platform::focus {
namespace {

using core::displays::Rect;

struct StripCase {
  double width;
  double height;
  bool thin;
};

class ThinStrip : public ::testing::TestWithParam<StripCase> {};

TEST_P(ThinStrip, LowAndMoreThanFourTimesAsWide) {
  const auto& c = GetParam();
  EXPECT_EQ(is_thin_strip({0, 0, c.width, c.height}), c.thin) << c.width << " x " << c.height;
}

// The cases sit on both sides of each limit. At height 60 the width limit is 4 * 60 = 240, so 240
// fails the strict comparison and 241 passes. At height 63.9 the limit is 255.6, far below 1000,
// so only the height decides between that case and 64. For 0 x 0 the height test passes, but 0 > 0
// is false.
INSTANTIATE_TEST_SUITE_P(Cases, ThinStrip,
                         ::testing::Values(StripCase{240, 60, false},   // exactly four times as wide
                                           StripCase{241, 60, true},    // more than four times
                                           StripCase{1000, 64, false},  // 64 high is never a strip
                                           StripCase{1000, 63.9, true}, StripCase{1000, 30, true},
                                           StripCase{30, 30, false}, StripCase{0, 0, false}),
                         testing::named_by([](const StripCase& c) { return fmt::format("{}x{}", c.width, c.height); }));

TEST(Candidate, LayerZeroForeignAndNotAStrip) {
  // The values after the bounds are the window id 7, the pid 100 and the layer 0. This entry
  // passes every condition, and each copy below breaks exactly one, so a failure points to the
  // rule concerned.
  const WindowEntry normal{"Editor", {0, 0, 800, 600}, 7, 100, 0};
  EXPECT_TRUE(is_candidate(normal, 4242));

  WindowEntry own = normal;
  own.pid = 4242;
  EXPECT_FALSE(is_candidate(own, 4242));

  WindowEntry menu = normal;
  menu.layer = 25;
  EXPECT_FALSE(is_candidate(menu, 4242));

  WindowEntry strip = normal;
  // 30 is below 64 and 1000 is above 4 * 30 = 120, so the entry is refused for its shape alone.
  strip.bounds = {0, 0, 1000, 30};
  EXPECT_FALSE(is_candidate(strip, 4242));
}

// A row with every key, then one fault applied.
WindowRow complete_row() {
  // The layer is 3, not 0, so that a layer that was read can be told from the default for a
  // missing one.
  WindowRow row;
  row.owner_name = "Mail";
  row.bounds = core::displays::Rect{10, 20, 300, 200};
  row.number = 5;
  row.owner_pid = 77;
  row.layer = 3;
  return row;
}

TEST(EntryFromRow, DropsOrDefaults) {
  const Rect bounds{10, 20, 300, 200};
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing; each receives
    // the row it has to change.
    void (*fault)(WindowRow&);
    std::optional<WindowEntry> entry;
  };
  const std::vector<Case> cases = {
      {"complete", [](WindowRow&) {}, WindowEntry{"Mail", bounds, 5, 77, 3}},
      {"no_owner_name", [](WindowRow& r) { r.owner_name.reset(); }, WindowEntry{"", bounds, 5, 77, 3}},
      {"no_layer", [](WindowRow& r) { r.layer.reset(); }, WindowEntry{"Mail", bounds, 5, 77, 0}},
      {"no_bounds", [](WindowRow& r) { r.bounds.reset(); }, std::nullopt},
      {"no_number", [](WindowRow& r) { r.number.reset(); }, std::nullopt},
      {"no_pid", [](WindowRow& r) { r.owner_pid.reset(); }, std::nullopt},
      // Numbers are narrowed to 32 bits.
      {"wide_numbers",
       [](WindowRow& r) {
         // Narrowing drops the 2^32 part, which leaves 9 and 77. A conversion that clamped to the
         // largest value would fail this case.
         r.number = (std::int64_t{1} << 32) + 9;
         r.owner_pid = (std::int64_t{1} << 32) + 77;
       },
       WindowEntry{"Mail", bounds, 9, 77, 3}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's fault does not carry over into the next.
    WindowRow row = complete_row();
    c.fault(row);
    EXPECT_EQ(entry_from_row(row), c.entry) << c.name;
  }
}

TEST(OnScreenWindows, FrontToBackWithFaultyRowsDroppedOrDefaulted) {
  test::Scene scene;
  scene.app(100, "Editor");
  scene.app(200, "Mail");
  scene.window(1, 100, {0, 0, 500, 400});
  scene.window(2, 200, {10, 10, 500, 400});
  scene.window(3, 200, {20, 20, 500, 400});
  scene.window(4, 100, {30, 30, 500, 400}, 8);
  scene.desktop.edit_window(2, [](sim::SimWindow& w) { w.row_faults.no_owner_name = true; });
  scene.desktop.edit_window(3, [](sim::SimWindow& w) { w.row_faults.no_bounds = true; });
  scene.desktop.edit_window(4, [](sim::SimWindow& w) { w.row_faults.no_layer = true; });

  const auto entries = on_screen_windows(scene.desktop.window_server());
  // An assertion that ends the test, because the lines below index three entries and must not run
  // on a shorter list.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (WindowEntry{"Editor", {0, 0, 500, 400}, 1, 100, 0}));
  EXPECT_EQ(entries[1], (WindowEntry{"", {10, 10, 500, 400}, 2, 200, 0}));
  // Window 3 is gone for lack of bounds, so window 4 moves up to index 2. Its layer reads as 0
  // because the key is missing, although the window was created with 8.
  EXPECT_EQ(entries[2], (WindowEntry{"Editor", {30, 30, 500, 400}, 4, 100, 0}));
}

TEST(OnScreenWindows, UnavailableListIsEmpty) {
  test::Scene scene;
  scene.app(100, "Editor");
  scene.window(1, 100, {0, 0, 500, 400});
  // The scene still holds a window, so an empty result comes from the unavailable list and not
  // from an empty desktop.
  scene.desktop.set_window_list_available(false);
  EXPECT_TRUE(on_screen_windows(scene.desktop.window_server()).empty());
}

TEST(FrontmostPid, NoneIsMinusOne) {
  test::Scene scene;
  scene.app(100, "Editor");
  // An application exists at this point, but none has been made frontmost, and that alone must
  // give -1.
  EXPECT_EQ(frontmost_pid(scene.desktop.window_server()), -1);
  scene.desktop.set_frontmost(100);
  EXPECT_EQ(frontmost_pid(scene.desktop.window_server()), 100);
}

}  // namespace
}  // namespace tessmar::platform::focus
