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
