/*
 * Reads a payload as a JSON array and passes its strings one by one to the URL reader, stopping at
 * the first entry that fails.
 */
#include "automation/deep_link_payload.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "automation/absolute_url.hpp"

namespace tessmar::automation {

Result<std::vector<std::string>> deep_link_urls(std::string_view payload_json) {
  // With exceptions off, bad JSON gives a discarded value. It must be tested first, or it would be
  // reported as "not a JSON array".
  const auto parsed = nlohmann::json::parse(payload_json, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return fail("the payload is not JSON");
  if (!parsed.is_array()) return fail("the payload is not a JSON array");
  std::vector<std::string> out;
  out.reserve(parsed.size());
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const auto& entry = parsed[i];
    if (!entry.is_string()) return fail(fmt::format("entry {} is not a string", i));
    // Refers into parsed, so no string is copied.
    const auto& text = entry.get_ref<const std::string&>();
    auto url = read_absolute_url(text);
    if (!url) return fail(fmt::format("entry {} is not an absolute URL: {}", i, url.error()));
    out.push_back(std::move(*url));
  }
  return out;
}

}  // namespace tessmar::automation
