import { describe, expect, it } from "vitest";
import en from "./locales/en";
import de from "./locales/de";
import fr from "./locales/fr";
import ja from "./locales/ja";
import ko from "./locales/ko";
import ru from "./locales/ru";
import zhHK from "./locales/zh-HK";
import { loadAllTables } from "./tables";
import { LANGUAGES, normalizeLanguage } from "./languages";
import i18n, { currentLanguage, setLanguage } from ".";

const TABLES = await loadAllTables();
// The keys each overlay table holds of its own.
const OVERLAYS = { "zh-HK": zhHK, fr, de, ja, ko, ru } as const;

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();

describe("tables", () => {
  it("hold the English keys, no more, in every language", () => {
    const keys = Object.keys(en).sort();
    expect(keys).toHaveLength(324);
    for (const lng of LANGUAGES) expect(Object.keys(TABLES[lng]).sort(), lng).toEqual(keys);
  });

  it("use the same placeholders as English in every text", () => {
    for (const lng of LANGUAGES) {
      for (const [key, text] of Object.entries(en)) {
        expect(placeholders(TABLES[lng][key as keyof typeof en]), `${lng} ${key}`).toEqual(placeholders(text));
      }
    }
  });

  it("hold no empty text", () => {
    for (const lng of LANGUAGES)
      for (const [key, text] of Object.entries(TABLES[lng])) expect(text.trim(), `${lng} ${key}`).not.toBe("");
  });

  it.each([
    ["fr", 4],
    ["de", 4],
    ["ja", 4],
    ["ko", 4],
    ["ru", 4],
  ] as const)("%s is English with its %i keys of its own", (lng, count) => {
    expect(Object.keys(OVERLAYS[lng]).sort()).toEqual(
      ["app.tagline", "general.analytics", "general.analytics.desc", "hotkeys.mod.super.win"].slice(0, count).sort(),
    );
  });

  it("zh-HK is zh-TW with regional wording only", () => {
    const hk = OVERLAYS["zh-HK"];
    expect(Object.keys(hk).length).toBeGreaterThan(20);
    expect(hk["nav.hotkeys"]).not.toBe(TABLES["zh-TW"]["nav.hotkeys"]);
    expect(hk["configIo.import"]).not.toBe(TABLES["zh-TW"]["configIo.import"]);
    expect(hk["configIo.export"]).not.toBe(TABLES["zh-TW"]["configIo.export"]);
    for (const [key, text] of Object.entries(hk)) expect(text, key).not.toBe(TABLES["zh-TW"][key as keyof typeof en]);
  });

  it.each([
    ["en", "tessmar Settings", "tessmar", "Dim everything, keep your focus"],
    ["fr", "tessmar Settings", "tessmar", "Assombrissez tout, gardez le focus"],
    ["de", "tessmar Settings", "tessmar", "Alles abdunkeln, den Fokus behalten"],
    ["ja", "tessmar Settings", "tessmar", "すべてを暗くし、集中を保つ"],
    ["ko", "tessmar Settings", "tessmar", "모두 어둡게, 집중을 지키세요"],
    ["ru", "tessmar Settings", "tessmar", "Затемнить всё, сохранить фокус"],
    ["zh-CN", "汀朔设置", "汀朔", "让世界暗下来"],
    ["zh-HK", "汀朔設定", "汀朔", "讓世界暗下來"],
    ["zh-TW", "汀朔設定", "汀朔", "讓世界暗下來"],
  ] as const)("%s: window title, name and tagline", (lng, title, name, tagline) => {
    expect(TABLES[lng]["app.windowTitle"]).toBe(title);
    expect(TABLES[lng]["app.name"]).toBe(name);
    expect(TABLES[lng]["app.tagline"]).toBe(tagline);
  });

  it("keeps the automation examples' command lines in the Chinese tables", () => {
    for (const lng of ["zh-CN", "zh-HK", "zh-TW"] as const) {
      const lines = TABLES[lng]["about.automation.cliCmds"].split("\n");
      expect(lines.slice(0, 4)).toEqual(["tessmar on", "tessmar off", "tessmar toggle", "tessmar dim 60"]);
      expect(lines[4].startsWith("tessmar profile use <")).toBe(true);
    }
  });
});

describe("normalizeLanguage", () => {
  it.each<[string | null | undefined, string]>([
    ["zh", "zh-CN"],
    ["zh_CN", "zh-CN"],
    ["zh-Hans", "zh-CN"],
    ["zh-Hans-CN", "zh-CN"],
    ["zh-Hant", "zh-TW"],
    ["zh-Hant-TW", "zh-TW"],
    ["zh_TW", "zh-TW"],
    ["zh-Hant-HK", "zh-HK"],
    ["zh_HK", "zh-HK"],
    ["en-US", "en"],
    ["en-GB", "en"],
    ["fr-FR", "fr"],
    ["de-DE", "de"],
    ["ja-JP", "ja"],
    ["ko-KR", "ko"],
    ["ru-RU", "ru"],
    ["ko", "ko"],
    ["fr-CA", "en"],
    ["ZH", "en"],
    ["zh-cn", "en"],
    ["en-AU", "en"],
    ["", "en"],
    [null, "en"],
    [undefined, "en"],
    ["toString", "en"],
  ])("%s gives %s", (code, expected) => {
    expect(normalizeLanguage(code)).toBe(expected);
  });
});

describe("lookups", () => {
  it("insert values as they are, without HTML escaping", async () => {
    await setLanguage("en");
    expect(i18n.t("tray.exportLogs.failed", { error: "<b>x</b> & y" })).toBe("Failed to export logs: <b>x</b> & y");
  });

  it("use a default text for a key no table has", () => {
    expect(i18n.t("rules.builtin.item.Finder", { defaultValue: "Finder" })).toBe("Finder");
  });

  it("keep the update text's empty line when there are no notes", async () => {
    await setLanguage("en");
    expect(i18n.t("updater.askUpdateContent", { version: "1.2.0", notes: "" })).toBe(
      "Version 1.2.0 is ready to install.\n\n",
    );
  });

  it("switch with the language", async () => {
    await setLanguage("zh-Hant");
    expect(i18n.language).toBe("zh-TW");
    expect(i18n.t("app.windowTitle")).toBe("汀朔設定");
    await setLanguage("de");
    expect(i18n.t("app.windowTitle")).toBe("tessmar Settings");
    expect(i18n.t("general.analytics")).toBe("Anonyme Nutzungsdaten teilen");
    await setLanguage("en");
  });

  it("end on the language asked for last, though an earlier one's table loads after it", async () => {
    // zh-HK's table is not loaded yet; English's is there from the start.
    const first = setLanguage("zh-HK");
    const last = setLanguage("en");
    await Promise.all([first, last]);
    expect(currentLanguage()).toBe("en");
    expect(i18n.t("app.windowTitle")).toBe("tessmar Settings");
    await setLanguage("zh-HK");
    expect(i18n.t("app.windowTitle")).toBe("汀朔設定");
    await setLanguage("en");
  });
});
