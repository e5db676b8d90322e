// Writing the export file: its exact text, and what a failed export leaves.
#include "commands/config_io/export_config.hpp"

#include <gtest/gtest.h>

#include "commands/config_io/import_config.hpp"
#include "infra/fs/atomic_write.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::commands::config_io {
namespace {

using core::config::AppConfig;
using core::json::Json;
using testing::TempDir;
using namespace std::chrono;

// 07:00:00.123 UTC; the milliseconds are not zero, so the exported time must show its fraction.
const system_clock::time_point kAt = sys_days{2026y / December / 16} + 7h + 123ms;

// Settings cut down to one entry in each of the lists set here, so that the golden text stays
// short but shows the form of every section.
AppConfig small_config() {
  AppConfig c = AppConfig::defaults();
  c.triggers.resize(1);
  c.rules = {core::config::AppRule{"rule-1", "Safari", core::config::RuleType::PauseWhenFrontmost, true}};
  c.displays = {core::config::DisplayConfig{"1", true, 60, {}, {}}};
  c.hotkeys.resize(1);
  // The token and the theme are set to values that differ from the rest of the text, so the golden
  // comparison fails if either section ever gets into the file.
  c.mcp.token = "secret";
  c.ui_theme.theme = "dark";
  return c;
}

// Only `config` is filled in, as an export asks nothing else of the engine. The settings are
// captured by value, so each call answers with the same ones.
EnginePort engine_with(AppConfig c) {
  EnginePort port;
  port.config = [c] { return Result<AppConfig>(c); };
  return port;
}

// A clock that stands still, which makes the exported time, and with it the file's text,
// predictable.
Clock fixed(system_clock::time_point t) {
  return [t] { return t; };
}

// Compared byte for byte, so indentation, key order and the absence of a last line break all
// count. Overrides without a value appear as null instead of being left out.
constexpr const char* kGolden = R"({
  "active_profile_id": "standard",
  "app": "tessmar",
  "displays": [
    {
      "display_id": "1",
      "enabled": true,
      "intensity_override": 60,
      "mode_override": null,
      "profile_id": null
    }
  ],
  "exported_at": "2026-12-16T07:00:00.123+00:00",
  "general": {
    "autostart": false,
    "follow_system_appearance": false,
    "language": "en",
    "no_focus_strategy": "KeepLastWindow",
    "pause_on_system_view": true,
    "reveal_modifier": "Ctrl+Alt",
    "start_minimized": false
  },
  "hotkeys": [
    {
      "accelerator": "Control+Alt+Super+H",
      "action": "Toggle",
      "enabled": true
    }
  ],
  "profiles": [
    {
      "animation": {
        "duration_ms": 180,
        "enabled": true
      },
      "appearance": null,
      "color": [
        0,
        0,
        0
      ],
      "focus_limit": 1,
      "focus_mode": "SingleWindow",
      "id": "standard",
      "intensity": 40,
      "name": "Standard"
    }
  ],
  "rules": [
    {
      "enabled": true,
      "id": "rule-1",
      "process_name": "Safari",
      "rule_type": "PauseWhenFrontmost"
    }
  ],
  "schema_version": 1,
  "triggers": [
    {
      "action": {
        "SetEnabled": {
          "enabled": true
        }
      },
      "enabled": true,
      "id": "preset-night-on",
      "name": "Night auto-dim",
      "trigger": {
        "TimeOfDay": {
          "time": "22:00"
        }
      }
    }
  ]
})";

// After a successful export the temporary file must be gone too, since it was renamed to the
// destination.
TEST(ExportConfig, GoldenFile) {
  TempDir dir;
  auto path = (dir / "tessmar-config.json").string();
  ASSERT_TRUE(export_config_command(engine_with(small_config()), path, fixed(kAt)));
  EXPECT_EQ(TempDir::read(path), kGolden);
  EXPECT_FALSE(std::filesystem::exists(infra::fs::temp_path_for(path)));
}

// Both exports start from equal defaults and their clocks are one second apart. Once `exported_at`
// is removed from each, the documents must be equal.
TEST(ExportConfig, TwoExportsDifferOnlyInTheTime) {
  TempDir dir;
  auto a = (dir / "a.json").string(), b = (dir / "b.json").string();
  ASSERT_TRUE(export_config_command(engine_with(AppConfig::defaults()), a, fixed(kAt)));
  ASSERT_TRUE(export_config_command(engine_with(AppConfig::defaults()), b, fixed(kAt + 1s)));
  Json ja = Json::parse(TempDir::read(a)), jb = Json::parse(TempDir::read(b));
  EXPECT_EQ(ja["exported_at"], "2026-12-16T07:00:00.123+00:00");
  EXPECT_EQ(jb["exported_at"], "2026-12-16T07:00:01.123+00:00");
  ja.erase("exported_at");
  jb.erase("exported_at");
  EXPECT_EQ(ja, jb);
}

// Each case makes a different step fail: asking the engine, writing the JSON text, or writing the
// file. The older export must survive all of them unchanged.
TEST(ExportConfig, Failures) {
  TempDir dir;
  auto older = dir.write("old.json", "an older export");
  auto file = dir.write("plain-file", "x");

  // This engine answers with an error, which must come back without the "EXPORT_WRITE_FAILED|"
  // prefix.
  EnginePort stopped;
  stopped.config = [] { return Result<AppConfig>(fail("engine reply timeout")); };

  // The bad byte stands at index 1, after the "a", which is the index the expected error names.
  AppConfig bad_text = AppConfig::defaults();
  bad_text.profiles.front().name = "a\xff";

  struct Case {
    const char* name;
    EnginePort engine;
    std::string path;
    std::string error;
  };
  // The first two cases aim at the older export itself, so they show that nothing is written
  // before the text is complete. The others give paths the file system refuses: a missing parent,
  // a parent that is a file, and a destination that is a folder.
  const std::vector<Case> cases = {
      {"engine", stopped, older.string(), "engine reply timeout"},
      {"writer", engine_with(bad_text), older.string(), "EXPORT_WRITE_FAILED|invalid UTF-8 byte at index 1: 0xFF"},
      {"missing folder", engine_with(AppConfig::defaults()), (dir / "no" / "x.json").string(),
       "EXPORT_WRITE_FAILED|No such file or directory (os error 2)"},
      {"folder is a file", engine_with(AppConfig::defaults()), (file / "x.json").string(),
       "EXPORT_WRITE_FAILED|Not a directory (os error 20)"},
      {"destination is a folder", engine_with(AppConfig::defaults()), dir.path().string(),
       "EXPORT_WRITE_FAILED|Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = export_config_command(c.engine, c.path, fixed(kAt));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(TempDir::read(older), "an older export");
  }

  // A write that fails half-way keeps the older file whole.
  std::filesystem::create_directory(infra::fs::temp_path_for(older));
  // A folder now occupies the temporary path, so the export fails there with "File exists" and
  // never gets to the rename.
  auto r = export_config_command(engine_with(AppConfig::defaults()), older.string(), fixed(kAt));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "EXPORT_WRITE_FAILED|File exists (os error 17)");
  EXPECT_EQ(TempDir::read(older), "an older export");
  // The folder has to go, or the next export to this path would fail in the same way.
  std::filesystem::remove(infra::fs::temp_path_for(older));

  // Replacing an older export.
  ASSERT_TRUE(export_config_command(engine_with(AppConfig::defaults()), older.string(), fixed(kAt)));
  EXPECT_EQ(Json::parse(TempDir::read(older))["app"], "tessmar");
}

// What an export writes, the import must read back equal, section by section. The import ends in a
// fake engine that only keeps what it is given.
TEST(ExportConfig, ExportThenImportGivesBackTheSections) {
  TempDir dir;
  auto path = (dir / "roundtrip.json").string();
  AppConfig source = small_config();
  // small_config keeps a single trigger; the full default list is put back to send more kinds
  // through the file.
  source.triggers = AppConfig::defaults().triggers;
  source.profiles.push_back(core::config::profile_from_template(core::config::ProfileTemplate::EyeCare));
  // The new profile gets a known id so that active_profile_id can name it, which shows that a
  // choice other than the default survives.
  source.profiles.back().id = "profile-1";
  source.active_profile_id = "profile-1";
  source.general.language = "de";
  ASSERT_TRUE(export_config_command(engine_with(source), path, fixed(kAt)));

  Json file = Json::parse(TempDir::read(path));
  for (auto key : {"version", "ui_theme", "mcp"}) EXPECT_FALSE(file.contains(key)) << key;

  // Stays empty if the engine is never asked, which the ASSERT below tells apart from wrong
  // contents.
  std::optional<core::ops::ImportedConfig> got;
  EnginePort sink;
  // after_import is left empty here, so this import also runs without the follow-up hook.
  sink.apply_import = [&](core::ops::ImportedConfig c) {
    got = std::move(c);
    return Result<void>();
  };
  auto summary = import_config_command(sink, path);
  ASSERT_TRUE(summary) << summary.error();
  // In order: 2 profiles (the standard one and the added one), 1 rule, 1 display, 1 hotkey and the
  // 5 default triggers.
  EXPECT_EQ(*summary, (ImportSummary{2, 1, 1, 1, 5}));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (core::ops::ImportedConfig{source.profiles, source.active_profile_id, source.rules, source.displays,
                                             source.hotkeys, source.general, source.triggers}));
}

}  // namespace
}  // namespace tessmar::commands::config_io
