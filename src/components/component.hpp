#pragma once
// A component of the application: one desktop service the program registers
// at start, in a fixed order, before the set-up step runs. The order is the
// order in which they are made; their exit hooks run in the same order.

#include <string_view>

namespace tessmar::components {

class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view name() const = 0;
  // Runs when the program exits, after "app_exited" was queued. Must not throw.
  virtual void on_exit() {}
};

// A component whose work another part of the program supplies later; until
// then it only holds its place in the order.
class PlaceholderComponent final : public Component {
 public:
  explicit PlaceholderComponent(std::string_view name) : name_(name) {}
  std::string_view name() const override { return name_; }

 private:
  std::string_view name_;
};

}  // namespace tessmar::components
