import type { GeneralConfig, RevealModifier } from "../../api/types";
import type { TextKey } from "../../i18n/locales/en";

/** The reveal modifier the list shows: the stored one, else "Fn" on macOS and "Ctrl+Alt" elsewhere. */
export function shownRevealModifier(general: Partial<GeneralConfig>, mac: boolean): RevealModifier {
  return general.reveal_modifier ?? (mac ? "Fn" : "Ctrl+Alt");
}

/** The reveal modifier list: "Fn" only on macOS; the key modifiers show their value as label. */
export function revealModifierOptions(mac: boolean): { value: RevealModifier; key: TextKey | null }[] {
  const all: { value: RevealModifier; key: TextKey | null }[] = [
    { value: "Fn", key: null },
    { value: "Ctrl+Alt", key: null },
    { value: "Ctrl+Shift", key: null },
    { value: "Custom", key: "general.revealModifier.custom" },
    { value: "Off", key: "general.revealModifier.off" },
  ];
  return mac ? all : all.filter((o) => o.value !== "Fn");
}
