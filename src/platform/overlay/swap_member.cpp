/*
 * Replaces one window of a pair by building the new one first and destroying the old one only
 * after its slot is refilled, so a failed build leaves the pair as it was. An atomic counter gives
 * each attempt its own label.
 */
#include "platform/overlay/swap_member.hpp"

#include <fmt/format.h>

#include <atomic>
#include <utility>

#include "log/log.hpp"
#include "platform/overlay/log_target.hpp"

namespace tessmar::platform::overlay {

namespace {

std::atomic<std::uint64_t> g_seq{0};

}  // namespace

std::uint64_t next_rebuild_number() { return g_seq.load(); }

bool swap_member(OverlayWindows& windows, const std::string& display_id, OverlayPair& pair, MemberSlot slot,
                 double alpha) {
  const std::uint64_t n = g_seq.fetch_add(1);
  // The shown member is the one that is not the spare: with spare 0 it is index 1. The spare index
  // stays, so the roles do too.
  const std::size_t index = slot == MemberSlot::Spare ? pair.spare : 1 - pair.spare;
  const std::string label = fmt::format("overlay-{}-{}-r{}", display_id, member_letter(index), n);
  auto fresh = create_overlay(windows, label, pair.frame);
  if (!fresh) {
    log::error(kLogTarget, "overlay rebuild failed (device detached, keeping stale window): {}", label);
    return false;
  }
  fresh->native->set_alpha(alpha);
  auto old = std::exchange(pair.members[index], std::move(*fresh));
  if (old.window) old.window->destroy();
  log::warn(kLogTarget, "overlay window rebuilt after device detachment: {}", label);
  return true;
}

}  // namespace tessmar::platform::overlay
