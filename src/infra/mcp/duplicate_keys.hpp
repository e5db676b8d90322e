#pragma once
// The document-tree reader keeps the last of repeated keys silently; this
// pass over the raw text finds the keys a tool call's arguments repeat.

#include <set>
#include <string>
#include <string_view>

namespace tessmar::infra::mcp {

// The keys that occur more than once in the object at "params" ->
// "arguments" of the message text (its last occurrence, which is the one the
// tree reader keeps). Empty for text that does not parse.
std::set<std::string> duplicate_argument_keys(std::string_view message);

}  // namespace tessmar::infra::mcp
