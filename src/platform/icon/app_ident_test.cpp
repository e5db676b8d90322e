// Bundle and executable paths name an application by their last component.
#include "platform/icon/app_ident.hpp"

#include <gtest/gtest.h>

namespace tessmar::platform::icon {
namespace {

TEST(AppIdentMatches, LastComponentLessDotApp) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    bool matches;
  };
  // Only the path loses its ".app", never the name: "/Applications/Foo.app" is cut to "Foo", so
  // the name "foo.app" fails. A trailing slash leaves nothing to compare with "Foo", while a
  // component that is just ".app" is cut to nothing and so equals the empty name.
  const std::vector<Case> cases = {
      {"browser", "/Applications/Browser.app", true},
      {"browser", "/Applications/Browser.app/Contents/MacOS/Browser", true},
      {"Browser", "/Applications/Browser", true},
      {"Foo", "/Applications/Foo.APP", false},
      {"foo.app", "/Applications/Foo.app", false},
      {"Foo", "Foo.app", true},
      {"Foo", "/Applications/Foo.app/", false},
      {"", "/Applications/.app", true},
      {"ärger", "/opt/ÄRGER.app", true},
      {"Browser", std::nullopt, false},
      {"Browser", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app_ident_matches(c.name, c.path), c.matches) << c.name << " " << c.path.value_or("(none)");
}

}  // namespace
}  // namespace tessmar::platform::icon
