// fr: the English table with these keys of its own.
import type { TextTable } from "./en";

const fr: Partial<TextTable> = {
  "app.tagline": "Assombrissez tout, gardez le focus",
  "general.analytics": "Partager des données d'utilisation anonymes",
  "general.analytics.desc":
    "Aidez-nous à améliorer tessmar en envoyant des statistiques d'utilisation anonymes. Aucune donnée personnelle n'est collectée.",
  "hotkeys.mod.super.win": "Super = touche Super (Windows)",
};

export default fr;
