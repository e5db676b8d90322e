#pragma once
// The dimming engine: owns the live settings and everything it remembers about
// focus, pauses, triggers and the overlays, decides what stays bright and tells
// the overlay driver what to show.
//
// One thread owns the engine and calls every operation; there is no lock. The
// engine never blocks, saves nothing and emits no event: its owner does those.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/clock/clock.hpp"
#include "core/config/app_config.hpp"
#include "core/displays/displays.hpp"
#include "core/engine/engine_state.hpp"
#include "core/engine/focus_event.hpp"
#include "core/engine/highlight_target.hpp"
#include "core/engine/overlay_driver.hpp"
#include "core/engine/recent_windows.hpp"
#include "core/engine/tick_event.hpp"
#include "core/rules/rule_index.hpp"
#include "log/targets.hpp"
#include "result.hpp"

namespace tessmar::core::ops {
struct ConfigOp;
struct OpOutcome;
}  // namespace tessmar::core::ops

namespace tessmar::core::engine {

inline constexpr std::string_view kLogTarget = log::targets::kEngine;

// The focus mode and clamped focus limit a recent-window list was built with.
struct RecentListKey {
  config::FocusMode mode = config::FocusMode::SingleWindow;
  std::uint32_t limit = 1;
  bool operator==(const RecentListKey&) const = default;
};

class DimEngine {
 public:
  // Takes the settings and the driver; `clock` must outlive the engine. Sends
  // the driver the active profile's fade duration (kDefaultFadeMs without one), then
  // its intensity capped at kMaxIntensity (kDefaultIntensity without one).
  DimEngine(config::AppConfig settings, std::unique_ptr<OverlayDriver> driver, const clock::Clock& clock);

  DimEngine(const DimEngine&) = delete;
  DimEngine& operator=(const DimEngine&) = delete;

  // ---- snapshot -------------------------------------------------------------
  EngineState state() const;
  // The target's focused window is fullscreen: both lists non-empty and their
  // first rectangles numerically equal.
  static bool target_anchor_fullscreen(const HighlightTarget& target);
  // Set by the platform from the system's accessibility trust check.
  void set_ax_trusted(bool trusted) { ax_trusted_ = trusted; }

  // ---- focus handling -------------------------------------------------------
  // One snapshot of the platform: pause, re-assert, or dim around a new target.
  void handle_focus_event(const FocusEvent& event);

  // ---- target computation (pure: changes nothing, calls no driver) ------------
  // The bright windows, focused first, without duplicates.
  std::vector<std::uint32_t> bright_set(const WindowInfo& w) const;
  HighlightTarget compute_target(const WindowInfo& w) const;

  // ---- commands ---------------------------------------------------------------
  void set_enabled(bool on);
  // 0 switches dimming off; values above 100 are stored and sent as 100.
  void set_intensity(std::uint8_t value);
  void set_temp_reveal(bool pressed);
  void end_force_break();
  // "unknown profile: {id}" when no profile has the id; nothing changes then.
  Result<void> set_active_profile(std::string_view id);
  // ASCII case ignored; "unknown profile name: {name}" when none matches.
  Result<void> set_active_profile_by_name(std::string_view name);
  void set_display_enabled(std::string_view display_id, bool enabled);
  void on_displays_changed(std::vector<displays::DisplayInfo> displays);
  // The effective settings of each connected, dimmed display; empty without an
  // active profile.
  std::vector<displays::DisplaySettings> display_settings() const;

  // ---- triggers and forced breaks ----------------------------------------------
  // Ends an expired break and fires the due time-of-day and interval triggers.
  std::vector<TickEvent> tick_time_triggers();
  std::optional<TickEvent> fire_trigger_action(const config::TriggerAction& action);
  void on_system_appearance(bool dark);

  // ---- settings edits (defined with the edit operations) ------------------------
  Result<ops::OpOutcome> apply_op(ops::ConfigOp op);

  // ---- read access ----------------------------------------------------------------
  const config::AppConfig& settings() const { return settings_; }
  bool enabled() const { return enabled_; }
  std::uint8_t intensity() const { return intensity_; }
  std::optional<PauseReason> pause_reason() const { return pause_reason_; }
  bool overlays_hidden() const { return overlays_hidden_; }
  bool temp_reveal() const { return temp_reveal_; }
  bool anchor_fullscreen() const { return anchor_fullscreen_; }
  const std::optional<HighlightTarget>& current_target() const { return current_target_; }
  std::optional<std::uint32_t> last_window_id() const { return last_wid_; }
  std::optional<std::int32_t> last_process_id() const { return last_pid_; }
  std::optional<clock::Instant> force_break_end() const { return force_break_end_; }
  bool force_break_running() const { return force_break_end_.has_value(); }
  std::uint32_t animation_duration_ms() const { return animation_duration_ms_; }
  const std::vector<displays::DisplayInfo>& displays() const { return displays_; }
  const RecentWindows& recent_windows() const { return recent_; }
  // Replaces the recent-window list (tests and benchmarks set up scenes with it).
  void set_recent_windows(const RecentWindows& recent) { recent_ = recent; }
  OverlayDriver& driver() { return *driver_; }

 private:
  friend struct DimEngineTestPeer;  // tests reach the private steps through it

  // The active profile's focus mode and its limit bounded to 1..8.
  RecentListKey mode_and_limit() const;
  // The active profile's animation switch; true without an active profile.
  bool animation_flag() const;
  // hide_all(animate) unless the overlays are hidden already.
  void hide_overlays(bool animate);
  void switch_off();
  // What the overlays show now, asked by everything that sends them again
  // (the commands, the edit tail, display changes, the reveal release, the
  // end of a break). Under DimAll every display stays dimmed from a loss of
  // focus until a window gets focus again, whatever re-sends the overlays.
  // While the program's own window has the focus and nothing else is to
  // stay bright, the overlays stand below that window.
  struct Shown {
    bool anything = false;                  // false: no window focused yet, nothing to restore
    std::optional<HighlightTarget> target;  // none: every display dimmed
    bool own = false;                       // the target is the own window's (own_target)
  };
  Shown shown_now() const;
  // The program's own window in front with the focus (the settings window),
  // as the last loss of focus told; cleared when another window gets it.
  struct OwnFocus {
    std::uint32_t wid = 0;
    displays::Rect frame;
    std::string display_id;  // the display holding its centre; empty: none
    bool operator==(const OwnFocus&) const = default;
  };
  // The overlays below the own window: it stays bright, every display is
  // dimmed around it (a display it is not on, completely).
  HighlightTarget own_target(const OwnFocus& own) const;
  // A target with the own window in front added where nothing on its
  // display is to stay bright (that display's overlays go below it).
  HighlightTarget with_own_window(HighlightTarget t) const;
  // From a loss of focus under DimAll until a window gets focus again: every
  // display is dimmed (what shown_now() answers then, without a copy).
  bool focus_lost_dims_all() const;
  // Shows what shown_now() answers again, with the animation flag; a target
  // shown is the anchor again. False (and nothing sent) when there is nothing
  // to show. All dimmed while a forced break runs.
  bool restore_shown();
  // retarget that keeps everything dimmed while a forced break runs.
  void show(std::optional<HighlightTarget> target, bool animate);
  // The fade duration of the active profile, sent when it changed.
  void apply_fade_duration();
  // reconcile_displays with display_settings().
  void reconcile();
  // A reconcile while the overlays show: re-sends what they showed, without a fade.
  void reconcile_and_refresh();
  // What follows every successful settings edit except the theme and MCP edits:
  // the rules are indexed again, the fade duration, a reconcile, and a retarget
  // of the current target when the overlays show (all dimmed while a forced
  // break runs).
  void run_common_tail();

  // Focus handling, one variant each.
  void on_system_overview();
  void on_no_focus(const FocusEvent::NoFocus& event);
  void on_focused(const WindowInfo& w);
  // The raise decision; true when windows were raised.
  bool decide_raise(const WindowInfo& w, const HighlightTarget& t, const std::vector<std::uint32_t>& bright,
                    const std::vector<std::uint32_t>& exempt, RecentListKey key);

  // Target computation into reusable buffers (focus handling keeps them so a
  // repeated snapshot allocates nothing).
  // A bright window with its frame (nullptr when the snapshot does not know
  // it) and its z index (-1 when it is not in z_order).
  struct BrightWindow {
    std::uint32_t wid;
    const displays::Rect* frame;
    std::ptrdiff_t z;
  };
  struct Scratch {
    std::vector<std::uint32_t> bright;
    std::vector<std::uint32_t> exempt;
    std::vector<BrightWindow> windows;
  };
  void exempt_windows_into(const WindowInfo& w, std::vector<std::uint32_t>& out) const;
  void bright_set_into(const WindowInfo& w, std::vector<std::uint32_t>& out) const;
  // exempt_ready: scratch.exempt already holds the exempt windows of w.
  void compute_target_into(const WindowInfo& w, HighlightTarget& t, Scratch& scratch, bool exempt_ready) const;
  // Its phases, in order. The first answers the anchor before other bright
  // windows are known: the focused window, or in WholeApp its application's
  // lowest window.
  static std::uint32_t add_focused_frames(const WindowInfo& w, bool whole_app, HighlightTarget& t);
  void collect_bright_set(const WindowInfo& w, bool whole_app, bool uses_recent, bool exempt_ready,
                          Scratch& scratch) const;
  static void locate_bright_windows(const WindowInfo& w, Scratch& scratch);
  std::uint32_t add_other_bright_frames(const WindowInfo& w, bool whole_app, std::uint32_t anchor,
                                        const Scratch& scratch, HighlightTarget& t) const;
  static void add_exempt_and_fullscreen(const WindowInfo& w, const Scratch& scratch, HighlightTarget& t);
  void anchor_each_display(const WindowInfo& w, bool uses_recent, const Scratch& scratch, HighlightTarget& t) const;

  // ---- state ------------------------------------------------------------------------
  config::AppConfig settings_;
  // The decisions of settings_.rules; rebuilt at construction and by
  // run_common_tail, which follows every edit of the rules.
  rules::RuleIndex rule_index_;
  std::unique_ptr<OverlayDriver> driver_;
  const clock::Clock* clock_;
  std::vector<displays::DisplayInfo> displays_;
  RecentWindows recent_;
  std::optional<RecentListKey> recent_key_;
  std::optional<HighlightTarget> current_target_;
  std::optional<std::uint32_t> last_wid_;
  std::optional<std::int32_t> last_pid_;
  std::optional<OwnFocus> own_focus_;
  std::unordered_map<std::string, std::string> fired_time_;    // trigger id -> "%Y-%m-%d %H:%M"
  clock::LocalDateTime start_time_;
  std::unordered_map<std::string, std::int64_t> fired_period_;  // trigger id -> period number
  std::optional<clock::Instant> force_break_end_;
  std::uint32_t animation_duration_ms_ = config::kDefaultFadeMs;
  bool enabled_ = true;
  bool anchor_fullscreen_ = false;
  bool overlays_hidden_ = true;
  bool temp_reveal_ = false;
  bool overview_ = false;
  bool no_focus_handled_ = false;
  std::optional<bool> ax_trusted_;
  std::optional<PauseReason> pause_reason_;
  std::uint8_t intensity_ = config::kDefaultIntensity;
  // The exempt application whose pause line was written last (pid, wid).
  std::optional<std::pair<std::int32_t, std::uint32_t>> exempt_logged_;

  // Buffers of focus handling.
  HighlightTarget work_target_;
  Scratch work_;
  std::vector<std::uint32_t> work_bright_;
};

}  // namespace tessmar::core::engine
