// Application icons through the disk cache: misses render and are stored,
// hits skip rendering and prime the renderer's memory, names without an
// image answer null.
#include "ipc/app_icons_command.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "infra/icon_cache/icon_cache.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::ipc {
namespace {

using core::json::Json;
using platform::icon::Png;
using Strings = std::vector<std::string>;

Png png(std::string_view s) { return Png(s.begin(), s.end()); }

// Draws "icon:<name>" for every name except those in `no_image`.
struct FakeRenderer final : IconRenderer {
  // Records the asked names before answering, so a test can tell which ones got past the cache.
  // Each asked name gets a key in the result: no value for a name in `no_image`, otherwise bytes
  // that can be traced back to the name.
  platform::icon::IconMap render(const std::vector<std::string>& names) override {
    std::lock_guard lock(mutex);
    rendered.insert(rendered.end(), names.begin(), names.end());
    // Counted apart from `rendered`, because a call with an empty list adds no name but is still a
    // call.
    ++calls;
    platform::icon::IconMap out;
    for (const auto& n : names) {
      if (std::find(no_image.begin(), no_image.end(), n) != no_image.end()) {
        out[n] = std::nullopt;
      } else {
        out[n] = png("icon:" + n);
      }
    }
    return out;
  }
  void remember(const std::string& name, Png bytes) override {
    std::lock_guard lock(mutex);
    remembered.emplace_back(name, std::move(bytes));
  }
  std::mutex mutex;
  int calls = 0;
  Strings rendered;
  Strings no_image;
  // What the command hands over on a disk hit. Names that were rendered do not show up here.
  std::vector<std::pair<std::string, Png>> remembered;
};

TEST(PngDataUrl, StandardBase64WithPadding) {
  struct Case {
    std::string bytes, url;
  };
  // The first cases walk through the padding: one byte over a multiple of three gives "==", two
  // give "=", and three give none. The last case yields the digits 62 and 63, which the standard
  // alphabet writes as + and / where the URL-safe one has - and _.
  for (const auto& c : std::vector<Case>{{"", "data:image/png;base64,"},
                                         {"f", "data:image/png;base64,Zg=="},
                                         {"fo", "data:image/png;base64,Zm8="},
                                         {"foo", "data:image/png;base64,Zm9v"},
                                         {"foobar", "data:image/png;base64,Zm9vYmFy"},
                                         {"\xfb\xff\xbf", "data:image/png;base64,+/+/"}}) {
    EXPECT_EQ(png_data_url(png(c.bytes)), c.url) << c.bytes;
  }
  // The PNG signature, as every icon starts.
  EXPECT_EQ(png_data_url(Png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}), "data:image/png;base64,iVBORw0KGgo=");
}

TEST(AppIcons, AMissRendersAndStoresAHitSkipsRendering) {
  testing::TempDir dir;
  FakeRenderer renderer;
  auto first = Json::parse(get_app_icons(renderer, dir.path(), {"Firefox"}).text);
  EXPECT_EQ(first["Firefox"], png_data_url(png("icon:Firefox")));
  EXPECT_EQ(renderer.rendered, Strings{"Firefox"});
  // The file holds the raw image bytes; the data URL is built for the answer only.
  EXPECT_EQ(testing::TempDir::read(infra::icon_cache::path_for(dir.path(), "Firefox")), "icon:Firefox");

  // Only the names are cleared. `calls` and `remembered` go on from the first request, hence the
  // total of 2 calls below.
  renderer.rendered.clear();
  auto second = Json::parse(get_app_icons(renderer, dir.path(), {"Firefox"}).text);
  EXPECT_EQ(second, first);
  EXPECT_TRUE(renderer.rendered.empty());
  EXPECT_EQ(renderer.calls, 2) << "the renderer is called also with no misses";
  // One entry over both requests: the miss added none, the hit added one.
  ASSERT_EQ(renderer.remembered.size(), 1u);
  EXPECT_EQ(renderer.remembered[0], std::make_pair(std::string("Firefox"), png("icon:Firefox")));
}

TEST(AppIcons, KeysNullsDuplicatesAndCase) {
  testing::TempDir dir;
  FakeRenderer renderer;
  renderer.no_image = {"Ghost"};
  EXPECT_EQ(get_app_icons(renderer, dir.path(), {}).text, "{}");
  auto answer = Json::parse(get_app_icons(renderer, dir.path(), {"Mail", "Ghost", "Mail", "MAIL"}).text);
  // Four names with "Mail" twice make three keys. "MAIL" keeps a key of its own, although it
  // shares the file.
  EXPECT_EQ(answer.size(), 3u);
  EXPECT_TRUE(answer["Ghost"].is_null());
  EXPECT_EQ(answer["Mail"], png_data_url(png("icon:Mail")));
  // "MAIL" shares Mail's file, stored earlier in this same call.
  EXPECT_EQ(answer["MAIL"], png_data_url(png("icon:Mail")));
  // A stored entry would turn the missing image into a hit on the next request.
  EXPECT_FALSE(infra::icon_cache::load_at(dir.path(), "Ghost")) << "no image, nothing stored";
}

TEST(AppIcons, WithoutADataFolderEveryNameRenders) {
  FakeRenderer renderer;
  (void)get_app_icons(renderer, std::nullopt, {"A"});
  auto again = Json::parse(get_app_icons(renderer, std::nullopt, {"A"}).text);
  EXPECT_EQ(again["A"], png_data_url(png("icon:A")));
  // Both requests reached the renderer, as nothing was kept between them. The extra parentheses
  // stop the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(renderer.rendered, (Strings{"A", "A"}));
}

TEST(AppIcons, AFileDeletedBetweenTheTwoReadsAnswersNull) {
  testing::TempDir dir;
  // With the file in place the name counts as a hit at first, so it is not among the names to
  // render.
  infra::icon_cache::store_at(dir.path(), "Mail", png("old"));
  struct Deleting final : IconRenderer {
    std::filesystem::path file;
    // The command calls the renderer even without misses, which gives the test a moment between
    // the two reads to remove the file. The empty map means that no image comes from this side
    // either.
    platform::icon::IconMap render(const std::vector<std::string>&) override {
      std::filesystem::remove(file);
      return {};
    }
    void remember(const std::string&, Png) override {}
  } renderer;
  renderer.file = infra::icon_cache::path_for(dir.path(), "Mail");
  // The key stays in the answer, so the page still gets an entry for each name it asked for.
  EXPECT_EQ(get_app_icons(renderer, dir.path(), {"Mail"}).text, R"({"Mail":null})");
}

}  // namespace
}  // namespace tessmar::ipc
