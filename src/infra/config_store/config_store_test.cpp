// Loading, saving and backing up the settings in store.json, with the log
// lines each situation leaves.
#include "infra/config_store/config_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/json/json.hpp"
#include "infra/fs/atomic_write.hpp"
#include "infra/fs/read_file.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::infra::config_store {
namespace {

using core::config::AppConfig;
using core::json::Json;
using testing::TempDir;

// Gives each test its own folder and log capture. Tests compare the whole list of log lines, so an
// unexpected extra line fails them as well as a missing one.
class ConfigStoreTest : public ::testing::Test {
 protected:
  ConfigStoreTest() { log::set_stdout_enabled(false); }

  std::filesystem::path store_path() const { return dir_ / "store.json"; }
  std::filesystem::path backup_path() const { return dir_ / "store.json.bak"; }
  void write_store(std::string_view bytes) const { dir_.write("store.json", bytes); }
  // A ConfigStore as a fresh process sees it.
  ConfigStore fresh() {
    // ConfigStore keeps a reference to its registry, so each registry lives on the heap and stays
    // at its address while the vector grows. A new registry has no store open yet, so the file is
    // read again as after a restart.
    return ConfigStore(store_path(), *(registries_.emplace_back(std::make_unique<store::Registry>())));
  }
  std::string stored() const { return TempDir::read(store_path()); }
  // Renders each record as level, target and message, for example "WARN tessmar_lib store.json
  // saved again" would be one string, so one comparison covers all three.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& r : logs_.records())
      out.push_back(std::string(log::level_name(r.level)) + " " + r.target + " " + r.message);
    return out;
  }
  static std::string config_text(const AppConfig& c) { return core::json::to_tree(c).dump(); }

  // Members are destroyed in reverse order: the registries go first and the folder they point into
  // goes last.
  TempDir dir_;
  testing::LogCapture logs_;
  std::vector<std::unique_ptr<store::Registry>> registries_;
};

// Differs from the defaults in two places, so a test can tell settings that were really loaded
// from a fallback to defaults.
AppConfig custom_config() {
  AppConfig c = AppConfig::defaults();
  c.profiles.front().intensity = 70;
  c.general.language = "fr";
  return c;
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky, so a plain private file compares equal to 0600.
  return st.st_mode & 07777;
}

// A missing store file is the normal first start, not an error: loading logs nothing, holds
// nothing and leaves the folder as it was.
TEST_F(ConfigStoreTest, FirstStartGivesDefaultsSilentlyAndCreatesNothing) {
  auto cs = fresh();
  EXPECT_EQ(cs.load_config(), AppConfig::defaults());
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(std::filesystem::exists(store_path()));
  EXPECT_FALSE(cs.saves_held());
  // The first save brings the defaults to disk.
  cs.save_config(AppConfig::defaults());
  EXPECT_EQ(Json::parse(stored())["config"], core::json::to_tree(AppConfig::defaults()));
  EXPECT_TRUE(lines().empty());
}

TEST_F(ConfigStoreTest, StoredSettingsAreReturned) {
  // A braced list of pairs that start with a string becomes a JSON object, here one with the
  // single key "config".
  write_store(Json{{"config", core::json::to_tree(custom_config())}}.dump());
  auto cs = fresh();
  EXPECT_EQ(cs.load_config(), custom_config());
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(std::filesystem::exists(backup_path()));
}

// Neither content holds any settings, so there is nothing to back up. An empty file counts as an
// empty store, unlike text that fails to parse.
TEST_F(ConfigStoreTest, MissingConfigKeyOrEmptyFileGivesDefaultsSilently) {
  for (const char* content : {R"({"analyticsEnabled":false})", ""}) {
    write_store(content);
    auto cs = fresh();
    EXPECT_EQ(cs.load_config(), AppConfig::defaults());
    EXPECT_TRUE(lines().empty()) << content;
    EXPECT_FALSE(std::filesystem::exists(backup_path()));
    // Loading must not write the defaults back, so the file still has exactly the bytes put there.
    EXPECT_EQ(stored(), content);
  }
}

TEST_F(ConfigStoreTest, UnusableContentIsBackedUpThenReplacedByDefaults) {
  // The tree is otherwise complete, so the one missing field is the only reason for the refusal.
  Json no_general = core::json::to_tree(custom_config());
  no_general.erase("general");
  Json v2 = core::json::to_tree(custom_config());
  v2["version"] = 2;
  // 200 nested arrays go past the parser's depth limit; the expected message names column 129,
  // which is the 129th opening bracket.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  struct Case {
    std::string content;
    std::string warning;
    bool foreign_keys_survive;  // the store itself was usable
  };
  // The first three rows open as a store and fail only on "config"; the other four fail to open at
  // all. In the last row the settings text is 13 characters long, so the NUL is reported at column
  // 14.
  const std::vector<Case> cases = {
      {Json{{"config", no_general}, {"analyticsEnabled", false}}.dump(),
       "config parse failed: missing field `general` — falling back to defaults", true},
      {Json{{"config", v2}, {"analyticsEnabled", false}}.dump(),
       "config schema version mismatch: file v2, expected v1 — falling back to defaults", true},
      {R"({"config": 5, "analyticsEnabled": false})",
       "config parse failed: invalid type: integer `5`, expected struct AppConfig — falling back to defaults", true},
      {"this is not json",
       "store.json parse failed: parse error at line 1, column 2: syntax error while parsing value - invalid literal; "
       "last read: 'th' — falling back to defaults",
       false},
      {R"([{"config": {}}])",
       "store.json parse failed: invalid type: sequence, expected a map — falling back to defaults", false},
      {deep, "store.json parse failed: recursion limit exceeded at line 1 column 129 — falling back to defaults",
       false},
      // Valid settings, a NUL and more bytes: the tail would be lost by the first save.
      {R"({"config":{}})" + std::string("\0{\"more\": true}", 16),
       "store.json parse failed: parse error at line 1, column 14: syntax error while parsing value - unexpected NUL "
       "byte; expected end of input — falling back to defaults",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    logs_.clear();
    write_store(c.content);
    auto cs = fresh();
    EXPECT_EQ(cs.load_config(), AppConfig::defaults());
    // The order matters: first the cause, then the backup, and no error line, since a successful
    // backup leaves saves allowed.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "WARN tessmar_lib " + c.warning,
                           "WARN tessmar_lib store.json backed up to " + backup_path().string(),
                       }));
    // The copy must be byte for byte, including the row with a NUL inside, and must have replaced
    // the backup left by the row before.
    EXPECT_EQ(TempDir::read(backup_path()), c.content);
    EXPECT_EQ(mode_of(backup_path()), 0600u);
    EXPECT_FALSE(cs.saves_held());
    EXPECT_EQ(stored(), c.content);  // loading writes nothing

    cs.save_config(AppConfig::defaults());
    Json saved = Json::parse(stored());
    EXPECT_EQ(saved["config"], core::json::to_tree(AppConfig::defaults()));
    // In the first three rows the flag sits beside "config" and a save replaces only "config"; the
    // other four rows do not contain the flag.
    EXPECT_EQ(saved.contains("analyticsEnabled"), c.foreign_keys_survive);
    EXPECT_EQ(mode_of(store_path()), 0600u);
  }
}

// Settings without an active profile would dim nothing while dimming is on:
// they are kept with one made active, a warning says so, and nothing is
// backed up or written until the first save.
TEST_F(ConfigStoreTest, SettingsWithoutAnActiveProfileGetOneAndAreKept) {
  // make damages the custom settings before they are stored, and expected applies the repair to
  // that same damaged copy, so the comparison also proves that nothing else changed.
  struct Case {
    std::string name;
    std::function<void(AppConfig&)> make;
    std::string warning;
    std::function<void(AppConfig&)> expected;  // from the stored settings
  };
  const std::vector<Case> cases = {
      {"an active id that names no profile", [](AppConfig& c) { c.active_profile_id = "gone"; },
       "config repaired: the active profile id names no profile; the first profile is the active one",
       [](AppConfig& c) { c.active_profile_id = c.profiles.front().id; }},
      {"no profiles", [](AppConfig& c) { c.profiles.clear(); },
       "config repaired: the profile list is empty; the default profile is added as the active one",
       [](AppConfig& c) {
         c.profiles = {core::config::Profile::defaults()};
         c.active_profile_id = c.profiles.front().id;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.clear();
    AppConfig stored_config = custom_config();
    c.make(stored_config);
    const std::string content = Json{{"config", core::json::to_tree(stored_config)}}.dump();
    write_store(content);
    auto cs = fresh();
    // Starts from the stored settings and not from the defaults: language "fr" must survive in
    // both rows, and intensity 70 in the row that keeps its profiles.
    AppConfig expected = stored_config;
    c.expected(expected);
    const AppConfig loaded = cs.load_config();
    EXPECT_EQ(loaded, expected);
    // active_profile gives a null pointer when the active id matches no profile, which is the
    // state the repair has to remove.
    EXPECT_NE(loaded.active_profile(), nullptr);
    EXPECT_EQ(lines(), (std::vector<std::string>{"WARN tessmar_lib " + c.warning}));
    EXPECT_FALSE(std::filesystem::exists(backup_path()));
    EXPECT_EQ(stored(), content);  // loading writes nothing
    EXPECT_FALSE(cs.saves_held());
  }
}

TEST_F(ConfigStoreTest, SecondBackupReplacesTheFirst) {
  write_store("first broken store");
  fresh().load_config();
  EXPECT_EQ(TempDir::read(backup_path()), "first broken store");
  // This is valid JSON with the expected version but without the other settings, so it fails while
  // "config" is read, whereas the first content fails while the store is opened. Both ways lead to
  // the same backup.
  write_store(R"({"config": {"version": 1}})");
  fresh().load_config();
  EXPECT_EQ(TempDir::read(backup_path()), R"({"config": {"version": 1}})");
  // The atomic write goes through a temporary file next to its target, which must not be left
  // behind.
  EXPECT_FALSE(std::filesystem::exists(fs::temp_path_for(backup_path())));
}

// Every object's keys are in ascending order, at every level.
void expect_sorted(const core::json::OrderedJson& j, const std::string& where) {
  if (j.is_object()) {
    std::string previous;
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) {
        // Strictly less, so a repeated key would fail too. The first key of an object has nothing
        // to be compared with.
        EXPECT_LT(previous, it.key()) << where;
      }
      previous = it.key();
      first = false;
      expect_sorted(it.value(), where + "." + it.key());
    }
  } else if (j.is_array()) {
    for (const auto& e : j) expect_sorted(e, where + "[]");
  }
}

TEST_F(ConfigStoreTest, SaveKeepsForeignKeysAndSortsConfig) {
  // The number 7 is no settings object, so loading falls back to defaults, but the store opens and
  // keeps both other keys. "zz_other" has its keys out of order on purpose.
  write_store(R"({"analyticsEnabled": false, "zz_other": {"b": 1, "a": [2]}, "config": 7})");
  // Someone else's key must survive even though "config" was unusable.
  auto cs = fresh();
  cs.load_config();
  // Drops the warning and backup lines of the load, so the check for no lines further down covers
  // only the saves and the reload.
  logs_.clear();
  cs.save_config(custom_config());
  // The second save goes over the store's own output and must be as silent as the first.
  cs.save_config(custom_config());
  // The ordered form keeps the keys as they stand in the file; a tree that sorts its keys would
  // make the order check below pass on any input.
  auto saved = core::json::OrderedJson::parse(stored());
  EXPECT_EQ(saved["analyticsEnabled"], false);
  // Written as b, a and read back as a, b: the values of foreign keys are kept, but their object
  // keys are sorted as well.
  EXPECT_EQ(saved["zz_other"].dump(), R"({"a":[2],"b":1})");
  expect_sorted(saved["config"], "config");
  EXPECT_EQ(fresh().load_config(), custom_config());
  EXPECT_TRUE(lines().empty());
  // Two-space indentation.
  EXPECT_TRUE(stored().starts_with("{\n  \"analyticsEnabled\": false,\n  \"config\": {\n    \"active_profile_id\""))
      << stored();
}

TEST_F(ConfigStoreTest, SaveFailuresAreLoggedOncePerChange) {
  write_store(Json{{"config", core::json::to_tree(custom_config())}}.dump());
  auto cs = fresh();
  // The load has to succeed first, so that the failures below come from writing alone.
  ASSERT_EQ(cs.load_config(), custom_config());
  const std::string before = stored();
  const auto temp = fs::temp_path_for(store_path());

  std::filesystem::create_directory(temp);  // the temporary file cannot be written
  AppConfig changed = AppConfig::defaults();
  cs.save_config(changed);
  cs.save_config(changed);
  cs.save_config(changed);
  // The failure happens at the temporary file, before the store is touched, so the old content is
  // still complete.
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"WARN tessmar_lib failed to save store.json: File exists (os error 17)"}));

  std::filesystem::remove(temp);
  cs.save_config(changed);
  cs.save_config(changed);
  EXPECT_EQ(Json::parse(stored())["config"], core::json::to_tree(changed));
  // Two saves worked, but only the first of them changed the outcome, so one line is added to the
  // warning.
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1], "INFO tessmar_lib store.json saved again");

  std::filesystem::create_directory(temp);
  cs.save_config(custom_config());
  // A failure after a recovery counts as a new change and is logged again, which makes the third
  // line.
  EXPECT_EQ(lines().size(), 3u);
  // The store still has the settings of the last save that worked, not those just refused.
  EXPECT_EQ(Json::parse(stored())["config"], core::json::to_tree(changed));
  // A failed save is not a reason to hold saves; otherwise the recovery above could not happen.
  EXPECT_FALSE(cs.saves_held());
}

// Loading happens while the file is merely missing, and the folder appears afterwards. This gives
// an ordinary failed save with a warning, whereas a folder already there at load time holds the
// saves.
TEST_F(ConfigStoreTest, TargetReplacedByFolderFailsTheSaveAndKeepsIt) {
  auto cs = fresh();
  cs.load_config();
  std::filesystem::create_directory(store_path());
  dir_.write("store.json/inside", "x");
  cs.save_config(AppConfig::defaults());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{"WARN tessmar_lib failed to save store.json: Is a directory (os error 21)"}));
  // The file inside shows that the folder was neither removed nor emptied to make room for the
  // store.
  EXPECT_EQ(TempDir::read(store_path() / "inside"), "x");
}

TEST_F(ConfigStoreTest, UnreadableStoreIsLeftAloneAndSavesAreHeld) {
  std::filesystem::create_directory(store_path());
  auto cs = fresh();
  EXPECT_EQ(cs.load_config(), AppConfig::defaults());
  EXPECT_TRUE(cs.saves_held());
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                "ERROR tessmar_lib cannot read " + store_path().string() +
                    ": Is a directory (os error 21); leaving it untouched — settings changes will not be saved "
                    "until the next start",
            }));
  // Even when the file becomes readable later in the run, it is not overwritten.
  std::filesystem::remove(store_path());
  write_store(R"({"config": "the user's settings"})");
  cs.save_config(AppConfig::defaults());
  EXPECT_EQ(stored(), R"({"config": "the user's settings"})");
  EXPECT_FALSE(std::filesystem::exists(backup_path()));
  // A held save returns before it reaches any logging, so the error from the load stays the only
  // line.
  EXPECT_EQ(lines().size(), 1u);
}

// A store that is no regular file, or too large to be settings, answers at
// once and is treated as unreadable: left as it is, saves held for the run,
// one error line naming the store.
TEST_F(ConfigStoreTest, SpecialOrHugeStoreIsLeftAloneAndSavesAreHeld) {
  struct Case {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  };
  // A plain read would hang on the first two: opening a FIFO for reading waits for a writer, and
  // /dev/zero has no end. The third is one byte over the limit.
  const std::vector<Case> cases = {
      {"FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"larger than 16 MiB",
       [](const std::filesystem::path& p) {
         std::ofstream(p) << "{}";
         std::filesystem::resize_file(p, fs::kMaxSettingsFileBytes + 1);  // sparse: no disk used
       },
       "file too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logs_.clear();
    // Takes away what the previous row made; for the link it removes the link itself, not its
    // target. In the first row there is nothing to remove, which is no error.
    std::filesystem::remove(store_path());
    c.make(store_path());
    // symlink_status does not follow links, so the second row is remembered as a link and not as
    // the device behind it.
    const auto status = std::filesystem::symlink_status(store_path());
    auto cs = fresh();
    EXPECT_EQ(cs.load_config(), AppConfig::defaults());
    EXPECT_TRUE(cs.saves_held());
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "ERROR tessmar_lib cannot read " + store_path().string() + ": " + c.reason +
                               "; leaving it untouched — settings changes will not be saved until the next start",
                       }));
    cs.save_config(custom_config());
    // A save that went through would have put a regular file here, so an unchanged type shows it
    // for the FIFO and the link.
    EXPECT_EQ(std::filesystem::symlink_status(store_path()).type(), status.type()) << "left as it was";
    EXPECT_FALSE(std::filesystem::exists(backup_path()));
    EXPECT_EQ(lines().size(), 1u);
  }
}

TEST_F(ConfigStoreTest, FailedBackupHoldsSaves) {
  // One content fails while the settings are read and the other while the store is opened; a
  // failed backup must hold saves on both paths.
  const std::vector<std::string> contents = {
      R"({"config": {"version": 1}})",  // unusable settings
      "not json",                        // unusable store
  };
  for (const auto& content : contents) {
    SCOPED_TRACE(content);
    logs_.clear();
    write_store(content);
    // In the second round the path is still the folder of the first one; remove_all accepts a
    // file, a folder or nothing there.
    std::filesystem::remove_all(backup_path());
    std::filesystem::create_directory(backup_path());  // the backup cannot be put in place
    auto cs = fresh();
    EXPECT_EQ(cs.load_config(), AppConfig::defaults());
    EXPECT_TRUE(cs.saves_held());
    auto l = lines();
    // The lines are the cause, the failed copy and the hold. The cause differs between the two
    // contents, so only the other two are compared as text.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1],
              "WARN tessmar_lib failed to back up store.json before default fallback: Is a directory (os error 21)");
    EXPECT_EQ(
        l[2],
        "ERROR tessmar_lib store.json could not be backed up; leaving it untouched — settings changes will not be "
        "saved until the next start");
    cs.save_config(AppConfig::defaults());
    // With no backup the store is the only copy of the user's content, so the save must leave it
    // as it is.
    EXPECT_EQ(stored(), content);
    EXPECT_EQ(lines().size(), 3u);
  }
}

TEST_F(ConfigStoreTest, NoDataFolderMeansDefaultsAndHeldSaves) {
  store::Registry reg;
  // This environment answers that each variable is unset, so no data folder can be found and the
  // ConfigStore gets the reason instead of a path.
  auto cs = ConfigStore::in_app_data([](std::string_view) { return std::optional<std::string>(); }, reg);
  EXPECT_EQ(cs.load_config(), AppConfig::defaults());
  EXPECT_TRUE(cs.saves_held());
  ASSERT_EQ(logs_.messages(log::Level::Error).size(), 1u);
  // Only the prefix is compared, because the rest is the reason given by the path lookup.
  EXPECT_TRUE(logs_.messages(log::Level::Error)[0].starts_with("cannot locate store.json: "));
  // Without a store path there is nothing to copy, so the answer is false before any file is read.
  EXPECT_FALSE(cs.backup_store());
  cs.save_config(AppConfig::defaults());
}

TEST_F(ConfigStoreTest, InAppDataUsesTheDataFolder) {
  store::Registry reg;
  const std::string data = dir_.path().string();
  auto cs = ConfigStore::in_app_data(
      [&](std::string_view name) { return name == "XDG_DATA_HOME" ? std::optional<std::string>(data) : std::nullopt; },
      reg);
  cs.load_config();
  cs.save_config(custom_config());
  // The test does not create the application folder, so the save has to make it under the given
  // data folder.
  auto file = dir_.path() / "com.tessmar.app" / "store.json";
  EXPECT_EQ(Json::parse(TempDir::read(file))["config"], core::json::to_tree(custom_config()));
}

// A missing store is fine for loading but not for a backup: answering true would claim a copy that
// does not exist.
TEST_F(ConfigStoreTest, BackupOfAMissingStoreFails) {
  auto cs = fresh();
  EXPECT_FALSE(cs.backup_store());
  EXPECT_EQ(lines(), (std::vector<std::string>{"WARN tessmar_lib failed to back up store.json before default fallback: "
                                               "No such file or directory (os error 2)"}));
}

}  // namespace
}  // namespace tessmar::infra::config_store
