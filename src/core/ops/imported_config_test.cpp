/*
 * Reads ImportedConfig from its object and array forms and compares a short summary or the exact
 * error text.
 */
#include "core/ops/imported_config.hpp"

#include <gtest/gtest.h>

#include "core/json/json.hpp"

namespace tessmar::core::ops {
namespace {

constexpr const char* kEnglishGeneral = R"({"autostart":false,"no_focus_strategy":"Pause","language":"en"})";

TEST(ImportedConfigJson, FormsAndErrors) {
  // Dereferences the parse result unchecked, so each text given must be valid JSON.
  auto read = [](const std::string& text) -> std::string {
    auto r = json::read<ImportedConfig>(*json::parse(text));
    if (!r) return "ERR: " + r.error();
    return "ok triggers=" + std::to_string(r->triggers.size());
  };
  const std::string g = kEnglishGeneral;
  // The export's own header keys, such as `app`, are ignored, and the absent `triggers` reads as
  // empty.
  EXPECT_EQ(
      read(
          R"({"app":"tessmar","schema_version":1,"exported_at":"x","profiles":[],"active_profile_id":"a","rules":[],"displays":[],"hotkeys":[],"general":)" +
          g + "}"),
      "ok triggers=0");
  EXPECT_EQ(read(R"({"profiles":[],"active_profile_id":"a","rules":[],"displays":[],"hotkeys":[]})"),
            "ERR: missing field `general`");
  EXPECT_EQ(read("[]"), "ERR: invalid length 0, expected struct ImportedConfig with 7 elements");
  // Six elements are enough, since the seventh has a default; eight, as in the next case, are too
  // many.
  EXPECT_EQ(read("[[],\"a\",[],[],[]," + g + "]"), "ok triggers=0");
  EXPECT_EQ(read("[[],\"a\",[],[],[]," + g + ",[],1]"), "ERR: invalid length 8, expected fewer elements in array");
  EXPECT_EQ(read("5"), "ERR: invalid type: integer `5`, expected struct ImportedConfig");
}

}  // namespace
}  // namespace tessmar::core::ops
