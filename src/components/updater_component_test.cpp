/*
 * Checks when the component creates its service and what it answers when it cannot. Most cases
 * inject a factory that counts its calls, and run() turns the callback interface into a blocking
 * call. The last case uses the real factory from for_program with a usable and an unusable key.
 */
#include "components/updater_component.hpp"

#include <gtest/gtest.h>

#include <future>

#include "support/map_fetcher.hpp"
#include "support/update_test_key.hpp"

namespace tessmar::components {
namespace {

using infra::updater::UpdaterService;

constexpr std::string_view kManifestUrl = "https://download.test/tessmar-latest.json";

struct Made {
  int count = 0;
};

// The manifest offers 1.0.1, the same as current_version, so a check finds no update. `made` is
// captured by reference and must outlive the factory.
UpdaterComponent::Factory working(Made& made) {
  return [&made](UpdaterComponent::EmitFn emit) -> Result<std::unique_ptr<UpdaterService>> {
    ++made.count;
    auto fetcher = std::make_unique<testing::MapFetcher>();
    fetcher->bodies[std::string(kManifestUrl)] = R"({"version": "1.0.1", "platforms": {}})";
    infra::updater::UpdaterOptions o;
    o.endpoint = std::string(kManifestUrl);
    o.current_version = "1.0.1";
    return std::make_unique<UpdaterService>(std::move(o), std::move(fetcher), std::move(emit));
  };
}

// get() blocks until the callback has set the result, so the locals it captures by reference are
// still there when it runs, on whichever thread.
Result<std::string> run(UpdaterComponent& c, std::string_view command) {
  std::promise<Result<std::string>> answered;
  auto answer = answered.get_future();
  c.invoke(command, [&](Result<std::string> r) { answered.set_value(std::move(r)); });
  return answer.get();
}

TEST(UpdaterComponent, MakesItsServiceOnceOnTheFirstCommand) {
  Made made;
  UpdaterComponent updater(working(made), [](std::string_view, std::string_view) {});
  EXPECT_EQ(updater.name(), "updater");
  // Constructing the component and asking its name must not run the factory.
  EXPECT_EQ(made.count, 0);
  // "null" is the answer for "no update".
  EXPECT_EQ(run(updater, "host:updater_check").value(), "null");
  EXPECT_EQ(run(updater, "host:updater_check").value(), "null");
  EXPECT_EQ(made.count, 1);
  EXPECT_TRUE(UpdaterComponent::handles("host:updater_download_install"));
  EXPECT_FALSE(UpdaterComponent::handles("host:notify"));
}

TEST(UpdaterComponent, AnUpdaterThatCannotRunSaysWhyEachTime) {
  int tries = 0;
  UpdaterComponent updater(
      [&](UpdaterComponent::EmitFn) -> Result<std::unique_ptr<UpdaterService>> {
        ++tries;
        return fail("the updater cannot run: the update public key is not 32 bytes of Base64");
      },
      [](std::string_view, std::string_view) {});
  for (int i = 0; i < 2; ++i) {
    auto r = run(updater, "host:updater_check");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "the updater cannot run: the update public key is not 32 bytes of Base64");
  }
  // Two commands, one try: the second answer comes from the stored reason.
  EXPECT_EQ(tries, 1);
}

TEST(UpdaterComponent, AfterExitNothingStarts) {
  Made made;
  UpdaterComponent updater(working(made), [](std::string_view, std::string_view) {});
  ASSERT_TRUE(run(updater, "host:updater_check").has_value());
  updater.on_exit();
  // Here a service exists, so the stopped service itself gives this answer.
  EXPECT_EQ(run(updater, "host:updater_check").error(), "the updater has stopped");
  Made unmade;
  UpdaterComponent never(working(unmade), [](std::string_view, std::string_view) {});
  never.on_exit();
  // No service was ever made here, so the component refuses by itself, with the same text. The
  // count of 0 shows that on_exit blocks a late creation.
  EXPECT_EQ(run(never, "host:updater_check").error(), "the updater has stopped");
  EXPECT_EQ(unmade.count, 0);
}

TEST(UpdaterComponent, TheBuildsSettingsMakeAWorkingServiceOrSayWhyNot) {
  infra::updater::BuildSettings settings{"https://download.test", std::string(testing::kUpdateTestPublicKey),
                                         "https://download.test/page"};
  // The factory is called directly, without a component, to see its result.
  auto made = UpdaterComponent::for_program(settings, "1.0.1")([](std::string_view, std::string_view) {});
  EXPECT_TRUE(made.has_value()) << made.error();
  // for_program took its own copy of the settings, so this change affects only the second factory.
  settings.public_key = "not a key";
  auto refused = UpdaterComponent::for_program(settings, "1.0.1")([](std::string_view, std::string_view) {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("the updater cannot run: ")) << refused.error();
}

}  // namespace
}  // namespace tessmar::components
