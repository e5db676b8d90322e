/*
 * Turns the options of a command into a window whose address carries them, and turns such an
 * address back into the HTML page the window shows. The two halves meet only in the URL:
 * open_feedback_window writes locale and theme into it, and serve_feedback_page reads them out
 * again. Both directions share the name tables, but the command refuses an unknown name while the
 * page falls back to the default. No changing state is kept here; whether the window is open is
 * asked of Windows on each call.
 */
#include "kitemetrics/feedback_window.hpp"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "infra/http/curl_library.hpp"
#include "kitemetrics/feedback_page_template.hpp"
#include "kitemetrics/plugin.hpp"

namespace tessmar::kitemetrics::feedback_window {
namespace {

constexpr std::string_view kCommand = "open_feedback_window";
constexpr std::string_view kContactExample = "name@example.com";
// The views point at string literals, so they stay valid after any function here returns. The
// tables below name their fields in this order, as designated initializers require, and a field
// left out would become an empty text.
struct Texts {
  std::string_view title, type_label, rating_label, contact_label, content_label, content_placeholder, content_hint,
      images_label, images_hint, cancel, submit, submitting, success, remove_image, choose_files, error_type,
      error_content, error_content_length, error_image_count, error_image_size, error_image_type, error_submit;
  std::string_view bug, suggestion, complaint, other;
};

// Nothing here fills {name} or {message}: feedback_config hands them on as they stand, so both
// languages must keep the same markers.
constexpr Texts kEnglish{
    .title = "Send Feedback",
    .type_label = "Type",
    .rating_label = "Rating",
    .contact_label = "Contact (optional)",
    .content_label = "Content",
    .content_placeholder = "Describe your feedback…",
    .content_hint = "Up to 5,000 characters.",
    .images_label = "Screenshots (optional)",
    .images_hint = "Up to 5 images, 5 MB each (JPEG, PNG, WebP, GIF).",
    .cancel = "Cancel",
    .submit = "Submit",
    .submitting = "Submitting…",
    .success = "Thank you! Your feedback has been submitted.",
    .remove_image = "Remove image",
    .choose_files = "Choose Files",
    .error_type = "Please select a feedback type.",
    .error_content = "Please enter feedback content.",
    .error_content_length = "Content must not exceed 5,000 characters.",
    .error_image_count = "Please select at most 5 images.",
    .error_image_size = "Image \"{name}\" exceeds 5 MB.",
    .error_image_type = "Skipped non-image files: {name}",
    .error_submit = "Failed to submit: {message}",
    .bug = "Bug",
    .suggestion = "Suggestion",
    .complaint = "Complaint",
    .other = "Other",
};

constexpr Texts kChinese{
    .title = "发送反馈",
    .type_label = "类型",
    .rating_label = "评分",
    .contact_label = "联系方式（可选）",
    .content_label = "内容",
    .content_placeholder = "请描述您的反馈…",
    .content_hint = "最多 5,000 个字符。",
    .images_label = "截图（可选）",
    .images_hint = "最多 5 张图片，每张 5 MB（JPEG、PNG、WebP、GIF）。",
    .cancel = "取消",
    .submit = "提交",
    .submitting = "提交中…",
    .success = "感谢您的反馈！",
    .remove_image = "删除图片",
    .choose_files = "选择文件",
    .error_type = "请选择反馈类型。",
    .error_content = "请输入反馈内容。",
    .error_content_length = "内容不能超过 5,000 个字符。",
    .error_image_count = "最多选择 5 张图片。",
    .error_image_size = "图片 \"{name}\" 超过 5 MB。",
    .error_image_type = "已跳过非图片文件：{name}",
    .error_submit = "提交失败：{message}",
    .bug = "Bug",
    .suggestion = "建议",
    .complaint = "投诉",
    .other = "其他",
};

const Texts& texts_of(Locale locale) { return locale == Locale::Zh ? kChinese : kEnglish; }

// Each choice with its name, the default first.
template <class E>
using Names = std::array<std::pair<E, std::string_view>, 2>;
// The position matters: read_choice and parse_feedback_query take the first entry as the default,
// so it must agree with the initial values in Options.
constexpr Names<Locale> kLocaleNames{{{Locale::En, "en"}, {Locale::Zh, "zh"}}};
constexpr Names<Theme> kThemeNames{{{Theme::Light, "light"}, {Theme::Dark, "dark"}}};

template <class E>
std::string_view name_in(const Names<E>& names, E value) {
  for (const auto& [v, name] : names)
    if (v == value) return name;
  // Reached only for an enum value that the table does not list.
  return names.front().second;
}

// The match is exact and case-sensitive: "zh" gives Locale::Zh, while "ZH" and "zh-CN" give
// nothing. The caller decides whether that is an error or the default.
template <class E>
std::optional<E> named(const Names<E>& names, std::string_view text) {
  for (const auto& [v, name] : names)
    if (name == text) return v;
  return std::nullopt;
}

// A choice from its name; null is the default.
template <class E>
Result<E> read_choice(const nlohmann::json& value, const Names<E>& names, std::string_view what) {
  if (value.is_null()) return names.front().first;
  if (!value.is_string()) return fail(fmt::format("invalid type: {}, expected a {}", value.type_name(), what));
  const auto& text = value.get_ref<const std::string&>();
  if (auto v = named(names, text)) return *v;
  // For "zh-CN" as locale this reads: unknown variant `zh-CN`, expected `en` or `zh`. The message
  // names two choices, so a longer table needs a new wording.
  return fail(fmt::format("unknown variant `{}`, expected `{}` or `{}`", text, names[0].second, names[1].second));
}

// Fills the first occurrence only and leaves the text unchanged when the placeholder is missing.
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
  if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
}

// Whether the URL reads as one (scheme, host and path), by the same parser
// the program's HTTP client uses.
Result<void> check_url(const std::string& url) {
  auto loaded = infra::http::load_curl();
  if (!loaded) return std::unexpected(loaded.error());
  const infra::http::Curl& curl = **loaded;
  // The cleanup function comes from the loaded library, hence the function pointer as deleter.
  // Being declared after loaded, the handle is released before it.
  std::unique_ptr<CURLU, decltype(curl.curl_url_cleanup)> parsed(curl.curl_url(), curl.curl_url_cleanup);
  if (!parsed) return fail("out of memory");
  // Without this flag curl refuses schemes it has no support for, and the page's own scheme is one
  // of them.
  CURLUcode code = curl.curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code != CURLUE_OK) return fail(curl.curl_url_strerror(code));
  return {};
}

}  // namespace

std::string_view locale_name(Locale locale) { return name_in(kLocaleNames, locale); }
std::string_view theme_name(Theme theme) { return name_in(kThemeNames, theme); }
std::string_view window_title(Locale locale) { return texts_of(locale).title; }

// The locale is read before the theme and the first failure ends the reading, so with two bad
// values only the locale is reported.
Result<Options> read_options(const nlohmann::json& options) {
  if (options.is_null()) return Options{};
  if (!options.is_object())
    return fail(fmt::format("invalid type: {}, expected feedback window options", options.type_name()));
  Options out;
  if (auto it = options.find("locale"); it != options.end()) {
    auto locale = read_choice(*it, kLocaleNames, "locale");
    if (!locale) return fail(locale.error());
    out.locale = *locale;
  }
  if (auto it = options.find("theme"); it != options.end()) {
    auto theme = read_choice(*it, kThemeNames, "theme");
    if (!theme) return fail(theme.error());
    out.theme = *theme;
  }
  return out;
}

Options parse_feedback_query(std::string_view query) {
  Options out;
  while (true) {
    const auto amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    const auto eq = piece.find('=');
    // Without "=" eq is npos and the whole piece becomes the key, so a bare "locale" still resets
    // the locale to its default.
    const std::string_view key = piece.substr(0, eq);
    const bool has_value = eq != std::string_view::npos;
    // The split is at the first "=", so "locale=zh=1" has the value "zh=1", which is no known name
    // and gives English.
    const std::string_view value = has_value ? piece.substr(eq + 1) : std::string_view{};
    // A name not known (or no value) is the default.
    if (key == "locale") out.locale = named(kLocaleNames, value).value_or(kLocaleNames.front().first);
    if (key == "theme") out.theme = named(kThemeNames, value).value_or(kThemeNames.front().first);
    // Must come before the prefix is removed: npos + 1 wraps to 0, nothing would be cut off and
    // the loop would not end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

// The result is a view into uri, valid only as long as the caller's text.
std::string_view query_of(std::string_view uri) {
  const auto at = uri.find('?');
  if (at == std::string_view::npos) return {};
  uri.remove_prefix(at + 1);
  // A fragment is not part of the query.
  return uri.substr(0, uri.find('#'));
}

nlohmann::ordered_json feedback_config(Options options) {
  const Texts& t = texts_of(options.locale);
  // nlohmann reads a braced list of pairs that each start with a string as an object, not as an
  // array.
  nlohmann::ordered_json types{{"bug", t.bug},
                               {"suggestion", t.suggestion},
                               {"complaint", t.complaint},
                               {"other", t.other}};
  return nlohmann::ordered_json{
      {"theme", theme_name(options.theme)},
      {"title", t.title},
      {"typeLabel", t.type_label},
      {"ratingLabel", t.rating_label},
      {"contactLabel", t.contact_label},
      {"contactPlaceholder", kContactExample},
      {"contentLabel", t.content_label},
      {"contentPlaceholder", t.content_placeholder},
      {"contentHint", t.content_hint},
      {"imagesLabel", t.images_label},
      {"imagesHint", t.images_hint},
      {"cancel", t.cancel},
      {"submit", t.submit},
      {"submitting", t.submitting},
      {"success", t.success},
      {"removeImage", t.remove_image},
      {"chooseFiles", t.choose_files},
      {"errorType", t.error_type},
      {"errorContent", t.error_content},
      {"errorContentLength", t.error_content_length},
      {"errorImageCount", t.error_image_count},
      {"errorImageSize", t.error_image_size},
      {"errorImageType", t.error_image_type},
      {"errorSubmit", t.error_submit},
      {"types", std::move(types)},
  };
}

std::string build_feedback_html(Options options) {
  const std::string json = feedback_config(options).dump();
  std::string script;
  script.reserve(json.size());
  // Going byte by byte is sound in UTF-8, where the bytes of a longer character are all 0x80 or
  // above and cannot equal "<". In JSON a "<" can stand only inside a string, so a parser turns
  // the escape back into the same character.
  for (char c : json) {
    if (c == '<')
      script += "\\u003c";
    else
      script += c;
  }
  std::string html(feedback_page_template());
  replace_once(html, "{{title}}", window_title(options.locale));
  replace_once(html, "{{config}}", script);
  return html;
}

// Only names from the tables go in, so nothing needs percent-encoding, which parse_feedback_query
// would not undo.
std::string feedback_url(Options options) {
  return fmt::format("{}://localhost/?locale={}&theme={}", kFeedbackScheme, locale_name(options.locale),
                     theme_name(options.theme));
}

// Only the query is looked at: any host or path gets the same page with status 200.
PageResponse serve_feedback_page(std::string_view uri) {
  PageResponse r;
  r.content_type = "text/html; charset=utf-8";
  r.body = build_feedback_html(parse_feedback_query(query_of(uri)));
  // The page's policy is in the page itself (it fetches nothing, runs only its own script).
  r.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}};
  return r;
}

// The options are checked before the window is looked up, so bad options fail even when the window
// is already open. Success is a JSON null.
Result<nlohmann::json> open_feedback_window(Windows& windows, const nlohmann::json& args) {
  // Stands in for the options when args is no object or lacks the key, so that read_options
  // returns the defaults.
  static const nlohmann::json kNull;
  const nlohmann::json* raw = &kNull;
  if (args.is_object()) {
    if (auto it = args.find("options"); it != args.end()) raw = &*it;
  }
  auto options = read_options(*raw);
  if (!options) return fail(fmt::format("invalid args `options` for command `{}`: {}", kCommand, options.error()));
  if (windows.exists(kWindowLabel)) {
    auto focused = windows.focus(kWindowLabel);
    if (!focused) return fail(std::move(focused.error()));
    return nlohmann::json(nullptr);
  }
  const std::string url = feedback_url(*options);
  if (auto checked = check_url(url); !checked) return fail("failed to parse feedback url: " + checked.error());
  // The values are matched by position: label, title, URL, width, height. Swapping two of the same
  // type would still compile.
  WindowDescription window{std::string(kWindowLabel), std::string(window_title(options->locale)), url, kWindowWidth,
                           kWindowHeight};
  if (auto opened = windows.open(window); !opened) return fail("failed to build feedback window: " + opened.error());
  return nlohmann::json(nullptr);
}

}  // namespace tessmar::kitemetrics::feedback_window
