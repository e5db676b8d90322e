/*
 * Looks up one value of a page's argument object and converts it to the type a command takes. A
 * shared lookup yields a pointer into the object itself, the reader works from there, and either
 * failure comes back as text naming both key and command. The object is held by reference, so it
 * must outlive the reader.
 */
#include "ipc/page_args.hpp"

#include <fmt/format.h>

#include "core/json/codec.hpp"

// Defined with the settings edits' schema.
namespace tessmar::core::json {
extern template Result<ops::ConfigOp> read<ops::ConfigOp>(const Json&);
}

namespace tessmar::ipc {

Result<const core::json::Json*> PageArgs::find(std::string_view key) const {
  // An array or null in place of an object counts as a missing key, so `[]` and `{}` give the same
  // text.
  if (args_.is_object()) {
    if (auto it = args_.find(key); it != args_.end()) return &*it;
  }
  return fail(fmt::format("invalid args `{}` for command `{}`: command {} missing required key {}", key, command_,
                          command_, key));
}

std::string PageArgs::wrong_form(std::string_view key, std::string_view reader_text) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reader_text);
}

template <class T>
Result<T> PageArgs::read(std::string_view key) const {
  auto value = find(key);
  if (!value) return fail(std::move(value.error()));
  auto read = core::json::Codec<T>::read(**value);
  if (!read) return fail(wrong_form(key, read.error()));
  return read;
}

Result<bool> PageArgs::boolean(std::string_view key) const { return read<bool>(key); }
Result<std::uint8_t> PageArgs::u8(std::string_view key) const { return read<std::uint8_t>(key); }
Result<std::string> PageArgs::text(std::string_view key) const { return read<std::string>(key); }
Result<std::vector<std::string>> PageArgs::texts(std::string_view key) const {
  return read<std::vector<std::string>>(key);
}

Result<core::ops::ConfigOp> PageArgs::config_op(std::string_view key) const {
  auto value = find(key);
  if (!value) return fail(std::move(value.error()));
  // Goes through the `read` declared extern at the top instead of `Codec<T>`, but keeps the same
  // two error texts.
  auto op = core::json::read<core::ops::ConfigOp>(**value);
  if (!op) return fail(wrong_form(key, op.error()));
  return op;
}

}  // namespace tessmar::ipc
