#pragma once
// The process component: exit with a code, and restart (the same program
// with the same words, started once this one has ended its exit).

#include <functional>
#include <string>
#include <vector>

#include "components/component.hpp"

namespace tessmar::components {

class ProcessControl final : public Component {
 public:
  // `request_exit` starts the program's exit sequence with a code.
  ProcessControl(std::vector<std::string> args, std::function<void(int)> request_exit)
      : args_(std::move(args)), request_exit_(std::move(request_exit)) {}

  std::string_view name() const override { return "process"; }

  void exit(int code) {
    if (request_exit_) request_exit_(code);
  }
  // Exits with 0; the program starts again as its last exit hook.
  void restart();
  void on_exit() override;

 private:
  std::vector<std::string> args_;
  std::function<void(int)> request_exit_;
  bool restart_ = false;
};

}  // namespace tessmar::components
