import type { EngineState } from "../api/types";
import type { TextKey } from "../i18n/locales/en";

export type DimStatus = "on" | "paused" | "off";

/** Sidebar status of an engine snapshot. */
export function dimStatus(state: EngineState | null): DimStatus {
  if (!state || !state.enabled) return "off";
  return state.pause_reason ? "paused" : "on";
}

const PAUSE_LABELS: Record<string, TextKey> = {
  ExemptApp: "header.paused.exempt",
  NoFocusPaused: "header.paused.nofocus",
  SystemView: "header.paused.systemView",
};

export function statusLabelKey(state: EngineState | null): TextKey {
  const status = dimStatus(state);
  if (status === "paused") return PAUSE_LABELS[state!.pause_reason as string] ?? "header.paused.exempt";
  return status === "on" ? "header.running" : "header.off";
}
