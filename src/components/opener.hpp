#pragma once
// The opener component: opens an address or a file with the desktop's
// default application.

#include <string_view>

#include "components/component.hpp"
#include "result.hpp"

namespace tessmar::components {

class Opener : public Component {
 public:
  std::string_view name() const override { return "opener"; }
  virtual Result<void> open(std::string_view uri) = 0;
};

// Through GIO's default-application lookup.
class DesktopOpener final : public Opener {
 public:
  Result<void> open(std::string_view uri) override;
};

}  // namespace tessmar::components
