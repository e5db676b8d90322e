/*
 * Formats driver calls as text lines appended to the shared record, so tests can compare strings.
 * Calls that hand over displays or a target also move the full value into a list of its own, for
 * details the line leaves out. Nothing here locks, so the record must not be read while another
 * thread calls the driver.
 */
#include "support/recording_driver.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"

namespace tessmar::testing {

// Gives the number of rects but not their geometry, so targets differing only there read the same.
// Two anchors come out as "[1:101,2:102]", none as "[]".
std::string describe_target(const std::optional<core::engine::HighlightTarget>& target) {
  if (!target) return "none";
  std::string anchors;
  for (const auto& a : target->display_anchors) {
    if (!anchors.empty()) anchors += ",";
    anchors += fmt::format("{}:{}", a.display_id, a.wid);
  }
  return fmt::format("wid={} rects={} anchors=[{}]", target->anchor_wid, target->rects.size(), anchors);
}

void RecordingDriver::raise_app_windows(std::int32_t pid, std::vector<std::uint32_t> wids) {
  record_->calls.push_back(fmt::format("raise_app_windows(pid={} wids=[{}])", pid, fmt::join(wids, ",")));
}

void RecordingDriver::reconcile_displays(std::vector<core::displays::DisplaySettings> displays) {
  std::string ids;
  for (const auto& d : displays) {
    if (!ids.empty()) ids += ",";
    ids += d.id;
  }
  record_->calls.push_back(fmt::format("reconcile_displays([{}])", ids));
  record_->reconciles.push_back(std::move(displays));
}

void RecordingDriver::hide_all(bool animate) { record_->calls.push_back(fmt::format("hide_all({})", animate)); }

void RecordingDriver::reassert() { record_->calls.push_back("reassert()"); }

void RecordingDriver::retarget(std::optional<core::engine::HighlightTarget> target, bool animate) {
  // The line is built before the move below, which may leave the target without the contents it
  // describes.
  record_->calls.push_back(fmt::format("retarget({} animate={})", describe_target(target), animate));
  record_->targets.push_back(std::move(target));
}

void RecordingDriver::set_intensity(std::uint8_t intensity) {
  record_->calls.push_back(fmt::format("set_intensity({})", intensity));
}

void RecordingDriver::set_animation_duration(double seconds) {
  record_->calls.push_back(fmt::format("set_animation_duration({})", core::json::short_number(seconds)));
}

}  // namespace tessmar::testing
