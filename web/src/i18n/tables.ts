import en, { type TextTable } from "./locales/en";
import zhCN from "./locales/zh-CN";
import zhTW from "./locales/zh-TW";
import zhHK from "./locales/zh-HK";
import fr from "./locales/fr";
import de from "./locales/de";
import ja from "./locales/ja";
import ko from "./locales/ko";
import ru from "./locales/ru";
import type { Language } from "./languages";

// The whole tables. fr, de, ja, ko and ru are English with a few keys of their
// own; zh-HK is zh-TW with its regional wording.
export const TABLES: Record<Language, TextTable> = {
  en,
  "zh-CN": zhCN,
  "zh-HK": { ...zhTW, ...zhHK },
  "zh-TW": zhTW,
  fr: { ...en, ...fr },
  de: { ...en, ...de },
  ja: { ...en, ...ja },
  ko: { ...en, ...ko },
  ru: { ...en, ...ru },
};

/** The keys each overlay table holds of its own. */
export const OVERLAYS = { "zh-HK": zhHK, fr, de, ja, ko, ru } as const;
