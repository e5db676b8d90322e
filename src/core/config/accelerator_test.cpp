/*
 * Runs parse_accelerator and check_function_keys over tables of shortcut texts. Accepted texts are
 * parsed and written back with text(), which must give the canonical form; refused texts must give
 * the exact error. The two value-parameterized suites turn each table row into its own test,
 * labelled through numbered_by from the row's text. The plain tests at the end cover the queries
 * on a parsed shortcut and the narrower check made before storing, whose error must agree with the
 * parser's.
 */
#include "core/config/accelerator.hpp"

#include <gtest/gtest.h>

#include "support/case_names.hpp"

namespace tessmar::core::config {
namespace {

// An accepted text and the form text() must give back for it; the two are equal where the input is
// already canonical.
struct Good {
  std::string text;
  std::string canonical;
};

class AcceleratorGood : public ::testing::TestWithParam<Good> {};

// ASSERT_TRUE ends the test on a failed parse, so a->text() is reached only when there is a value
// to read.
TEST_P(AcceleratorGood, ParsesToItsCanonicalForm) {
  auto a = parse_accelerator(GetParam().text);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->text(), GetParam().canonical);
}

// Modifiers may come in any order and are written back in a fixed one:
// "Super+Alt+Control+Shift+F12" becomes "Control+Alt+Shift+Super+F12". "Minus" and "-" both end as
// "-", while "Plus" keeps its name because "+" is the separator. "F" with no digits is the letter
// key, not a function key.
INSTANTIATE_TEST_SUITE_P(Texts, AcceleratorGood,
                         ::testing::Values(Good{"Command+,", "Super+,"}, Good{"Control+Alt+T", "Control+Alt+T"},
                                           Good{"ctrl+shift+plus", "Control+Shift+Plus"},
                                           Good{"Super+Alt+Control+Shift+F12", "Control+Alt+Shift+Super+F12"},
                                           Good{"Alt+Space", "Alt+Space"}, Good{"Control+Enter", "Control+Return"},
                                           Good{"Control+Return", "Control+Return"}, Good{"F24", "F24"},
                                           Good{"F1", "F1"}, Good{"Meta+.", "Super+."}, Good{"Option+/", "Alt+/"},
                                           Good{"Control+7", "Control+7"}, Good{"Control+Alt+Up", "Control+Alt+Up"},
                                           Good{"Cmd+PageDown", "Super+PageDown"}, Good{"q", "Q"}, Good{"f9", "F9"},
                                           Good{"F", "F"}, Good{"Shift+F10", "Shift+F10"},
                                           Good{"Control+Minus", "Control+-"}, Good{"Control+-", "Control+-"}),
                         testing::numbered_by([](const Good& c) { return c.text; }));

// A refused text and its complete error; the match is exact, so rewording a message in the parser
// means changing the rows here too.
struct Bad {
  std::string text;
  std::string error;
};

class AcceleratorBad : public ::testing::TestWithParam<Bad> {};

// When a text is accepted by mistake, the failure message shows what it was read as.
TEST_P(AcceleratorBad, IsRefusedWithAClearError) {
  auto a = parse_accelerator(GetParam().text);
  ASSERT_FALSE(a) << a->text();
  EXPECT_EQ(a.error(), GetParam().error);
}

// "Control++" splits into "Control" and two empty parts, hence the hint to write "Plus". In
// "A+Control" the modifier comes after the key and is reported as a second key. Blanks are not
// trimmed, so " A" is an unknown key. The note about F1 to F24 appears only when digits alone
// follow the F: "F01" gets it, "F-1" does not.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceleratorBad,
    ::testing::Values(
        Bad{"", "the shortcut is empty"},
        Bad{"Control+", "the shortcut 'Control+' has an empty part (write \"Plus\" for the + key)"},
        Bad{"Control++", "the shortcut 'Control++' has an empty part (write \"Plus\" for the + key)"},
        Bad{"+A", "the shortcut '+A' has an empty part (write \"Plus\" for the + key)"},
        Bad{"Control+Alt", "the shortcut 'Control+Alt' has no key"},
        Bad{"Control+A+B", "the shortcut 'Control+A+B' has more than one key"},
        Bad{"A+Control", "the shortcut 'A+Control' has more than one key"},
        Bad{"Control+Ctrl+A", "the shortcut 'Control+Ctrl+A' names the modifier 'Ctrl' twice"},
        Bad{"Ctrl+", "the shortcut 'Ctrl+' has an empty part (write \"Plus\" for the + key)"},
        Bad{"F25", "the shortcut 'F25' has an unknown key 'F25' (function keys are F1 to F24)"},
        Bad{"Control+F25", "the shortcut 'Control+F25' has an unknown key 'F25' (function keys are F1 to F24)"},
        Bad{"F0", "the shortcut 'F0' has an unknown key 'F0' (function keys are F1 to F24)"},
        Bad{"F01", "the shortcut 'F01' has an unknown key 'F01' (function keys are F1 to F24)"},
        Bad{"F99999999999",
            "the shortcut 'F99999999999' has an unknown key 'F99999999999' (function keys are F1 to F24)"},
        Bad{"Control+F99999999999",
            "the shortcut 'Control+F99999999999' has an unknown key "
            "'F99999999999' (function keys are F1 to F24)"},
        Bad{"F-1", "the shortcut 'F-1' has an unknown key 'F-1'"},
        Bad{"Control+Hyper+A", "the shortcut 'Control+Hyper+A' has an unknown key 'Hyper'"},
        Bad{"Control+ A", "the shortcut 'Control+ A' has an unknown key ' A'"},
        Bad{"Control+\u00e9", "the shortcut 'Control+\u00e9' has an unknown key '\u00e9'"}),
    testing::numbered_by([](const Bad& c) { return c.text; }));

// The letter F and the function keys share a first character, so "Alt+F" must give no number while
// "Alt+F24" gives 24.
TEST(Accelerator, KnowsFunctionKeysAndModifiers) {
  EXPECT_EQ(parse_accelerator("F5")->function_key(), 5);
  EXPECT_EQ(parse_accelerator("Alt+F24")->function_key(), 24);
  EXPECT_EQ(parse_accelerator("Alt+F")->function_key(), std::nullopt);
  EXPECT_TRUE(parse_accelerator("F5")->is_function_key());
  EXPECT_FALSE(parse_accelerator("F5")->has_modifier());
  EXPECT_FALSE(parse_accelerator("Control+F")->is_function_key());
  EXPECT_TRUE(parse_accelerator("Shift+F")->has_modifier());
}

// What the settings edits refuse before storing: a function key past F24.
// Every other text passes, readable or not (the backends report it).
TEST(Accelerator, OnlyFunctionKeysPastF24AreRefusedBeforeStoring) {
  // passes is what check_function_keys must answer, which differs from whether parse_accelerator
  // can read the text.
  struct Case {
    std::string_view text;
    bool passes;
  };
  // "Control++" and the empty text pass here although the parser refuses both. "F99999999999" is
  // too large for a 32-bit int and must still be refused with an error. In "F99999999999+A" the
  // bad part comes first and a second key follows.
  for (const Case& c : std::initializer_list<Case>{{"Control+F24", true},
                                                   {"F1", true},
                                                   {"Control+Shift", true},
                                                   {" Control+Alt+H", true},
                                                   {"Control+Hyper+A", true},
                                                   {"Alt+F", true},
                                                   {"Control++", true},
                                                   {"", true},
                                                   {"F-1", true},
                                                   {"F25", false},
                                                   {"Alt+F0", false},
                                                   {"F01", false},
                                                   {"Control+F99999999999", false},
                                                   {"F99999999999+A", false}}) {
    // Adds the row's text to a failure message, which would otherwise not tell which pass of the
    // loop failed.
    SCOPED_TRACE(c.text);
    auto checked = check_function_keys(c.text);
    EXPECT_EQ(checked.has_value(), c.passes);
    // A refusal must carry the same words as the parser's own error for that text.
    if (!checked) {
      EXPECT_EQ(checked.error(), parse_accelerator(c.text).error());
    }
  }
}

}  // namespace
}  // namespace tessmar::core::config
