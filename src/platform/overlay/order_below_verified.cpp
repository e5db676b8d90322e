/*
 * Places an overlay under its anchor, asks the sandwich check where it landed and repairs the
 * result at most once. order_below_verified runs the sequence: one ordering, one check, then a
 * plain re-ordering or rematerialise, depending on what the check found. It ends in verify, whose
 * outcome becomes the answer to the caller.
 */
#include "platform/overlay/order_below_verified.hpp"

#include "log/log.hpp"
#include "platform/overlay/log_target.hpp"
#include "platform/overlay/ordering_throttle.hpp"
#include "platform/overlay/sandwich_check.hpp"

namespace tessmar::platform::overlay {

namespace {

void order_below(NativeWindow& window, std::uint32_t anchor) {
  window.order_window(WindowOrderingMode::Below, static_cast<std::int64_t>(anchor));
}

// Puts a window that dropped out of the list on screen again, invisibly, and
// back below the anchor, keeping its opacity.
void rematerialise(NativeWindow& window, std::uint32_t anchor) {
  const double alpha = window.alpha();
  // order_front_regardless puts the window above the anchor for a moment, so the alpha must be 0
  // before it and may return only after order_below. The old alpha is read first, since this call
  // overwrites it.
  window.set_alpha(0.0);
  window.order_front_regardless();
  order_below(window, anchor);
  window.set_alpha(alpha);
}

}  // namespace

VerifyOutcome verify(WindowServer& server, NativeWindow& window, std::uint32_t anchor) {
  using Kind = SandwichStatus::Kind;
  auto status = sandwich_check(server, window.window_number(), anchor);
  switch (status.kind) {
    case Kind::Ok: return {VerifyOutcome::Kind::Ok, ""};
    case Kind::Broken: return {VerifyOutcome::Kind::Broken, std::move(status.detail)};
    case Kind::NotOnscreen: return {VerifyOutcome::Kind::Detached, std::move(status.detail)};
    case Kind::Inconclusive:
      log::debug(kLogTarget, "sandwich check inconclusive (wid={}): {}", anchor, status.detail);
      return {VerifyOutcome::Kind::Ok, ""};
  }
  return {VerifyOutcome::Kind::Ok, ""};
}

OrderOutcome order_below_verified(WindowServer& server, NativeWindow& window, std::uint32_t anchor) {
  using Kind = SandwichStatus::Kind;
  order_below(window, anchor);
  const auto status = sandwich_check(server, window.window_number(), anchor);
  switch (status.kind) {
    case Kind::Ok: return OrderOutcome::Ordered;
    // No repair is tried, because there is no verdict to act on. run_if_due calls the lambda
    // before it returns, so the captured references still point at live locals.
    case Kind::Inconclusive:
      last_inconclusive().run_if_due(
          [&] { log::info(kLogTarget, "sandwich check inconclusive (wid={}): {}", anchor, status.detail); });
      return OrderOutcome::Ordered;
    case Kind::Broken:
      log::info(kLogTarget, "sandwich broken after order-below (wid={}): {}; re-ordering", anchor, status.detail);
      order_below(window, anchor);
      break;
    case Kind::NotOnscreen:
      log::info(kLogTarget, "sandwich broken after order-below (wid={}): {}; re-materializing window device", anchor,
                status.detail);
      rematerialise(window, anchor);
      break;
  }

  // If the anchor itself is gone by now, verify answers Ok and the result is Ordered. Of the two
  // failures, only Broken is throttled below; Detached warns on each call.
  const auto after = verify(server, window, anchor);
  switch (after.kind) {
    case VerifyOutcome::Kind::Ok: return OrderOutcome::Ordered;
    case VerifyOutcome::Kind::Detached:
      log::warn(kLogTarget, "overlay device detached (wid={}): {}; rebuilding overlay window", anchor, after.detail);
      return OrderOutcome::RebuildNeeded;
    case VerifyOutcome::Kind::Broken:
      last_warn().run_if_due(
          [&] { log::warn(kLogTarget, "sandwich STILL broken after recovery (wid={}): {}", anchor, after.detail); });
      return OrderOutcome::StillBroken;
  }
  return OrderOutcome::Ordered;
}

}  // namespace tessmar::platform::overlay
