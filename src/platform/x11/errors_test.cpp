// The texts of X errors.
// GoogleTest first: X.h defines None, which its headers use as a name.
#include <gtest/gtest.h>

#include "platform/x11/errors.hpp"

#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace tessmar::platform::x11
