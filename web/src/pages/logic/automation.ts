import type { ConfigOp } from "../../api/configOps";
import { ops } from "../../api/configOps";
import type { AutomationTrigger, OpOutcome, Profile, TriggerAction, TriggerSource } from "../../api/types";
import type { TextKey } from "../../i18n/locales/en";

export type Translate = (key: TextKey, values?: Record<string, unknown>) => string;

/** Longest trigger name the forms take. */
export const TRIGGER_NAME_MAX = 40;

/** The preset triggers' fixed ids and the keys of their shown names. */
export const PRESET_NAMES: Record<string, TextKey> = {
  "preset-night-on": "automation.presets.nightOn",
  "preset-morning-off": "automation.presets.morningOff",
  "preset-dark-dim": "automation.presets.darkDim",
  "preset-rest-remind": "automation.presets.restRemind",
  "preset-rest-force": "automation.presets.restForce",
};

export const isPreset = (id: string) => Object.hasOwn(PRESET_NAMES, id);

/** A trigger's shown name: a preset's translated name, whatever it is stored as. */
export function shownName(trigger: AutomationTrigger, t: Translate): string {
  return isPreset(trigger.id) ? t(PRESET_NAMES[trigger.id]) : trigger.name;
}

export type SourceKind = "TimeOfDay" | "Interval" | "Appearance";
export type ActionKind = "SetEnabled" | "ActivateProfile" | "SetIntensity" | "RemindBreak" | "ForceBreak";

export const sourceKind = (s: TriggerSource): SourceKind => Object.keys(s)[0] as SourceKind;
export const actionKind = (a: TriggerAction): ActionKind =>
  typeof a === "string" ? a : (Object.keys(a)[0] as ActionKind);

/** "source → action". A profile that no longer exists shows its id. */
export function triggerSummary(trigger: AutomationTrigger, profiles: Profile[], t: Translate): string {
  const s = trigger.trigger;
  const source =
    "TimeOfDay" in s
      ? t("automation.summary.time", { time: s.TimeOfDay.time })
      : "Interval" in s
        ? t("automation.summary.interval", { value: s.Interval.every_min })
        : t(s.Appearance.dark ? "automation.summary.appearanceDark" : "automation.summary.appearanceLight");
  const a = trigger.action;
  let action: string;
  if (a === "RemindBreak") action = t("automation.summary.remindBreak");
  else if ("SetEnabled" in a)
    action = t(a.SetEnabled.enabled ? "automation.summary.enable" : "automation.summary.disable");
  else if ("ActivateProfile" in a) {
    const id = a.ActivateProfile.profile_id;
    action = t("automation.summary.profile", { name: profiles.find((p) => p.id === id)?.name ?? id });
  } else if ("SetIntensity" in a) action = t("automation.summary.intensity", { value: a.SetIntensity.intensity });
  else action = t("automation.summary.forceBreak", { value: a.ForceBreak.duration_min });
  return `${source} → ${action}`;
}

/** The drawer's working copy of one trigger. */
export interface TriggerForm {
  id: string;
  name: string;
  sourceKind: SourceKind;
  /** "HH:mm". */
  time: string;
  everyMin: number;
  dark: boolean;
  actionKind: ActionKind;
  enabledTarget: boolean;
  profileId: string;
  intensity: number;
  forceBreakMinutes: number;
}

/** The form of a new trigger. */
export function newTriggerForm(profiles: Profile[]): TriggerForm {
  return {
    id: "",
    name: "",
    sourceKind: "TimeOfDay",
    time: "22:00",
    everyMin: 20,
    dark: true,
    actionKind: "SetEnabled",
    enabledTarget: true,
    profileId: profiles[0]?.id ?? "",
    intensity: 40,
    forceBreakMinutes: 5,
  };
}

/** The form of a stored trigger: its id, shown name, source and action; the rest as for a new one. */
export function formFromTrigger(trigger: AutomationTrigger, profiles: Profile[], t: Translate): TriggerForm {
  const form: TriggerForm = { ...newTriggerForm(profiles), id: trigger.id, name: shownName(trigger, t) };
  const s = trigger.trigger;
  form.sourceKind = sourceKind(s);
  if ("TimeOfDay" in s) form.time = s.TimeOfDay.time;
  else if ("Interval" in s) form.everyMin = s.Interval.every_min;
  else form.dark = s.Appearance.dark;
  const a = trigger.action;
  form.actionKind = actionKind(a);
  if (typeof a !== "string") {
    if ("SetEnabled" in a) form.enabledTarget = a.SetEnabled.enabled;
    else if ("ActivateProfile" in a) form.profileId = a.ActivateProfile.profile_id;
    else if ("SetIntensity" in a) form.intensity = a.SetIntensity.intensity;
    else if ("ForceBreak" in a) form.forceBreakMinutes = a.ForceBreak.duration_min;
  }
  return form;
}

function sourceOf(form: TriggerForm): TriggerSource {
  switch (form.sourceKind) {
    case "TimeOfDay":
      return { TimeOfDay: { time: form.time } };
    case "Interval":
      return { Interval: { every_min: form.everyMin } };
    case "Appearance":
      return { Appearance: { dark: form.dark } };
  }
}

function actionOf(form: TriggerForm): TriggerAction {
  switch (form.actionKind) {
    case "SetEnabled":
      return { SetEnabled: { enabled: form.enabledTarget } };
    case "ActivateProfile":
      return { ActivateProfile: { profile_id: form.profileId } };
    case "SetIntensity":
      return { SetIntensity: { intensity: form.intensity } };
    case "RemindBreak":
      return "RemindBreak";
    case "ForceBreak":
      return { ForceBreak: { duration_min: form.forceBreakMinutes } };
  }
}

/**
 * The edit that saves the form, or the key of what is wrong. A preset whose
 * name was left as its translated name keeps its stored name.
 */
export function saveOp(
  form: TriggerForm,
  triggers: AutomationTrigger[],
  t: Translate,
): { op: ConfigOp } | { error: TextKey } {
  const existing = form.id === "" ? undefined : triggers.find((x) => x.id === form.id);
  const typed = form.name.trim();
  const name = existing && isPreset(existing.id) && typed === t(PRESET_NAMES[existing.id]) ? existing.name : typed;
  if (name.trim() === "") return { error: "profiles.nameRequired" };
  const trigger: AutomationTrigger = {
    id: form.id,
    name,
    enabled: existing?.enabled ?? true,
    trigger: sourceOf(form),
    action: actionOf(form),
  };
  return { op: existing ? ops.updateTrigger(trigger) : ops.createTrigger(trigger) };
}

/** The rest plan's inputs. */
export interface RestPlanInputs {
  name: string;
  remindEvery: number;
  forceEvery: number;
  forceMinutes: number;
}

export const newRestPlanInputs = (): RestPlanInputs => ({ name: "", remindEvery: 20, forceEvery: 60, forceMinutes: 5 });

/** The rest plan's two triggers: the reminder, then the forced break. */
export function restPlanTriggers(inputs: RestPlanInputs, t: Translate): AutomationTrigger[] {
  const base = inputs.name.trim() || t("automation.restPlan.defaultName");
  return [
    {
      id: "",
      name: `${base} · ${t("automation.restPlan.suffixRemind")}`,
      enabled: true,
      trigger: { Interval: { every_min: inputs.remindEvery } },
      action: "RemindBreak",
    },
    {
      id: "",
      name: `${base} · ${t("automation.restPlan.suffixForce")}`,
      enabled: true,
      trigger: { Interval: { every_min: inputs.forceEvery } },
      action: { ForceBreak: { duration_min: inputs.forceMinutes } },
    },
  ];
}

export type RestPlanResult =
  { kind: "created" } | { kind: "partial"; created: number; total: number } | { kind: "failed" };

/** Creates the rest plan's triggers one after the other and stops at the first failure. */
export async function createRestPlan(
  inputs: RestPlanInputs,
  t: Translate,
  apply: (op: ConfigOp) => Promise<OpOutcome | null>,
): Promise<RestPlanResult> {
  const triggers = restPlanTriggers(inputs, t);
  let created = 0;
  for (const trigger of triggers) {
    if (!(await apply(ops.createTrigger(trigger)))) break;
    created += 1;
  }
  if (created === triggers.length) return { kind: "created" };
  return created === 0 ? { kind: "failed" } : { kind: "partial", created, total: triggers.length };
}

export type RestoreResult = { kind: "done" } | { kind: "already" } | { kind: "failed"; error: unknown };

/** Re-adds the missing presets; "PRESETS_ALREADY_SEEDED" means every preset is there. */
export async function restorePresets(
  send: (op: ConfigOp) => Promise<unknown>,
  refresh: () => Promise<void>,
): Promise<RestoreResult> {
  try {
    await send(ops.seedPresetTriggers());
  } catch (e) {
    if (e instanceof Error && e.message === "PRESETS_ALREADY_SEEDED") return { kind: "already" };
    return { kind: "failed", error: e };
  }
  await refresh();
  return { kind: "done" };
}
