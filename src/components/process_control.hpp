#pragma once
// The process component: exit with a code, and restart (the same program
// with the same words, started once this one has ended its exit). The
// program is the file this process was started from, as it was at start: an
// update renames a new file over it, and the restart starts that one.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "components/component.hpp"
#include "result.hpp"

namespace tessmar::components {

class ProcessControl final : public Component {
 public:
  // `request_exit` starts the program's exit sequence with a code; the
  // program file is read now.
  ProcessControl(std::vector<std::string> args, std::function<void(int)> request_exit);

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
  Result<std::filesystem::path> program_;
  bool restart_ = false;
};

}  // namespace tessmar::components
