// Fuzzes the settings-edit reader and the settings side of an edit: any text
// either fails with an error or reads as an edit that the default settings
// accept or refuse without breaking.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config/app_config.hpp"
#include "core/engine/settings_edit.hpp"
#include "core/json/json.hpp"
#include "core/ops/config_op.hpp"

using namespace tessmar::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = json::parse(text);
  if (!tree) return 0;
  auto op = json::read<ops::ConfigOp>(*tree);
  if (!op) return 0;
  auto settings = config::AppConfig::defaults();
  const auto before = settings;
  auto effect = engine::edit_settings(settings, std::move(*op));
  if (!effect && !(settings == before)) __builtin_trap();  // a refused edit changes nothing
  return 0;
}
