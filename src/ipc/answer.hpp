#pragma once
// One command's answer: a JSON value, or a failure text that the page
// receives as a JSON string, unchanged.

#include <expected>
#include <functional>
#include <string>

#include "core/json/json.hpp"

namespace tessmar::ipc {

// A JSON value as compact text. Records are written straight from their
// fields, so their keys keep declaration order.
struct JsonValue {
  std::string text;
  bool operator==(const JsonValue&) const = default;
};

using Answer = std::expected<JsonValue, std::string>;

// Receives the answer of one invocation, exactly once.
using AnswerFn = std::move_only_function<void(Answer)>;

inline JsonValue json_null() { return {"null"}; }
inline JsonValue json_value(const core::json::OrderedJson& value) { return {value.dump()}; }
inline JsonValue json_bool(bool value) { return {value ? "true" : "false"}; }
inline JsonValue json_string(std::string_view text) { return json_value(core::json::OrderedJson(text)); }

// What the caller on the other side receives: the value's text, or the
// failure text as a JSON string.
std::string wire_text(const Answer& answer);

}  // namespace tessmar::ipc
