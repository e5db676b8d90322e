#pragma once
// The one reader/writer kit of the settings records, the settings edits and the
// import.
//
// Reading works on a parsed document tree and yields the record or the text of
// the first failure, worded as the settings page and the logs expect
// ("missing field `id`", "invalid type: null, expected a sequence", ...).
// Writing yields either a document tree whose objects hold their keys in
// ascending byte order at every level (`to_tree`, for the store and the export
// file) or compact text with the keys in declaration order (`to_text`, for
// command replies and events).

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "result.hpp"

namespace tessmar::core::json {

using Json = nlohmann::json;                // objects keep keys in ascending byte order
using OrderedJson = nlohmann::ordered_json;  // objects keep insertion (declaration) order

// Deepest nesting accepted in outside JSON text.
inline constexpr int kMaxDepth = 128;

// Parses JSON text. Deeper nesting than kMaxDepth, trailing input (a NUL byte
// included) and syntax errors are errors; the text says what and where.
Result<Json> parse(std::string_view text);

// The record (or enumeration) of type T read from a document tree.
template <class T>
Result<T> read(const Json& tree);

// T as a document tree with sorted keys.
template <class T>
Json to_tree(const T& value);

// T as compact JSON text, keys in declaration order.
template <class T>
std::string to_text(const T& value);

// How the reader describes a JSON value in its error texts: "null",
// "boolean `true`", "integer `5`", "floating point `40.0`", "string \"x\"",
// "sequence", "map".
std::string describe(const Json& value);

// A text written as a double-quoted string with backslash escapes (the debug
// form used in log lines and error texts).
std::string quoted(std::string_view text);

// The shortest decimal form of a number that reads back exactly, with a
// fractional digit kept for whole numbers ("40.0").
std::string float_text(double value);

// Shortest decimal form without a forced fractional digit ("1512", "0.5").
std::string short_number(double value);

}  // namespace tessmar::core::json
