/*
 * Checks the UUID form on fixed bits and on a hundred random draws.
 */
#include "infra/mcp/random_id.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tessmar::infra::mcp {
namespace {

TEST(RandomId, UuidHasVersionFourAndTheVariantBits) {
  Random128 ones;
  ones.fill(0xFF);
  // The two fixed inputs show the forced bits: byte 6 becomes 0x4F or 0x40, and byte 8 becomes
  // 0xBF or 0x80.
  EXPECT_EQ(uuid_v4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  Random128 zeros{};
  EXPECT_EQ(uuid_v4(zeros), "00000000-0000-4000-8000-000000000000");
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    auto bits = random_128();
    ASSERT_TRUE(bits) << bits.error();
    const auto id = uuid_v4(*bits);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
    EXPECT_EQ(hex_id(*bits).size(), 32u);
  }
  // The set drops repeats, so 100 entries mean that no id came twice.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace tessmar::infra::mcp
