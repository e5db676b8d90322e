#pragma once
// The payload of a "deep-link://new-url" event: the JSON text of an array of
// strings, each an absolute URL. Each is read as the URL Standard reads it
// (read_absolute_url) and comes back in its serialised form. The payload is
// taken whole or not at all: one entry that is no URL refuses it.

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tessmar::automation {

// The serialised URLs in payload order, or why the payload is refused.
Result<std::vector<std::string>> deep_link_urls(std::string_view payload_json);

}  // namespace tessmar::automation
