// The launcher: a launch while the program runs on the session bus is handed
// to the running instance with GLib alone (words, working folder and the
// instance's exit code), a launch that asks about the program or finds no
// instance is not, and the embedded program is loaded or a clear reason
// given. The running instance here is a stand-in GApplication in another
// process on a private bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "launcher/embedded_program.hpp"
#include "launcher/hand_over.hpp"
#include "support/bus.hpp"
#include "support/peer.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::launcher {
namespace {

using namespace std::chrono_literals;

// The instance that runs: this test binary started again with the record's
// path in TESSMAR_STAND_IN_RECORD becomes it before its tests run. It owns
// the application id, writes each forwarded command line (its arguments, one
// a line, then the working folder) to the record and answers
// TESSMAR_STAND_IN_CODE.
[[noreturn]] void be_the_running_instance(const char* record) {
  static std::string path = record;
  static int code =
      std::atoi(std::getenv("TESSMAR_STAND_IN_CODE") != nullptr ? std::getenv("TESSMAR_STAND_IN_CODE") : "0");
  GApplication* app = g_application_new(kApplicationId, G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app, "command-line", G_CALLBACK(+[](GApplication*, GApplicationCommandLine* line, gpointer) -> gint {
                     gint argc = 0;
                     gchar** argv = g_application_command_line_get_arguments(line, &argc);
                     std::ofstream out(path, std::ios::app);
                     for (gint i = 0; i < argc; ++i) out << argv[i] << "\n";
                     out << g_application_command_line_get_cwd(line) << "\n";
                     g_strfreev(argv);
                     return code;
                   }),
                   nullptr);
  if (!g_application_register(app, nullptr, nullptr) || g_application_get_is_remote(app)) std::_Exit(2);
  std::ofstream(path + ".ready") << "1";
  for (;;) g_main_context_iteration(nullptr, TRUE);
}

[[maybe_unused]] const bool kStandIn = [] {
  if (const char* record = std::getenv("TESSMAR_STAND_IN_RECORD")) be_the_running_instance(record);
  return false;
}();

class StandInInstance {
 public:
  StandInInstance(const std::filesystem::path& record, int code, const std::string& bus) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    (void)process_.start({self.string()}, {{"PATH", "/usr/bin:/bin"},
                                           {"DBUS_SESSION_BUS_ADDRESS", bus},
                                           {"TESSMAR_STAND_IN_RECORD", record.string()},
                                           {"TESSMAR_STAND_IN_CODE", std::to_string(code)}});
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (!std::filesystem::exists(record.string() + ".ready") && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
  }
  // Ends the instance and waits until the bus gave its name up.
  ~StandInInstance() {
    process_.kill_now();
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while (bus != nullptr && std::chrono::steady_clock::now() < deadline) {
      GVariant* reply =
          g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "NameHasOwner", g_variant_new("(s)", kApplicationId), G_VARIANT_TYPE("(b)"),
                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      gboolean owned = FALSE;
      if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
      }
      if (!owned) break;
      std::this_thread::sleep_for(10ms);
    }
    if (bus != nullptr) g_object_unref(bus);
  }

 private:
  testing::Process process_;
};

// One private bus for the whole test binary: GLib keeps its session bus
// connection for the life of the process.
const std::string& private_bus(std::string* why) {
  static std::string failure;
  static std::unique_ptr<testing::SessionBus> bus = [] {
    auto started = testing::SessionBus::start();
    if (!started) {
      failure = started.error();
      return std::unique_ptr<testing::SessionBus>();
    }
    return std::move(*started);
  }();
  static const std::string address = bus ? bus->address() : "";
  if (!bus && why != nullptr) *why = failure;
  return address;
}

class Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    const auto& address = private_bus(&why);
    if (address.empty()) TESSMAR_PEER_MISSING() << "no private bus: " << why;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }

  // Runs the hand-over with these words after the program's path.
  std::optional<int> launch(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/tessmar");
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return hand_over_to_running_instance(static_cast<int>(words.size()), argv.data());
  }

  std::filesystem::path record() const { return dir_ / "record"; }
  testing::TempDir dir_;
};

TEST_F(Launcher, TheSessionBusIsTheOneTheEnvironmentNames) { EXPECT_EQ(known_session_bus(), private_bus(nullptr)); }

TEST_F(Launcher, WithoutARunningInstanceNothingIsHandedOver) { EXPECT_EQ(launch({"dim", "30"}), std::nullopt); }

TEST_F(Launcher, ARunningInstanceGetsTheWordsAndTheWorkingFolderAndAnswersTheCode) {
  StandInInstance instance(record(), 3, private_bus(nullptr));
  EXPECT_EQ(launch({"dim", "30"}), 3);
  std::error_code ec;
  EXPECT_EQ(testing::TempDir::read(record()),
            "/usr/bin/tessmar\ndim\n30\n" + std::filesystem::current_path(ec).string() + "\n");
}

TEST_F(Launcher, WordsAboutTheProgramItselfAreNotHandedOver) {
  StandInInstance instance(record(), 0, private_bus(nullptr));
  for (const char* word : {"--help", "-h", "--version", "-V"}) EXPECT_EQ(launch({"on", word}), std::nullopt) << word;
  EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST(EmbeddedProgram, BytesThatAreNoLibraryGiveAReason) {
  testing::TempDir dir;
  EXPECT_EQ(load_program({}, "0", dir / "cache").error(), "the program is not built into this file");
  const std::vector<unsigned char> junk(4096, 0x5a);
  auto loaded = load_program(junk, "1", dir / "cache");
  ASSERT_FALSE(loaded);
  EXPECT_FALSE(loaded.error().empty());
}

TEST(EmbeddedProgram, TheCopyIsMadeOncePerBuildAndReplacesOtherBuilds) {
  testing::TempDir dir;
  const auto folder = dir / "cache" / "com.tessmar.app";
  const std::vector<unsigned char> first(10000, 1);
  auto copy = cached_copy(folder, first, "aaaa");
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(copy->filename(), "tessmar-program-aaaa.so");
  EXPECT_EQ(std::filesystem::file_size(*copy), first.size());
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  // Found again as it is: not written again.
  const auto written = std::filesystem::last_write_time(*copy);
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(cached_copy(folder, first, "aaaa"));
  EXPECT_EQ(std::filesystem::last_write_time(*copy), written);
  // A damaged copy is written again.
  std::filesystem::permissions(*copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  std::ofstream(*copy, std::ios::binary | std::ios::trunc) << "broken";
  ASSERT_TRUE(cached_copy(folder, first, "aaaa"));
  EXPECT_EQ(std::filesystem::file_size(*copy), first.size());
  // Another build's copy replaces it.
  const std::vector<unsigned char> second(20000, 2);
  auto next = cached_copy(folder, second, "bbbb");
  ASSERT_TRUE(next) << next.error();
  EXPECT_FALSE(std::filesystem::exists(*copy));
  EXPECT_EQ(std::filesystem::file_size(*next), second.size());
}

TEST(EmbeddedProgram, AFolderOthersMayWriteIsNotUsed) {
  testing::TempDir dir;
  const auto folder = dir / "shared";
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  const std::vector<unsigned char> bytes(100, 1);
  auto copy = cached_copy(folder, bytes, "cccc");
  ASSERT_FALSE(copy);
  EXPECT_NE(copy.error().find("not this user's folder alone"), std::string::npos) << copy.error();
}

}  // namespace
}  // namespace tessmar::launcher
