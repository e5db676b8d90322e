import type { AppRule, RuleType } from "../../api/types";
import type { TextKey } from "../../i18n/locales/en";

/** The two rule types with their labels, in list order. */
export const RULE_TYPES: { value: RuleType; label: TextKey }[] = [
  { value: "DimExempt", label: "rules.type.dimExempt" },
  { value: "PauseWhenFrontmost", label: "rules.type.pause" },
];

/** The rules whose process name holds the trimmed, lower-cased query; all for an empty one. */
export function filterRules(rules: AppRule[], query: string): AppRule[] {
  const q = query.trim().toLowerCase();
  if (q === "") return rules;
  return rules.filter((r) => r.process_name.toLowerCase().includes(q));
}

/** The selection with `id` added or removed. */
export function toggleSelected(selected: ReadonlySet<string>, id: string, on: boolean): Set<string> {
  const next = new Set(selected);
  if (on) next.add(id);
  else next.delete(id);
  return next;
}

/** The selected ids that still name a rule, in the rules' order. */
export function selectedIds(rules: AppRule[], selected: ReadonlySet<string>): string[] {
  return rules.filter((r) => selected.has(r.id)).map((r) => r.id);
}

/** The toast after deleting `count` rules. */
export function deletedToast(count: number): { key: TextKey; values?: { count: number } } {
  return count > 1 ? { key: "rules.batchDeleted", values: { count } } : { key: "common.success.deleted" };
}

/** ASCII letters in lower case, every other character kept: how rules match names. */
const asciiLower = (text: string) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());

/** Whether a rule already names the application (ASCII letter case ignored, as rules match). */
export function hasRuleFor(rules: AppRule[], name: string): boolean {
  const wanted = asciiLower(name);
  return rules.some((r) => asciiLower(r.process_name) === wanted);
}

/** The name a new rule is created with, or null when there is none. */
export function ruleName(input: string): string | null {
  const name = input.trim();
  return name === "" ? null : name;
}

/** A built-in exemption's label key (the table falls back to the name itself). */
export const builtinKey = (name: string) => `rules.builtin.item.${name}` as TextKey;
