import { describe, expect, it } from "vitest";
import i18n from "../i18n";
import { InvokeError } from "./invoke";
import { mapNativeError, nativeErrorText } from "./nativeErrors";

const t = (key: string, values?: Record<string, string>) => i18n.t(key, values);

describe("native error codes", () => {
  it.each<[string, string]>([
    ["IMPORT_SCHEMA_MISMATCH|2|1", "Incompatible schema version: the file is v2, this app expects v1."],
    ["IMPORT_SCHEMA_MISMATCH|missing|1", "Incompatible schema version: the file is vmissing, this app expects v1."],
    ["IMPORT_WRONG_APP|other", "Not a tessmar config file (app: other)."],
    [
      "IMPORT_READ_FAILED|No such file or directory (os error 2)",
      "Cannot read the file: No such file or directory (os error 2)",
    ],
    ["IMPORT_INVALID_JSON|expected value at line 1", "Not a valid JSON file: expected value at line 1"],
    ["IMPORT_INVALID|profiles: a|b", "Invalid config structure: profiles: a|b"],
    ["IMPORT_HOTKEY_CONFLICT|Control+Alt+H", 'Hotkey conflict: "Control+Alt+H" is bound to two actions.'],
    ["IMPORT_NO_PROFILES", "The file contains no profiles."],
    ["EXPORT_WRITE_FAILED|Permission denied (os error 13)", "Cannot write the file: Permission denied (os error 13)"],
    ["engine reply timeout", "engine reply timeout"],
    ["SOMETHING_ELSE|x", "SOMETHING_ELSE|x"],
  ])("%s", (message, shown) => {
    expect(nativeErrorText(new InvokeError("invoke-error", message), t)).toBe(shown);
  });

  it("keeps a detail that holds '|' whole", () => {
    expect(mapNativeError("IMPORT_READ_FAILED|a|b|c")).toEqual({
      key: "configIo.error.readFailed",
      values: { detail: "a|b|c" },
    });
  });

  it("reads other errors by their text form", () => {
    expect(nativeErrorText(new Error("boom"), t)).toBe("Error: boom");
    expect(nativeErrorText("IMPORT_NO_PROFILES", t)).toBe("The file contains no profiles.");
  });
});
