import type { Locale } from "antd/es/locale";
import enUS from "antd/locale/en_US";
import dayjs from "dayjs";
import type { Language } from "./languages";

// The interface kit's built-in texts and the date library's locale for each
// page language. English is in the start script; each other language's are
// scripts of their own, loaded with the language (loadKitLocale).
const KIT_LOADERS: Record<Exclude<Language, "en">, () => Promise<{ default: Locale }>> = {
  "zh-CN": () => import("antd/locale/zh_CN"),
  "zh-HK": () => import("antd/locale/zh_HK"),
  "zh-TW": () => import("antd/locale/zh_TW"),
  fr: () => import("antd/locale/fr_FR"),
  de: () => import("antd/locale/de_DE"),
  ja: () => import("antd/locale/ja_JP"),
  ko: () => import("antd/locale/ko_KR"),
  ru: () => import("antd/locale/ru_RU"),
};

const DATE_LOADERS: Record<Exclude<Language, "en">, () => Promise<unknown>> = {
  "zh-CN": () => import("dayjs/locale/zh-cn"),
  "zh-HK": () => import("dayjs/locale/zh-hk"),
  "zh-TW": () => import("dayjs/locale/zh-tw"),
  fr: () => import("dayjs/locale/fr"),
  de: () => import("dayjs/locale/de"),
  ja: () => import("dayjs/locale/ja"),
  ko: () => import("dayjs/locale/ko"),
  ru: () => import("dayjs/locale/ru"),
};

const loaded: Partial<Record<Language, Locale>> = { en: enUS };

/** Loads the kit's texts and the date locale of `lng` (once). */
export async function loadKitLocale(lng: Language): Promise<void> {
  if (loaded[lng]) return;
  const [kit] = await Promise.all([
    KIT_LOADERS[lng as Exclude<Language, "en">](),
    DATE_LOADERS[lng as Exclude<Language, "en">](),
  ]);
  loaded[lng] = kit.default;
}

/** The kit's texts of `lng` once loaded, else English. */
export function kitLocale(lng: Language): Locale {
  return loaded[lng] ?? enUS;
}

/** The date library's locale for each page language (the kit's pickers use it). */
export const DAYJS_LOCALES: Record<Language, string> = {
  en: "en",
  "zh-CN": "zh-cn",
  "zh-HK": "zh-hk",
  "zh-TW": "zh-tw",
  fr: "fr",
  de: "de",
  ja: "ja",
  ko: "ko",
  ru: "ru",
};

/** Switches the date library with the page language (English until its locale is loaded). */
export function applyDateLocale(lng: Language): void {
  dayjs.locale(loaded[lng] ? DAYJS_LOCALES[lng] : "en");
}
