/*
 * Judges one overlay by comparing two positions in a single reading of the window list. The anchor
 * is looked up first, because without it there is nothing to compare with, then the overlay. Only
 * when both are found in the right order are the rows between them searched for foreign windows.
 */
#include "platform/overlay/sandwich_check.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <optional>
#include <vector>

#include "platform/focus/window_list.hpp"

namespace tessmar::platform::overlay {

namespace {

std::optional<std::size_t> position_of(const std::vector<focus::WindowEntry>& rows, std::int64_t wid) {
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (static_cast<std::int64_t>(rows[k].wid) == wid) return k;
  return std::nullopt;
}

}  // namespace

SandwichStatus sandwich_check(WindowServer& server, std::int64_t overlay_number, std::uint32_t anchor) {
  using Kind = SandwichStatus::Kind;
  const std::int32_t own_pid = server.own_pid();
  const auto rows = focus::on_screen_windows(server);

  const auto i = position_of(rows, anchor);
  if (!i) return {Kind::Inconclusive, fmt::format("anchor wid={} not onscreen (onscreen={})", anchor, rows.size())};
  const auto j = position_of(rows, overlay_number);
  if (!j)
    return {Kind::NotOnscreen,
            fmt::format("overlay wid={} NOT onscreen after ordering (anchor@{})", overlay_number, *i)};
  // Equal indexes mean that both numbers name the same window, which cannot lie behind itself.
  if (*j <= *i) return {Kind::Broken, fmt::format("overlay@{} ABOVE anchor@{}", *j, *i)};

  std::vector<std::string> between;
  // Both ends are left out: with anchor@2 and overlay@5 rows 3 and 4 are tested, with overlay@3
  // none.
  for (std::size_t k = *i + 1; k < *j; ++k) {
    const auto& row = rows[k];
    if (row.layer == 0 && row.pid != own_pid) between.push_back(fmt::format("\"{}\":{}", row.owner_name, row.wid));
  }
  if (between.empty()) return {Kind::Ok, ""};
  return {Kind::Broken, fmt::format("overlay@{} anchor@{} between=[{}]", *j, *i, fmt::join(between, ", "))};
}

}  // namespace tessmar::platform::overlay
