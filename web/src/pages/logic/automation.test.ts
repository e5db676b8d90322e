import { describe, expect, it, vi } from "vitest";
import type { ConfigOp } from "../../api/configOps";
import { InvokeError } from "../../api/invoke";
import type { AutomationTrigger, OpOutcome, Profile } from "../../api/types";
import en from "../../i18n/locales/en";
import {
  createRestPlan,
  formFromTrigger,
  newRestPlanInputs,
  newTriggerForm,
  restPlanTriggers,
  restorePresets,
  saveOp,
  triggerSummary,
  type Translate,
} from "./automation";

const t: Translate = (key, values) => en[key].replace(/\{\{(\w+)\}\}/g, (_, k: string) => String(values?.[k]));

const profile = (id: string, name: string) => ({ id, name }) as Profile;
const PROFILES = [profile("standard", "Standard"), profile("night", "Night")];
const trigger = (patch: Partial<AutomationTrigger>): AutomationTrigger => ({
  id: "t1",
  name: "Mine",
  enabled: true,
  trigger: { TimeOfDay: { time: "22:00" } },
  action: "RemindBreak",
  ...patch,
});
const NIGHT_ON = trigger({
  id: "preset-night-on",
  name: "stored night name",
  enabled: false,
  action: { SetEnabled: { enabled: true } },
});

describe("trigger summaries", () => {
  it.each<[AutomationTrigger["trigger"], AutomationTrigger["action"], string]>([
    [{ TimeOfDay: { time: "07:05" } }, { SetEnabled: { enabled: true } }, "Every day at 07:05 → turn dimming on"],
    [{ Interval: { every_min: 20 } }, "RemindBreak", "Every 20 min → Remind to rest"],
    [
      { Appearance: { dark: true } },
      { SetIntensity: { intensity: 35 } },
      "When system switches to Dark → set intensity to 35%",
    ],
    [
      { Appearance: { dark: false } },
      { SetEnabled: { enabled: false } },
      "When system switches to Light → turn dimming off",
    ],
    [{ Interval: { every_min: 60 } }, { ForceBreak: { duration_min: 5 } }, "Every 60 min → Force rest 5 min"],
    [
      { TimeOfDay: { time: "22:00" } },
      { ActivateProfile: { profile_id: "night" } },
      "Every day at 22:00 → activate “Night”",
    ],
    [
      { TimeOfDay: { time: "22:00" } },
      { ActivateProfile: { profile_id: "deleted-1" } },
      "Every day at 22:00 → activate “deleted-1”",
    ],
  ])("%j then %j", (source, action, text) => {
    expect(triggerSummary(trigger({ trigger: source, action }), PROFILES, t)).toBe(text);
  });
});

describe("the trigger form", () => {
  it("starts a new trigger with the defaults", () => {
    expect(newTriggerForm(PROFILES)).toEqual({
      id: "",
      name: "",
      sourceKind: "TimeOfDay",
      time: "22:00",
      everyMin: 20,
      dark: true,
      actionKind: "SetEnabled",
      enabledTarget: true,
      profileId: "standard",
      intensity: 40,
      forceBreakMinutes: 5,
    });
    expect(newTriggerForm([]).profileId).toBe("");
  });

  it("takes a stored trigger's fields and keeps the defaults of the others", () => {
    const form = formFromTrigger(
      trigger({ trigger: { Interval: { every_min: 45 } }, action: { ForceBreak: { duration_min: 10 } } }),
      PROFILES,
      t,
    );
    expect(form).toMatchObject({ id: "t1", name: "Mine", sourceKind: "Interval", everyMin: 45, time: "22:00" });
    expect(form).toMatchObject({ actionKind: "ForceBreak", forceBreakMinutes: 10, intensity: 40 });
  });

  it("shows a preset under its translated name", () => {
    expect(formFromTrigger(NIGHT_ON, PROFILES, t).name).toBe("Night auto-dim");
  });

  it("keeps a preset's stored name when the shown name was not touched", () => {
    const form = formFromTrigger(NIGHT_ON, PROFILES, t);
    expect(saveOp({ ...form, time: "23:30" }, [NIGHT_ON], t)).toEqual({
      op: {
        update_trigger: {
          trigger: {
            id: "preset-night-on",
            name: "stored night name",
            enabled: false,
            trigger: { TimeOfDay: { time: "23:30" } },
            action: { SetEnabled: { enabled: true } },
          },
        },
      },
    });
  });

  it("stores another name typed for a preset, trimmed", () => {
    const form = { ...formFromTrigger(NIGHT_ON, PROFILES, t), name: "  Late dim " };
    const result = saveOp(form, [NIGHT_ON], t) as { op: { update_trigger: { trigger: AutomationTrigger } } };
    expect(result.op.update_trigger.trigger.name).toBe("Late dim");
  });

  it("refuses a name of blanks", () => {
    expect(saveOp({ ...newTriggerForm(PROFILES), name: "   " }, [], t)).toEqual({ error: "profiles.nameRequired" });
  });

  it("creates a new trigger with an empty id, enabled, sending only the chosen fields", () => {
    const form = {
      ...newTriggerForm(PROFILES),
      name: "Dim at noon",
      time: "12:00",
      actionKind: "SetIntensity" as const,
      intensity: 70,
    };
    expect(saveOp(form, [NIGHT_ON], t)).toEqual({
      op: {
        create_trigger: {
          trigger: {
            id: "",
            name: "Dim at noon",
            enabled: true,
            trigger: { TimeOfDay: { time: "12:00" } },
            action: { SetIntensity: { intensity: 70 } },
          },
        },
      },
    });
  });
});

describe("the rest plan", () => {
  it.each([
    ["  Focus  ", ["Focus · Remind", "Focus · Force rest"]],
    ["", ["Rest plan · Remind", "Rest plan · Force rest"]],
    ["   ", ["Rest plan · Remind", "Rest plan · Force rest"]],
  ])("named %j creates %j", (name, names) => {
    const triggers = restPlanTriggers({ ...newRestPlanInputs(), name }, t);
    expect(triggers.map((x) => x.name)).toEqual(names);
  });

  it("builds a reminder and a forced break from the inputs", () => {
    const [remind, force] = restPlanTriggers({ name: "", remindEvery: 25, forceEvery: 90, forceMinutes: 7 }, t);
    expect(remind).toMatchObject({
      id: "",
      enabled: true,
      trigger: { Interval: { every_min: 25 } },
      action: "RemindBreak",
    });
    expect(force).toMatchObject({
      id: "",
      enabled: true,
      trigger: { Interval: { every_min: 90 } },
      action: { ForceBreak: { duration_min: 7 } },
    });
  });

  const outcome = {} as OpOutcome;
  it.each<[string, Array<OpOutcome | null>, object, number]>([
    ["both succeed", [outcome, outcome], { kind: "created" }, 2],
    ["the second fails", [outcome, null], { kind: "partial", created: 1, total: 2 }, 2],
    ["the first fails", [null, outcome], { kind: "failed" }, 1],
  ])("when %s", async (_case, answers, result, sends) => {
    const sent: ConfigOp[] = [];
    const apply = vi.fn(async (op: ConfigOp) => {
      sent.push(op);
      return answers[sent.length - 1];
    });
    expect(await createRestPlan(newRestPlanInputs(), t, apply)).toEqual(result);
    expect(sent).toHaveLength(sends);
    expect(sent.every((op) => "create_trigger" in op)).toBe(true);
  });
});

describe("restoring the presets", () => {
  it("reloads the snapshots after re-adding", async () => {
    const refresh = vi.fn(async () => {});
    const send = vi.fn(async () => ({}));
    expect(await restorePresets(send, refresh)).toEqual({ kind: "done" });
    expect(send).toHaveBeenCalledWith({ seed_preset_triggers: null });
    expect(refresh).toHaveBeenCalledOnce();
  });

  it("reports presets already in place as such, other errors as failures", async () => {
    const refresh = vi.fn(async () => {});
    const already = new InvokeError("invoke-error", "PRESETS_ALREADY_SEEDED");
    expect(await restorePresets(() => Promise.reject(already), refresh)).toEqual({ kind: "already" });
    const other = new InvokeError("invoke-error", "engine stopped");
    expect(await restorePresets(() => Promise.reject(other), refresh)).toEqual({ kind: "failed", error: other });
    expect(refresh).not.toHaveBeenCalled();
  });
});
