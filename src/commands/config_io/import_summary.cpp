/*
 * Gives the JSON codec what it needs to write an import summary: the Schema pairs each member with
 * its key, and the explicit instantiation places to_text for this type in this translation unit.
 */
#include "commands/config_io/import_summary.hpp"

#include "core/json/codec.hpp"

namespace tessmar::core::json {

template <>
struct Schema<commands::config_io::ImportSummary> {
  static constexpr std::string_view name = "ImportSummary";
  static auto fields() {
    using T = commands::config_io::ImportSummary;
    // The tuple's order decides the key order that the header promises, so moving an entry changes
    // the text.
    return std::tuple{required<&T::profiles>("profiles"), required<&T::rules>("rules"),
                      required<&T::displays>("displays"), required<&T::hotkeys>("hotkeys"),
                      required<&T::triggers>("triggers")};
  }
};

template std::string to_text<commands::config_io::ImportSummary>(const commands::config_io::ImportSummary&);

}  // namespace tessmar::core::json
