#pragma once
// Reading one argument of the page's argument object: the value under
// exactly that key (other keys are ignored), in the form the command takes.
//
//   missing key    "invalid args `{key}` for command `{command}`: command {command} missing required key {key}"
//   wrong form     "invalid args `{key}` for command `{command}`: " and the reader's text, e.g.
//                  "invalid value: integer `256`, expected u8"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"
#include "core/ops/config_op.hpp"
#include "result.hpp"

namespace tessmar::ipc {

class PageArgs {
 public:
  PageArgs(std::string_view command, const core::json::Json& args) : command_(command), args_(args) {}

  Result<bool> boolean(std::string_view key) const;
  Result<std::uint8_t> u8(std::string_view key) const;
  Result<std::string> text(std::string_view key) const;
  Result<std::vector<std::string>> texts(std::string_view key) const;
  Result<core::ops::ConfigOp> config_op(std::string_view key) const;

 private:
  // The value under `key`, or the missing-key text.
  Result<const core::json::Json*> find(std::string_view key) const;
  std::string wrong_form(std::string_view key, std::string_view reader_text) const;
  template <class T>
  Result<T> read(std::string_view key) const;

  std::string_view command_;
  const core::json::Json& args_;
};

}  // namespace tessmar::ipc
