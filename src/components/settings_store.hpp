#pragma once
// The settings-store component: the key-value store files of the program
// ("store.json" among them), shared by every part that opens one.

#include "components/component.hpp"
#include "infra/store/store.hpp"

namespace tessmar::components {

class SettingsStores final : public Component {
 public:
  explicit SettingsStores(infra::store::Registry& registry = infra::store::process_registry()) : registry_(registry) {}
  std::string_view name() const override { return "store"; }
  infra::store::Registry& registry() { return registry_; }

 private:
  infra::store::Registry& registry_;
};

}  // namespace tessmar::components
