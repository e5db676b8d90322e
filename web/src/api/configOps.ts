import type {
  AppConfig,
  AppRule,
  AutomationTrigger,
  DisplayConfig,
  GeneralConfig,
  HotkeyBinding,
  Profile,
  RuleType,
} from "./types";

// One settings edit in its JSON form: a one-key object naming the edit, whose
// value is the edit's payload (null for an edit without data).
export type ConfigOp =
  | { create_profile: { name: string | null; template: "standard" | "eye_care" } }
  | { update_profile: { profile: Profile } }
  | { duplicate_profile: { id: string; name: null } }
  | { delete_profile: { id: string } }
  | { move_profile: { id: string; direction: -1 | 1 } }
  | { create_trigger: { trigger: AutomationTrigger } }
  | { update_trigger: { trigger: AutomationTrigger } }
  | { delete_trigger: { id: string } }
  | { seed_preset_triggers: null }
  | { create_rule: { process_name: string; rule_type: RuleType } }
  | { update_rule: { rule: AppRule } }
  | { delete_rules: { ids: string[] } }
  | { set_rule_enabled: { id: string; enabled: boolean } }
  | { update_display: { config: DisplayConfig } }
  | { reset_display: { display_id: string } }
  | { update_hotkey: { binding: HotkeyBinding } }
  | { reset_hotkeys: null }
  | { update_general: { general: GeneralConfig } }
  | { set_ui_theme: { theme: string } };

/**
 * A builder turns the latest settings into the edit to send. applyOp runs it
 * only when the edit's turn comes, so whole-record edits copy the newest
 * snapshot rather than the one the page saw when the user acted.
 */
export type OpBuilder = (config: AppConfig) => ConfigOp;

/** Animation a profile gets when it has none. */
export const DEFAULT_ANIMATION = { enabled: true, duration_ms: 180 } as const;

/** The entry a display without stored settings counts as. */
export function defaultDisplayConfig(displayId: string): DisplayConfig {
  return { display_id: displayId, enabled: true, intensity_override: null, mode_override: null, profile_id: null };
}

export const ops = {
  createProfile: (name: string | null, template: "standard" | "eye_care"): ConfigOp => ({
    create_profile: { name, template },
  }),
  duplicateProfile: (id: string): ConfigOp => ({ duplicate_profile: { id, name: null } }),
  deleteProfile: (id: string): ConfigOp => ({ delete_profile: { id } }),
  moveProfile: (id: string, direction: -1 | 1): ConfigOp => ({ move_profile: { id, direction } }),
  createTrigger: (trigger: AutomationTrigger): ConfigOp => ({ create_trigger: { trigger: { ...trigger, id: "" } } }),
  updateTrigger: (trigger: AutomationTrigger): ConfigOp => ({ update_trigger: { trigger } }),
  deleteTrigger: (id: string): ConfigOp => ({ delete_trigger: { id } }),
  seedPresetTriggers: (): ConfigOp => ({ seed_preset_triggers: null }),
  createRule: (process_name: string, rule_type: RuleType): ConfigOp => ({ create_rule: { process_name, rule_type } }),
  updateRule: (rule: AppRule): ConfigOp => ({ update_rule: { rule } }),
  deleteRules: (ids: string[]): ConfigOp => ({ delete_rules: { ids } }),
  setRuleEnabled: (id: string, enabled: boolean): ConfigOp => ({ set_rule_enabled: { id, enabled } }),
  resetDisplay: (display_id: string): ConfigOp => ({ reset_display: { display_id } }),
  updateHotkeyBinding: (binding: HotkeyBinding): ConfigOp => ({ update_hotkey: { binding } }),
  resetHotkeys: (): ConfigOp => ({ reset_hotkeys: null }),
  setUiTheme: (theme: string): ConfigOp => ({ set_ui_theme: { theme } }),
};

// Builders of whole-record edits: each copies the record from the settings it is
// given and replaces only the named fields.

/** `update_general` with the given fields replaced. */
export function updateGeneral(patch: Partial<GeneralConfig>): OpBuilder {
  return (config) => ({ update_general: { general: { ...config.general, ...patch } } });
}

/** `update_profile` of the profile `id` with the given fields replaced. */
export function updateProfile(id: string, patch: Partial<Omit<Profile, "id">>): OpBuilder {
  return (config) => {
    const current = config.profiles.find((p) => p.id === id);
    if (!current) throw new Error(`no profile with id ${id}`);
    return { update_profile: { profile: wholeProfile({ ...current, ...patch }) } };
  };
}

/** A profile with all eight fields, defaults filled in where the record lacks them. */
export function wholeProfile(p: Profile): Profile {
  return {
    id: p.id,
    name: p.name,
    intensity: p.intensity,
    color: p.color,
    animation: p.animation ?? { ...DEFAULT_ANIMATION },
    focus_mode: p.focus_mode,
    focus_limit: p.focus_limit ?? 1,
    appearance: p.appearance ?? null,
  };
}

/** `update_display` of one display with the given fields replaced. */
export function updateDisplay(displayId: string, patch: Partial<Omit<DisplayConfig, "display_id">>): OpBuilder {
  return (config) => {
    const current = config.displays.find((d) => d.display_id === displayId) ?? defaultDisplayConfig(displayId);
    return { update_display: { config: { ...current, ...patch, display_id: displayId } } };
  };
}

/** `update_rule` of the rule `id` with the given fields replaced. */
export function updateRule(id: string, patch: Partial<Omit<AppRule, "id">>): OpBuilder {
  return (config) => {
    const current = config.rules.find((r) => r.id === id);
    if (!current) throw new Error(`no rule with id ${id}`);
    return { update_rule: { rule: { ...current, ...patch } } };
  };
}

/** `update_trigger` of the trigger `id` with the given fields replaced. */
export function updateTrigger(id: string, patch: Partial<Omit<AutomationTrigger, "id">>): OpBuilder {
  return (config) => {
    const current = (config.triggers ?? []).find((t) => t.id === id);
    if (!current) throw new Error(`no trigger with id ${id}`);
    return { update_trigger: { trigger: { ...current, ...patch } } };
  };
}

/** Whether two hotkey actions name the same action. */
export function sameAction(a: HotkeyBinding["action"], b: HotkeyBinding["action"]): boolean {
  if (typeof a === "string" || typeof b === "string") return a === b;
  return a.ActivateProfile === b.ActivateProfile;
}

/** `update_hotkey` of the binding for `action` with the given fields replaced. */
export function updateHotkey(
  action: HotkeyBinding["action"],
  patch: Partial<Omit<HotkeyBinding, "action">>,
): OpBuilder {
  return (config) => {
    const current = config.hotkeys.find((h) => sameAction(h.action, action)) ?? {
      action,
      accelerator: "",
      enabled: false,
    };
    return { update_hotkey: { binding: { ...current, ...patch, action } } };
  };
}
