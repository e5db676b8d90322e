import type { ThemeSpec } from "./themes";

// The page's own style variables and the kit's colour variables, set on the
// document body from a theme. A value the theme lacks takes the light or dark
// fallback; "dark" means a base background of #141414 or #000000.

type Pick = (spec: ThemeSpec) => string | undefined;
interface VarRule {
  name: string;
  from: Pick;
  light: string;
  dark: string;
}

const rule = (name: string, from: Pick, light: string, dark: string): VarRule => ({ name, from, light, dark });

export const PAGE_VARIABLES: VarRule[] = [
  rule("--tm-bg", (s) => s.tokens.colorBgLayout, "#f5f5f7", "#000000"),
  rule("--tm-card", (s) => s.tokens.colorBgContainer, "#ffffff", "#141414"),
  rule("--tm-hairline", (s) => s.tokens.colorBorderSecondary, "rgba(0, 0, 0, .08)", "rgba(255, 255, 255, .08)"),
  rule("--tm-text-secondary", (s) => s.tokens.colorTextTertiary, "rgba(0, 0, 0, .45)", "rgba(255, 255, 255, .45)"),
  rule("--tm-accent", (s) => s.tokens.colorPrimary, "#0a84ff", "#1677ff"),
  rule("--tm-text", (s) => s.tokens.colorText, "rgba(0, 0, 0, .88)", "rgba(255, 255, 255, .85)"),
  rule("--tm-nav-bg", (s) => s.tokens.colorFill, "rgba(0, 0, 0, .02)", "rgba(255, 255, 255, .04)"),
  rule("--tm-nav-hover", (s) => s.tokens.colorFillSecondary, "rgba(0, 0, 0, .045)", "rgba(255, 255, 255, .08)"),
  rule("--tm-nav-active-bg", (s) => s.tokens.colorBgElevated, "#ffffff", "#1f1f1f"),
];

export const KIT_VARIABLES: VarRule[] = [
  rule("--ant-color-primary", (s) => s.tokens.colorPrimary, "#0a84ff", "#1677ff"),
  rule("--ant-color-primary-bg", (s) => s.tokens.colorPrimaryBg, "#e6f4ff", "#111a2c"),
  rule("--ant-color-primary-bg-hover", (s) => s.tokens.colorPrimaryBgHover, "#bae0ff", "#112545"),
  rule("--ant-color-bg-container", (s) => s.tokens.colorBgContainer, "#ffffff", "#141414"),
  rule("--ant-color-bg-layout", (s) => s.tokens.colorBgLayout, "#f5f5f7", "#000000"),
  rule("--ant-color-bg-elevated", (s) => s.tokens.colorBgElevated, "#ffffff", "#1f1f1f"),
  rule("--ant-color-text", (s) => s.tokens.colorText, "rgba(0, 0, 0, 0.88)", "rgba(255, 255, 255, 0.85)"),
  rule(
    "--ant-color-text-secondary",
    (s) => s.tokens.colorTextSecondary,
    "rgba(0, 0, 0, 0.65)",
    "rgba(255, 255, 255, 0.65)",
  ),
  rule(
    "--ant-color-text-tertiary",
    (s) => s.tokens.colorTextTertiary,
    "rgba(0, 0, 0, 0.45)",
    "rgba(255, 255, 255, 0.45)",
  ),
  rule("--ant-color-border", (s) => s.tokens.colorBorder, "rgba(0, 0, 0, 0.15)", "#434343"),
  rule("--ant-color-border-secondary", (s) => s.tokens.colorBorderSecondary, "rgba(0, 0, 0, 0.08)", "#303030"),
  rule("--ant-color-fill", (s) => s.tokens.colorFill, "rgba(0, 0, 0, 0.02)", "rgba(255, 255, 255, 0.04)"),
  rule(
    "--ant-color-fill-secondary",
    (s) => s.tokens.colorFillSecondary,
    "rgba(0, 0, 0, 0.045)",
    "rgba(255, 255, 255, 0.08)",
  ),
  rule("--ant-color-success", (s) => s.tokens.colorSuccess, "#34c759", "#49aa19"),
  rule("--ant-color-warning", (s) => s.tokens.colorWarning, "#ff9f0a", "#d89614"),
  rule("--ant-color-error", (s) => s.tokens.colorError, "#ff3b30", "#d84a4a"),
  rule("--ant-color-info", (s) => s.tokens.colorInfo, "#0a84ff", "#1677ff"),
  rule("--ant-color-error-bg", () => undefined, "#fff2f0", "#2c1618"),
  rule("--ant-color-error-border", () => undefined, "#ffccc7", "#5b2526"),
];

function isDarkSpec(spec: ThemeSpec): boolean {
  if (spec.dark) return true;
  const base = spec.tokens.colorBgContainer?.toLowerCase();
  return base === "#141414" || base === "#000000";
}

/** Every variable's value for a theme. */
export function themeVariables(spec: ThemeSpec): Record<string, string> {
  const dark = isDarkSpec(spec);
  const out: Record<string, string> = {};
  for (const r of [...PAGE_VARIABLES, ...KIT_VARIABLES]) out[r.name] = r.from(spec) || (dark ? r.dark : r.light);
  return out;
}
