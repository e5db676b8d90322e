// The checks of an imported file, in their order, and what reaches the engine.
#include "commands/config_io/import_config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "commands/config_io/utf8.hpp"
#include "core/json/json.hpp"
#include "support/temp_dir.hpp"

namespace tessmar::commands::config_io {
namespace {

using core::json::Json;
using testing::TempDir;

// A fake engine that records what it was asked and answers `reply`.
struct FakeEngine {
  // Success unless a test sets an error.
  Result<void> reply;
  std::vector<core::ops::ImportedConfig> applied;
  int after = 0;

  // The callbacks point back to this object, so it must outlive the port and must not be moved
  // while the port is in use. `config` stays empty, since an import never asks for the current
  // settings.
  EnginePort port() {
    EnginePort p;
    p.apply_import = [this](core::ops::ImportedConfig c) {
      applied.push_back(std::move(c));
      return reply;
    };
    p.after_import = [this] { ++after; };
    return p;
  }
};

// Only some of the general settings are given; fields such as start_minimized are left out, and
// the import must still accept the document. The profile below likewise has no focus_limit or
// appearance.
const char* kGeneral = R"({"autostart":false,"no_focus_strategy":"Pause","language":"en"})";
const char* kProfile =
    R"({"id":"p1","name":"P","intensity":40,"color":[0,0,0],"animation":{"enabled":true,"duration_ms":180},"focus_mode":"SingleWindow"})";

// A valid export document; `edit` changes it before it is written.
Json document() {
  Json d = Json::object();
  d["app"] = "tessmar";
  d["schema_version"] = 1;
  d["exported_at"] = "2026-12-16T07:00:00+00:00";
  d["profiles"] = Json::array({Json::parse(kProfile)});
  d["active_profile_id"] = "p1";
  d["rules"] = Json::parse(R"([{"id":"r","process_name":"Safari","rule_type":"DimExempt","enabled":true}])");
  // Two displays against one entry in the other lists, so a summary that mixed up its counts would
  // show. The disabled one is counted as well.
  d["displays"] = Json::parse(R"([{"display_id":"1","enabled":true},{"display_id":"2","enabled":false}])");
  d["hotkeys"] = Json::parse(R"([{"action":"Toggle","accelerator":"Control+H","enabled":true}])");
  d["general"] = Json::parse(kGeneral);
  // The trigger names a profile that the file does not hold. The checks here let it through, as
  // they look at the form of each section and not at references between them.
  d["triggers"] = Json::parse(
      R"([{"id":"t","name":"T","enabled":true,"trigger":{"Interval":{"every_min":20}},"action":{"ActivateProfile":{"profile_id":"not-in-file"}}}])");
  return d;
}

// Each call starts from a fresh document, so an edit never carries over to another case.
Json with(std::function<void(Json&)> edit) {
  Json d = document();
  edit(d);
  return d;
}

// Every case writes or names one file, runs the whole import and compares a single text: "ok" with
// the summary, or the error.
TEST(ImportConfig, ChecksInOrder) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string content;  // written to the file unless `path` is set
    std::string expected;  // "ok {summary}" or the error text
    std::string path = {};
  };
  // 200 nested arrays. The error names column 129, the 129th bracket, so 128 levels are still
  // accepted.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // A FIFO without a writer would block an ordinary open for reading, so this case would hang the
  // test if the import waited on it.
  const auto fifo = dir / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Cases with two faults, or with one that a later check would also catch, fix the order of the
  // checks. An array document has no `app` to refuse and so fails on the schema version. In the
  // NUL case the string is built with its length, 3, to keep the bytes after the NUL; the error
  // column is the document's size plus 1, right where the NUL stands. Missing triggers count as 0,
  // while missing general settings are an error.
  const std::vector<Case> cases = {
      {"valid", document().dump(), R"(ok {"profiles":1,"rules":1,"displays":2,"hotkeys":1,"triggers":1})"},
      {"missing file", "", "IMPORT_READ_FAILED|No such file or directory (os error 2)",
       (dir / "missing.json").string()},
      {"folder", "", "IMPORT_READ_FAILED|Is a directory (os error 21)", dir.path().string()},
      {"FIFO (answers at once)", "", "IMPORT_READ_FAILED|not a regular file", fifo.string()},
      {"device", "", "IMPORT_READ_FAILED|not a regular file", "/dev/zero"},
      {"not UTF-8", "{\"app\":\"tess\xC3\x28\"}", "IMPORT_READ_FAILED|stream did not contain valid UTF-8"},
      {"not JSON", "tessmar",
       "IMPORT_INVALID_JSON|parse error at line 1, column 2: syntax error while parsing value - invalid literal; last read: 'te'"},
      {"empty", "",
       "IMPORT_INVALID_JSON|parse error at line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"NUL and more after the document", document().dump() + std::string("\0{}", 3),
       "IMPORT_INVALID_JSON|parse error at line 1, column " + std::to_string(document().dump().size() + 1) +
           ": syntax error while parsing value - unexpected NUL byte; expected end of input"},
      {"too deep", deep, "IMPORT_INVALID_JSON|recursion limit exceeded at line 1 column 129"},
      {"app in other case", with([](Json& d) { d["app"] = "Tessmar"; }).dump(), "IMPORT_WRONG_APP|Tessmar"},
      {"wrong app and schema", with([](Json& d) {
                                 // Both fields are wrong, and the expected error shows that `app`
                                 // is checked before the schema version.
                                 d["app"] = "other";
                                 d["schema_version"] = 2;
                               }).dump(),
       "IMPORT_WRONG_APP|other"},
      {"no app", with([](Json& d) { d.erase("app"); }).dump(),
       R"(ok {"profiles":1,"rules":1,"displays":2,"hotkeys":1,"triggers":1})"},
      {"app is a number", with([](Json& d) { d["app"] = 5; }).dump(),
       R"(ok {"profiles":1,"rules":1,"displays":2,"hotkeys":1,"triggers":1})"},
      {"schema 2", with([](Json& d) { d["schema_version"] = 2; }).dump(), "IMPORT_SCHEMA_MISMATCH|2|1"},
      {"schema 0", with([](Json& d) { d["schema_version"] = 0; }).dump(), "IMPORT_SCHEMA_MISMATCH|0|1"},
      {"schema missing", with([](Json& d) { d.erase("schema_version"); }).dump(), "IMPORT_SCHEMA_MISMATCH|missing|1"},
      {"schema 1.0", with([](Json& d) { d["schema_version"] = 1.0; }).dump(), "IMPORT_SCHEMA_MISMATCH|missing|1"},
      {"schema -1", with([](Json& d) { d["schema_version"] = -1; }).dump(), "IMPORT_SCHEMA_MISMATCH|missing|1"},
      {"schema string", with([](Json& d) { d["schema_version"] = "1"; }).dump(), "IMPORT_SCHEMA_MISMATCH|missing|1"},
      {"array document", R"(["tessmar",1])", "IMPORT_SCHEMA_MISMATCH|missing|1"},
      {"no general", with([](Json& d) { d.erase("general"); }).dump(), "IMPORT_INVALID|missing field `general`"},
      {"bad rule", with([](Json& d) { d["rules"][0]["rule_type"] = "Never"; }).dump(),
       "IMPORT_INVALID|unknown variant `Never`, expected `DimExempt` or `PauseWhenFrontmost`"},
      {"no triggers", with([](Json& d) { d.erase("triggers"); }).dump(),
       R"(ok {"profiles":1,"rules":1,"displays":2,"hotkeys":1,"triggers":0})"},
      {"no profiles (the engine decides)", with([](Json& d) { d["profiles"] = Json::array(); }).dump(),
       R"(ok {"profiles":0,"rules":1,"displays":2,"hotkeys":1,"triggers":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty `path` means that the content is written to import.json, which replaces the file of
    // the case before. The "empty" case therefore reads a file of no bytes, not a missing one.
    std::string path = c.path.empty() ? dir.write("import.json", c.content).string() : c.path;
    // A new engine for each case, so that its counters start at zero.
    FakeEngine engine;
    auto r = import_config_command(engine.port(), path);
    // Joins both outcomes into one text, so that an unexpected success or failure shows up as a
    // readable difference.
    std::string got = r ? "ok " + core::json::to_text(*r) : r.error();
    EXPECT_EQ(got, c.expected);
    // The engine and the follow-up work are reached only when every check passed.
    EXPECT_EQ(engine.applied.size(), r ? 1u : 0u);
    EXPECT_EQ(engine.after, r ? 1 : 0);
  }
}

// An empty profile list passes the file checks, so the decision is the engine's. The fake refuses
// with each text in turn, and the command must add no prefix to it.
TEST(ImportConfig, EngineErrorsAreHandedOnUnchanged) {
  TempDir dir;
  auto path = dir.write("import.json", with([](Json& d) { d["profiles"] = Json::array(); }).dump()).string();
  for (const char* error : {"IMPORT_NO_PROFILES", "IMPORT_HOTKEY_CONFLICT|Control+H", "engine reply timeout"}) {
    FakeEngine engine;
    engine.reply = fail(error);
    auto r = import_config_command(engine.port(), path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), error);
    // The engine was asked once and refused, so the follow-up work must not have run.
    EXPECT_EQ(engine.applied.size(), 1u);
    EXPECT_EQ(engine.after, 0);
  }
}

// One value from most sections is followed from the file into the engine call, which shows that
// the sections are not only counted but arrive with their contents.
TEST(ImportConfig, SectionsReachTheEngine) {
  TempDir dir;
  auto path = dir.write("import.json", document().dump(2)).string();
  FakeEngine engine;
  // The port is copied out so that its hook can be removed, while its apply_import still records
  // into `engine`.
  EnginePort port = engine.port();
  port.after_import = nullptr;  // the hook is optional
  ASSERT_TRUE(import_config_command(port, path));
  ASSERT_EQ(engine.applied.size(), 1u);
  const auto& got = engine.applied[0];
  EXPECT_EQ(got.active_profile_id, "p1");
  EXPECT_EQ(got.profiles.at(0).name, "P");
  EXPECT_EQ(got.rules.at(0).process_name, "Safari");
  // The second display is checked, so the order of the list matters as well.
  EXPECT_EQ(got.displays.at(1).display_id, "2");
  EXPECT_EQ(got.general.no_focus_strategy, core::config::NoFocusStrategy::Pause);
  EXPECT_EQ(got.triggers.at(0).id, "t");
}

// A file of exactly the limit is accepted, and one byte more is refused.
TEST(ImportConfig, SizeLimit) {
  TempDir dir;
  std::string body = document().dump();
  // Spaces after a JSON document are allowed, so the padding changes the size but not the meaning.
  // The body must be smaller than the limit, or the unsigned subtraction would wrap around.
  std::string at_limit = body + std::string(kMaxImportBytes - body.size(), ' ');
  FakeEngine engine;
  EXPECT_TRUE(import_config_command(engine.port(), dir.write("limit.json", at_limit).string()));
  // One more space takes the file past the limit; the text is still valid JSON, so only its size
  // can be the reason for the error.
  auto r = import_config_command(engine.port(), dir.write("over.json", at_limit + " ").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "IMPORT_READ_FAILED|file too large");
}

// Covers the borders of valid UTF-8: sequences of one to four bytes, the highest code point, and
// the forms that must be refused although their bits could be decoded.
TEST(Utf8, Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // C0 AF would decode to 0x2F, a slash, which fits in one byte, so the two-byte form is overlong.
  // ED A0 80 would be U+D800, the first surrogate. F4 8F BF BF is the last code point, and F4 90
  // 80 80 would be U+110000, one past it. The string with a NUL is given its length, 10, since it
  // would otherwise end after "nul".
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {std::string("nul\0inside", 10), true},
      {"\xC3\xA9", true},                  // é
      {"\xE2\x80\x94", true},              // em dash
      {"\xF0\x9F\x98\x80", true},          // emoji
      {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
      {"\xC3", false},                     // truncated
      {"\xE2\x80", false},                 // truncated
      {"\xC0\xAF", false},                 // overlong
      {"\xE0\x80\xAF", false},             // overlong
      {"\xF0\x80\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},             // surrogate
      {"\xF4\x90\x80\x80", false},         // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},                     // lone continuation
      {"\xFF", false},
      {"a\xC3\x28", false},                // bad continuation
  };
  // A failure prints the number of bytes and not the bytes themselves, which may not be printable
  // text.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << Json(c.bytes.size());
}

}  // namespace
}  // namespace tessmar::commands::config_io
