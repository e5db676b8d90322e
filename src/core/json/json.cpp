/*
 * Parses JSON text into a tree and supplies the wording and tag lookup used when a tree is turned
 * into typed values. Text passes a bracket-depth scan, then the parser, then a check for a
 * trailing NUL, and the first failure ends the read with its message. Unions are read in two
 * steps: read_tag picks the variant and hands on a pointer to its payload, and one of the payload
 * functions checks that payload's shape. The remaining functions format numbers, strings and value
 * kinds for error texts.
 */
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/json/codec.hpp"

namespace tessmar::core::json {

namespace {

// Rejects nesting deeper than kMaxDepth before the parser sees the text, so a
// hostile document cannot exhaust the stack anywhere downstream.
std::optional<std::string> depth_error(std::string_view text) {
  // Counts only brackets outside strings, so 128 open brackets pass and the 129th fails. A stray
  // closer can take the count below zero, which is left for the parser to reject.
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  std::size_t line = 1, column = 0;
  for (char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      // The next byte raises this to 1, so columns count bytes from 1 on each line.
      column = 0;
    }
    // The escape flag lasts one byte, so in "a\"[" the escaped quote doesn't end the string and
    // the bracket isn't counted.
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth)
        return "recursion limit exceeded at line " + std::to_string(line) + " column " + std::to_string(column);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

std::string strip_exception_prefix(std::string what) {
  if (!what.empty() && what.front() == '[') {
    // Exception texts open with a bracketed id such as "[json.exception.parse_error.101] ". Only
    // that is cut, and a text without "] " stays whole.
    auto close = what.find("] ");
    if (close != std::string::npos) what.erase(0, close + 2);
  }
  return what;
}

// The parser takes a NUL byte for the end of the input. After a complete
// value (anywhere else the parse fails already) it is trailing input like
// any other byte, and the whole text is refused.
std::optional<std::string> trailing_nul_error(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return std::nullopt;
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < nul; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "parse error at line " + std::to_string(line) + ", column " + std::to_string(nul - line_start + 1) +
         ": syntax error while parsing value - unexpected NUL byte; expected end of input";
}

}  // namespace

Result<Json> parse(std::string_view text) {
  if (auto e = depth_error(text)) return fail(std::move(*e));
  Json value;
  try {
    value = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return fail(strip_exception_prefix(e.what()));
  }
  // Runs only once the parser has succeeded, so a NUL inside a value keeps the parser's own
  // message and one found here must follow a complete value.
  if (auto e = trailing_nul_error(text)) return fail(std::move(*e));
  return value;
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  // Read as unsigned so that bytes from 0x80 up don't turn negative and match the control range;
  // UTF-8 passes through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string short_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Fixed notation of the largest double takes 309 digits and tiny values need over 300 places, so
  // the buffer must stay this large.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  // to_chars writes no terminating NUL, so the end pointer sets the length.
  return std::string(buf, res.ptr);
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  std::string s(sci, res.ptr);
  auto e = s.find('e');
  // Scientific form gives the decimal exponent directly: 40.0 becomes "4e+01", and stoi reads
  // "+01" as 1.
  int exponent = std::stoi(s.substr(e + 1));
  // Exponents -5 to 15 print in fixed form, so 1e15 gives "1000000000000000.0" while 1e16 gives
  // "1e16".
  if (value == 0 || (exponent >= -5 && exponent < 16)) {
    std::string f = short_number(value);
    if (f.find('.') == std::string::npos) f += ".0";
    return f;
  }
  std::string mantissa = s.substr(0, e);
  // Rebuilding the exponent drops the plus sign and leading zeros: "1e+300" becomes "1e300".
  return mantissa + "e" + std::to_string(exponent);
}

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The parser stores non-negative integers as unsigned and negative ones as signed; separate
    // cases keep the full range of both.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + json::quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unknown value";
  }
}

std::string alternatives(std::span<const std::string_view> names) {
  auto tick = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return tick(names[0]);
  if (names.size() == 2) return tick(names[0]) + " or " + tick(names[1]);
  std::string s = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) s += ", ";
    s += tick(names[i]);
  }
  return s;
}

// Accepts "name" or {"name": payload} and returns the position in names. The payload pointer
// refers into j, so the tree must outlive the Tag.
Result<Tag> read_tag(const Json& j, std::span<const std::string_view> names) {
  auto find = [&](const std::string& s) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) return i;
    return std::nullopt;
  };
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    auto i = find(s);
    if (!i) return fail(unknown_variant(s, names));
    // A null pointer means no payload was written, which differs from a pointer to a JSON null in
    // {"name": null}.
    return Tag{*i, nullptr};
  }
  if (j.is_object()) {
    if (j.size() != 1) return fail("invalid value: map, expected map with a single key");
    auto it = j.begin();
    auto i = find(it.key());
    if (!i) return fail(unknown_variant(it.key(), names));
    return Tag{*i, &it.value()};
  }
  return fail(invalid_type(j, "string or map"));
}

Result<void> unit_payload(const Tag& tag) {
  // An explicit null counts as no payload here.
  if (tag.payload && !tag.payload->is_null()) return fail(invalid_type(*tag.payload, "unit"));
  return {};
}

Result<const Json*> newtype_payload(const Tag& tag) {
  // Only a bare string fails; a JSON null is passed on for the caller to judge.
  if (!tag.payload) return fail("invalid type: unit variant, expected newtype variant");
  return tag.payload;
}

Result<const Json*> struct_payload(const Tag& tag) {
  if (!tag.payload) return fail("invalid type: unit variant, expected struct variant");
  if (!tag.payload->is_object()) return fail(invalid_type(*tag.payload, "struct variant"));
  return tag.payload;
}

}  // namespace tessmar::core::json
