import type { Locale } from "antd/es/locale";
import deDE from "antd/locale/de_DE";
import enUS from "antd/locale/en_US";
import frFR from "antd/locale/fr_FR";
import jaJP from "antd/locale/ja_JP";
import koKR from "antd/locale/ko_KR";
import ruRU from "antd/locale/ru_RU";
import zhCN from "antd/locale/zh_CN";
import zhHK from "antd/locale/zh_HK";
import zhTW from "antd/locale/zh_TW";
import dayjs from "dayjs";
import "dayjs/locale/de";
import "dayjs/locale/fr";
import "dayjs/locale/ja";
import "dayjs/locale/ko";
import "dayjs/locale/ru";
import "dayjs/locale/zh-cn";
import "dayjs/locale/zh-hk";
import "dayjs/locale/zh-tw";
import type { Language } from "./languages";

/** The interface kit's built-in texts for each page language. */
export const KIT_LOCALES: Record<Language, Locale> = {
  en: enUS,
  "zh-CN": zhCN,
  "zh-HK": zhHK,
  "zh-TW": zhTW,
  fr: frFR,
  de: deDE,
  ja: jaJP,
  ko: koKR,
  ru: ruRU,
};

export function kitLocale(lng: Language): Locale {
  return KIT_LOCALES[lng] ?? enUS;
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

/** Switches the date library with the page language. */
export function applyDateLocale(lng: Language): void {
  dayjs.locale(DAYJS_LOCALES[lng] ?? "en");
}
