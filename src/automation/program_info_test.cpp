/*
 * Checks which words ask for the usage or the version, and that the two texts hold what they
 * should. The request table feeds whole word lists to info_request, including ones that only
 * resemble a request. The text tests look for fixed parts of the usage and compare the version
 * line exactly.
 */
#include "automation/program_info.hpp"

#include <gtest/gtest.h>

#include "support/case_names.hpp"

namespace tessmar::automation {
namespace {

// One word list and the request it must give; nullopt means that the words ask for neither.
struct RequestCase {
  std::vector<std::string> words;
  std::optional<InfoRequest> expected;
};

class InfoRequestTable : public ::testing::TestWithParam<RequestCase> {};

TEST_P(InfoRequestTable, AsksForTheUsageOrTheVersionOnlyByTheirWords) {
  EXPECT_EQ(info_request(GetParam().words), GetParam().expected);
}

// The name generator turns each word list into the test's name, so a failing row can be told from
// the others. The empty list stands for a launch without words. "-v" is refused while "-V" is
// accepted, because case counts, and "help" without its dashes is an ordinary word.
INSTANTIATE_TEST_SUITE_P(Words, InfoRequestTable,
                         ::testing::Values(RequestCase{{}, std::nullopt}, RequestCase{{"--help"}, InfoRequest::Usage},
                                           RequestCase{{"-h"}, InfoRequest::Usage},
                                           RequestCase{{"--version"}, InfoRequest::Version},
                                           RequestCase{{"-V"}, InfoRequest::Version},
                                           // Anywhere among the words; the usage wins over the version.
                                           RequestCase{{"dim", "30", "--help"}, InfoRequest::Usage},
                                           RequestCase{{"--version", "-h"}, InfoRequest::Usage},
                                           RequestCase{{"on", "-V"}, InfoRequest::Version},
                                           // Exact words only: the others are read as actions (or skipped).
                                           RequestCase{{"on", "dim", "40"}, std::nullopt},
                                           RequestCase{{"--HELP"}, std::nullopt}, RequestCase{{"-v"}, std::nullopt},
                                           RequestCase{{"help"}, std::nullopt}, RequestCase{{"--help=1"}, std::nullopt},
                                           RequestCase{{"--value=40"}, std::nullopt}),
                         testing::numbered_by([](const RequestCase& c) { return testing::words_text(c.words); }));

TEST(ProgramInfo, TheUsageNamesEveryWordAndUrl) {
  // The text is searched for literal parts rather than compared as a whole, so its explanations
  // can be reworded freely. A failed EXPECT does not stop the loop, so one run reports each
  // missing part, with its text.
  const std::string usage = usage_text();
  EXPECT_TRUE(usage.starts_with("Usage: tessmar"));
  for (const char* part : {"on ", "off ", "toggle ", "dim N", "dim --value N", "--value=N", "profile use NAME",
                           "--help", "--version", "tessmar://on", "tessmar://off", "tessmar://toggle",
                           "tessmar://dim/N", "tessmar://dim?value=N", "tessmar://profile/NAME"})
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  EXPECT_TRUE(usage.ends_with("\n"));
}

// The line break belongs to the returned text, so a caller that prints it adds none.
TEST(ProgramInfo, TheVersionIsOneLine) { EXPECT_EQ(version_text("1.2.3"), "tessmar 1.2.3\n"); }

}  // namespace
}  // namespace tessmar::automation
