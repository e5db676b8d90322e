#pragma once
// A global-shortcut backend for tests: it parses accelerators like the real
// one, refuses a shortcut already registered (by its parsed form) and one
// named in `taken` (as another program would hold it), and lets the test
// press and release what was registered. Header only.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/config/accelerator.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tessmar::testing {

class FakeGlobalShortcuts final : public platform::shortcuts::GlobalShortcuts {
 public:
  Result<void> register_shortcut(std::string_view accelerator, platform::shortcuts::ShortcutHandler handler) override {
    auto parsed = core::config::parse_accelerator(accelerator);
    if (!parsed) return fail(parsed.error());
    const std::string key = parsed->text();
    if (taken.contains(key)) return fail(fmt::format("the shortcut '{}' is taken by another program", accelerator));
    if (handlers_.contains(key)) return fail(fmt::format("the shortcut '{}' is already registered", accelerator));
    handlers_.emplace(key, Entry{std::string(accelerator), std::move(handler)});
    registered.emplace_back(accelerator);
    return {};
  }

  void unregister_all() override {
    handlers_.clear();
    registered.clear();
  }

  // Presses or releases a registered shortcut (given in any spelling the parser
  // accepts); false when nothing is registered for it.
  bool press(std::string_view accelerator) { return deliver(accelerator, platform::shortcuts::ShortcutState::Pressed); }
  bool release(std::string_view accelerator) {
    return deliver(accelerator, platform::shortcuts::ShortcutState::Released);
  }

  std::vector<std::string> registered;  // in registration order, as given
  std::set<std::string> taken;          // canonical texts (Accelerator::text) held elsewhere

 private:
  struct Entry {
    std::string accelerator;
    platform::shortcuts::ShortcutHandler handler;
  };

  bool deliver(std::string_view accelerator, platform::shortcuts::ShortcutState state) {
    auto parsed = core::config::parse_accelerator(accelerator);
    if (!parsed) return false;
    auto it = handlers_.find(parsed->text());
    if (it == handlers_.end()) return false;
    it->second.handler(it->second.accelerator, state);
    return true;
  }

  std::map<std::string, Entry> handlers_;
};

}  // namespace tessmar::testing
