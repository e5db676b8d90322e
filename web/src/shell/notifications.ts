import { notificationGranted, notify, requestNotificationPermission } from "../api/host";
import i18n from "../i18n";

// System notifications for the break events (and the tray's answers while the
// window is hidden). Permission is settled at the first notification; a grant
// is kept for the page's life, a denial only until the next notification asks
// again (a notification server may start later than the page).

export type Permission = "pending" | "granted" | "denied";

let permission: Permission = "pending";
let settling: Promise<Permission> | null = null;

function webViewPermission(): "granted" | "denied" | null {
  const p = typeof Notification !== "undefined" ? Notification.permission : undefined;
  return p === "granted" || p === "denied" ? p : null;
}

async function settle(): Promise<Permission> {
  try {
    const known = webViewPermission();
    if (known) return known;
    if (await notificationGranted()) return "granted";
    return await requestNotificationPermission();
  } catch {
    return "denied";
  }
}

export async function notificationPermission(): Promise<Permission> {
  if (permission === "granted") return permission;
  settling ??= settle().then((p) => {
    settling = null;
    return (permission = p);
  });
  return settling;
}

/** The title and body keys of each break event. */
export const BREAK_NOTIFICATIONS = {
  "rest-break-remind": ["restBreak.notify.remind.title", "restBreak.notify.remind.body"],
  "force-break-start": ["restBreak.notify.forceStart.title", "restBreak.notify.forceStart.body"],
  "force-break-end": ["restBreak.notify.forceEnd.title", "restBreak.notify.forceEnd.body"],
} as const;

export type BreakEvent = keyof typeof BREAK_NOTIFICATIONS;

export async function notifyBreak(event: BreakEvent, payload: unknown): Promise<void> {
  if ((await notificationPermission()) !== "granted") return;
  const [title, body] = BREAK_NOTIFICATIONS[event];
  const values = event === "force-break-start" ? { minutes: payload } : {};
  await notify(i18n.t(title), i18n.t(body, values)).catch(() => {});
}

export function resetNotificationsForTests(): void {
  permission = "pending";
  settling = null;
}
