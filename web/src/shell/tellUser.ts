import { openSettings } from "../api/commands";
import { notify } from "../api/host";
import i18n from "../i18n";
import { notificationPermission } from "./notifications";

// Answers to what the user asked for from the tray while the window may be
// hidden: a toast when the window is shown, else a system notification; where
// no notification can be shown, the window opens and shows the toast.

export type Tone = "success" | "error" | "info";
export type Toasts = Record<Tone, (text: string, seconds?: number) => unknown>;

/** How long a toast answering the tray stays: the window may have just opened for it. */
export const TRAY_ANSWER_SECONDS = 8;

/** Whether the settings window is on screen (the web view's own view of it). */
export const windowShown = (): boolean => document.visibilityState === "visible";

export async function tellUser(toasts: Toasts, tone: Tone, text: string): Promise<void> {
  if (!windowShown()) {
    if ((await notificationPermission()) === "granted") {
      try {
        await notify(i18n.t("app.name"), text);
        return;
      } catch (e) {
        console.warn("notification failed:", e);
      }
    }
    await openSettings().catch(() => {});
  }
  toasts[tone](text, TRAY_ANSWER_SECONDS);
}
