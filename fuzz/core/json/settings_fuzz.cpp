// Fuzzes the JSON kit and the settings reader: any text either fails with an
// error or reads as settings whose written form reads back as the same
// settings.

#include "core/config/app_config.hpp"
#include "core/json/json.hpp"
#include "text_fuzzer.hpp"

using namespace tessmar::core;

void fuzz_text(std::string_view text) {
  auto tree = json::parse(text);
  if (!tree) return;
  auto settings = json::read<config::AppConfig>(*tree);
  if (!settings) return;
  auto again = json::parse(json::to_text(*settings));
  if (!again) fuzz_fail();
  auto reread = json::read<config::AppConfig>(*again);
  if (!reread || json::to_text(*reread) != json::to_text(*settings)) fuzz_fail();
}
