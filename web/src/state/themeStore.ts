import { create } from "zustand";
import { applyConfigOp } from "../api/commands";
import { ops } from "../api/configOps";
import type { UiThemeConfig } from "../api/types";
import { applyTheme } from "../theme/apply";
import { DEFAULT_THEME } from "../theme/themes";

/** Quiet time after the last theme change before it is stored. */
export const THEME_SAVE_DELAY_MS = 500;

interface ThemeStore {
  uiTheme: UiThemeConfig;
  /** Shows the theme at once and stores it after 500 ms without further changes. */
  setUiTheme: (value: UiThemeConfig) => void;
  /** Shows the stored theme without saving it back. */
  loadFromSettings: (value: Partial<UiThemeConfig> | null | undefined) => void;
}

let saveTimer: ReturnType<typeof setTimeout> | undefined;

function cancelPendingSave() {
  if (saveTimer !== undefined) {
    clearTimeout(saveTimer);
    saveTimer = undefined;
  }
}

export const useThemeStore = create<ThemeStore>((set) => ({
  uiTheme: { theme: DEFAULT_THEME },
  setUiTheme: (value) => {
    set({ uiTheme: value });
    applyTheme(value.theme);
    cancelPendingSave();
    saveTimer = setTimeout(() => {
      saveTimer = undefined;
      // The settings snapshot follows through the engine's "config-changed".
      applyConfigOp(ops.setUiTheme(value.theme)).catch((e) => console.warn("saving the theme failed:", e));
    }, THEME_SAVE_DELAY_MS);
  },
  loadFromSettings: (value) => {
    const uiTheme = { theme: DEFAULT_THEME, ...(value ?? {}) } as UiThemeConfig;
    set({ uiTheme });
    applyTheme(uiTheme.theme);
  },
}));
