#pragma once
// Dimming profiles: a named look (strength, tint, fades, what stays bright).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tessmar::core::config {

enum class FocusMode { SingleWindow, WholeApp };
enum class ProfileAppearance { Light, Dark };
// The starting points of a new profile; only read, as an argument of create_profile.
enum class ProfileTemplate { Standard, EyeCare };

// The look of a profile nobody has changed, and of the engine without a profile.
inline constexpr std::uint8_t kDefaultIntensity = 40;    // percent
inline constexpr std::uint32_t kDefaultFadeMs = 180;     // fade in and out
// The strongest dimming shown; stored intensities above it are kept as read.
inline constexpr std::uint8_t kMaxIntensity = 100;

struct AnimationConfig {
  bool enabled = true;
  std::uint32_t duration_ms = kDefaultFadeMs;
  bool operator==(const AnimationConfig&) const = default;
};

using Color = std::array<std::uint8_t, 3>;  // red, green, blue

struct Profile {
  std::string id = "standard";
  std::string name = "Standard";
  std::uint8_t intensity = kDefaultIntensity;  // percent; meaningful 0 to 100, stored as read
  Color color{0, 0, 0};
  AnimationConfig animation;
  FocusMode focus_mode = FocusMode::SingleWindow;
  std::uint32_t focus_limit = 1;  // stored as read; the engine bounds it to 1..8
  std::optional<ProfileAppearance> appearance;

  // The first-start profile "standard".
  static Profile defaults() { return Profile{}; }
  Profile clone() const { return *this; }
  bool operator==(const Profile&) const = default;
};

// The profile a template yields (before it gets its id).
Profile profile_from_template(ProfileTemplate t);

}  // namespace tessmar::core::config
