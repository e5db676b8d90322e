/*
 * Walks the components in the order they were added, to list their names or run their exit hooks,
 * and keeps a throwing hook from stopping those after it.
 */
#include "components/registry.hpp"

#include <exception>

#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(components_.size());
  for (const auto& c : components_) out.emplace_back(c->name());
  return out;
}

void Registry::run_exit_hooks() {
  for (auto& c : components_) {
    try {
      c->on_exit();
    } catch (const std::exception& e) {
      log::error(log::targets::kLib, "exit hook of {} failed: {}", c->name(), e.what());
    } catch (...) {
      // A thrown value outside std::exception carries no text to log.
      log::error(log::targets::kLib, "exit hook of {} failed", c->name());
    }
  }
}

}  // namespace tessmar::components
