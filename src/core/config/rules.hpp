#pragma once
// Application rules: never dim an application's windows, or pause while it is frontmost.

#include <string>

namespace tessmar::core::config {

enum class RuleType { DimExempt, PauseWhenFrontmost };

struct AppRule {
  std::string id;
  std::string process_name;  // compared with window owner names without regard to ASCII case
  RuleType rule_type = RuleType::DimExempt;
  bool enabled = true;
  bool operator==(const AppRule&) const = default;
};

}  // namespace tessmar::core::config
