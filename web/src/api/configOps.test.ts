import { describe, expect, it } from "vitest";
import { activeProfile, patchConfigFromState, sameValue } from "../state/AppState";
import {
  defaultDisplayConfig,
  ops,
  updateDisplay,
  updateGeneral,
  updateHotkey,
  updateProfile,
  updateRule,
  updateTrigger,
} from "./configOps";
import type { AppConfig, EngineState, Profile } from "./types";

const profile = (id: string, extra: Partial<Profile> = {}): Profile => ({
  id,
  name: id,
  intensity: 40,
  color: [0, 0, 0],
  animation: { enabled: true, duration_ms: 180 },
  focus_mode: "SingleWindow",
  focus_limit: 1,
  appearance: null,
  ...extra,
});

const config: AppConfig = {
  version: 1,
  profiles: [profile("standard"), profile("night", { intensity: 70 })],
  active_profile_id: "night",
  rules: [{ id: "r1", process_name: "Terminal", rule_type: "DimExempt", enabled: true }],
  displays: [{ display_id: "1", enabled: false, intensity_override: 30, mode_override: null, profile_id: null }],
  hotkeys: [
    { action: "Toggle", accelerator: "Control+Alt+Super+H", enabled: true },
    { action: { ActivateProfile: "night" }, accelerator: "Control+Alt+N", enabled: true },
  ],
  general: { autostart: false, no_focus_strategy: "KeepLastWindow", reveal_modifier: "Fn", language: "en" },
  triggers: [
    { id: "t1", name: "Evening", enabled: true, trigger: { TimeOfDay: { time: "20:00" } }, action: "RemindBreak" },
  ],
  ui_theme: { theme: "apple" },
  mcp: { enabled: false, port: 18788, token: "", allowedTools: null },
};

describe("whole-record edits copy the record and replace only the named fields", () => {
  it.each<[string, unknown, unknown]>([
    [
      "general",
      updateGeneral({ start_minimized: true })(config),
      { update_general: { general: { ...config.general, start_minimized: true } } },
    ],
    [
      "profile (missing fields filled in)",
      updateProfile("night", { intensity: 55 })({
        ...config,
        profiles: [{ ...profile("night"), animation: undefined as never, focus_limit: undefined }],
      }),
      { update_profile: { profile: { ...profile("night"), intensity: 55 } } },
    ],
    [
      "stored display",
      updateDisplay("1", { enabled: true })(config),
      { update_display: { config: { ...config.displays[0], enabled: true } } },
    ],
    [
      "display without stored settings",
      updateDisplay("2", { profile_id: "night" })(config),
      { update_display: { config: { ...defaultDisplayConfig("2"), profile_id: "night" } } },
    ],
    [
      "rule",
      updateRule("r1", { rule_type: "PauseWhenFrontmost" })(config),
      { update_rule: { rule: { ...config.rules[0], rule_type: "PauseWhenFrontmost" } } },
    ],
    [
      "trigger",
      updateTrigger("t1", { enabled: false })(config),
      { update_trigger: { trigger: { ...config.triggers![0], enabled: false } } },
    ],
    [
      "hotkey of an action with data",
      updateHotkey({ ActivateProfile: "night" }, { enabled: false })(config),
      {
        update_hotkey: {
          binding: { action: { ActivateProfile: "night" }, accelerator: "Control+Alt+N", enabled: false },
        },
      },
    ],
    [
      "hotkey without a binding yet",
      updateHotkey("IntensityUp", { accelerator: "Control+Alt+Up", enabled: true })(config),
      { update_hotkey: { binding: { action: "IntensityUp", accelerator: "Control+Alt+Up", enabled: true } } },
    ],
  ])("%s", (_name, op, expected) => {
    expect(op).toEqual(expected);
  });

  it("edits without data are sent as their name with null", () => {
    expect(ops.resetHotkeys()).toEqual({ reset_hotkeys: null });
    expect(ops.seedPresetTriggers()).toEqual({ seed_preset_triggers: null });
    expect(ops.createTrigger(config.triggers![0])).toEqual({
      create_trigger: { trigger: { ...config.triggers![0], id: "" } },
    });
    expect(ops.duplicateProfile("night")).toEqual({ duplicate_profile: { id: "night", name: null } });
  });
});

describe("engine snapshots in the settings", () => {
  const state = { active_profile_id: "standard", profiles: [profile("standard", { intensity: 10 })] } as EngineState;

  it("take the snapshot's active profile and profiles and keep the other sections", () => {
    const patched = patchConfigFromState(config, state)!;
    expect(patched.active_profile_id).toBe("standard");
    expect(patched.profiles).toEqual(state.profiles);
    expect(patched.rules).toBe(config.rules);
    expect(activeProfile(patched)?.intensity).toBe(10);
  });

  it("are the same when they hold the same values", () => {
    expect(sameValue(state, JSON.parse(JSON.stringify(state)))).toBe(true);
    expect(sameValue(state, { ...state, active_profile_id: "night" })).toBe(false);
    expect(sameValue(null, state)).toBe(false);
    expect(sameValue(null, null)).toBe(true);
  });

  it("leave unloaded settings unloaded", () => {
    expect(patchConfigFromState(null, state)).toBeNull();
  });

  it("give no active profile when its id names none", () => {
    expect(activeProfile({ ...config, active_profile_id: "gone" })).toBeNull();
  });
});
