// The runtime-folder guard's hand-over message.
#include "components/instance_guards.hpp"

#include <gtest/gtest.h>

namespace tessmar::components {
namespace {

TEST(HandOverMessage, CarriesEveryByteOfTheWordsAndTheFolder) {
  // The empty word, the newline, the tab and the two-byte ü must all survive, since only NUL
  // separates the words.
  Launch launch{{"/usr/bin/tessmar", "profile", "use", "Deep Work", "", "ü\n\t%"}, "/home/a b"};
  auto back = decode_launch(encode_launch(launch));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->args, launch.args);
  EXPECT_EQ(back->working_dir, launch.working_dir);
}

TEST(HandOverMessage, MalformedMessagesAreRefused) {
  EXPECT_FALSE(decode_launch("").has_value());
  // The 8 bytes are /cwd, one NUL and dim, so the last word lacks its closing NUL.
  EXPECT_FALSE(decode_launch(std::string_view("/cwd\0dim", 8)).has_value());  // cut short
  auto only_folder = decode_launch(std::string_view("/cwd\0", 5));
  ASSERT_TRUE(only_folder.has_value());
  EXPECT_TRUE(only_folder->args.empty());
}

}  // namespace
}  // namespace tessmar::components
