/*
 * Passes a value's text through verbatim; in failure texts, invalid UTF-8 is replaced instead of
 * throwing.
 */
#include "ipc/answer.hpp"

namespace tessmar::ipc {

std::string wire_text(const Answer& answer) {
  if (answer) return answer->text;
  return core::json::OrderedJson(answer.error())
      .dump(-1, ' ', false, core::json::OrderedJson::error_handler_t::replace);
}

}  // namespace tessmar::ipc
