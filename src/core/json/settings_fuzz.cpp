// Fuzzes the JSON kit and the settings reader: any text either fails with an
// error or reads as settings whose written form reads back as the same
// settings.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/config/app_config.hpp"
#include "core/json/json.hpp"

using namespace tessmar::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = json::parse(text);
  if (!tree) return 0;
  auto settings = json::read<config::AppConfig>(*tree);
  if (!settings) return 0;
  auto again = json::parse(json::to_text(*settings));
  if (!again) __builtin_trap();
  auto reread = json::read<config::AppConfig>(*again);
  if (!reread || json::to_text(*reread) != json::to_text(*settings)) __builtin_trap();
  return 0;
}
