/*
 * Compares the whole serialized answer with expected text, using made-up environments in place of
 * the process's own. Going through both functions at once covers path choice, replacement of
 * invalid UTF-8 and JSON form together.
 */
#include "infra/system/path_info.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <map>

namespace tessmar::infra::system {
namespace {

paths::Env env_of(std::map<std::string, std::string> vars) {
  // The closure owns the map, so the Env outlives the argument it was made from.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PathInfo, AnswersTheFourFieldsInOrder) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::string json;
  };
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"TMPDIR", "/x/tmp"}},
       R"({"appDataDir":"/x/data/com.tessmar.app","logDir":"/x/data/com.tessmar.app/logs","tempDir":"/x/tmp/tessmar","os":"linux"})"},
      {{{"HOME", "/home/u"}},
       R"({"appDataDir":"/home/u/.local/share/com.tessmar.app","logDir":"/home/u/.local/share/com.tessmar.app/logs","tempDir":"/tmp/tessmar","os":"linux"})"},
      // No data folder: null, the relative log folder, the rest still reported.
      {{}, R"({"appDataDir":null,"logDir":"./logs","tempDir":"/tmp/tessmar","os":"linux"})"},
      // Invalid UTF-8 in a folder name is replaced, never an error.
      {{{"XDG_DATA_HOME", "/x/\xff"}, {"TMPDIR", "/t\xc3"}},
       "{\"appDataDir\":\"/x/\xef\xbf\xbd/com.tessmar.app\",\"logDir\":\"/x/\xef\xbf\xbd/com.tessmar.app/logs\","
       "\"tempDir\":\"/t\xef\xbf\xbd/tessmar\",\"os\":\"linux\"}"},
  };
  // Comparing the dumped text rather than parsed values also fixes the order of the keys.
  for (const auto& c : cases) EXPECT_EQ(to_json(get_path_info(env_of(c.vars))).dump(), c.json);
}

TEST(PathInfo, CreatesNothing) {
  // The process id keeps test runs at the same time from sharing a folder.
  auto root = std::filesystem::temp_directory_path() / ("path-info-" + std::to_string(::getpid()));
  // Leftovers of an earlier run with the same id would make the final check fail.
  std::filesystem::remove_all(root);
  auto env = env_of({{"XDG_DATA_HOME", (root / "data").string()}, {"TMPDIR", (root / "tmp").string()}});
  auto first = get_path_info(env);
  // A second call shows that asking again gives the same log folder.
  auto second = get_path_info(env);
  EXPECT_EQ(first.log_dir, second.log_dir);
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
}  // namespace tessmar::infra::system
