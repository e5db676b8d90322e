#pragma once
// The raw bytes of a request head (start line and header fields, up to and
// including the empty line), as the client sent them. The HTTP reader trims
// blanks from the end of every field value; the token check must see them.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessmar::infra::mcp {

// Where the head in `bytes` ends (just after its empty line), or npos while
// it is incomplete. `from` is where the search may start: the caller has
// already searched the bytes before it (a resumed search sees nothing twice).
std::size_t request_head_end(std::string_view bytes, std::size_t from = 0);

// The value of the first field named `name` (letter case ignored) in a whole
// head the HTTP reader has accepted: the bytes after the colon and the blanks
// that follow it, up to the end of the line. Blanks at the end are kept. A
// value folded over further lines keeps their line breaks, so that no token
// check can pass it. None when no such field is there.
std::optional<std::string_view> raw_field_value(std::string_view head, std::string_view name);

}  // namespace tessmar::infra::mcp
