/*
 * Checks the computed folders against made-up environments, so the results do not depend on the
 * machine's own variables. A table drives the data and state folders through set, empty, relative
 * and missing values, and further tests cover the log, desktop and temporary folders. Only the
 * last test reads the real process environment.
 */
#include "infra/paths/paths.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tessmar::infra::paths {
namespace {

// The map is moved into the closure, so the returned Env owns its values and stays valid after the
// argument is gone. An empty value is returned as an empty string, not as unset, which lets the
// tests tell the two apart.
Env env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Paths, AppDataAndStateFolders) {
  struct Case {
    std::map<std::string, std::string> vars;
    const char* data;   // nullptr: an error
    const char* state;  // nullptr: an error
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"XDG_STATE_HOME", "/x/state"}, {"HOME", "/home/u"}},
       "/x/data/com.tessmar.app",
       "/x/state/com.tessmar.app"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/com.tessmar.app", "/home/u/.local/state/com.tessmar.app"},
      // Empty and relative XDG values are ignored.
      {{{"XDG_DATA_HOME", ""}, {"XDG_STATE_HOME", "rel/state"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/com.tessmar.app",
       "/home/u/.local/state/com.tessmar.app"},
      {{}, nullptr, nullptr},
      {{{"HOME", ""}}, nullptr, nullptr},
      {{{"HOME", "relative"}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto env = env_of(c.vars);
    auto data = app_data_dir(env);
    auto state = state_dir(env);
    auto home = data_home(env);
    if (c.data) {
      ASSERT_TRUE(data) << data.error();
      EXPECT_EQ(data->string(), c.data);
      ASSERT_TRUE(home) << home.error();
      // data_home and app_data_dir share one lookup, so they must succeed for the same rows and
      // differ only by the program's folder name.
      EXPECT_EQ(*home / kAppId, *data);
    } else {
      ASSERT_FALSE(home);
      EXPECT_EQ(
          home.error(),
          "could not determine the user's data folder: neither XDG_DATA_HOME nor HOME is set to an absolute path");
      ASSERT_FALSE(data);
      EXPECT_NE(data.error().find("HOME"), std::string::npos) << data.error();
    }
    if (c.state) {
      ASSERT_TRUE(state) << state.error();
      EXPECT_EQ(state->string(), c.state);
    } else {
      EXPECT_FALSE(state);
    }
  }
}

TEST(Paths, LogFolderFallsBackToRelativeLogs) {
  EXPECT_EQ(log_dir(env_of({{"HOME", "/home/u"}})).string(), "/home/u/.local/share/com.tessmar.app/logs");
  EXPECT_EQ(log_dir(env_of({})).string(), "./logs");
  EXPECT_EQ(log_dir(env_of({})), log_dir(env_of({})));
}

TEST(Paths, DataFoldersOfTheDesktop) {
  using Dirs = std::vector<std::filesystem::path>;
  EXPECT_EQ(data_dirs(env_of({{"HOME", "/home/u"}})), (Dirs{"/home/u/.local/share", "/usr/local/share", "/usr/share"}));
  // "/b/" loses its slash, "relative" and the empty entry between the two colons are skipped, and
  // "/a/./" normalizes to "/a", which is already listed.
  EXPECT_EQ(data_dirs(env_of({{"XDG_DATA_HOME", "/d/home"}, {"XDG_DATA_DIRS", "/a:/b/:relative::/a/./"}})),
            (Dirs{"/d/home", "/a", "/b"}));
  // An empty list counts as unset; without a home only the listed folders.
  EXPECT_EQ(data_dirs(env_of({{"XDG_DATA_DIRS", ""}})), (Dirs{"/usr/local/share", "/usr/share"}));
  // The root folder has no file name either, yet it must survive the removal of trailing slashes.
  EXPECT_EQ(data_dirs(env_of({{"XDG_DATA_DIRS", "/usr/share:/"}})), (Dirs{"/usr/share", "/"}));
}

TEST(Paths, TempFolder) {
  EXPECT_EQ(temp_dir(env_of({{"TMPDIR", "/var/tmp/x"}})).string(), "/var/tmp/x");
  EXPECT_EQ(temp_dir(env_of({{"TMPDIR", ""}})).string(), "/tmp");
  EXPECT_EQ(temp_dir(env_of({})).string(), "/tmp");
}

TEST(Paths, NothingIsCreated) {
  const std::string base = "/tmp/tessmar-paths-test-does-not-exist";
  auto env = env_of({{"XDG_DATA_HOME", base}});
  // Success here shows that the path was really computed, so the missing folder below is not just
  // the result of an early failure.
  ASSERT_TRUE(app_data_dir(env));
  log_dir(env);
  EXPECT_FALSE(std::filesystem::exists(base));
}

TEST(Paths, ProcessEnvironment) {
  auto env = process_env();
  EXPECT_FALSE(env("TESSMAR_SURELY_UNSET_VARIABLE_42"));
  // Relies on PATH being set wherever the tests run.
  EXPECT_TRUE(env("PATH"));
}

}  // namespace
}  // namespace tessmar::infra::paths
