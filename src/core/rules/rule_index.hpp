#pragma once
// The rule decisions of a rule list, indexed by process name (ASCII case
// ignored), so that a snapshot with many windows asks in constant time what
// has_rule would answer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/rules.hpp"

namespace tessmar::core::rules {

class RuleIndex {
 public:
  RuleIndex() = default;
  explicit RuleIndex(std::span<const config::AppRule> rules) { rebuild(rules); }

  // Takes the decisions of the list: per name, the type of its first enabled rule.
  void rebuild(std::span<const config::AppRule> rules);
  // The type of the first enabled rule naming the process, if any.
  std::optional<config::RuleType> decision(std::string_view process_name) const;
  // Same answer as has_rule over the list the index was built from.
  bool has(std::string_view process_name, config::RuleType type) const {
    auto d = decision(process_name);
    return d && *d == type;
  }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string name;
    std::uint64_t hash;
    config::RuleType type;
  };
  static std::uint64_t fold_hash(std::string_view s);

  std::vector<Entry> entries_;
  // Open addressing over entries_: slot value is entry index + 1, 0 is empty.
  std::vector<std::uint32_t> slots_;
  std::uint64_t mask_ = 0;
  // Bit (length % 64) is set for every name length in the index: most
  // process names are turned away without hashing.
  std::uint64_t lengths_ = 0;
};

}  // namespace tessmar::core::rules
