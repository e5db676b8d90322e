/*
 * Turns the page's text into commands, and the host's answers and events into text for the page.
 * Parsing runs with exceptions off, so malformed input comes back as a failed Result. An event's
 * name and payload are both written out as JSON before they enter the script, which keeps them
 * data.
 */
#include "windows/webhost/bridge.hpp"

namespace tessmar::windows::webhost {

using core::json::Json;

Result<Message> parse_message(std::string_view text) {
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("invalid bridge message: not a JSON object");
  auto cmd = j.find("cmd");
  if (cmd == j.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return fail("invalid bridge message: `cmd` must be a command name");
  Message m{cmd->get<std::string>(), Json::object()};
  // Missing or null `args` leave the empty object set above.
  if (auto args = j.find("args"); args != j.end() && !args->is_null()) {
    if (!args->is_object()) return fail("invalid bridge message: `args` must be an object");
    m.args = std::move(*args);
  }
  return m;
}

std::string reply_text(const ipc::Answer& answer) {
  // The value is spliced in unparsed, so answer->text must already be JSON.
  if (answer) return R"({"ok":true,"value":)" + (answer->text.empty() ? std::string("null") : answer->text) + "}";
  // `replace` substitutes invalid UTF-8, where the default handler would throw.
  return R"({"ok":false,"error":)" + Json(answer.error()).dump(-1, ' ', false, Json::error_handler_t::replace) + "}";
}

Result<std::string> dispatch_script(std::string_view event, std::string_view payload_json) {
  std::string payload = "null";
  if (!payload_json.empty()) {
    // OrderedJson keeps the payload's keys in the order they came.
    auto p = core::json::OrderedJson::parse(payload_json, nullptr, false);
    if (p.is_discarded()) return fail("event payload is not JSON");
    payload = p.dump(-1, ' ', false, core::json::OrderedJson::error_handler_t::replace);
  }
  const std::string name = Json(event).dump(-1, ' ', false, Json::error_handler_t::replace);
  return "(function(e,p){if(typeof window.__tessmarDispatch==='function'){window.__tessmarDispatch(e,p);}"
         "else{(window.__tessmarQueue=window.__tessmarQueue||[]).push([e,p]);}})(" +
         name + "," + payload + ");";
}

std::string_view document_start_script() { return "window.__tessmarQueue=window.__tessmarQueue||[];"; }

}  // namespace tessmar::windows::webhost
