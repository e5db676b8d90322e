#pragma once
// The components of the program, kept in the order they were added (the
// program's order is in Program::register_components).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "components/component.hpp"

namespace tessmar::components {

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
