#pragma once
// The payload of a "deep-link://new-url" event: the JSON text of an array of
// strings, each an absolute URL. Read with Boost.URL (RFC 3986 grammar); each
// URL comes back serialised with its scheme in lower case. The payload is
// taken whole or not at all.

#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tessmar::automation {

// The serialised URLs in payload order, or why the payload is refused.
Result<std::vector<std::string>> deep_link_urls(std::string_view payload_json);

}  // namespace tessmar::automation
