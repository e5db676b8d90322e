#include "platform/cross_fade.hpp"

#include <algorithm>
#include <cmath>

namespace tessmar::platform {
namespace {

double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

CrossFadeStep cross_fade_step(double incoming_from, double outgoing_from, double incoming_to, double progress) {
  const double t = unit(progress);
  const double a0 = unit(incoming_from);
  const double b0 = unit(outgoing_from);
  const double a1 = unit(incoming_to);
  const double start = 1.0 - (1.0 - a0) * (1.0 - b0);  // the darkness of both at the start
  const double darkness = start + (a1 - start) * t;
  const double incoming = a0 + (a1 - a0) * t;
  if (t >= 1.0) return {a1, 0.0};
  // Fully dark by the incoming window alone: the outgoing one adds nothing.
  if (incoming >= 1.0) return {incoming, 0.0};
  return {incoming, unit(1.0 - (1.0 - darkness) / (1.0 - incoming))};
}

}  // namespace tessmar::platform
