import en, { type TextTable } from "./locales/en";
import { LANGUAGES, type Language } from "./languages";

// The tables. English is in the start script (the fallback of every lookup);
// each other language is a script of its own, loaded when the page first
// switches to it. fr, de, ja, ko and ru are English with a few keys of their
// own; zh-HK is zh-TW with its regional wording.
const english = async () => en;
const over = (base: Promise<TextTable>, overlay: Promise<{ default: Partial<TextTable> }>) =>
  Promise.all([base, overlay]).then(([b, o]): TextTable => ({ ...b, ...o.default }));
const zhTW = () => import("./locales/zh-TW").then((m) => m.default);

const LOADERS: Record<Language, () => Promise<TextTable>> = {
  en: english,
  "zh-CN": () => import("./locales/zh-CN").then((m) => m.default),
  "zh-HK": () => over(zhTW(), import("./locales/zh-HK")),
  "zh-TW": zhTW,
  fr: () => over(english(), import("./locales/fr")),
  de: () => over(english(), import("./locales/de")),
  ja: () => over(english(), import("./locales/ja")),
  ko: () => over(english(), import("./locales/ko")),
  ru: () => over(english(), import("./locales/ru")),
};

/** The whole table of a language. */
export function loadTable(lng: Language): Promise<TextTable> {
  return LOADERS[lng]();
}

/** Every language's whole table. */
export async function loadAllTables(): Promise<Record<Language, TextTable>> {
  const tables = await Promise.all(LANGUAGES.map(loadTable));
  return Object.fromEntries(LANGUAGES.map((lng, i) => [lng, tables[i]])) as Record<Language, TextTable>;
}
