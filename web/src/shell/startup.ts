import type { AppConfig } from "../api/types";
import { DEFAULT_PAGE, PAGE_IDS, type PageId } from "../pages/ids";

/** The page shown first: the stored one when it is one of the nine, else "guide". */
export function initialPage(stored: string | null | undefined): PageId {
  return (PAGE_IDS as readonly string[]).includes(stored ?? "") ? (stored as PageId) : DEFAULT_PAGE;
}

export type WindowDecision = "wait" | "show" | "hide";

/**
 * Whether the page shows its window at launch. Waits until both the onboarding
 * decision and the settings are known; then shows it for the onboarding or when
 * starting in the background is off or missing.
 */
export function windowDecision(onboarding: boolean | null, config: AppConfig | null): WindowDecision {
  if (onboarding === null || config === null) return "wait";
  if (onboarding) return "show";
  return config.general?.start_minimized === true ? "hide" : "show";
}
