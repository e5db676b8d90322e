import { writeFrontendError } from "../api/commands";
import { track } from "../state/analytics";

// Script errors and unhandled rejections go to the native error log and to
// analytics. Each distinct text is reported once per page life, and at most
// MAX_RECORDS texts in all, so an error loop cannot grow the log without bound.

export const MAX_RECORDS = 50;
export const TRACKED_MESSAGE_LENGTH = 500;

export class ErrorGate {
  private seen = new Set<string>();
  private suppressedNoted = false;

  constructor(private readonly max = MAX_RECORDS) {}

  /** "report", "suppressed-note" (the first text past the limit), or "drop". */
  admit(text: string): "report" | "suppressed-note" | "drop" {
    if (this.seen.has(text)) return "drop";
    if (this.seen.size >= this.max) {
      if (this.suppressedNoted) return "drop";
      this.suppressedNoted = true;
      return "suppressed-note";
    }
    this.seen.add(text);
    return "report";
  }
}

const gate = new ErrorGate();

export function describeWindowError(event: { message?: string; error?: unknown }): string {
  if (event.message) return event.message;
  return String(event.error ?? event);
}

export function describeRejection(reason: unknown): string {
  if (reason instanceof Error) return reason.stack || reason.message;
  return String(reason);
}

export function reportFrontendError(
  prefix: "[window.onerror] " | "[unhandledrejection] ",
  type: string,
  text: string,
  g = gate,
) {
  const verdict = g.admit(prefix + text);
  if (verdict === "drop") return;
  if (verdict === "suppressed-note") {
    writeFrontendError(`${prefix}further distinct errors are not recorded in this session`).catch(() => {});
    return;
  }
  writeFrontendError(prefix + text).catch(() => {});
  track("error", { type, message: text.slice(0, TRACKED_MESSAGE_LENGTH) });
}

export function installErrorCapture(target: Window = window): void {
  target.addEventListener("error", (event) => {
    reportFrontendError("[window.onerror] ", "window_error", describeWindowError(event));
  });
  target.addEventListener("unhandledrejection", (event) => {
    reportFrontendError("[unhandledrejection] ", "unhandled_rejection", describeRejection(event.reason));
  });
}
