/*
 * Checks has_rule case by case, then uses it as the reference for RuleIndex, which must give the
 * same answers from its hash table. Both halves share the rule() helper, since the unnamed
 * namespaces of one source file within the same enclosing namespace are one.
 */
#include "core/rules/has_rule.hpp"

#include <gtest/gtest.h>

namespace tessmar::core::rules {
namespace {

using config::AppRule;
using config::RuleType;

// Rules are enabled unless a case says otherwise.
AppRule rule(std::string name, RuleType type, bool enabled = true) { return AppRule{"r-" + name, name, type, enabled}; }

TEST(HasRule, FirstEnabledRuleDecides) {
  struct Case {
    std::string name;
    std::vector<AppRule> rules;
    std::string process;
    RuleType asked;
    bool want;
  };
  // In "first decides" the enabled pause rule settles Mail, so asking for DimExempt is false
  // although a later rule has that type. With that first rule disabled the same question is true.
  const std::vector<Case> cases = {
      {"no rules", {}, "Terminal", RuleType::DimExempt, false},
      {"exact", {rule("Terminal", RuleType::DimExempt)}, "Terminal", RuleType::DimExempt, true},
      {"other type", {rule("Terminal", RuleType::DimExempt)}, "Terminal", RuleType::PauseWhenFrontmost, false},
      {"ascii case", {rule("terminal", RuleType::DimExempt)}, "TERMINAL", RuleType::DimExempt, true},
      {"trailing space", {rule("Terminal ", RuleType::DimExempt)}, "Terminal", RuleType::DimExempt, false},
      {"non-ascii case", {rule("Ärger", RuleType::DimExempt)}, "ärger", RuleType::DimExempt, false},
      {"first decides",
       {rule("Mail", RuleType::PauseWhenFrontmost), rule("Mail", RuleType::DimExempt)},
       "Mail",
       RuleType::DimExempt,
       false},
      {"disabled never hides a later one",
       {rule("Mail", RuleType::PauseWhenFrontmost, false), rule("Mail", RuleType::DimExempt)},
       "Mail",
       RuleType::DimExempt,
       true},
      {"disabled alone", {rule("Mail", RuleType::DimExempt, false)}, "Mail", RuleType::DimExempt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_rule(c.rules, c.process, c.asked), c.want);
  }
}

}  // namespace
}  // namespace tessmar::core::rules

#include "core/rules/rule_index.hpp"

namespace tessmar::core::rules {
namespace {

TEST(RuleIndex, AnswersLikeHasRule) {
  // For Mail the disabled first rule is skipped, "mail" decides, and "MAIL" is a duplicate the
  // index must drop. "Notes" and "Notes " differ by a space and must stay two entries.
  const std::vector<config::AppRule> rules = {rule("Mail", RuleType::PauseWhenFrontmost, false),
                                              rule("mail", RuleType::DimExempt),
                                              rule("MAIL", RuleType::PauseWhenFrontmost),
                                              rule("Notes", RuleType::PauseWhenFrontmost),
                                              rule("Ärger", RuleType::DimExempt),
                                              rule("Notes ", RuleType::DimExempt)};
  RuleIndex index(rules);
  // Mixes case variants, a non-ASCII case pair, an unknown name and the empty name, each asked for
  // both types.
  for (std::string name : {"Mail", "mAIL", "Notes", "notes", "Notes ", "Ärger", "ärger", "Other", ""}) {
    for (RuleType type : {RuleType::DimExempt, RuleType::PauseWhenFrontmost}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(index.has(name, type), has_rule(rules, name, type));
    }
  }
  // Rebuilding with no rules must forget the earlier ones and leave an index that can still be
  // asked.
  index.rebuild({});
  EXPECT_FALSE(index.has("Mail", RuleType::DimExempt));
}

}  // namespace
}  // namespace tessmar::core::rules
