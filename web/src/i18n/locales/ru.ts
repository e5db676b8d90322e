// ru: the English table with these keys of its own.
import type { TextTable } from "./en";

const ru: Partial<TextTable> = {
  "app.tagline": "Затемнить всё, сохранить фокус",
  "general.analytics": "Делиться анонимными данными об использовании",
  "general.analytics.desc":
    "Помогите улучшить tessmar, отправляя анонимную статистику использования. Личные данные не собираются.",
  "hotkeys.mod.super.win": "Super = клавиша Super (Win)",
};

export default ru;
