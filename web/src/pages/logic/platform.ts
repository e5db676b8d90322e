/** Whether the page runs on macOS, by the web view's user agent. */
export const isMac = () => typeof navigator !== "undefined" && navigator.userAgent.includes("Mac");
