// A failed set-up step is reported on standard error and in the log, with
// exit code 101.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/program.hpp"
#include "support/log_capture.hpp"

namespace tessmar::app {
namespace {

TEST(SetupFailure, IsOneLineOnStandardErrorAndInTheLogWithCode101) {
  log::set_stdout_enabled(false);
  testing::LogCapture capture;
  ::testing::internal::CaptureStderr();
  const int code = report_setup_failure("no tray host");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(err, "Failed to setup app: no tray host\n");
  EXPECT_THAT(capture.messages(log::Level::Error), ::testing::ElementsAre("Failed to setup app: no tray host"));
}

}  // namespace
}  // namespace tessmar::app
