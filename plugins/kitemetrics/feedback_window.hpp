#pragma once
// The feedback window: the command that opens (or focuses) window
// "feedback-window", and the page its scheme serves, built from the template
// held in the program with the texts of English or Chinese and a light or
// dark theme. The windows themselves belong to the program (`Windows`).

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace tessmar::kitemetrics::feedback_window {

inline constexpr std::string_view kWindowLabel = "feedback-window";
inline constexpr int kWindowWidth = 520;
inline constexpr int kWindowHeight = 640;

enum class Locale { En, Zh };
enum class Theme { Light, Dark };

struct Options {
  Locale locale = Locale::En;
  Theme theme = Theme::Light;
  bool operator==(const Options&) const = default;
};

std::string_view locale_name(Locale locale);  // "en", "zh"
std::string_view theme_name(Theme theme);     // "light", "dark"
std::string_view window_title(Locale locale);

// The command's `options`: absent or null gives both defaults; `locale` and
// `theme` may each be absent or null; any other value fails with the reader's
// text. Other keys are ignored.
Result<Options> read_options(const nlohmann::json& options);

// The query of the page's address, read left to right: "locale" with "en" or
// "zh" and "theme" with "light" or "dark" set their value, any other value of
// either key resets it to the default; no percent-decoding, other keys ignored.
Options parse_feedback_query(std::string_view query);

// The text after the first "?" of a URI (empty without one).
std::string_view query_of(std::string_view uri);

// The page's configuration record, its keys in the page's order.
nlohmann::ordered_json feedback_config(Options options);

// The page: the template with the title and the configuration filled in (the
// configuration's "<" written as \u003c, so no text can end its script).
std::string build_feedback_html(Options options);

// "kitemetrics-feedback://localhost/?locale=..&theme=..".
std::string feedback_url(Options options);

// What every request to the page's scheme gets.
struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};
PageResponse serve_feedback_page(std::string_view uri);

// What opening the window needs of the program's windows (main thread, or
// carried to it by the implementation).
struct WindowDescription {
  std::string label;
  std::string title;
  std::string url;
  int width = 0;
  int height = 0;
};

class Windows {
 public:
  virtual ~Windows() = default;
  virtual bool exists(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
  virtual Result<void> open(const WindowDescription& window) = 0;
};

// "open_feedback_window": focuses the window when it is open (the options are
// then not applied), else opens it with the options' language and theme.
Result<nlohmann::json> open_feedback_window(Windows& windows, const nlohmann::json& args);

}  // namespace tessmar::kitemetrics::feedback_window
