// The reply form of OpOutcome: compact text, keys in declaration order,
// `profile` and `rule` null when absent.
#include "core/ops/op_outcome.hpp"

#include "core/config/schemas.hpp"

namespace tessmar::core::json {

template <>
struct Schema<ops::OpOutcome> {
  static constexpr std::string_view name = "OpOutcome";
  static auto fields() {
    using T = ops::OpOutcome;
    return std::tuple{required<&T::config>("config"), required<&T::profile>("profile"), required<&T::rule>("rule"),
                      required<&T::hotkeys_changed>("hotkeys_changed"),
                      required<&T::general_changed>("general_changed")};
  }
};

template std::string to_text<ops::OpOutcome>(const ops::OpOutcome&);

}  // namespace tessmar::core::json
