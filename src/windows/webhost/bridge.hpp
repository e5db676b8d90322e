#pragma once
// The page's messages and the host's replies in their wire form: the page
// posts one JSON text {"cmd": name, "args": {...}}; the host answers it
// exactly once with {"ok": true, "value": ...} or {"ok": false, "error": text}.
// Host → page, app events become one call of the page's dispatcher.

#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "ipc/answer.hpp"
#include "result.hpp"

namespace tessmar::windows::webhost {

// The page's message handler name (window.webkit.messageHandlers.tessmar).
inline constexpr const char* kMessageHandler = "tessmar";

struct Message {
  std::string cmd;
  core::json::Json args;  // always an object
};

// Reads a message; its error text is what the page gets back.
Result<Message> parse_message(std::string_view text);

// The reply's JSON text.
std::string reply_text(const ipc::Answer& answer);

// The script delivering one event: the page's dispatcher when installed, else
// the page's early-event queue. `payload_json` must be JSON (empty: null);
// anything else fails, so no text reaches the page as script.
Result<std::string> dispatch_script(std::string_view event, std::string_view payload_json);

// Run at document start in the main frame: the early-event queue.
std::string_view document_start_script();

}  // namespace tessmar::windows::webhost
