/**
 * Whether the page is shown: the settings window stays loaded while it is
 * hidden, and the web view reports that as a hidden document. Periodic work
 * runs only while the page is shown.
 */
export interface PageVisibility {
  visible(): boolean;
  /** Calls `listener` on every change; the returned function stops it. */
  onChange(listener: () => void): () => void;
}

export const documentVisibility: PageVisibility = {
  visible: () => typeof document === "undefined" || document.visibilityState !== "hidden",
  onChange: (listener) => {
    if (typeof document === "undefined") return () => {};
    document.addEventListener("visibilitychange", listener);
    return () => document.removeEventListener("visibilitychange", listener);
  },
};
