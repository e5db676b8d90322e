import { describe, expect, it, vi } from "vitest";
import { InvokeError } from "../../api/invoke";
import { nativeErrorText } from "../../api/nativeErrors";
import en from "../../i18n/locales/en";
import { runExport, runImport, type ConfigIoDeps } from "./configIo";

const summary = { profiles: 2, rules: 1, displays: 0, hotkeys: 3, triggers: 4 };

function deps(over: Partial<ConfigIoDeps> = {}): ConfigIoDeps {
  return {
    save: vi.fn(async () => "/tmp/out.json"),
    open: vi.fn(async () => "/tmp/in.json"),
    exportTo: vi.fn(async () => null),
    importFrom: vi.fn(async () => summary),
    ...over,
  };
}

// English texts with their values filled in, as the page shows them.
const t = (key: keyof typeof en, values: Record<string, string> = {}) =>
  en[key].replace(/\{\{(\w+)\}\}/g, (_m, name: string) => values[name] ?? "");

describe("export", () => {
  it("ends quietly when the save dialog is cancelled", async () => {
    const d = deps({ save: async () => null });
    expect(await runExport(d)).toEqual({ kind: "cancelled" });
    expect(d.exportTo).not.toHaveBeenCalled();
  });

  it("exports to the chosen path", async () => {
    const d = deps();
    expect(await runExport(d)).toEqual({ kind: "exported" });
    expect(d.exportTo).toHaveBeenCalledWith("/tmp/out.json");
  });

  it("reports a write failure with its translated message", async () => {
    const error = new InvokeError("invoke-error", "EXPORT_WRITE_FAILED|Permission denied (os error 13)");
    const result = await runExport(deps({ exportTo: async () => Promise.reject(error) }));
    expect(result.kind).toBe("failed");
    expect(nativeErrorText((result as { error: unknown }).error, t)).toBe(
      "Cannot write the file: Permission denied (os error 13)",
    );
  });

  it("reports a dialog failure the same way", async () => {
    const result = await runExport(
      deps({ save: async () => Promise.reject(new InvokeError("invoke-error", "no portal")) }),
    );
    expect(result.kind).toBe("failed");
  });
});

describe("import", () => {
  it("imports after confirmation and answers the summary", async () => {
    const d = deps();
    expect(await runImport(d, async () => true)).toEqual({ kind: "imported", summary });
    expect(d.importFrom).toHaveBeenCalledWith("/tmp/in.json");
  });

  const cancels: [string, Partial<ConfigIoDeps>, boolean][] = [
    ["cancelled dialog", { open: async () => null }, true],
    ["several paths", { open: async () => ["/a.json", "/b.json"] }, true],
    ["declined confirmation", {}, false],
  ];
  it.each(cancels)("sends nothing after a %s", async (_name, over, confirmed) => {
    const d = deps(over);
    expect(await runImport(d, async () => confirmed)).toEqual({ kind: "cancelled" });
    expect(d.importFrom).not.toHaveBeenCalled();
  });

  it("tells a dialog failure from an import failure", async () => {
    const boom = new InvokeError("invoke-error", "dialog broke");
    expect((await runImport(deps({ open: async () => Promise.reject(boom) }), async () => true)).kind).toBe(
      "dialogFailed",
    );
    expect((await runImport(deps({ importFrom: async () => Promise.reject(boom) }), async () => true)).kind).toBe(
      "failed",
    );
  });

  it.each([
    ["IMPORT_SCHEMA_MISMATCH|2|1", "Incompatible schema version: the file is v2, this app expects v1."],
    ["IMPORT_WRONG_APP|other", "Not a tessmar config file (app: other)."],
    [
      "IMPORT_READ_FAILED|No such file or directory (os error 2)",
      "Cannot read the file: No such file or directory (os error 2)",
    ],
    ["IMPORT_INVALID_JSON|expected value at line 1", "Not a valid JSON file: expected value at line 1"],
    ["IMPORT_INVALID|a|b", "Invalid config structure: a|b"],
    ["IMPORT_HOTKEY_CONFLICT|Ctrl+Alt+D", 'Hotkey conflict: "Ctrl+Alt+D" is bound to two actions.'],
    ["IMPORT_NO_PROFILES", "The file contains no profiles."],
    ["something else|x", "something else|x"],
  ])("a failure %j shows %j", async (code, shown) => {
    const result = await runImport(
      deps({ importFrom: async () => Promise.reject(new InvokeError("invoke-error", code)) }),
      async () => true,
    );
    expect(nativeErrorText((result as { error: unknown }).error, t)).toBe(shown);
  });
});
