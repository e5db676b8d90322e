#pragma once
// The updater component: the update service the settings page drives through
// its bridge commands ("host:updater_check", "host:updater_download_install")
// and its progress event. The service, with its thread, is made on the first
// command; when it cannot be made (an unusable public key in the build, no
// program file), every command is answered with that reason.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "components/component.hpp"
#include "infra/updater/build_settings.hpp"
#include "infra/updater/service.hpp"
#include "result.hpp"

namespace tessmar::components {

class UpdaterComponent final : public Component {
 public:
  using EmitFn = infra::updater::UpdaterService::EmitFn;
  using DoneFn = infra::updater::UpdaterService::DoneFn;
  using Factory = std::function<Result<std::unique_ptr<infra::updater::UpdaterService>>(EmitFn emit)>;

  // The service with the build's updater settings for the program of `version`.
  static Factory for_program(infra::updater::BuildSettings settings, std::string version);

  // `emit` hands the service's events to the page; it is called on the
  // service's thread.
  UpdaterComponent(Factory factory, EmitFn emit);

  std::string_view name() const override { return "updater"; }
  // Stops a running download (the program file stays as it was); does not wait.
  void on_exit() override;

  static bool handles(std::string_view command) { return infra::updater::UpdaterService::handles(command); }
  // Runs one of the bridge commands; `done` is called exactly once, on the
  // service's thread or, for an updater that cannot run, at once.
  void invoke(std::string_view command, DoneFn done);

 private:
  std::mutex mutex_;
  Factory factory_;
  EmitFn emit_;
  std::unique_ptr<infra::updater::UpdaterService> service_;
  std::optional<std::string> unusable_;  // why there is no service
  bool stopped_ = false;
};

}  // namespace tessmar::components
