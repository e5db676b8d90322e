import { describe, expect, it } from "vitest";
import { revealModifierOptions, shownRevealModifier } from "./general";

describe("reveal modifier list", () => {
  it.each([
    [true, undefined, "Fn"],
    [false, undefined, "Ctrl+Alt"],
    [false, "Ctrl+Shift", "Ctrl+Shift"],
    [true, "Off", "Off"],
  ] as const)("mac %s, stored %s shows %s", (mac, stored, shown) => {
    expect(shownRevealModifier(stored === undefined ? {} : { reveal_modifier: stored }, mac)).toBe(shown);
  });

  it("offers Fn only on macOS", () => {
    expect(revealModifierOptions(true).map((o) => o.value)).toEqual(["Fn", "Ctrl+Alt", "Ctrl+Shift", "Custom", "Off"]);
    expect(revealModifierOptions(false).map((o) => o.value)).toEqual(["Ctrl+Alt", "Ctrl+Shift", "Custom", "Off"]);
  });

  it("labels the key modifiers by their value and the others by a text", () => {
    const keys = Object.fromEntries(revealModifierOptions(true).map((o) => [o.value, o.key]));
    expect(keys).toEqual({
      Fn: null,
      "Ctrl+Alt": null,
      "Ctrl+Shift": null,
      Custom: "general.revealModifier.custom",
      Off: "general.revealModifier.off",
    });
  });
});
