// Fuzzes the settings-edit reader and the settings side of an edit: any text
// either fails with an error or reads as an edit that the default settings
// accept or refuse without breaking.

#include "core/config/app_config.hpp"
#include "core/engine/settings_edit.hpp"
#include "core/json/json.hpp"
#include "core/ops/config_op.hpp"
#include "text_fuzzer.hpp"

using namespace tessmar::core;

void fuzz_text(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return;
  auto op = json::read<ops::ConfigOp>(*tree);
  if (!op) return;
  auto settings = config::AppConfig::defaults();
  const auto before = settings;
  auto effect = engine::edit_settings(settings, std::move(*op));
  if (!effect && !(settings == before)) fuzz_fail();  // a refused edit changes nothing
}
