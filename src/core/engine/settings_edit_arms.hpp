/*
 * Forms an overload set in which the payload's type picks the function. edit_settings visits the
 * variant and passes the payload on as an rvalue, so an arm may move parts of it into the
 * settings. An arm reports failure as an error text; on success its EditEffect tells the caller
 * which follow-up steps apply and carries any profile or rule it made.
 */
#pragma once
// One function per settings edit; each checks first and changes `s` only once
// every check passed. Used by edit_settings.

#include "core/engine/settings_edit.hpp"

namespace tessmar::core::engine {

// profiles, triggers, rules (settings_edit.cpp)
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::CreateProfile&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateProfile&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::DuplicateProfile&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::DeleteProfile&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::MoveProfile&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::CreateTrigger&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateTrigger&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::DeleteTrigger&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::SeedPresetTriggers&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::CreateRule&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateRule&& o);
// Ids that match no rule are skipped, so this arm has no failing path.
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::DeleteRules&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::SetRuleEnabled&& o);

// displays, hotkeys, general, theme, MCP, import (settings_edit_sections.cpp)
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateDisplay&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::ResetDisplay&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateHotkey&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::ResetHotkeys&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::UpdateGeneral&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::SetUiTheme&& o);
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::SetMcp&& o);
// May change its own payload while it repairs references; `s` is assigned after the last check.
Result<EditEffect> edit(config::AppConfig& s, ops::ConfigOp::ImportConfig&& o);

}  // namespace tessmar::core::engine
