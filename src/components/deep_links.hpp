#pragma once
// The deep-link component: URLs of the "tessmar" scheme reach the program as
// words of a launch (the desktop entry's Exec line ends in %u). Those of the
// first launch are kept until the set-up step listens; later ones arrive
// with second launches. Each batch is one app event "deep-link://new-url"
// whose payload is the JSON text of an array of the URL strings.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "components/component.hpp"

namespace tessmar::components {

inline constexpr std::string_view kDeepLinkScheme = "tessmar";
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

class DeepLinks final : public Component {
 public:
  using Listener = std::function<void(std::string_view payload_json)>;

  std::string_view name() const override { return "deep-link"; }

  // The words that are URLs of the scheme (its name in any letter case,
  // ":" and at least one more character, all of it UTF-8), in their order.
  static std::vector<std::string> urls_in(const std::vector<std::string>& words);

  // Sends one event with these URLs to the listeners, or keeps it until the
  // first listener comes. Nothing happens for an empty list. Any thread.
  void deliver(const std::vector<std::string>& urls);

  // Adds a listener; events kept so far go to it at once, in order.
  void listen(const Listener& listener);

 private:
  std::mutex mutex_;
  std::vector<Listener> listeners_;
  std::vector<std::string> pending_;
};

}  // namespace tessmar::components
