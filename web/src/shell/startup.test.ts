import { describe, expect, it } from "vitest";
import type { AppConfig } from "../api/types";
import { onboardingDue } from "../wizard/decision";
import { dimStatus, statusLabelKey } from "./status";
import { initialPage, windowDecision } from "./startup";
import type { EngineState } from "../api/types";

const config = (general: Partial<AppConfig["general"]>): AppConfig =>
  ({
    general: {
      autostart: false,
      no_focus_strategy: "KeepLastWindow",
      reveal_modifier: "Fn",
      language: "en",
      ...general,
    },
  }) as AppConfig;

describe("window decision", () => {
  it.each<[string, boolean | null, AppConfig | null, string]>([
    ["waits for the onboarding decision", null, config({}), "wait"],
    ["waits for the settings", false, null, "wait"],
    ["shows for the onboarding even when starting in the background", true, config({ start_minimized: true }), "show"],
    ["shows when starting in the background is off", false, config({ start_minimized: false }), "show"],
    ["shows when starting in the background is missing", false, config({}), "show"],
    ["stays hidden when starting in the background", false, config({ start_minimized: true }), "hide"],
  ])("%s", (_name, onboarding, cfg, expected) => {
    expect(windowDecision(onboarding, cfg)).toBe(expected);
  });
});

describe("onboarding decision", () => {
  const throwing = () => {
    throw new Error("storage unavailable");
  };
  it.each<[string, boolean | null, () => string | null, boolean]>([
    ["unknown status: none", null, () => null, false],
    ["granted: none", true, () => null, false],
    ["missing: shown", false, () => null, true],
    ["missing but skipped: none", false, () => "1", false],
    ["missing, another mark: shown", false, () => "yes", true],
    ["missing, storage unreadable: shown", false, throwing, true],
  ])("%s", (_name, status, read, expected) => {
    expect(onboardingDue(status, read)).toBe(expected);
  });
});

describe("initial page", () => {
  it.each<[string | null, string]>([
    ["rules", "rules"],
    ["about", "about"],
    ["mcp", "guide"],
    ["Rules", "guide"],
    ["", "guide"],
    [null, "guide"],
  ])("%s opens %s", (stored, page) => {
    expect(initialPage(stored)).toBe(page);
  });
});

describe("sidebar status", () => {
  const state = (enabled: boolean, pause_reason: EngineState["pause_reason"]) =>
    ({ enabled, pause_reason }) as EngineState;
  it.each<[string, EngineState | null, string, string]>([
    ["not loaded", null, "off", "header.off"],
    ["off", state(false, null), "off", "header.off"],
    ["off while a pause reason is set", state(false, "ExemptApp"), "off", "header.off"],
    ["on", state(true, null), "on", "header.running"],
    ["exempt app", state(true, "ExemptApp"), "paused", "header.paused.exempt"],
    ["no focus", state(true, "NoFocusPaused"), "paused", "header.paused.nofocus"],
    ["system view", state(true, "SystemView"), "paused", "header.paused.systemView"],
    ["an unknown reason", state(true, "Other" as EngineState["pause_reason"]), "paused", "header.paused.exempt"],
  ])("%s", (_name, s, status, label) => {
    expect(dimStatus(s)).toBe(status);
    expect(statusLabelKey(s)).toBe(label);
  });
});
