import { describe, expect, it } from "vitest";
import type { AppConfig, GeneralConfig } from "../../api/types";
import { bindingOf, effectiveRevealModifier, recordKey, type KeyPress } from "./hotkeys";

const press = (key: string, mods: Partial<Omit<KeyPress, "key">> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  altKey: false,
  shiftKey: false,
  metaKey: false,
  ...mods,
});
const ctrl = { ctrlKey: true };

describe("recording a key press", () => {
  it.each<[string, KeyPress, string]>([
    ["Control+Shift+K", press("K", { ctrlKey: true, shiftKey: true }), "Control+Shift+K"],
    ["a lower-case letter", press("t", { ctrlKey: true, altKey: true }), "Control+Alt+T"],
    ["Super with a digit", press("5", { metaKey: true }), "Super+5"],
    [
      "every modifier in order",
      press("h", { metaKey: true, shiftKey: true, altKey: true, ctrlKey: true }),
      "Control+Alt+Shift+Super+H",
    ],
    ["a bare F5", press("F5"), "F5"],
    ["a bare F24", press("F24"), "F24"],
    ["F12 with Shift", press("F12", { shiftKey: true }), "Shift+F12"],
    ["space", press(" ", ctrl), "Control+Space"],
    ["Enter", press("Enter", ctrl), "Control+Return"],
    ["Tab", press("Tab", { altKey: true }), "Alt+Tab"],
    ["Backspace", press("Backspace", ctrl), "Control+Backspace"],
    ["Delete", press("Delete", ctrl), "Control+Delete"],
    ["ArrowUp", press("ArrowUp", ctrl), "Control+Up"],
    ["ArrowDown", press("ArrowDown", ctrl), "Control+Down"],
    ["ArrowLeft", press("ArrowLeft", ctrl), "Control+Left"],
    ["ArrowRight", press("ArrowRight", ctrl), "Control+Right"],
    ["Home", press("Home", ctrl), "Control+Home"],
    ["End", press("End", ctrl), "Control+End"],
    ["PageUp", press("PageUp", ctrl), "Control+PageUp"],
    ["PageDown", press("PageDown", ctrl), "Control+PageDown"],
    ["plus", press("+", ctrl), "Control+Plus"],
    ["minus", press("-", { ctrlKey: true, altKey: true }), "Control+Alt+Minus"],
    ["a digit", press("0", { altKey: true }), "Alt+0"],
  ])("%s", (_name, e, accelerator) => {
    expect(recordKey(e)).toEqual({ kind: "accelerator", accelerator });
  });

  it.each<[string, KeyPress]>([
    ["Control alone", press("Control", ctrl)],
    ["Alt alone", press("Alt", { altKey: true })],
    ["Shift alone", press("Shift", { shiftKey: true })],
    ["Meta alone", press("Meta", { metaKey: true })],
    ["Shift with a digit reporting a symbol", press("%", { shiftKey: true, ctrlKey: true })],
    ["an accented letter", press("é", { altKey: true })],
    ["F25", press("F25")],
    ["F0", press("F0", ctrl)],
    ["a comma", press(",", ctrl)],
    ["Insert", press("Insert", ctrl)],
    ["a dead key", press("Dead", ctrl)],
  ])("%s gives nothing and recording goes on", (_name, e) => {
    expect(recordKey(e)).toEqual({ kind: "ignored" });
  });

  it.each<[string, KeyPress]>([
    ["a bare letter", press("k")],
    ["a bare digit", press("7")],
    ["a bare space", press(" ")],
    ["a bare arrow", press("ArrowUp")],
  ])("%s is refused without a modifier", (_name, e) => {
    expect(recordKey(e)).toEqual({ kind: "needsModifier" });
  });
});

describe("effective reveal modifier", () => {
  it.each<[Partial<GeneralConfig> | undefined, boolean, string]>([
    [{ reveal_modifier: "Custom" }, false, "Custom"],
    [{ reveal_modifier: "Fn" }, false, "Fn"],
    [{ reveal_modifier: "Off" }, true, "Off"],
    [{ reveal_modifier: "Hyper" as never }, false, "Ctrl+Alt"],
    [{}, false, "Ctrl+Alt"],
    [undefined, true, "Fn"],
  ])("%j (mac %s) is %s", (general, mac, expected) => {
    expect(effectiveRevealModifier(general, mac)).toBe(expected);
  });
});

describe("binding of an action", () => {
  it("is the first entry with that action name, object actions by their key", () => {
    const config = {
      hotkeys: [
        { action: { ActivateProfile: "p1" }, accelerator: "Alt+1", enabled: true },
        { action: "Toggle", accelerator: "Alt+T", enabled: true },
        { action: "Toggle", accelerator: "Alt+Y", enabled: true },
      ],
    } as AppConfig;
    expect(bindingOf(config, "Toggle")?.accelerator).toBe("Alt+T");
    expect(bindingOf(config, "ActivateProfile")?.accelerator).toBe("Alt+1");
    expect(bindingOf(config, "TempReveal")).toBeUndefined();
  });
});
