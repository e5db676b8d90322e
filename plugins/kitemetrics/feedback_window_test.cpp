// The feedback window's command over a recording stand-in for the program's
// windows, the page's query, its configuration record and the page built
// from the embedded template.
#include "kitemetrics/feedback_window.hpp"

#include <gtest/gtest.h>

#include "kitemetrics/plugin.hpp"

namespace tessmar::kitemetrics::feedback_window {
namespace {

using nlohmann::json;

// Keeps each opened window in a list that exists searches, so a successful open makes the next
// command take the focus path. Nothing removes a window, which is why tests that need a closed one
// start with a new object.
struct RecordingWindows final : Windows {
  std::vector<WindowDescription> opened;
  int focused = 0;
  // An empty text means that the call succeeds; a test sets it to make focus fail with that text,
  // and open_error does the same for open.
  std::string focus_error;
  std::string open_error;

  bool exists(std::string_view label) override {
    return std::ranges::any_of(opened, [&](const WindowDescription& s) { return s.label == label; });
  }
  Result<void> focus(std::string_view) override {
    // Counted before the error check, so a refused focus counts as well.
    ++focused;
    if (!focus_error.empty()) return fail(focus_error);
    return {};
  }
  Result<void> open(const WindowDescription& window) override {
    // A failed open records nothing, and exists goes on answering false for that label.
    if (!open_error.empty()) return fail(open_error);
    opened.push_back(window);
    return {};
  }
};

TEST(KitemetricsFeedbackQuery, ReadsLeftToRightWithoutDecoding) {
  struct Case {
    std::string_view query;
    Locale locale;
    Theme theme;
  };
  // The repeated keys show that the last one decides, even when it only resets:
  // "theme=dark&theme=blue" ends light and the reverse order ends dark. "%7Ah" would be "zh" if it
  // were decoded, and "&&" yields empty pieces that match no key.
  const Case cases[] = {
      {"", Locale::En, Theme::Light},
      {"locale=zh&theme=dark", Locale::Zh, Theme::Dark},
      {"theme=dark&theme=blue", Locale::En, Theme::Light},
      {"theme=blue&theme=dark", Locale::En, Theme::Dark},
      {"locale=ZH", Locale::En, Theme::Light},
      {"locale=zh&x=1", Locale::Zh, Theme::Light},
      {"locale=zh=1", Locale::En, Theme::Light},
      {"locale=zh&locale", Locale::En, Theme::Light},
      {"locale=zh&locale=", Locale::En, Theme::Light},
      {"locale=%7Ah", Locale::En, Theme::Light},
      {"Theme=dark", Locale::En, Theme::Light},
      {"&&locale=zh&", Locale::Zh, Theme::Light},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_feedback_query(c.query), (Options{c.locale, c.theme})) << c.query;
  }
  EXPECT_EQ(query_of("kitemetrics-feedback://localhost/?locale=zh&theme=dark"), "locale=zh&theme=dark");
  EXPECT_EQ(query_of("kitemetrics-feedback://localhost/icon.png"), "");
  // Only the first "?" starts the query; the second stays in it, while "#frag" is cut off.
  EXPECT_EQ(query_of("kitemetrics-feedback://x/?a=1?b#frag"), "a=1?b");
}

// The order can be checked because ordered_json keeps its insertion order; the plain json type
// would sort the keys by name.
TEST(KitemetricsFeedbackConfig, TwentyFiveKeysInThePageOrder) {
  const std::vector<std::string> order = {"theme",
                                          "title",
                                          "typeLabel",
                                          "ratingLabel",
                                          "contactLabel",
                                          "contactPlaceholder",
                                          "contentLabel",
                                          "contentPlaceholder",
                                          "contentHint",
                                          "imagesLabel",
                                          "imagesHint",
                                          "cancel",
                                          "submit",
                                          "submitting",
                                          "success",
                                          "removeImage",
                                          "chooseFiles",
                                          "errorType",
                                          "errorContent",
                                          "errorContentLength",
                                          "errorImageCount",
                                          "errorImageSize",
                                          "errorImageType",
                                          "errorSubmit",
                                          "types"};
  struct Case {
    Options options;
    std::string_view theme, title, success, image_size, suggestion;
  };
  const Case cases[] = {
      {{Locale::En, Theme::Light},
       "light",
       "Send Feedback",
       "Thank you! Your feedback has been submitted.",
       "Image \"{name}\" exceeds 5 MB.",
       "Suggestion"},
      {{Locale::Zh, Theme::Dark}, "dark", "发送反馈", "感谢您的反馈！", "图片 \"{name}\" 超过 5 MB。", "建议"},
  };
  for (const auto& c : cases) {
    const auto config = feedback_config(c.options);
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) {
      keys.push_back(key);
      // The types entry is a nested object, the one value here that is not a string.
      if (key != "types") {
        EXPECT_TRUE(value.is_string()) << key;
      }
    }
    EXPECT_EQ(keys, order);
    EXPECT_EQ(config["theme"], c.theme);
    EXPECT_EQ(config["title"], c.title);
    EXPECT_EQ(config["success"], c.success);
    EXPECT_EQ(config["errorImageSize"], c.image_size);
    EXPECT_EQ(config["types"]["bug"], "Bug");  // the same in both languages
    EXPECT_EQ(config["types"]["suggestion"], c.suggestion);
    // Compared with the default options to show that the example contact does not change with the
    // language.
    EXPECT_EQ(config["contactPlaceholder"], feedback_config({})["contactPlaceholder"]);
  }
}

TEST(KitemetricsFeedbackPage, TemplateFilledOnce) {
  const std::string html = build_feedback_html({Locale::Zh, Theme::Dark});
  // The lang attribute stays "en" on the Chinese page too, because only the title and the
  // configuration are filled in.
  EXPECT_NE(html.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(html.find("<title>发送反馈</title>"), std::string::npos);
  EXPECT_EQ(html.find("{{title}}"), std::string::npos);
  EXPECT_EQ(html.find("{{config}}"), std::string::npos);
  const std::string start = "window.__FEEDBACK_CONFIG__ = ";
  const auto at = html.find(start);
  ASSERT_NE(at, std::string::npos);
  const auto end = html.find(";</script>", at);
  // The JSON lies between the assignment and the semicolon before the closing tag, so its length
  // is end - at - start.size(). Parsing it also proves that the escaped text is still valid JSON.
  const auto embedded = json::parse(html.substr(at + start.size(), end - at - start.size()));
  // Converting to json drops the key order from the comparison, since embedded was parsed into
  // sorted keys.
  EXPECT_EQ(embedded, json(feedback_config({Locale::Zh, Theme::Dark})));
}

TEST(KitemetricsFeedbackPage, NoTextCanCloseTheConfigScript) {
  // The configuration holds no "<" today; any that a text brings is escaped.
  const std::string html = build_feedback_html({});
  const auto at = html.find("window.__FEEDBACK_CONFIG__ = ");
  // The search starts at the assignment, so it finds the end of the configuration's own script and
  // not that of an earlier one.
  const auto end = html.find("</script>", at);
  EXPECT_EQ(html.substr(at, end - at).find('<'), std::string::npos);
}

// Another host, a path that looks like an image and a missing query all lead to the same page.
TEST(KitemetricsFeedbackPage, EveryRequestGetsThePage) {
  for (std::string_view uri : {"kitemetrics-feedback://localhost/?locale=zh", "kitemetrics-feedback://other/icon.png",
                               "kitemetrics-feedback://localhost/"}) {
    const auto r = serve_feedback_page(uri);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
    EXPECT_NE(r.body.find("<!doctype html>"), std::string::npos);
  }
  EXPECT_NE(serve_feedback_page("kitemetrics-feedback://localhost/?locale=zh").body.find("<title>发送反馈</title>"),
            std::string::npos);
  // The page carries its own policy, before its first script.
  const auto body = serve_feedback_page("kitemetrics-feedback://localhost/").body;
  const auto policy = body.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';");
  ASSERT_NE(policy, std::string::npos);
  // A policy given in a meta element does not cover what comes before it, so its place ahead of
  // the script matters.
  EXPECT_LT(policy, body.find("<script"));
}

TEST(KitemetricsFeedbackCommand, OpensOnceThenFocuses) {
  RecordingWindows windows;
  // The theme is left out, so the URL checked below must carry the default, light.
  auto first = open_feedback_window(windows, {{"options", {{"locale", "zh"}}}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->is_null());
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.opened[0].label, "feedback-window");
  EXPECT_EQ(windows.opened[0].title, "发送反馈");
  EXPECT_EQ(windows.opened[0].url, "kitemetrics-feedback://localhost/?locale=zh&theme=light");
  EXPECT_EQ(windows.opened[0].width, 520);
  EXPECT_EQ(windows.opened[0].height, 640);
  // Open: only focused, the first options stay.
  ASSERT_TRUE(open_feedback_window(windows, {{"options", {{"locale", "en"}, {"theme", "dark"}}}}));
  EXPECT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.focused, 1);
  windows.focus_error = "the window is gone";
  // The window from the first call is still recorded, so this call goes to focus, whose error
  // comes back without a prefix.
  EXPECT_EQ(open_feedback_window(windows, json::object()).error(), "the window is gone");
}

TEST(KitemetricsFeedbackCommand, Options) {
  struct Case {
    json args;
    std::string url;  // empty: refused
  };
  // The first five cases succeed through missing, null or extra keys. The last four are refused:
  // two unknown names, a number as locale, and a string where the options object belongs.
  const Case cases[] = {
      {json::object(), "kitemetrics-feedback://localhost/?locale=en&theme=light"},
      {{{"options", nullptr}}, "kitemetrics-feedback://localhost/?locale=en&theme=light"},
      {{{"options", json::object()}}, "kitemetrics-feedback://localhost/?locale=en&theme=light"},
      {{{"options", {{"theme", "dark"}, {"extra", 1}}}}, "kitemetrics-feedback://localhost/?locale=en&theme=dark"},
      {{{"options", {{"locale", nullptr}, {"theme", nullptr}}}},
       "kitemetrics-feedback://localhost/?locale=en&theme=light"},
      {{{"options", {{"locale", "zh-CN"}}}}, ""},
      {{{"options", {{"theme", "Dark"}}}}, ""},
      {{{"options", {{"locale", 1}}}}, ""},
      {{{"options", "zh"}}, ""},
  };
  for (const auto& c : cases) {
    // New for each case: with a shared object the second case would only focus and record no URL.
    RecordingWindows windows;
    auto done = open_feedback_window(windows, c.args);
    if (c.url.empty()) {
      ASSERT_FALSE(done) << c.args.dump();
      EXPECT_TRUE(done.error().starts_with("invalid args `options` for command `open_feedback_window`: "))
          << done.error();
      // Refused options must leave the windows untouched.
      EXPECT_TRUE(windows.opened.empty());
    } else {
      ASSERT_TRUE(done) << done.error();
      ASSERT_EQ(windows.opened.size(), 1u);
      EXPECT_EQ(windows.opened[0].url, c.url);
    }
  }
}

// Unlike a focus error, an open error gets a prefix that says which step failed.
TEST(KitemetricsFeedbackCommand, AFailedBuildIsReported) {
  RecordingWindows windows;
  windows.open_error = "no display";
  EXPECT_EQ(open_feedback_window(windows, json::object()).error(), "failed to build feedback window: no display");
}

TEST(KitemetricsFeedbackCommand, ThroughThePlugin) {
  Plugin plugin = Builder("A-DEV-1").build();
  ASSERT_TRUE(plugin.setup("0.1.0"));
  auto unattached = plugin.handle_command("open_feedback_window", json::object());
  // The outer optional holds a value because the command is known; the inner result is an error
  // because no windows are attached yet.
  ASSERT_TRUE(unattached && !*unattached);
  RecordingWindows windows;
  plugin.attach_windows(&windows);
  auto done = plugin.handle_command("open_feedback_window", {{"options", {{"theme", "dark"}}}});
  ASSERT_TRUE(done && *done);
  ASSERT_EQ(windows.opened.size(), 1u);
  EXPECT_EQ(windows.opened[0].title, "Send Feedback");
  // Sends the opened URL back through the scheme, so writing and reading the theme are tested
  // together. The text has no space after the colon because dump() without an indent writes
  // compact JSON.
  EXPECT_NE(plugin.serve_scheme(windows.opened[0].url).body.find("\"theme\":\"dark\""), std::string::npos);
  // windows is declared after plugin and so destroyed first; detaching keeps the plug-in from
  // holding a dangling pointer.
  plugin.attach_windows(nullptr);
}

}  // namespace
}  // namespace tessmar::kitemetrics::feedback_window
