#pragma once
// The tray's fixed texts in eight text sets, chosen by the normalised
// language: English (the default), Simplified Chinese, Traditional Chinese
// (zh-HK and zh-TW), French, German, Japanese, Korean and Russian. Pure
// functions, callable from any thread.

#include <string>
#include <string_view>

#include "core/engine/engine_state.hpp"

namespace tessmar::tray {

// The text of `key` in the set of `language` (normalised on every call, so
// the raw setting or a code both work); a key the set lacks comes from the
// English set, a key English lacks comes back as itself. Placeholders
// ("{v}", "{id}") are left in place.
std::string tr(std::string_view language, std::string_view key);

// Dimming off wins over a pause; a pause over the "status_on" line with the
// intensity in place of "{v}".
std::string status_text(std::string_view language, const core::engine::EngineState& state);

// "tessmar v" and the version: the same line in every language.
std::string version_text(std::string_view version);

// Every occurrence of `placeholder` in `text` replaced by `value`.
std::string replace_all(std::string text, std::string_view placeholder, std::string_view value);

}  // namespace tessmar::tray
