// The settings window of the real program on a private X server with its
// window manager and compositing manager: the page in the web view adds an
// exempt rule for a running application, with the mouse and the keyboard as
// a user adds one, the engine stores it, and from then on the application's
// window stays bright while another application is in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/app/program_fixture.hpp"
#include "support/peer.hpp"
#include "support/platform/x11/xvfb_fixture.hpp"
#include "support/process.hpp"

namespace tessmar::windows {
namespace {

using namespace std::chrono_literals;
using platform::x11::testing::Client;
using testing::kProgramBinary;
using testing::kReadyLine;
using testing::ProgramHome;
using testing::wait_for_text;

constexpr const char* kXdotool = "/usr/bin/xdotool";
// Window "main" is titled "tessmar" until the page names it.
constexpr std::string_view kWindowTitles[] = {"tessmar", "tessmar Settings"};
constexpr const char* kEditor = "Tessedit";

// Where the page puts the two controls in the 680 × 580 window: the
// sidebar's "Exceptions" item and the Rules page's "Add application" button.
constexpr int kRulesItemX = 80;
constexpr int kRulesItemY = 427;
constexpr int kAddButtonX = 570;
constexpr int kAddButtonY = 130;

std::optional<std::string> window_title(Display* d, Window w) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) == 0 || name == nullptr) return std::nullopt;
  std::string text(name);
  XFree(name);
  return text;
}

class SettingsWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    if (server_ == nullptr)
      TESSMAR_PEER_MISSING() << "cannot run a private X server (" << why << ")";
    if (::access(kXdotool, X_OK) != 0) TESSMAR_PEER_MISSING() << "xdotool is not installed";
    client_ = std::make_unique<Client>(server_->display());
    ASSERT_NE(client_->display(), nullptr);
  }

  void TearDown() override {
    if (server_ == nullptr) return;
    program_.signal(SIGTERM);
    program_.wait();
  }

  std::filesystem::path out() const { return home_.dir / "program.out"; }
  std::string out_text() const { return testing::TempDir::read(out()); }

  // The program's settings window once the page has shown it.
  std::optional<Window> settings_window() {
    std::optional<Window> found;
    platform::x11::testing::wait_until(
        client_->display(),
        [&] {
          for (Window w : client_->root_list("_NET_CLIENT_LIST"))
            if (auto title = window_title(client_->display(), w);
                title && std::ranges::find(kWindowTitles, *title) != std::end(kWindowTitles) && client_->viewable(w))
              found = w;
          return found.has_value();
        },
        testing::kPatience);
    return found;
  }

  // The titles of the managed windows, for a failure's message.
  std::string shown_titles() const {
    std::string text = "managed windows:";
    for (Window w : client_->root_list("_NET_CLIENT_LIST"))
      text += " [" + window_title(client_->display(), w).value_or("?") + (client_->viewable(w) ? "" : " hidden") + "]";
    return text + "\n";
  }

  // Runs xdotool with these words on the test's display; whether it succeeded.
  bool xdotool(std::vector<std::string> words) {
    words.insert(words.begin(), kXdotool);
    testing::Process run;
    if (!run.start(words, {{"DISPLAY", server_->display()}}, home_.dir / "xdotool.out")) return false;
    return run.wait() == 0;
  }

  bool click(Window w, int x, int y) {
    return xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y), "click", "1"});
  }

  // Whether a line of the output written after `offset` holds both texts,
  // the second after the first; waits for it.
  bool output_after(std::size_t offset, const std::string& first, const std::string& then) const {
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    for (;;) {
      const std::string text = out_text();
      std::size_t at = offset;
      while (offset <= text.size() && (at = text.find(first, at)) != std::string::npos) {
        const std::size_t line_end = text.find('\n', at);
        if (text.substr(at, line_end == std::string::npos ? std::string::npos : line_end - at).find(then) !=
            std::string::npos)
          return true;
        at += first.size();
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<Client> client_;
  ProgramHome home_;
  testing::Process program_;
};

TEST_F(SettingsWindowRun, AnExemptApplicationAddedOnTheRulesPageStaysBright) {
  Client::WindowDescription editor_window;
  editor_window.klass = kEditor;
  editor_window.x = 700;
  editor_window.y = 80;
  editor_window.width = 400;
  editor_window.height = 300;
  const Window editor = client_->make_window(editor_window);
  ASSERT_TRUE(program_.start({kProgramBinary}, home_.env(server_->display(), ""), out()));
  ASSERT_TRUE(wait_for_text(out(), kReadyLine)) << out_text();

  client_->activate(editor);

  // The page shows its window at start; on it the rule is added as a user adds
  // one: the Exceptions item, "Add application", the typed name and Enter.
  const auto window = settings_window();
  ASSERT_TRUE(window) << shown_titles() << out_text();
  const auto store = home_.data() / "com.tessmar.app/store.json";
  bool added = false;
  for (int attempt = 0; attempt < 5 && !added; ++attempt) {
    client_->activate(*window);
    ASSERT_TRUE(click(*window, kRulesItemX, kRulesItemY));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(click(*window, kAddButtonX, kAddButtonY));
    std::this_thread::sleep_for(800ms);  // the picker opens and focuses its name field
    ASSERT_TRUE(xdotool({"type", "--delay", "30", kEditor}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    added = wait_for_text(store, kEditor, 3s);
    ASSERT_TRUE(xdotool({"key", "Escape"}));
  }
  ASSERT_TRUE(added) << testing::TempDir::read(store) << out_text();
  EXPECT_TRUE(wait_for_text(store, "DimExempt")) << testing::TempDir::read(store);

  // Back in the editor, the engine follows it again (our own window was in
  // front): its window is the bright one.
  const std::size_t mark = out_text().size();
  client_->activate(editor);
  const std::string editor_id = std::to_string(editor);
  EXPECT_TRUE(output_after(mark, "focus: \"" + std::string(kEditor) + "\" pid=", "-> target wid=" + editor_id))
      << out_text();

  // Another application in front: the exempt editor stays bright, the
  // overlays sit below it and its frame is one of the bright rectangles.
  Client::WindowDescription other_window;
  other_window.klass = "Othertool";
  other_window.pid = 4000000;  // an application of its own
  other_window.x = 100;
  other_window.y = 400;
  const Window other = client_->make_window(other_window);
  const std::size_t before_other = out_text().size();
  client_->activate(other);
  ASSERT_EQ(client_->active(), other);
  EXPECT_TRUE(output_after(before_other, "focus: \"Othertool\" pid=4000000 wid=" + std::to_string(other),
                           "-> target wid=" + editor_id + " rects=2 "))
      << out_text();
}

}  // namespace
}  // namespace tessmar::windows
