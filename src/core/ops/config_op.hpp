/*
 * Models an edit as a variant with one struct per operation, so an edit carries exactly the data
 * its operation needs. The alternative held is what identifies the operation, and its position in
 * Value selects the JSON name. Equality is defaulted throughout, so edits compare by operation and
 * payload.
 */
#pragma once
// A settings edit: one named change of the stored settings with its payload.
// The settings window, the import and the MCP token rotation build these; the
// engine applies them (DimEngine::apply_op).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/config/app_config.hpp"
#include "core/ops/imported_config.hpp"

namespace tessmar::core::ops {

struct ConfigOp {
  // Both members may be absent, and a default-constructed ConfigOp holds this alternative with
  // neither set.
  struct CreateProfile {
    // `template` in the JSON form; none means the standard template.
    std::optional<config::ProfileTemplate> template_;
    std::optional<std::string> name;
    bool operator==(const CreateProfile&) const = default;
  };
  // Carries a whole Profile, not a list of changed fields, so the sender must fill in the parts
  // that stay the same.
  struct UpdateProfile {
    config::Profile profile;
    bool operator==(const UpdateProfile&) const = default;
  };
  struct DuplicateProfile {
    std::string id;
    std::optional<std::string> name;
    bool operator==(const DuplicateProfile&) const = default;
  };
  struct DeleteProfile {
    std::string id;
    bool operator==(const DeleteProfile&) const = default;
  };
  struct MoveProfile {
    std::string id;
    std::int8_t direction = 0;  // only the sign counts
    bool operator==(const MoveProfile&) const = default;
  };
  struct CreateTrigger {
    config::AutomationTrigger trigger;  // its id is replaced by a new one
    bool operator==(const CreateTrigger&) const = default;
  };
  struct UpdateTrigger {
    config::AutomationTrigger trigger;
    bool operator==(const UpdateTrigger&) const = default;
  };
  struct DeleteTrigger {
    std::string id;
    bool operator==(const DeleteTrigger&) const = default;
  };
  // Has no data, so two of these compare equal.
  struct SeedPresetTriggers {
    bool operator==(const SeedPresetTriggers&) const = default;
  };
  // Carries no rule id, unlike UpdateRule, whose record is a complete AppRule.
  struct CreateRule {
    std::string process_name;
    // The default serves edits built in C++; the JSON form requires rule_type.
    config::RuleType rule_type = config::RuleType::DimExempt;
    bool operator==(const CreateRule&) const = default;
  };
  struct UpdateRule {
    config::AppRule rule;
    bool operator==(const UpdateRule&) const = default;
  };
  // Takes a list, so one edit can name several rules, and nothing in the type rules out an empty
  // list or repeated ids.
  struct DeleteRules {
    std::vector<std::string> ids;
    bool operator==(const DeleteRules&) const = default;
  };
  struct SetRuleEnabled {
    std::string id;
    // As with rule_type above, JSON input must state this even though C++ code may leave it at the
    // default.
    bool enabled = true;
    bool operator==(const SetRuleEnabled&) const = default;
  };
  struct UpdateDisplay {
    config::DisplayConfig config;
    bool operator==(const UpdateDisplay&) const = default;
  };
  struct ResetDisplay {
    std::string display_id;
    bool operator==(const ResetDisplay&) const = default;
  };
  struct UpdateHotkey {
    config::HotkeyBinding binding;
    bool operator==(const UpdateHotkey&) const = default;
  };
  struct ResetHotkeys {
    bool operator==(const ResetHotkeys&) const = default;
  };
  struct UpdateGeneral {
    config::GeneralConfig general;
    bool operator==(const UpdateGeneral&) const = default;
  };
  // The theme is free text at this level; no set of permitted names is enforced by the type or its
  // schema.
  struct SetUiTheme {
    std::string theme;
    bool operator==(const SetUiTheme&) const = default;
  };
  struct SetMcp {
    config::McpConfig mcp;
    bool operator==(const SetMcp&) const = default;
  };
  struct ImportConfig {
    ImportedConfig imported;
    bool operator==(const ImportConfig&) const = default;
  };

  using Value = std::variant<CreateProfile, UpdateProfile, DuplicateProfile, DeleteProfile, MoveProfile, CreateTrigger,
                             UpdateTrigger, DeleteTrigger, SeedPresetTriggers, CreateRule, UpdateRule, DeleteRules,
                             SetRuleEnabled, UpdateDisplay, ResetDisplay, UpdateHotkey, ResetHotkeys, UpdateGeneral,
                             SetUiTheme, SetMcp, ImportConfig>;
  // The index is the link to the name table in Codec<ConfigOp>. Adding, removing or moving an
  // alternative in Value needs the same change at the same place in that table.
  Value value;

  bool operator==(const ConfigOp&) const = default;

  // The operation's name in its JSON form ("create_profile", ...).
  std::string_view name() const;
};

}  // namespace tessmar::core::ops
