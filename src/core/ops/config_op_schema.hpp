/*
 * Describes each payload struct as a tuple of JSON fields, then ties the structs to their
 * operation names through one codec. Reading finds the name in the table, and its index stands for
 * the alternative of ConfigOp::Value, whose schema lists the fields to fill. The name table and
 * the variant must therefore keep the same order.
 */
#pragma once
// JSON form of ConfigOp: an externally tagged union with snake_case operation
// names; the two operations without payload also read as a bare string.

#include "core/config/schemas.hpp"
#include "core/ops/config_op.hpp"
#include "core/ops/imported_config_schema.hpp"

namespace tessmar::core::json {

// Defines the Schema of one alternative. T is declared inside fields(), where the arguments are
// expanded, so the lists below can write &T::id for whichever struct is meant. The variadic part
// lets a list hold several comma-separated fields. The expansion ends in its own semicolon, so
// uses need none.
#define TESSMAR_OP_SCHEMA(Alt, ...)                \
  template <>                                      \
  struct Schema<ops::ConfigOp::Alt> {              \
    static constexpr std::string_view name = #Alt; \
    static auto fields() {                         \
      using T = ops::ConfigOp::Alt;                \
      return std::tuple{__VA_ARGS__};              \
    }                                              \
  };

// The member is template_ because template is a C++ keyword; the string sets the JSON key. Here
// both fields are optional, while the other schemas mark a field required unless it is a name.
TESSMAR_OP_SCHEMA(CreateProfile, optional_field<&T::template_>("template"), optional_field<&T::name>("name"))
TESSMAR_OP_SCHEMA(UpdateProfile, required<&T::profile>("profile"))
TESSMAR_OP_SCHEMA(DuplicateProfile, required<&T::id>("id"), optional_field<&T::name>("name"))
TESSMAR_OP_SCHEMA(DeleteProfile, required<&T::id>("id"))
TESSMAR_OP_SCHEMA(MoveProfile, required<&T::id>("id"), required<&T::direction>("direction"))
TESSMAR_OP_SCHEMA(CreateTrigger, required<&T::trigger>("trigger"))
TESSMAR_OP_SCHEMA(UpdateTrigger, required<&T::trigger>("trigger"))
TESSMAR_OP_SCHEMA(DeleteTrigger, required<&T::id>("id"))
TESSMAR_OP_SCHEMA(CreateRule, required<&T::process_name>("process_name"), required<&T::rule_type>("rule_type"))
TESSMAR_OP_SCHEMA(UpdateRule, required<&T::rule>("rule"))
TESSMAR_OP_SCHEMA(DeleteRules, required<&T::ids>("ids"))
TESSMAR_OP_SCHEMA(SetRuleEnabled, required<&T::id>("id"), required<&T::enabled>("enabled"))
TESSMAR_OP_SCHEMA(UpdateDisplay, required<&T::config>("config"))
TESSMAR_OP_SCHEMA(ResetDisplay, required<&T::display_id>("display_id"))
TESSMAR_OP_SCHEMA(UpdateHotkey, required<&T::binding>("binding"))
TESSMAR_OP_SCHEMA(UpdateGeneral, required<&T::general>("general"))
TESSMAR_OP_SCHEMA(SetUiTheme, required<&T::theme>("theme"))
TESSMAR_OP_SCHEMA(SetMcp, required<&T::mcp>("mcp"))
TESSMAR_OP_SCHEMA(ImportConfig, required<&T::imported>("imported"))

#undef TESSMAR_OP_SCHEMA

template <>
struct Codec<ops::ConfigOp> {
  // Position is meaning: "move_profile" sits at index 4 because MoveProfile is the fifth
  // alternative. seed_preset_triggers and reset_hotkeys have names here but no field schema above,
  // as their structs are empty.
  static constexpr std::array<std::string_view, 21> names{"create_profile",   "update_profile", "duplicate_profile",
                                                          "delete_profile",   "move_profile",   "create_trigger",
                                                          "update_trigger",   "delete_trigger", "seed_preset_triggers",
                                                          "create_rule",      "update_rule",    "delete_rules",
                                                          "set_rule_enabled", "update_display", "reset_display",
                                                          "update_hotkey",    "reset_hotkeys",  "update_general",
                                                          "set_ui_theme",     "set_mcp",        "import_config"};
  // Catches a missing or surplus name, but not two swapped ones, which would compile and pair
  // operations with the wrong payloads.
  static_assert(names.size() == std::variant_size_v<ops::ConfigOp::Value>);
  using Impl = StructUnionCodec<ops::ConfigOp, ops::ConfigOp::Value, names.size()>;
  static Result<ops::ConfigOp> read(const Json& j) { return Impl::read(j, names); }
};

}  // namespace tessmar::core::json
