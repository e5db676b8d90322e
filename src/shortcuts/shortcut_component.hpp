#pragma once
// The global-shortcut component: holds the desktop's shortcut backend once
// the program has opened it. Until then, or in a build without one, every
// registration fails with "no global shortcuts on this desktop".

#include <memory>

#include "components/component.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"

namespace tessmar::shortcuts {

class GlobalShortcutComponent final : public components::Component, public platform::shortcuts::GlobalShortcuts {
 public:
  std::string_view name() const override { return "global-shortcut"; }

  void set_backend(std::unique_ptr<platform::shortcuts::GlobalShortcuts> backend) { backend_ = std::move(backend); }

  Result<void> register_shortcut(std::string_view accelerator, platform::shortcuts::ShortcutHandler handler) override {
    if (!backend_) return fail("no global shortcuts on this desktop");
    return backend_->register_shortcut(accelerator, std::move(handler));
  }
  void unregister_all() override {
    if (backend_) backend_->unregister_all();
  }

 private:
  std::unique_ptr<platform::shortcuts::GlobalShortcuts> backend_;
};

}  // namespace tessmar::shortcuts
