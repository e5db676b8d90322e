import { getAccessibilityStatus, requestAccessibility } from "../api/commands";
import { openUrl } from "../api/host";
import { documentVisibility, type PageVisibility } from "../state/visibility";

/** Interval of the accessibility status poll and of the wizard's wait for access. */
export const AX_POLL_INTERVAL_MS = 2000;
/** Time the wizard shows "granted" before it closes. */
export const AX_GRANTED_CLOSE_DELAY_MS = 900;
/** The system settings' accessibility pane, opened with the default handler. */
export const AX_SETTINGS_URL = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

export type AxStatus = boolean | null;

/**
 * Asks for the status at once and then every interval while the page is
 * shown; `onStatus` receives each answer. While the page is hidden nothing
 * more is asked; when it shows again the asking starts over at once. A failed
 * ask keeps the previous value (nothing is reported). The returned stop ends
 * the asking and drops answers still on their way.
 */
export function startStatusPoll(
  ask: () => Promise<boolean>,
  onStatus: (status: boolean) => void,
  intervalMs = AX_POLL_INTERVAL_MS,
  page: PageVisibility = documentVisibility,
): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setInterval> | undefined;
  const once = () => {
    ask().then(
      (status) => {
        if (!stopped) onStatus(status === true);
      },
      () => {},
    );
  };
  const pause = () => {
    if (timer === undefined) return;
    clearInterval(timer);
    timer = undefined;
  };
  const resume = () => {
    if (timer !== undefined || !page.visible()) return;
    once();
    timer = setInterval(once, intervalMs);
  };
  const unlisten = page.onChange(() => (page.visible() ? resume() : pause()));
  if (page.visible()) {
    resume();
  } else {
    once(); // the first answer all the same, so the page shows it when it opens
  }
  return () => {
    stopped = true;
    pause();
    unlisten();
  };
}

/**
 * The wizard's wait for access: asks every interval (the first ask one interval
 * after the start, failures ignored); at the first true it stops asking, calls
 * `onGranted` and, after the close delay, `onClose`. The returned stop cancels
 * both the asking and a pending close.
 */
export function waitForAccess(
  ask: () => Promise<boolean>,
  onGranted: () => void,
  onClose: () => void,
  { intervalMs = AX_POLL_INTERVAL_MS, closeDelayMs = AX_GRANTED_CLOSE_DELAY_MS } = {},
): () => void {
  let stopped = false;
  let granted = false;
  let closeTimer: ReturnType<typeof setTimeout> | undefined;
  const timer = setInterval(() => {
    ask().then(
      (status) => {
        if (stopped || granted || status !== true) return;
        granted = true;
        clearInterval(timer);
        onGranted();
        closeTimer = setTimeout(() => {
          if (!stopped) onClose();
        }, closeDelayMs);
      },
      () => {},
    );
  }, intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
    if (closeTimer !== undefined) clearTimeout(closeTimer);
  };
}

/** Shows the system's own permission prompt; the answer and failures are ignored. */
export function askForAccess(): void {
  requestAccessibility().catch(() => {});
}

/** Opens the system settings' accessibility pane; failures are ignored. */
export function openAccessibilitySettings(): void {
  openUrl(AX_SETTINGS_URL).catch(() => {});
}

export { getAccessibilityStatus };
