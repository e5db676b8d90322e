// Application icons by name: the owner's application, the search of the
// running applications, the fallback symbol and the cache. Every test has a
// cache of its own, so the tests may run in any order and repeatedly.
#include "platform/icon/app_icons.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/icon/log_target.hpp"
#include "platform/running_apps.hpp"
#include "support/log_capture.hpp"
#include "support/platform/focus/focus_scene.hpp"

namespace tessmar::platform::icon {
namespace {

using platform::focus::test::CountingDesktop;
using platform::focus::test::Scene;

// Asks for more bytes than the eight of the PNG signature, so a bare signature does not pass.
bool is_png(const Png& bytes) {
  static const Png signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return bytes.size() > signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// Requests made through icons() go by way of the counting desktop, while the helpers that build
// expected images read scene.desktop directly. Computing an expected value therefore leaves the
// counters alone, and a test can compare exact counts.
class AppIcons : public ::testing::Test {
 protected:
  void SetUp() override { log::set_stdout_enabled(false); }

  void app(std::int32_t pid, std::optional<std::string> owner, std::function<void(sim::SimApp&)> edit = {}) {
    sim::SimApp a;
    a.pid = pid;
    a.owner_name = std::move(owner);
    // The edit runs before add_app, so the scene receives the application with the changes already
    // made.
    if (edit) edit(a);
    ASSERT_TRUE(scene.desktop.add_app(a).has_value());
  }
  void window(std::uint32_t wid, std::int32_t pid) { scene.window(wid, pid, {0, 0, 300, 300}); }

  // The PNG of the application's own icon, of a file icon, of the symbol.
  Png icon_of(std::int32_t pid) {
    auto a = scene.desktop.running_applications().application(pid);
    EXPECT_TRUE(a && a->icon);
    return *image_to_png(scene.desktop.images(), *a->icon);
  }
  Png file_icon_of(const std::string& path) {
    return *image_to_png(scene.desktop.images(), *scene.desktop.images().file_icon(path));
  }
  Png symbol() { return *symbol_png(scene.desktop.images()); }

  IconMap icons(std::vector<std::string> names) { return cache.icons(counting, names); }
  void remember(const std::string& name, Png png) { cache.remember(name, std::move(png)); }

  IconCache cache;
  Scene scene;
  // Declared after scene because members are initialised in declaration order and this one takes
  // scene.desktop.
  CountingDesktop counting{scene.desktop};
  testing::LogCapture capture;
};

TEST_F(AppIcons, OwnerOfAnOnScreenWindowGivesItsIconAndTheCacheAnswersNextTime) {
  app(100, "IcOwnerA");
  app(200, "IcOwnerB");
  // Windows of the other owner lie on both sides of IcOwnerA's in this list, so the right icon can
  // only come from matching the owner name, not from taking the first or last window.
  window(1, 200);
  window(2, 100);
  window(3, 200);

  const IconMap first = icons({"IcOwnerA"});
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(first.at("IcOwnerA"));
  EXPECT_TRUE(is_png(*first.at("IcOwnerA")));
  EXPECT_EQ(*first.at("IcOwnerA"), icon_of(100));
  // Found through its process: the running applications were not searched.
  EXPECT_EQ(counting.app_requests.load(), 1);
  EXPECT_EQ(counting.window_lists.load(), 1);

  // The counters are read before the second request. Finding them unchanged afterwards shows that
  // the answer came from the cache without a window list, an application lookup or an image
  // request.
  const int lists = counting.window_lists, apps = counting.app_requests, images = counting.image_requests;
  const IconMap second = icons({"IcOwnerA"});
  EXPECT_EQ(second, first);
  EXPECT_EQ(counting.window_lists.load(), lists);
  EXPECT_EQ(counting.app_requests.load(), apps);
  EXPECT_EQ(counting.image_requests.load(), images);
}

TEST_F(AppIcons, SearchByBundleExecutableAndLocalizedName) {
  app(100, "IcBrowser", [](sim::SimApp& a) { a.bundle_path = "/Applications/IcBrowser.app"; });
  app(200, "ictoolproc", [](sim::SimApp& a) {
    // The bundle path ends in "elsewhere", which leaves the executable path as the one that
    // matches "ICTOOL".
    a.bundle_path = "/opt/elsewhere";
    a.executable_path = "/usr/bin/IcTool";
  });
  // The request "ärgerlich-IC" differs in case from this name in both halves, so the match holds
  // only if both sides are lower-cased, beyond ASCII too.
  app(300, "icproc3", [](sim::SimApp& a) { a.localized_name = "ÄRGERLICH-ic"; });
  window(1, 100);

  // "icbrowser" misses the owner map (exact names) and is found by the bundle path.
  const IconMap found = icons({"icbrowser", "ICTOOL", "ärgerlich-IC"});
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.at("icbrowser"), icon_of(100));
  EXPECT_EQ(found.at("ICTOOL"), icon_of(200));
  EXPECT_EQ(found.at("ärgerlich-IC"), icon_of(300));
  // The debug line is written just before the symbol is tried, so its absence shows that each name
  // was settled by an application.
  EXPECT_FALSE(capture.contains("[Icon]"));
}

TEST_F(AppIcons, OwnerWhoseProcessIsNoRunningApplicationFallsBackToTheSearch) {
  // The window still gives pid 100 as the owner, but no running application is found for that pid,
  // so the lookup goes on to the search and meets pid 200 by its localized name.
  app(100, "IcHelper", [](sim::SimApp& a) { a.listed = false; });
  app(200, "icmainproc", [](sim::SimApp& a) { a.localized_name = "IcHelper"; });
  window(1, 100);
  EXPECT_EQ(icons({"IcHelper"}).at("IcHelper"), icon_of(200));
}

TEST_F(AppIcons, NoApplicationGivesTheSymbolWithOneDebugLine) {
  app(100, "IcSomething");
  window(1, 100);
  const IconMap first = icons({"IcNobody"});
  EXPECT_EQ(first.at("IcNobody"), symbol());
  const auto lines = capture.messages_of(kLogTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Icon] no app icon for IcNobody, falling back to SF Symbol");
  // Counts the lines by level as well, which pins the fallback message to DEBUG.
  EXPECT_EQ(capture.messages(log::Level::Debug).size(), 1u);

  // The symbol is cached like any other icon: the repeated request gives the same bytes and adds
  // no second line.
  EXPECT_EQ(icons({"IcNobody"}), first);
  EXPECT_EQ(capture.messages_of(kLogTarget).size(), 1u);
}

TEST_F(AppIcons, ApplicationWithoutIcon) {
  // No icon, no executable: the symbol straight away, without the line.
  app(100, "IcBare", [](sim::SimApp& a) { a.has_icon = false; });
  // No icon but an executable: the executable's file icon.
  app(200, "IcFiled", [](sim::SimApp& a) {
    a.has_icon = false;
    a.executable_path = "/usr/bin/icfiled";
  });
  window(1, 100);
  window(2, 200);
  const IconMap found = icons({"IcBare", "IcFiled"});
  EXPECT_EQ(found.at("IcBare"), symbol());
  EXPECT_EQ(found.at("IcFiled"), file_icon_of("/usr/bin/icfiled"));
  // app_to_png supplies both images while handling the owner's application, so resolve returns
  // before it reaches its log line.
  EXPECT_FALSE(capture.contains("[Icon]"));
}

TEST_F(AppIcons, NoneIsCachedTooUntilRemembered) {
  // Without the symbol the last step fails too, so the result to be cached is none.
  scene.desktop.set_symbol_available(false);
  EXPECT_EQ(icons({"IcNone"}).at("IcNone"), std::nullopt);
  scene.desktop.set_symbol_available(true);
  const int lists = counting.window_lists;
  // The symbol is available again, yet the answer stays none: a cached none counts as a hit, and
  // the unchanged window list count confirms that nothing was resolved anew.
  EXPECT_EQ(icons({"IcNone"}).at("IcNone"), std::nullopt);
  EXPECT_EQ(counting.window_lists.load(), lists);

  remember("IcNone", Png{1, 2, 3});
  EXPECT_EQ(icons({"IcNone"}).at("IcNone"), (Png{1, 2, 3}));
  remember("IcNone", Png{4});
  EXPECT_EQ(icons({"IcNone"}).at("IcNone"), (Png{4}));
  EXPECT_EQ(counting.window_lists.load(), lists);
}

TEST_F(AppIcons, RememberedNamesNeedNoLookup) {
  remember("IcRemembered", Png{9, 9});
  EXPECT_EQ(icons({"IcRemembered"}).at("IcRemembered"), (Png{9, 9}));
  EXPECT_EQ(counting.window_lists.load(), 0);
  EXPECT_EQ(counting.app_requests.load(), 0);
}

// Matching applications ignores case but the cache does not. "icexact" is a miss although
// "IcExact" is stored, and it is resolved to the icon of pid 100.
TEST_F(AppIcons, CacheKeysAreExact) {
  remember("IcExact", Png{7});
  app(100, "icexact");
  window(1, 100);
  const IconMap found = icons({"IcExact", "icexact"});
  EXPECT_EQ(found.at("IcExact"), (Png{7}));
  EXPECT_EQ(found.at("icexact"), icon_of(100));
}

// With no misses, icons() returns before it asks for the window list.
TEST_F(AppIcons, EmptyRequestReadsNothing) {
  EXPECT_TRUE(icons({}).empty());
  EXPECT_EQ(counting.window_lists.load(), 0);
}

TEST_F(AppIcons, EveryRequestedNameIsAKey) {
  app(100, "IcDupA");
  window(1, 100);
  // The answer is a map, so the three requested names, one of them twice, become two keys.
  const IconMap found = icons({"IcDupA", "IcDupMissing", "IcDupA"});
  EXPECT_EQ(found.size(), 2u);
  EXPECT_TRUE(found.contains("IcDupMissing"));
  EXPECT_EQ(found.at("IcDupA"), icon_of(100));
}

TEST_F(AppIcons, EncodingFailureGivesNone) {
  app(100, "IcUnencodable");
  window(1, 100);
  // Application icons and the symbol pass through the same encoder, so this switch makes every
  // step fail. The line still appears because it is logged before the symbol is tried.
  scene.desktop.set_png_encoding_fails(true);
  EXPECT_EQ(icons({"IcUnencodable"}).at("IcUnencodable"), std::nullopt);
  EXPECT_TRUE(capture.contains("[Icon] no app icon for IcUnencodable"));
}

TEST_F(AppIcons, ConcurrentRequestsAgree) {
  app(100, "IcShared");
  window(1, 100);
  const Png expected = icon_of(100);
  std::vector<std::thread> threads;
  // The threads only count mismatches, and the test checks the total after joining them. Four
  // threads with 20 rounds each make 80 requests for one name with an icon and one without.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        const IconMap found = cache.icons(scene.desktop, {"IcShared", "IcSharedMissing"});
        if (found.at("IcShared") != expected || found.at("IcSharedMissing") != symbol()) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The process's cache serves app_icons and remember alike.
TEST_F(AppIcons, TheProcessCacheServesTheFreeFunctions) {
  // Qualified because the fixture's own remember() would otherwise hide the free function. The
  // process's cache outlives this test, so the name must be one that no other test here uses.
  icon::remember("IcProcessWide", Png{5, 5});
  EXPECT_EQ(app_icons(counting, {"IcProcessWide"}).at("IcProcessWide"), (Png{5, 5}));
  EXPECT_EQ(process_icon_cache().icons(counting, {"IcProcessWide"}).at("IcProcessWide"), (Png{5, 5}));
  // Must come before the next check, whose lookup in the fixture's empty cache does read the
  // window list.
  EXPECT_EQ(counting.window_lists.load(), 0);
  EXPECT_EQ(cache.icons(counting, {"IcProcessWide"}).at("IcProcessWide"), symbol()) << "not in this test's cache";
}

TEST(RunningApps, OwnerNamesOfOtherProcessesSortedOnce) {
  Scene scene;
  scene.desktop.set_own_process(4242, "Tessmar");
  scene.app(100, "Files");
  scene.app(200, "Mail");
  scene.app(300, "atlas");
  scene.app(400, "Zeta");
  scene.window(1, 100, {0, 0, 300, 300});
  scene.window(2, 200, {0, 0, 300, 300});
  scene.window(3, 100, {0, 0, 1000, 20}, 20);  // every layer counts
  scene.window(4, 300, {0, 0, 300, 300});
  scene.window(5, 400, {0, 0, 300, 300});
  scene.window(6, 200, {0, 0, 300, 300});
  // Window 6 loses its owner name and adds nothing, while "Mail" is still offered because of
  // window 2.
  scene.desktop.edit_window(6, [](sim::SimWindow& w) { w.row_faults.no_owner_name = true; });
  // The program's own windows, the settings window among them, are not offered.
  scene.app(4242, "Tessmar");
  scene.window(7, 4242, {0, 0, 680, 580});
  // "Files" owns windows 1 and 3 but appears once. The order is by character code, so "Zeta" comes
  // before "atlas".
  EXPECT_EQ(running_apps(scene.desktop.window_server()), (std::vector<std::string>{"Files", "Mail", "Zeta", "atlas"}));
  scene.desktop.set_window_list_available(false);
  EXPECT_TRUE(running_apps(scene.desktop.window_server()).empty());
}

}  // namespace
}  // namespace tessmar::platform::icon
