/*
 * Sends the diagnostics commands through a router and checks both the reply text and the files
 * left on disk. The fixture first moves the process into a temporary folder, then makes the
 * service with an environment that has no variables, so that the relative log folder ends up
 * there. The test's steps build on each other: an export with no records, then a front-end error,
 * then an export with a log present.
 */
#include "ipc/diagnostics_service.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ipc/router.hpp"
#include "support/recording_app.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::ipc {
namespace {

// Without a data folder every diagnostics path is "./logs" of the working
// folder, here a fresh temporary one.
class DiagnosticsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The working folder belongs to the whole process, so it is kept here and put back after the
    // test.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(tmp_.path());
    RouterOptions options;
    options.services.diagnostics = make_diagnostics_service([](std::string_view) { return std::nullopt; });
    // Fails on purpose, so the path information has to report the data folder as null.
    options.app_data_dir = []() -> Result<std::filesystem::path> { return fail("no data folder in tests"); };
    router_.emplace(app_, std::move(options));
  }
  // Runs before the members are destroyed, so the process has left the temporary folder by the
  // time `tmp_` goes.
  void TearDown() override { std::filesystem::current_path(previous_); }

  std::string wire(std::string_view name, const core::json::Json& args = core::json::Json::object()) {
    std::string out;
    // The callback writes to a local variable, so this helper relies on the reply coming before
    // `invoke` returns.
    router_->invoke(name, args, [&out](Answer a) { out = wire_text(a); });
    return out;
  }

  tessmar::testing::TempDir tmp_;
  std::filesystem::path previous_;
  tessmar::testing::RecordingApp app_;
  // Declared after `app_`, which it is built on, and so destroyed before it.
  std::optional<Router> router_;
};

TEST_F(DiagnosticsCommands, PathInfoFrontEndErrorAndExport) {
  EXPECT_EQ(wire("get_path_info"), R"({"appDataDir":null,"logDir":"./logs","tempDir":"/tmp/tessmar","os":"linux"})");
  // Nothing has written a record yet: the export makes the folder and packs
  // no file.
  const auto empty = core::json::Json::parse(wire("export_logs_command"));
  ASSERT_TRUE(empty.is_string()) << empty.dump();
  // The reply is a path relative to the working folder, hence the join with the temporary one.
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp_.path() / empty.get<std::string>()));

  EXPECT_EQ(wire("write_frontend_error_command", {{"error", "[window.onerror] boom"}}), "null");
  const auto log = tessmar::testing::TempDir::read(tmp_ / "logs" / "panic.log");
  EXPECT_TRUE(log.starts_with("\n=== FRONTEND ERROR at ")) << log;
  // The text goes in unchanged after the heading, closed by a line break.
  EXPECT_TRUE(log.ends_with(" ===\n[window.onerror] boom\n")) << log;

  const auto answer = core::json::Json::parse(wire("export_logs_command"));
  ASSERT_TRUE(answer.is_string());
  const std::filesystem::path archive = answer.get<std::string>();
  EXPECT_EQ(archive.parent_path(), std::filesystem::path("./logs"));
  EXPECT_TRUE(archive.filename().string().starts_with("logs_")) << archive;
  EXPECT_TRUE(std::filesystem::is_regular_file(tmp_.path() / archive));
}

}  // namespace
}  // namespace tessmar::ipc
