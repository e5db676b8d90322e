/*
 * Turns a later launch into a deep-link delivery and a call to the connected word handler. The
 * handler can run before connect() or before the engine handle is shared, so it checks each target
 * before using it.
 */
#include "app/second_launch.hpp"

#include <nlohmann/json.hpp>

#include "log/log.hpp"

namespace tessmar::app {

LaunchWords launch_words(const components::Launch& launch) {
  LaunchWords out;
  // The size check keeps begin() + 1 valid when args is empty; {"app", "a", "b"} gives {"a", "b"}.
  if (launch.args.size() > 1) out.words.assign(launch.args.begin() + 1, launch.args.end());
  out.working_dir = launch.working_dir;
  return out;
}

void SecondLaunchHandler::connect(components::DeepLinks* deep_links, CarryOutWords carry_out_words) {
  deep_links_ = deep_links;
  carry_out_words_ = std::move(carry_out_words);
}

void SecondLaunchHandler::operator()(const components::Launch& launch) {
  LaunchWords words = launch_words(launch);
  // With the replace handler, words that are not valid UTF-8 are logged with substitutes; the
  // default handler would throw.
  log::debug(kSetupTarget, "second launch with {} word(s) {} from {}", words.words.size(),
             nlohmann::json(words.words).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
             words.working_dir.string());
  if (deep_links_ != nullptr) deep_links_->deliver(components::DeepLinks::urls_in(words.words));
  auto handle = shared_.get<EngineHandle>();
  if (!handle) {
    if (!words.words.empty()) log::debug(kSetupTarget, "second launch before start-up finished: its words are dropped");
    return;
  }
  if (carry_out_words_) carry_out_words_(*handle, words);
}

}  // namespace tessmar::app
