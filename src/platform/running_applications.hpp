#pragma once
// The running applications as the workspace lists them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"

namespace tessmar::platform {

struct RunningApplication {
  std::int32_t pid = 0;
  // The file-system paths of the bundle URL and the executable URL; nothing
  // when the application has no such URL or the URL has no path.
  std::optional<std::string> bundle_path{};
  std::optional<std::string> executable_path{};
  std::optional<std::string> localized_name{};
  // The application's icon; nothing when it has none.
  std::optional<Image> icon{};
};

class RunningApplications {
 public:
  virtual ~RunningApplications() = default;

  // The running application of a process; nothing when there is none.
  virtual std::optional<RunningApplication> application(std::int32_t pid) = 0;

  // Every running application, in the workspace's order.
  virtual std::vector<RunningApplication> applications() = 0;
};

}  // namespace tessmar::platform
