// The texts of X errors, and whose errors are warned about.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/errors.hpp"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/connection.hpp"
#include "support/log_capture.hpp"
#include "support/platform/x11/desktop_fixture.hpp"

namespace tessmar::platform::x11 {
namespace {

class ErrorTextTest : public testing::DesktopTest {};

// The core protocol's errors are worded as Xlib words them, without asking
// Xlib (whose shared text database is not safe to read from several threads
// at once); other codes are looked up one thread at a time.
TEST_F(ErrorTextTest, CoreErrorsAreWordedAsXlibWordsThem) {
  Display* display = client_->display();
  for (int code = 1; code <= 17; ++code) {
    char buffer[256] = {};
    XGetErrorText(display, code, buffer, sizeof buffer);
    EXPECT_EQ(error_text(nullptr, code), buffer) << code;
  }
  std::vector<std::thread> threads;
  std::vector<std::string> texts(8);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    threads.emplace_back([&, i] { texts[i] = error_text(display, 200 + static_cast<int>(i % 2)); });
  }
  for (auto& t : threads) t.join();
  for (const auto& text : texts) EXPECT_FALSE(text.empty());
}

// A request naming a window that never existed, without a trap.
void map_a_window_that_never_was(Display* display) {
  XMapWindow(display, 0x1fffff0);
  XSync(display, False);
}

// The handler is the process's: it sees GTK's connection too, whose trapped
// errors arrive after GTK forgot its trap (the web view's GLXDestroyWindow of
// a window already gone). Another library's connection is not warned about;
// the backend's own is.
TEST_F(ErrorTextTest, OnlyTheBackendsOwnConnectionsAreWarnedAbout) {
  install_error_handlers();
  tessmar::testing::LogCapture logs;
  map_a_window_that_never_was(client_->display());
  EXPECT_EQ(logs.messages(log::Level::Warn), std::vector<std::string>{});
  const auto debug = logs.messages(log::Level::Debug);
  EXPECT_NE(std::find(debug.begin(), debug.end(),
                      "X error of another library's connection: BadWindow (invalid Window parameter) (request 8.0, "
                      "resource 0x1fffff0)"),
            debug.end());

  auto own = Connection::open(server_->display());
  ASSERT_TRUE(own) << own.error();
  map_a_window_that_never_was((*own)->display());
  EXPECT_EQ(logs.messages(log::Level::Warn),
            std::vector<std::string>{
                "X error: BadWindow (invalid Window parameter) (request 8.0, resource 0x1fffff0)"});

  // Closed, its Display may come back as another library's.
  own->reset();
  map_a_window_that_never_was(client_->display());
  EXPECT_EQ(logs.messages(log::Level::Warn).size(), 1u);
}

}  // namespace
}  // namespace tessmar::platform::x11
