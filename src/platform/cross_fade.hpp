#pragma once
// The opacities of two overlays during a cross-fade, one fading in over
// the other fading out. Two layers of opacity a and b over the same place
// darken it by 1 − (1 − a)(1 − b); fading each on its own (a rising, b
// falling, both evenly) lets that sag in the middle: 40 % in over 40 % out
// stands at 20 % and 20 %, 36 % together. Here the incoming overlay fades
// evenly and the outgoing one keeps the darkness of both moving evenly from
// where it started to the incoming overlay's target.

namespace tessmar::platform {

struct CrossFadeStep {
  double incoming = 0;
  double outgoing = 0;
};

// At `progress` (0 to 1) of a cross-fade from the opacities `incoming_from`
// and `outgoing_from` to `incoming_to` and 0. Opacities are clamped to 0..1.
CrossFadeStep cross_fade_step(double incoming_from, double outgoing_from, double incoming_to, double progress);

}  // namespace tessmar::platform
