import { describe, expect, it } from "vitest";
import { clampLightness, kitThemeConfig, RAINBOW_SEEDS, resolveThemeId, themeSpec, themeSwatches } from "./themes";
import { themeVariables } from "./variables";

describe("rainbow themes", () => {
  it("rainbow-blue: primary and layout background", () => {
    const t = themeSpec("rainbow-blue").tokens;
    expect(t.colorPrimary).toBe("hsl(210 88% 50%)");
    expect(t.colorBgLayout).toBe("hsl(210 36% 96%)");
    expect(t.colorFill).toBe("hsla(210 38% 45% / 0.05)");
    expect(themeSpec("rainbow-blue").menuSelectedBg).toBe("hsla(210 88% 50% / 0.1)");
  });

  it.each<[number, number, { min?: number; max?: number }, number]>([
    [50, 5, { max: 90 }, 55],
    [88, 5, { max: 90 }, 90],
    [10, -6, { min: 8 }, 8],
    [60, 38, { max: 96 }, 96],
    [46, 38, { max: 96 }, 84],
  ])("lightness %d moved by %d stays in its bound", (l, delta, bound, expected) => {
    expect(clampLightness(l, delta, bound)).toBe(expected);
  });

  it.each(Object.entries(RAINBOW_SEEDS))("%s keeps every shade inside its bound", (id, seed) => {
    const t = themeSpec(id).tokens;
    const light = (c: string | undefined) => Number(/ (\d+)%\)$/.exec(c ?? "")?.[1]);
    expect(light(t.colorPrimaryHover)).toBeLessThanOrEqual(90);
    expect(light(t.colorPrimaryActive)).toBeGreaterThanOrEqual(8);
    expect(light(t.colorPrimaryBg)).toBeLessThanOrEqual(96);
    expect(light(t.colorPrimaryBgHover)).toBeLessThanOrEqual(93);
    expect(light(t.colorPrimaryBorder)).toBeLessThanOrEqual(88);
    expect(light(t.colorPrimaryBorderHover)).toBeLessThanOrEqual(82);
    expect(t.colorInfo).toBe(t.colorPrimary);
    expect(themeSwatches(id).accent).toBe(seed.accent);
  });

  it("lightens a light seed only up to the cap", () => {
    const t = themeSpec("rainbow-yellow").tokens; // lightness 46
    expect(t.colorPrimaryBg).toBe("hsl(45 88% 84%)");
    expect(t.colorPrimaryBorderHover).toBe("hsl(45 88% 68%)");
    expect(t.colorPrimaryActive).toBe("hsl(45 88% 40%)");
  });
});

describe("themes", () => {
  it.each<[unknown, string]>([
    ["dark", "dark"],
    ["serene", "serene"],
    ["neon", "apple"],
    [undefined, "apple"],
    [42, "apple"],
  ])("%s renders as %s", (id, expected) => {
    expect(resolveThemeId(id)).toBe(expected);
  });

  it("dark uses the kit's dark algorithm, the others the light one", () => {
    expect(kitThemeConfig("dark").algorithm).not.toBe(kitThemeConfig("apple").algorithm);
    expect(kitThemeConfig("rainbow-red").algorithm).toBe(kitThemeConfig("apple").algorithm);
    expect(kitThemeConfig("apple").token?.motion).toBe(false);
  });

  it.each<[string, Record<string, string>]>([
    [
      "apple",
      { "--tm-bg": "#f5f5f7", "--tm-card": "#ffffff", "--tm-accent": "#0a84ff", "--tm-nav-bg": "rgba(0, 0, 0, .02)" },
    ],
    [
      "dark",
      {
        "--tm-bg": "#000000",
        "--tm-card": "#141414",
        "--tm-nav-bg": "rgba(255, 255, 255, .04)",
        "--tm-nav-active-bg": "#1f1f1f",
      },
    ],
    ["serene", { "--tm-bg": "#f8f6f2", "--tm-text-secondary": "#9a8f84", "--tm-hairline": "#eeebe7" }],
    ["rainbow-green", { "--tm-bg": "hsl(140 36% 96%)", "--tm-nav-hover": "hsla(140 38% 45% / 0.09)" }],
  ])("%s sets its page variables, with fallbacks for what it lacks", (id, expected) => {
    const vars = themeVariables(themeSpec(id));
    for (const [name, value] of Object.entries(expected)) expect(vars[name], name).toBe(value);
  });

  it("gives accent and surface for the theme list", () => {
    expect(themeSwatches("serene")).toEqual({ accent: "#312721", surface: "#fcfaf8" });
    expect(themeSwatches("unknown")).toEqual({ accent: "#0a84ff", surface: "#ffffff" });
  });
});
