import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { TABLES } from "./tables";
import { FALLBACK_LANGUAGE, normalizeLanguage, type Language } from "./languages";

// One i18next instance for the page. Keys are flat texts with dots (and, for
// built-in exemption names, blanks), so neither key nor namespace separators
// apply. Interpolated values are inserted as they are: the page renders every
// text as text, never as HTML.
const i18n = i18next.createInstance();

i18n.use(initReactI18next).init({
  resources: Object.fromEntries(Object.entries(TABLES).map(([lng, table]) => [lng, { translation: table }])),
  lng: FALLBACK_LANGUAGE,
  fallbackLng: FALLBACK_LANGUAGE,
  supportedLngs: Object.keys(TABLES),
  keySeparator: false,
  nsSeparator: false,
  interpolation: { escapeValue: false },
  returnNull: false,
  initAsync: false,
});

export default i18n;

export function currentLanguage(): Language {
  return normalizeLanguage(i18n.language);
}

/** Switches the page language; `code` is normalised first. */
export async function setLanguage(code: string | null | undefined): Promise<Language> {
  const lng = normalizeLanguage(code);
  await i18n.changeLanguage(lng);
  return lng;
}

/** Calls `fn` with the language now and after every change; returns the remover. */
export function onLanguage(fn: (lng: Language) => void): () => void {
  const handler = (lng: string) => fn(normalizeLanguage(lng));
  i18n.on("languageChanged", handler);
  fn(currentLanguage());
  return () => i18n.off("languageChanged", handler);
}
