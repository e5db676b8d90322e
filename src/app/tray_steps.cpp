/*
 * Connects the tray to the running program. `build` makes the tray's items and fills `refresh_`
 * with callbacks that act on those same items, so a later settings edit reaches the menu without
 * going through this class. `start_poller` comes after it, with the items it returned.
 */
#include "app/tray_steps.hpp"

#include <mutex>
#include <shared_mutex>

#if TESSMAR_HAVE_TRAY
#include "tray/gtk/program_tray.hpp"
#include "tray/sync.hpp"
#endif

namespace tessmar::app {

#if TESSMAR_HAVE_TRAY
struct TraySteps::Impl {
  tray::gtk::ProgramTray tray;
};
#else
struct TraySteps::Impl {};
#endif

TraySteps::TraySteps(platform::AppHandle& app, platform::MainLoop& loop, TrayRefresh& refresh, std::string version)
    : app_(app), loop_(loop), refresh_(refresh), version_(std::move(version)) {}

// Defaulted here, where `Impl` is complete, because `std::unique_ptr<Impl>` cannot delete an
// incomplete type.
TraySteps::~TraySteps() = default;

#if TESSMAR_HAVE_TRAY

Result<TrayItemsRef> TraySteps::build(const EngineHandle& engine, const core::config::AppConfig& settings,
                                      const std::vector<core::displays::DisplayInfo>& displays) {
  // Later builds reuse the first tray. If the build below fails, the tray stays but `refresh_` is
  // left untouched.
  if (!impl_) impl_.reset(new Impl{tray::gtk::ProgramTray(app_, loop_, version_)});
  auto items = impl_->tray.build(engine, settings, displays);
  if (!items) return fail(items.error());
  TrayItemsRef shared = *items;
  // Each callback captures its own copy of the reference. The locale is read under a shared lock,
  // held until the return value is made.
  refresh_.language = [shared]() -> std::optional<std::string> {
    std::shared_lock lock(shared->mutex);
    return shared->items.locale;
  };
  refresh_.rebuild = [shared](const std::string&) { return tray::rebuild_menu(shared); };
  refresh_.set_display_checks = [shared](const core::config::AppConfig& c) { tray::sync_display_checks(shared, c); };
  return shared;
}

void TraySteps::start_poller(const EngineHandle& engine, const core::engine::EngineState& state, TrayItemsRef items) {
  if (impl_ && items) impl_->tray.start_poller(engine, state, std::move(items));
}

#else

Result<TrayItemsRef> TraySteps::build(const EngineHandle&, const core::config::AppConfig&,
                                      const std::vector<core::displays::DisplayInfo>&) {
  return TrayItemsRef{};
}

void TraySteps::start_poller(const EngineHandle&, const core::engine::EngineState&, TrayItemsRef) {}

#endif

}  // namespace tessmar::app
