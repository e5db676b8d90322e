// The real program in real processes, on a private X server and a private
// session bus: start-up, second launches handing their words over, deep-link
// URLs, the desktop entry, quitting, and starting without a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/x11/xvfb_fixture.hpp"
#include "program_test_support.hpp"

namespace tessmar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProgramHome;
using testing::wait_for_text;

constexpr const char* kBinary = TESSMAR_BINARY;
// Printed when set-up is done; the tests take it as the sign that the first instance is ready.
constexpr std::string_view kReady = "tessmar is dimming";

// Each test gets a new session bus and home, so no instance can be found by another test's
// launches. The X server is shared.
class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::x11::testing::shared_server(&why);
    // A skip here leaves out the test body, but gtest still calls TearDown, which therefore checks
    // what was set up.
    if (server_ == nullptr) GTEST_SKIP() << "program test skipped: cannot run a private X server (" << why << ")";
    auto bus = testing::SessionBus::start();
    if (!bus) GTEST_SKIP() << "program test skipped: " << bus.error();
    bus_ = std::move(*bus);
  }

  // An empty address stands for having no session bus.
  std::map<std::string, std::string> env(const ProgramHome& home, bool with_bus = true) const {
    return home.env(server_->display(), with_bus ? bus_->address() : "");
  }

  // Starts the first instance and waits until its set-up step is done.
  void start_first(std::vector<std::string> words = {}, bool with_bus = true) {
    std::vector<std::string> argv{kBinary};
    argv.insert(argv.end(), words.begin(), words.end());
    // Output goes to a file, which the tests poll while the process is still running.
    ASSERT_TRUE(first_.start(argv, env(home_, with_bus), first_out()).has_value());
    ASSERT_TRUE(wait_for_text(first_out(), kReady)) << testing::TempDir::read(first_out());
  }

  // Runs a later launch to its end; answers its exit code.
  std::optional<int> launch(std::vector<std::string> words, const ProgramHome& home, bool with_bus = true) {
    std::vector<std::string> argv{kBinary};
    argv.insert(argv.end(), words.begin(), words.end());
    testing::Process later;
    // A process that could not be started gives nullopt, which never equals the expected 0.
    if (!later.start(argv, env(home, with_bus), home.dir / "later.out")) return std::nullopt;
    return later.wait();
  }

  std::filesystem::path first_out() const { return home_.dir / "first.out"; }
  std::string first_text() const { return testing::TempDir::read(first_out()); }

  void TearDown() override {
    if (server_ == nullptr || !bus_) return;
    // Ends the instance before the bus and the home folder are destroyed. This also runs after
    // tests that started no first instance or have already waited for its end.
    first_.signal(SIGTERM);
    first_.wait();
  }

  platform::x11::testing::XServer* server_ = nullptr;
  std::unique_ptr<testing::SessionBus> bus_;
  ProgramHome home_;
  testing::Process first_;
};

TEST_F(ProgramRun, ASecondLaunchHandsItsWordsToTheFirstAndEndsWithZero) {
  start_first();
  ProgramHome second_home;  // its own folders: it must write nothing there
  EXPECT_EQ(launch({"dim", "30"}, second_home), 0);
  // "dim" and "30" make 2: the program's own name is not counted.
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 2 word(s)")) << first_text();
  EXPECT_FALSE(std::filesystem::exists(second_home.state() / "com.tessmar.app/tessmar.log"));
  EXPECT_FALSE(std::filesystem::exists(second_home.data() / "com.tessmar.app"));
  // The ready line must be missing from the later launch: it handed over and ended without doing
  // the set-up itself.
  EXPECT_THAT(testing::TempDir::read(second_home.dir / "later.out"), Not(HasSubstr(std::string(kReady))));
}

TEST_F(ProgramRun, AUrlWordReachesTheFirstAsADeepLinkEvent) {
  start_first();
  EXPECT_EQ(launch({"tessmar://dim/40"}, home_), 0);
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://dim/40"])")) << first_text();
}

TEST_F(ProgramRun, TheFirstLaunchsUrlIsADeepLinkEventOnceSetUpListens) {
  // Here the URL is on the first instance's own command line, so nothing is handed over. It has to
  // be kept until set-up listens.
  start_first({"tessmar://on"});
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://on"])")) << first_text();
}

TEST_F(ProgramRun, StartUpWritesTheLogFileAndTheUrlHandlerEntry) {
  start_first();
  const auto log_file = home_.state() / "com.tessmar.app/tessmar.log";
  EXPECT_THAT(testing::TempDir::read(log_file), HasSubstr("[INFO][tessmar_lib] tessmar "));
  const auto entry = testing::TempDir::read(home_.data() / "applications/com.tessmar.app.desktop");
  EXPECT_THAT(entry, HasSubstr("MimeType=x-scheme-handler/tessmar;\n"));
  // The %u is where a desktop opener puts the URL, so opening a link starts this binary with the
  // URL as its word.
  EXPECT_THAT(entry, HasSubstr(std::string("Exec=") + kBinary + " %u\n"));
  EXPECT_THAT(testing::TempDir::read(home_.config() / "mimeapps.list"),
              HasSubstr("x-scheme-handler/tessmar=com.tessmar.app.desktop"));
}

TEST_F(ProgramRun, XdgOpenOfATessmarUrlReachesTheRunningInstance) {
  if (::access("/usr/bin/xdg-open", X_OK) != 0) GTEST_SKIP() << "xdg-open is not installed";
  start_first();
  testing::Process opener;
  // It runs with the same home, so it can find the entry and the default handler that the first
  // start wrote there. The binary it launches then hands the URL over.
  ASSERT_TRUE(opener.start({"/usr/bin/xdg-open", "tessmar://toggle"}, env(home_), home_.dir / "xdg-open.out"));
  EXPECT_EQ(opener.wait(), 0) << testing::TempDir::read(home_.dir / "xdg-open.out");
  EXPECT_TRUE(wait_for_text(first_out(), R"(deep-link://new-url ["tessmar://toggle"])")) << first_text();
}

TEST_F(ProgramRun, WithoutASessionBusTheRuntimeFolderGuardHandsOver) {
  start_first({}, /*with_bus=*/false);
  EXPECT_THAT(first_text(), HasSubstr("single instance through the runtime folder: no session bus"));
  struct stat st {};
  ASSERT_EQ(::stat((home_.runtime() / "com.tessmar.app").c_str(), &st), 0);
  // Only the owner may enter the folder that the guard uses.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Uses the first instance's home, unlike the test over the bus: without a bus the two meet only
  // in the runtime folder.
  EXPECT_EQ(launch({"dim", "30"}, home_, /*with_bus=*/false), 0);
  EXPECT_TRUE(wait_for_text(first_out(), "second launch with 2 word(s)")) << first_text();
}

TEST_F(ProgramRun, SigtermQuitsWithZero) {
  start_first();
  first_.signal(SIGTERM);
  // An exit code of 0 means the signal was turned into an ordinary quit instead of killing the
  // process.
  EXPECT_EQ(first_.wait(), 0);
  EXPECT_THAT(first_text(), HasSubstr("tessmar exiting with code 0"));
}

TEST_F(ProgramRun, WithoutADisplayOneLineOnStandardErrorAndNothingStored) {
  ProgramHome home;
  // Neither a display nor a session bus.
  auto e = home.env("", "");
  testing::Process p;
  ASSERT_TRUE(p.start({kBinary}, e, home.dir / "out"));
  const auto code = p.wait();
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
  EXPECT_LT(*code, 128);  // an exit, not a signal
  EXPECT_FALSE(p.core_dumped());
  const auto out = testing::TempDir::read(home.dir / "out");
  EXPECT_THAT(out, HasSubstr("tessmar needs an X11 display"));
  // Exactly one line end, so no other message or log line comes with the error.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_FALSE(std::filesystem::exists(home.data() / "com.tessmar.app/store.json"));
}

}  // namespace
}  // namespace tessmar
