// de: the English table with these keys of its own.
import type { TextTable } from "./en";

const de: Partial<TextTable> = {
  "app.tagline": "Alles abdunkeln, den Fokus behalten",
  "general.analytics": "Anonyme Nutzungsdaten teilen",
  "general.analytics.desc":
    "Helfen Sie uns, tessmar zu verbessern, indem Sie anonyme Nutzungsstatistiken senden. Es werden keine persönlichen Daten erhoben.",
  "hotkeys.mod.super.win": "Super = Super-Taste (Windows-Taste)",
};

export default de;
