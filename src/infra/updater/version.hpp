#pragma once
// Program versions in the semantic-versioning form "MAJOR.MINOR.PATCH", with an
// optional pre-release ("-beta.2") and build metadata ("+linux") and an
// optional leading "v", and their order.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace tessmar::infra::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty: a release
  std::string build;                     // ignored when ordering
};

// Reads a version; anything else (missing parts, leading zeros, signs, empty
// identifiers, numbers beyond 64 bits) is an error that quotes the text.
Result<Version> parse_version(std::string_view text);

// Orders as semantic versioning does: numbers first, then a pre-release
// before its release, pre-release identifiers one by one (numeric ones
// numerically and before alphanumeric ones, a shorter list first). Build
// metadata does not count.
std::strong_ordering compare_versions(const Version& a, const Version& b);

}  // namespace tessmar::infra::updater
