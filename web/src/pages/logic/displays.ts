import type { DisplayConfig, DisplayInfo, DisplayMode } from "../../api/types";
import { defaultDisplayConfig } from "../../api/configOps";

/** Intensity a display's own intensity starts at when switched on. */
export const OVERRIDE_START_INTENSITY = 50;

/** The display's size in pixels: its frame times its scale factor, each rounded, joined by " × ". */
export function pixelSize(info: Pick<DisplayInfo, "frame" | "scale_factor">): string {
  const w = Math.round(info.frame.width * info.scale_factor);
  const h = Math.round(info.frame.height * info.scale_factor);
  return `${w} × ${h}`;
}

/** The stored settings of a display, or the default entry when it has none. */
export function storedDisplay(displays: DisplayConfig[], id: string): DisplayConfig {
  return displays.find((d) => d.display_id === id) ?? defaultDisplayConfig(id);
}

/** List value "follow" stands for null in both override lists. */
export const FOLLOW = "follow";

export const fromFollow = <T extends string>(value: T | typeof FOLLOW): T | null => (value === FOLLOW ? null : value);
export const toFollow = <T extends string>(value: T | null): T | typeof FOLLOW => value ?? FOLLOW;

export const MODE_VALUES: (DisplayMode | typeof FOLLOW)[] = [FOLLOW, "PerDisplayFocus", "DimUnfocusedOnly"];
