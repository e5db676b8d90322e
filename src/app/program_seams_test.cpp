/*
 * Checks the state lookups before and after registration, and the log folder seam with a folder
 * that can be made and one that cannot.
 */
#include "app/program_seams.hpp"

#include <gtest/gtest.h>

#include "infra/mcp/lifecycle.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::app {
namespace {

TEST(InjectedState, FindsTheMcpStateOnceSetUpRegisteredIt) {
  SharedState shared;
  auto injected = injected_state(shared, "1.0.1");
  EXPECT_FALSE(injected.engine_handle());
  EXPECT_EQ(injected.mcp_state(), nullptr);
  // Registered after the lookups were made: a lookup that had kept its first result would still
  // answer null below.
  shared.manage(std::make_shared<infra::mcp::McpState>());
  EXPECT_NE(injected.mcp_state(), nullptr);
}

TEST(LogFolderSeam, MakesTheFolderAndWarnsOnceOfOneThatCannotBeMade) {
  log::set_stdout_enabled(false);
  testing::TempDir dir;
  testing::LogCapture logs;
  auto made = log_folder_seam([&] { return dir / "data/logs"; });
  EXPECT_EQ(made(), dir / "data/logs");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data/logs"));
  dir.write("file", "x");
  // `file` is a regular file, so no folder can be made below it, whatever rights the test runs
  // with.
  auto blocked = log_folder_seam([&] { return dir / "file/logs"; });
  EXPECT_EQ(blocked(), dir / "file/logs");  // steps 1 and 6
  EXPECT_EQ(blocked(), dir / "file/logs");
  EXPECT_EQ(logs.messages(log::Level::Warn),
            (std::vector<std::string>{"cannot make the log folder " + (dir / "file/logs").string() +
                                      ": Not a directory"}));
}

}  // namespace
}  // namespace tessmar::app
