import { setWindowTheme } from "../api/host";
import { themeSpec } from "./themes";
import { themeVariables } from "./variables";

/**
 * Shows a theme on the page: its variables on the body, the body's
 * "theme-mode", and the window's light or dark appearance. The kit's own
 * configuration follows through the theme store (see App).
 */
export function applyTheme(id: unknown, body: HTMLElement = document.body): void {
  const spec = themeSpec(id);
  for (const [name, value] of Object.entries(themeVariables(spec))) body.style.setProperty(name, value);
  const mode = spec.id === "dark" ? "dark" : "light";
  body.setAttribute("theme-mode", mode);
  setWindowTheme(mode).catch((e) => console.warn("Failed to set window theme:", e));
}
