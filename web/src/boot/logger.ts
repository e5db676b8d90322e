// The page's own logger: console lines with an "[APP-...]" prefix, which the
// console mirror forwards to the native log.
export const logger = {
  info: (...args: unknown[]) => console.info("[APP-info]", ...args),
  warn: (...args: unknown[]) => console.warn("[APP-warn]", ...args),
  log: (...args: unknown[]) => console.log("[APP-log]", ...args),
  error: (...args: unknown[]) => console.error("[APP-error]", ...args),
};
