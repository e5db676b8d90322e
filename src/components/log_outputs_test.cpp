// The web view output of the log: kept records, the bound, the page's own
// lines, and the file output in the state folder.
#include "components/log_outputs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace tessmar::components {
namespace {

using ::testing::ElementsAre;

log::Record record(std::string message) {
  return log::Record{log::Level::Info, "tessmar_lib", message, "[..] " + message};
}

TEST(WebViewLog, KeepsTheLatestRecordsUntilThePageExists) {
  WebViewLog out(3);
  // Five records against a bound of 3: m1 and m2 are dropped as m4 and m5 arrive.
  for (int i = 1; i <= 5; ++i) out.write(record("m" + std::to_string(i)));
  EXPECT_EQ(out.kept(), 3u);
  std::vector<std::string> page;
  out.attach([&](const log::Record& r) { page.push_back(r.message); });
  EXPECT_THAT(page, ElementsAre("m3", "m4", "m5"));
  EXPECT_EQ(out.kept(), 0u);
  // With a sink set, the record goes straight to the page and is not queued.
  out.write(record("m6"));
  EXPECT_THAT(page, ElementsAre("m3", "m4", "m5", "m6"));
}

TEST(WebViewLog, NeverSendsThePageItsOwnConsoleLines) {
  WebViewLog out;
  std::vector<std::string> page;
  // Written before the page exists, this line must not enter the queue either, or attach() would
  // deliver it.
  out.write(record("[APP] kept back"));
  out.attach([&](const log::Record& r) { page.push_back(r.message); });
  out.write(record("[APP] [APP-info] page started"));
  out.write(record("engine start"));
  EXPECT_THAT(page, ElementsAre("engine start"));
}

TEST(LogOutputs, TheFileLiesInTheStateFolderWithTheLineFormat) {
  testing::TempDir dir;
  log::set_stdout_enabled(false);
  LogOutputs outputs;
  // Only XDG_STATE_HOME gets an answer, which keeps the log file inside the temporary folder.
  const auto problem = outputs.install([&](std::string_view name) -> std::optional<std::string> {
    if (name == "XDG_STATE_HOME") return dir.path().string();
    return std::nullopt;
  });
  EXPECT_EQ(problem, "");
  EXPECT_EQ(outputs.file(), dir / "com.tessmar.app/tessmar.log");
  log::info("tessmar_lib", "line for the file");
  // Read while the outputs are still open, so the line has to reach the file without waiting for a
  // close.
  const auto text = testing::TempDir::read(outputs.file());
  EXPECT_THAT(
      text,
      ::testing::ContainsRegex(
          R"(\[[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{6}\]\[INFO\]\[tessmar_lib\] line for the file)"));
  // No sink is attached, so the one logged line waits in the queue. A count of exactly 1 also
  // shows that nothing else was logged to this output since it was added.
  EXPECT_EQ(outputs.web_view().kept(), 1u);
}

}  // namespace
}  // namespace tessmar::components
