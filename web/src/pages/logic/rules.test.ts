import { describe, expect, it } from "vitest";
import type { AppRule } from "../../api/types";
import { deletedToast, filterRules, hasRuleFor, ruleName, selectedIds, toggleSelected } from "./rules";

const rule = (id: string, process_name: string): AppRule => ({
  id,
  process_name,
  rule_type: "DimExempt",
  enabled: true,
});
const RULES = [rule("r1", "Firefox"), rule("r2", "Thunderbird"), rule("r3", "gnome-terminal"), rule("r4", "Code")];

describe("rule search", () => {
  it.each([
    ["", ["r1", "r2", "r3", "r4"]],
    ["   ", ["r1", "r2", "r3", "r4"]],
    ["fire", ["r1"]],
    ["  FIRE ", ["r1"]],
    ["er", ["r2", "r3"]],
    ["o", ["r1", "r3", "r4"]],
    ["nothing", []],
  ])("%j matches %j", (query, ids) => {
    expect(filterRules(RULES, query).map((r) => r.id)).toEqual(ids);
  });
});

describe("selection", () => {
  it("survives a search: rules hidden by the query stay selected and are deleted too", () => {
    let selected = new Set<string>();
    for (const r of filterRules(RULES, "")) if (r.id !== "r4") selected = toggleSelected(selected, r.id, true);
    // The user searches; r2 and r3 are hidden.
    const shown = filterRules(RULES, "fire");
    expect(shown.map((r) => r.id)).toEqual(["r1"]);
    expect(selectedIds(RULES, selected)).toEqual(["r1", "r2", "r3"]);
    expect(deletedToast(selectedIds(RULES, selected).length)).toEqual({
      key: "rules.batchDeleted",
      values: { count: 3 },
    });
  });

  it("removes an id and ignores ids of rules that no longer exist", () => {
    const selected = toggleSelected(new Set(["r1", "r2", "gone"]), "r2", false);
    expect(selectedIds(RULES, selected)).toEqual(["r1"]);
  });

  it("deleting one rule shows the plain toast", () => {
    expect(deletedToast(1)).toEqual({ key: "common.success.deleted" });
  });
});

describe("rule names", () => {
  it.each([
    ["  Firefox ", "Firefox"],
    ["", null],
    ["   \t", null],
  ])("%j gives %j", (input, name) => expect(ruleName(input)).toBe(name));
});

describe("applications that have a rule", () => {
  it.each([
    ["Firefox", true],
    ["FIREFOX", true], // rules match names with ASCII letter case ignored
    ["GNOME-Terminal", true],
    ["Firefox ", false],
    ["Fire", false],
    ["Émacs", false],
  ])("%j has a rule: %j", (name, has) => expect(hasRuleFor(RULES, name)).toBe(has));

  it("a non-ASCII capital is not the same letter as its small form", () => {
    expect(hasRuleFor([rule("r9", "émacs")], "Émacs")).toBe(false);
    expect(hasRuleFor([rule("r9", "Émacs")], "Émacs")).toBe(true);
  });
});
