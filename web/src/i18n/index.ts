import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import en from "./locales/en";
import { loadTable } from "./tables";
import { FALLBACK_LANGUAGE, LANGUAGES, normalizeLanguage, type Language } from "./languages";

// One i18next instance for the page. Keys are flat texts with dots (and, for
// built-in exemption names, blanks), so neither key nor namespace separators
// apply. Interpolated values are inserted as they are: the page renders every
// text as text, never as HTML. It starts with the English table only; a
// language's table (and what else it needs, see beforeLanguage) is loaded
// when the page first switches to it.
const i18n = i18next.createInstance();

i18n.use(initReactI18next).init({
  resources: { [FALLBACK_LANGUAGE]: { translation: en } },
  lng: FALLBACK_LANGUAGE,
  fallbackLng: FALLBACK_LANGUAGE,
  supportedLngs: [...LANGUAGES],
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

const preparations: Array<(lng: Language) => Promise<void>> = [];

/** Has `prepare` load what a language needs besides its texts before each switch to it. */
export function beforeLanguage(prepare: (lng: Language) => Promise<void>): void {
  preparations.push(prepare);
}

async function prepare(lng: Language): Promise<void> {
  const steps: Array<Promise<void>> = preparations.map((p) => p(lng));
  if (!i18n.hasResourceBundle(lng, "translation"))
    steps.push(loadTable(lng).then((table) => void i18n.addResourceBundle(lng, "translation", table)));
  // A part that cannot load leaves its English texts in place.
  const outcomes = await Promise.allSettled(steps);
  for (const o of outcomes) if (o.status === "rejected") console.warn(`loading language ${lng} failed:`, o.reason);
}

// Switches run one after the other, in the order they were asked for.
let switches: Promise<unknown> = Promise.resolve();

/** Switches the page language; `code` is normalised first. */
export function setLanguage(code: string | null | undefined): Promise<Language> {
  const lng = normalizeLanguage(code);
  const done = switches.then(async () => {
    await prepare(lng);
    await i18n.changeLanguage(lng);
    return lng;
  });
  switches = done.catch(() => {});
  return done;
}

/** Calls `fn` with the language now and after every change; returns the remover. */
export function onLanguage(fn: (lng: Language) => void): () => void {
  const handler = (lng: string) => fn(normalizeLanguage(lng));
  i18n.on("languageChanged", handler);
  fn(currentLanguage());
  return () => i18n.off("languageChanged", handler);
}
