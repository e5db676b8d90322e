import { theme as kitTheme, type ThemeConfig } from "antd";

// The ten interface themes of the settings window.

export const THEME_IDS = [
  "apple",
  "serene",
  "dark",
  "rainbow-red",
  "rainbow-orange",
  "rainbow-yellow",
  "rainbow-green",
  "rainbow-blue",
  "rainbow-indigo",
  "rainbow-violet",
] as const;
export type ThemeId = (typeof THEME_IDS)[number];
export const DEFAULT_THEME: ThemeId = "apple";

export function isThemeId(id: unknown): id is ThemeId {
  return typeof id === "string" && (THEME_IDS as readonly string[]).includes(id);
}

/** The theme an id is rendered as: unknown ids give "apple". */
export function resolveThemeId(id: unknown): ThemeId {
  return isThemeId(id) ? id : DEFAULT_THEME;
}

/** Colour and size values of one theme; missing colours take the light or dark fallback. */
export interface ThemeTokens {
  colorPrimary: string;
  colorPrimaryHover?: string;
  colorPrimaryActive?: string;
  colorPrimaryBg?: string;
  colorPrimaryBgHover?: string;
  colorPrimaryBorder?: string;
  colorPrimaryBorderHover?: string;
  colorInfo: string;
  colorInfoHover?: string;
  colorInfoActive?: string;
  colorInfoBg?: string;
  colorInfoBgHover?: string;
  colorInfoBorder?: string;
  colorInfoBorderHover?: string;
  colorSuccess: string;
  colorWarning: string;
  colorError: string;
  colorText: string;
  colorTextSecondary: string;
  colorTextTertiary: string;
  colorBgLayout: string;
  colorBgContainer: string;
  colorBgElevated: string;
  colorBorder: string;
  colorBorderSecondary: string;
  colorFill?: string;
  colorFillSecondary?: string;
  fontFamily: string;
  fontSize: number;
  lineHeight: number;
  borderRadius: number;
  borderRadiusSM: number;
  borderRadiusLG: number;
}

export interface ThemeSpec {
  id: ThemeId;
  dark: boolean;
  /** Shown beside the theme list: the theme's accent and surface colours. */
  accent: string;
  tokens: ThemeTokens;
  menuSelectedBg?: string;
  tableHeaderBg?: string;
}

const APPLE_FONT = "-apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif";
const INTER_FONT = "'Inter', -apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif";

const APPLE: ThemeSpec = {
  id: "apple",
  dark: false,
  accent: "#0a84ff",
  tokens: {
    colorPrimary: "#0a84ff",
    colorInfo: "#0a84ff",
    colorSuccess: "#34c759",
    colorWarning: "#ff9f0a",
    colorError: "#ff3b30",
    colorText: "rgba(0, 0, 0, 0.88)",
    colorTextSecondary: "rgba(0, 0, 0, 0.65)",
    colorTextTertiary: "rgba(0, 0, 0, 0.45)",
    colorBgLayout: "#f5f5f7",
    colorBgContainer: "#ffffff",
    colorBgElevated: "#ffffff",
    colorBorder: "rgba(0, 0, 0, 0.15)",
    colorBorderSecondary: "rgba(0, 0, 0, 0.08)",
    fontFamily: APPLE_FONT,
    fontSize: 13,
    lineHeight: 1.6,
    borderRadius: 8,
    borderRadiusSM: 4,
    borderRadiusLG: 10,
  },
};

const SERENE: ThemeSpec = {
  id: "serene",
  dark: false,
  accent: "#312721",
  tokens: {
    colorPrimary: "#312721",
    colorInfo: "#507395",
    colorSuccess: "#49795d",
    colorWarning: "#cc9433",
    colorError: "#be4237",
    colorText: "#2a231d",
    colorTextSecondary: "#766a60",
    colorTextTertiary: "#9a8f84",
    colorBgLayout: "#f8f6f2",
    colorBgContainer: "#fcfaf8",
    colorBgElevated: "#fcfaf8",
    colorBorder: "#e2dcd5",
    colorBorderSecondary: "#eeebe7",
    fontFamily: INTER_FONT,
    fontSize: 14,
    lineHeight: 1.6,
    borderRadius: 4,
    borderRadiusSM: 4,
    borderRadiusLG: 6,
  },
};

const DARK: ThemeSpec = {
  id: "dark",
  dark: true,
  accent: "#1677ff",
  tokens: {
    colorPrimary: "#1677ff",
    colorInfo: "#1677ff",
    colorSuccess: "#49aa19",
    colorWarning: "#d89614",
    colorError: "#d84a4a",
    colorText: "rgba(255, 255, 255, 0.85)",
    colorTextSecondary: "rgba(255, 255, 255, 0.65)",
    colorTextTertiary: "rgba(255, 255, 255, 0.45)",
    colorBgLayout: "#000000",
    colorBgContainer: "#141414",
    colorBgElevated: "#1f1f1f",
    colorBorder: "#434343",
    colorBorderSecondary: "#303030",
    fontFamily: INTER_FONT,
    fontSize: 14,
    lineHeight: 1.6,
    borderRadius: 6,
    borderRadiusSM: 4,
    borderRadiusLG: 8,
  },
};

export interface RainbowSeed {
  hue: number;
  saturation: number;
  lightness: number;
  accent: string;
}

export const RAINBOW_SEEDS: Record<Exclude<ThemeId, "apple" | "serene" | "dark">, RainbowSeed> = {
  "rainbow-red": { hue: 2, saturation: 82, lightness: 50, accent: "#eb4d4b" },
  "rainbow-orange": { hue: 24, saturation: 88, lightness: 48, accent: "#f2701e" },
  "rainbow-yellow": { hue: 45, saturation: 88, lightness: 46, accent: "#e0a800" },
  "rainbow-green": { hue: 140, saturation: 62, lightness: 42, accent: "#2da44e" },
  "rainbow-blue": { hue: 210, saturation: 88, lightness: 50, accent: "#1d8bff" },
  "rainbow-indigo": { hue: 240, saturation: 68, lightness: 52, accent: "#5b5bd6" },
  "rainbow-violet": { hue: 265, saturation: 62, lightness: 52, accent: "#8b5cf6" },
};

export const hsl = (h: number, s: number, l: number) => `hsl(${h} ${s}% ${l}%)`;
export const hsla = (h: number, s: number, l: number, a: number) => `hsla(${h} ${s}% ${l}% / ${a})`;

/** A lightness moved by `delta` and held inside [min, max]. */
export function clampLightness(l: number, delta: number, bound: { min?: number; max?: number }): number {
  let v = l + delta;
  if (bound.max !== undefined) v = Math.min(v, bound.max);
  if (bound.min !== undefined) v = Math.max(v, bound.min);
  return v;
}

/** A rainbow theme generated from its hue, saturation and lightness. */
export function rainbowTheme(id: ThemeId, seed: RainbowSeed): ThemeSpec {
  const { hue: h, saturation: s, lightness: l } = seed;
  const at = (lightness: number) => hsl(h, s, lightness);
  const primary = {
    base: at(l),
    hover: at(clampLightness(l, 5, { max: 90 })),
    active: at(clampLightness(l, -6, { min: 8 })),
    bg: at(clampLightness(l, 38, { max: 96 })),
    bgHover: at(clampLightness(l, 34, { max: 93 })),
    border: at(clampLightness(l, 30, { max: 88 })),
    borderHover: at(clampLightness(l, 22, { max: 82 })),
  };
  return {
    id,
    dark: false,
    accent: seed.accent,
    tokens: {
      ...APPLE.tokens,
      colorPrimary: primary.base,
      colorPrimaryHover: primary.hover,
      colorPrimaryActive: primary.active,
      colorPrimaryBg: primary.bg,
      colorPrimaryBgHover: primary.bgHover,
      colorPrimaryBorder: primary.border,
      colorPrimaryBorderHover: primary.borderHover,
      colorInfo: primary.base,
      colorInfoHover: primary.hover,
      colorInfoActive: primary.active,
      colorInfoBg: primary.bg,
      colorInfoBgHover: primary.bgHover,
      colorInfoBorder: primary.border,
      colorInfoBorderHover: primary.borderHover,
      colorBgLayout: hsl(h, 36, 96),
      colorBgContainer: hsl(h, 28, 99),
      colorBgElevated: hsl(h, 28, 99),
      colorBorder: hsl(h, 24, 89),
      colorBorderSecondary: hsl(h, 26, 94),
      colorFill: hsla(h, 38, 45, 0.05),
      colorFillSecondary: hsla(h, 38, 45, 0.09),
    },
    menuSelectedBg: hsla(h, s, l, 0.1),
    tableHeaderBg: hsl(h, 32, 95),
  };
}

/** The theme an id is rendered as. */
export function themeSpec(id: unknown): ThemeSpec {
  const resolved = resolveThemeId(id);
  switch (resolved) {
    case "apple":
      return APPLE;
    case "serene":
      return SERENE;
    case "dark":
      return DARK;
    default:
      return rainbowTheme(resolved, RAINBOW_SEEDS[resolved]);
  }
}

/** Accent and surface of a theme, as the General page shows them. */
export function themeSwatches(id: unknown): { accent: string; surface: string } {
  const spec = themeSpec(id);
  return { accent: spec.accent, surface: spec.tokens.colorBgContainer || "#ffffff" };
}

/** The interface kit's configuration of a theme. */
export function kitThemeConfig(id: unknown): ThemeConfig {
  const spec = themeSpec(id);
  return {
    algorithm: spec.dark ? kitTheme.darkAlgorithm : kitTheme.defaultAlgorithm,
    token: {
      ...spec.tokens,
      padding: 16,
      paddingSM: 12,
      paddingLG: 24,
      margin: 16,
      marginSM: 12,
      marginLG: 24,
      motion: false,
    },
    components: {
      Button: { primaryShadow: "none", defaultShadow: "none", dangerShadow: "none", fontWeight: 500 },
      Input: { activeShadow: "none" },
      InputNumber: { activeShadow: "none" },
      Select: { activeOutlineColor: "transparent" },
      ...(spec.menuSelectedBg ? { Menu: { itemSelectedBg: spec.menuSelectedBg } } : {}),
      ...(spec.tableHeaderBg ? { Table: { headerBg: spec.tableHeaderBg } } : {}),
    },
  };
}
