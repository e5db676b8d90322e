// The nine page languages and how other codes map onto them.

export const LANGUAGES = ["en", "zh-CN", "zh-HK", "zh-TW", "fr", "de", "ja", "ko", "ru"] as const;
export type Language = (typeof LANGUAGES)[number];

export const FALLBACK_LANGUAGE: Language = "en";

/** Names of the languages in their own language, in list order. */
export const LANGUAGE_LABELS: Record<Language, string> = {
  en: "English",
  "zh-CN": "简体中文",
  "zh-HK": "繁體中文（香港）",
  "zh-TW": "繁體中文（台灣）",
  fr: "Français",
  de: "Deutsch",
  ja: "日本語",
  ko: "한국어",
  ru: "Русский",
};

/** Exact, case-sensitive aliases. */
export const LANGUAGE_ALIASES: Readonly<Record<string, Language>> = {
  zh: "zh-CN",
  zh_CN: "zh-CN",
  "zh-HK": "zh-HK",
  zh_HK: "zh-HK",
  "zh-TW": "zh-TW",
  zh_TW: "zh-TW",
  "zh-Hans": "zh-CN",
  "zh-Hans-CN": "zh-CN",
  "zh-Hant": "zh-TW",
  "zh-Hant-TW": "zh-TW",
  "zh-Hant-HK": "zh-HK",
  en: "en",
  "en-US": "en",
  "en-GB": "en",
  fr: "fr",
  "fr-FR": "fr",
  de: "de",
  "de-DE": "de",
  ja: "ja",
  "ja-JP": "ja",
  ko: "ko",
  "ko-KR": "ko",
  ru: "ru",
  "ru-RU": "ru",
};

export function isLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code);
}

/** The alias's language, else the code when it is one of the nine, else "en". */
export function normalizeLanguage(code: string | null | undefined): Language {
  if (typeof code !== "string") return FALLBACK_LANGUAGE;
  if (Object.prototype.hasOwnProperty.call(LANGUAGE_ALIASES, code)) return LANGUAGE_ALIASES[code];
  return isLanguage(code) ? code : FALLBACK_LANGUAGE;
}
