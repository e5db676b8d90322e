// ja: the English table with these keys of its own.
import type { TextTable } from "./en";

const ja: Partial<TextTable> = {
  "app.tagline": "すべてを暗くし、集中を保つ",
  "general.analytics": "匿名の利用データを共有する",
  "general.analytics.desc": "匿名の利用統計を送信して tessmar の改善にご協力ください。個人データは一切収集されません。",
  "hotkeys.mod.super.win": "Super は Super キー（Win キー）",
};

export default ja;
