/*
 * Builds the inputs for engine tests and the rig that runs them. The free functions make settings,
 * displays and window values; Scene starts from focused_window and grows it through chained calls
 * that edit one WindowInfo. EngineRig then joins settings, displays, a fake clock and a recording
 * driver into a running engine whose driver calls a test can read.
 */
#include "support/engine_fixture.hpp"

#include "log/log.hpp"

namespace tessmar::testing {

core::config::AppConfig engine_settings() {
  core::config::AppConfig cfg;
  cfg.profiles.push_back(core::config::Profile::defaults());
  cfg.active_profile_id = "standard";
  return cfg;
}

core::displays::DisplayInfo display(std::string id, double x, double y, double w, double h, bool primary) {
  core::displays::DisplayInfo d;
  d.id = std::move(id);
  d.frame = {x, y, w, h};
  d.is_primary = primary;
  return d;
}

core::engine::WindowSummary summary(std::string owner, std::uint32_t wid, std::int32_t pid,
                                    core::displays::Rect frame) {
  return core::engine::WindowSummary{std::move(owner), frame, wid, pid};
}

core::engine::WindowInfo focused_window(std::string owner, std::uint32_t wid, std::int32_t pid,
                                        core::displays::Rect frame) {
  core::engine::WindowInfo w;
  w.owner_name = std::move(owner);
  w.frame = frame;
  w.wid = wid;
  w.pid = pid;
  w.z_order = {wid};
  w.app_windows_contiguous = true;
  return w;
}

Scene::Scene(std::string owner, std::uint32_t wid, std::int32_t pid, core::displays::Rect frame)
    : w_(focused_window(std::move(owner), wid, pid, frame)) {}

Scene& Scene::same(std::uint32_t wid, core::displays::Rect frame) {
  // Owner and pid come from the focused window, so the added window belongs to the same process.
  w_.same_app_windows.push_back(summary(w_.owner_name, wid, w_.pid, frame));
  w_.z_order.push_back(wid);
  return *this;
}

Scene& Scene::other(std::string owner, std::uint32_t wid, std::int32_t pid, core::displays::Rect frame) {
  w_.other_app_windows.push_back(summary(std::move(owner), wid, pid, frame));
  w_.z_order.push_back(wid);
  return *this;
}

Scene& Scene::fullscreen_rect(core::displays::Rect r) {
  w_.fullscreen_rects.push_back(r);
  return *this;
}

Scene& Scene::fullscreen(bool on) {
  w_.fullscreen = on;
  return *this;
}

Scene& Scene::contiguous(bool on) {
  w_.app_windows_contiguous = on;
  return *this;
}

Scene& Scene::z(std::vector<std::uint32_t> order) {
  // Replaces the whole order, so call it after adding windows: same() and other() still append,
  // and z({5, 101}) followed by same(102, ...) gives 5, 101, 102.
  w_.z_order = std::move(order);
  return *this;
}

EngineRig::EngineRig(core::config::AppConfig settings, std::vector<core::displays::DisplayInfo> screens) {
  log::set_stdout_enabled(false);
  clock->set_local(2026, 3, 2, 9, 0, 0);
  auto [driver, rec] = recording_driver();
  record = rec;
  engine = std::make_unique<core::engine::DimEngine>(std::move(settings), std::move(driver), *clock);
  // With no screens the engine gets no display event at all, rather than an empty list.
  if (!screens.empty()) engine->on_displays_changed(std::move(screens));
  // Must stay last: it drops what construction and the display event recorded, so calls() starts
  // with the test's own actions.
  record->clear();
}

std::vector<core::displays::DisplayInfo> one_display() { return {display("1", 0, 0, 2000, 1200, true)}; }

Scene editor() { return Scene("Editor", 101, 10, {0, 25, 800, 600}); }

}  // namespace tessmar::testing
