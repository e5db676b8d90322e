/*
 * Makes the update service on the first command and passes commands on to it. The mutex guards the
 * service, the remembered failure and the stop flag, which together decide whether a command is
 * forwarded or refused. A failed creation is kept, so later commands repeat its reason without
 * another try.
 */
#include "components/updater_component.hpp"

#include "infra/updater/build_settings.hpp"
#include "infra/updater/http_fetcher.hpp"
#include "log/log.hpp"
#include "log/targets.hpp"

namespace tessmar::components {

using infra::updater::UpdaterService;

UpdaterComponent::Factory UpdaterComponent::for_program(infra::updater::BuildSettings settings, std::string version) {
  // The settings and version are held by value, so the factory can run long after for_program
  // returns.
  return [settings = std::move(settings),
          version = std::move(version)](EmitFn emit) -> Result<std::unique_ptr<UpdaterService>> {
    auto options = infra::updater::build_options(settings, version);
    if (!options) return fail("the updater cannot run: " + options.error());
    auto fetcher = infra::updater::HttpFetcher::create(version);
    if (!fetcher) return fail("the updater cannot run: " + fetcher.error());
    return std::make_unique<UpdaterService>(std::move(*options),
                                            std::make_unique<infra::updater::HttpFetcher>(std::move(*fetcher)),
                                            std::move(emit));
  };
}

UpdaterComponent::UpdaterComponent(Factory factory, EmitFn emit)
    : factory_(std::move(factory)), emit_(std::move(emit)) {}

void UpdaterComponent::on_exit() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  // The stopped service is kept, not reset, because invoke may be using its pointer outside the
  // lock.
  if (service_) service_->stop();
}

void UpdaterComponent::invoke(std::string_view command, DoneFn done) {
  UpdaterService* service = nullptr;
  std::string refused;
  {
    std::lock_guard lock(mutex_);
    if (!service_ && !unusable_ && !stopped_) {
      auto made = factory_(emit_);
      if (made) {
        service_ = std::move(*made);
      } else {
        unusable_ = made.error();
        log::error(log::targets::kUpdater, "{}", *unusable_);
      }
    }
    if (service_)
      service = service_.get();
    else
      refused = unusable_ ? *unusable_ : "the updater has stopped";
  }
  // The service lives until the component goes; it answers a stopped request itself.
  if (service) return service->invoke(command, std::move(done));
  // Called after the lock is released, so `done` may call invoke again without a deadlock.
  done(fail(std::move(refused)));
}

}  // namespace tessmar::components
