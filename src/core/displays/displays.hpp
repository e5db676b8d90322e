#pragma once
// Screens and rectangles, and the rule that turns stored per-display settings
// into what one display's overlays show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessmar::core::config {
struct AppConfig;
struct Profile;
}  // namespace tessmar::core::config

namespace tessmar::core::displays {

// A rectangle in global points: origin at the top-left corner of the primary
// display, y growing downward. Display frames and window bounds share this space.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // Numeric comparison of all four numbers (a NaN never equals anything).
  bool operator==(const Rect&) const = default;

  // Left and top edges inclusive, right and bottom edges exclusive.
  bool contains_point(double px, double py) const { return x <= px && px < x + width && y <= py && py < y + height; }
  double centre_x() const { return x + width * 0.5; }
  double centre_y() const { return y + height * 0.5; }
};

// One connected display as the platform reports it.
struct DisplayInfo {
  std::string id;
  Rect frame;
  bool is_primary = false;
  double scale_factor = 1.0;
  std::optional<std::string> name;

  bool operator==(const DisplayInfo&) const = default;
};

// The effective settings of one connected display, handed to the overlay driver.
struct DisplaySettings {
  std::string id;
  Rect frame;
  bool is_primary = false;
  double scale_factor = 1.0;
  std::optional<std::string> name;
  std::optional<std::uint8_t> intensity_override;
  bool animation_enabled = true;
  std::array<std::uint8_t, 3> color{0, 0, 0};

  bool operator==(const DisplaySettings&) const = default;
};

// The settings of one display, or none when the display is not to be dimmed.
std::optional<DisplaySettings> effective_settings(const config::AppConfig& cfg, const config::Profile& active,
                                                  const DisplayInfo& display);

// effective_settings for every display, in order, leaving out the undimmed ones.
std::vector<DisplaySettings> collect_settings(const config::AppConfig& cfg, const config::Profile& active,
                                              const std::vector<DisplayInfo>& displays);

}  // namespace tessmar::core::displays
