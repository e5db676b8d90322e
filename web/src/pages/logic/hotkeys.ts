import type { AppConfig, GeneralConfig, HotkeyAction, HotkeyBinding, RevealModifier } from "../../api/types";
import type { TextKey } from "../../i18n/locales/en";

/** The four actions the page shows, in order, with their label keys. */
export const HOTKEY_ROWS: { action: Exclude<HotkeyAction, object>; label: TextKey; desc: TextKey }[] = [
  { action: "Toggle", label: "hotkeys.action.toggle", desc: "hotkeys.action.toggle.desc" },
  { action: "IntensityUp", label: "hotkeys.action.up", desc: "hotkeys.action.up.desc" },
  { action: "IntensityDown", label: "hotkeys.action.down", desc: "hotkeys.action.down.desc" },
  { action: "TempReveal", label: "hotkeys.action.reveal", desc: "hotkeys.action.reveal.desc" },
];

const REVEAL_MODIFIERS: readonly RevealModifier[] = ["Fn", "Ctrl+Alt", "Ctrl+Shift", "Custom", "Off"];

/** The stored reveal modifier when it is a known one, else "Fn" on macOS and "Ctrl+Alt" elsewhere. */
export function effectiveRevealModifier(general: Partial<GeneralConfig> | undefined, mac: boolean): RevealModifier {
  const stored = general?.reveal_modifier;
  if (stored && REVEAL_MODIFIERS.includes(stored)) return stored;
  return mac ? "Fn" : "Ctrl+Alt";
}

/** An action's name: the text, or the single key of an action with data. */
export const actionName = (action: HotkeyAction): string =>
  typeof action === "string" ? action : (Object.keys(action)[0] ?? "");

/** The first binding whose action has the given name. */
export function bindingOf(config: AppConfig, action: string): HotkeyBinding | undefined {
  return (config.hotkeys ?? []).find((b) => actionName(b.action) === action);
}

/** What a key press gives while a shortcut is being recorded. */
export type RecordedKey =
  | { kind: "accelerator"; accelerator: string }
  /** A modifier alone, or a key without a name here: recording goes on. */
  | { kind: "ignored" }
  /** A key other than F1 to F24 without any modifier: refused, recording goes on. */
  | { kind: "needsModifier" };

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

const NAMED_KEYS: Record<string, string> = {
  " ": "Space",
  Enter: "Return",
  Tab: "Tab",
  Backspace: "Backspace",
  Delete: "Delete",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  Home: "Home",
  End: "End",
  PageUp: "PageUp",
  PageDown: "PageDown",
  "+": "Plus",
  "-": "Minus",
};

const FUNCTION_KEY = /^F([1-9]|1[0-9]|2[0-4])$/;

/** The accelerator's key name for a reported key, or null when it has none. */
export function keyName(key: string): string | null {
  if (/^[a-zA-Z]$/.test(key)) return key.toUpperCase();
  if (/^[0-9]$/.test(key)) return key;
  if (FUNCTION_KEY.test(key)) return key;
  return NAMED_KEYS[key] ?? null;
}

/**
 * The accelerator a key press records: the held modifiers in the order
 * Control, Alt, Shift, Super (the meta key), then the key. A global shortcut
 * needs a modifier unless its key is F1 to F24, as the native side refuses
 * others when it registers them.
 */
export function recordKey(e: KeyPress): RecordedKey {
  const key = keyName(e.key);
  if (key === null) return { kind: "ignored" };
  const parts: string[] = [];
  if (e.ctrlKey) parts.push("Control");
  if (e.altKey) parts.push("Alt");
  if (e.shiftKey) parts.push("Shift");
  if (e.metaKey) parts.push("Super");
  if (parts.length === 0 && !FUNCTION_KEY.test(key)) return { kind: "needsModifier" };
  parts.push(key);
  return { kind: "accelerator", accelerator: parts.join("+") };
}

/** The binding saved for a recorded accelerator. */
export const recordedBinding = (action: HotkeyAction, accelerator: string): HotkeyBinding => ({
  action,
  accelerator,
  enabled: true,
});
