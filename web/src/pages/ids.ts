// The nine page ids, kept apart from the page components so start-up logic and
// its tests need no page code.
export const PAGE_IDS = [
  "guide",
  "general",
  "appearance",
  "hotkeys",
  "automation",
  "profiles",
  "displays",
  "rules",
  "about",
] as const;

export type PageId = (typeof PAGE_IDS)[number];

export const DEFAULT_PAGE: PageId = "guide";
export const ACTIVE_PAGE_KEY = "tm:active-page";
