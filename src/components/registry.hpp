#pragma once
// The components in their order of registration: single instance, deep link,
// logging, opener, process, settings store, global shortcut, launch at login,
// updater, dialog, notification, analytics.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/component.hpp"

namespace tessmar::components {

inline constexpr std::string_view kComponentOrder[] = {
    "single-instance", "deep-link",  "log",    "opener", "process",      "store",
    "global-shortcut", "autostart", "updater", "dialog", "notification", "kitemetrics",
};

class Registry {
 public:
  // Adds the next component; answers it. Components are kept until exit.
  template <class C>
  C& add(std::unique_ptr<C> component) {
    C& ref = *component;
    components_.push_back(std::move(component));
    return ref;
  }

  // The names in the order added.
  std::vector<std::string> names() const;

  // Every component's exit hook, in order; a throwing hook is logged and skipped.
  void run_exit_hooks();

 private:
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace tessmar::components
