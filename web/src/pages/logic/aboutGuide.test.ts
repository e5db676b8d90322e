import { describe, expect, it } from "vitest";
import en from "../../i18n/locales/en";
import { loadAllTables } from "../../i18n/tables";
import { LANGUAGES } from "../../i18n/languages";
import { exampleLines } from "./about";
import { guideSteps } from "./guide";

const TABLES = await loadAllTables();

describe("about page examples", () => {
  it("copies each line exactly, without a line break", () => {
    const lines = exampleLines(en["about.automation.cliCmds"]);
    expect(lines).toContain("tessmar dim 60");
    expect(lines).toEqual([
      "tessmar on",
      "tessmar off",
      "tessmar toggle",
      "tessmar dim 60",
      "tessmar profile use <name>",
    ]);
    expect(exampleLines(en["about.automation.urlCmds"])).toEqual([
      "tessmar://toggle",
      "tessmar://dim/60",
      "tessmar://profile/<name>",
    ]);
  });

  it("keeps the command words of every language", () => {
    for (const lng of LANGUAGES) {
      const cli = exampleLines(TABLES[lng]["about.automation.cliCmds"]);
      const url = exampleLines(TABLES[lng]["about.automation.urlCmds"]);
      expect(cli.slice(0, 4), lng).toEqual(["tessmar on", "tessmar off", "tessmar toggle", "tessmar dim 60"]);
      expect(url.slice(0, 2), lng).toEqual(["tessmar://toggle", "tessmar://dim/60"]);
    }
  });
});

describe("guide steps", () => {
  it("shows three steps while the accessibility status is unknown", () => {
    expect(guideSteps(null).map((s) => [s.number, s.step])).toEqual([
      [1, "enable"],
      [2, "appearance"],
      [3, "hotkeys"],
    ]);
  });

  it.each([true, false])("shows four steps once the status is %s", (status) => {
    const steps = guideSteps(status);
    expect(steps.map((s) => [s.number, s.step])).toEqual([
      [1, "ax"],
      [2, "enable"],
      [3, "appearance"],
      [4, "hotkeys"],
    ]);
    for (const s of steps) {
      expect(en[s.label]).toBeTruthy();
      expect(en[s.desc]).toBeTruthy();
    }
  });
});
