/*
 * Answers which rule decides for a name through an open-addressing hash table instead of a scan.
 * rebuild() keeps the first enabled rule of each name and decision() probes the same way, so both
 * must use the same hash, step and mask.
 */
#include "core/rules/rule_index.hpp"

#include <bit>

#include "core/rules/has_rule.hpp"

namespace tessmar::core::rules {

// Must fold just as ascii_iequal does, or equal names would land in different chains.
std::uint64_t RuleIndex::fold_hash(std::string_view s) {
  // FNV-1a over the bytes with ASCII letters folded to lower case.
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    const unsigned char b = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

void RuleIndex::rebuild(std::span<const config::AppRule> rules) {
  entries_.clear();
  slots_.clear();
  mask_ = 0;
  lengths_ = 0;
  for (const auto& r : rules) {
    if (!r.enabled) continue;
    entries_.push_back(Entry{r.process_name, fold_hash(r.process_name), r.rule_type});
  }
  if (entries_.empty()) return;
  // At most half the slots fill, so probing always meets an empty one: 3 entries give 8 slots and
  // mask 7.
  const std::size_t size = std::bit_ceil(entries_.size() * 2);
  slots_.assign(size, 0);
  mask_ = size - 1;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    std::uint64_t slot = e.hash & mask_;
    bool duplicate = false;
    while (slots_[slot] != 0) {
      const Entry& other = entries_[slots_[slot] - 1];
      if (other.hash == e.hash && ascii_iequal(other.name, e.name)) {
        duplicate = true;  // the first enabled rule of a name decides
        break;
      }
      slot = (slot + 1) & mask_;
    }
    if (duplicate) continue;
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    // Stored as index plus one, since 0 marks an empty slot.
    slots_[slot] = static_cast<std::uint32_t>(kept + 1);
    lengths_ |= std::uint64_t{1} << (entries_[kept].name.size() % 64);
    ++kept;
  }
  entries_.resize(kept);
}

std::optional<config::RuleType> RuleIndex::decision(std::string_view process_name) const {
  // Lengths 4 and 68 share a bit, so this only rules names out. It also returns before slots_ is
  // read when the index is empty.
  if (!(lengths_ & (std::uint64_t{1} << (process_name.size() % 64)))) return std::nullopt;
  const std::uint64_t h = fold_hash(process_name);
  for (std::uint64_t slot = h & mask_; slots_[slot] != 0; slot = (slot + 1) & mask_) {
    const Entry& e = entries_[slots_[slot] - 1];
    if (e.hash == h && ascii_iequal(e.name, process_name)) return e.type;
  }
  return std::nullopt;
}

}  // namespace tessmar::core::rules
