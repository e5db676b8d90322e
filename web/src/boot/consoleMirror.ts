import { nativeLog, LogLevel } from "../api/host";

// Forwards the page's console lines to the native log as "[APP] text".

type ConsoleMethod = "log" | "info" | "debug" | "warn" | "error";

const LEVELS: Record<ConsoleMethod, LogLevel> = {
  log: LogLevel.Info,
  info: LogLevel.Info,
  debug: LogLevel.Info,
  warn: LogLevel.Warn,
  error: LogLevel.Error,
};

/** One console argument as text. */
export function argText(arg: unknown): string {
  if (typeof arg === "string") return arg;
  if (arg instanceof Error) return `${arg.name}: ${arg.message}`;
  try {
    const json = JSON.stringify(arg);
    if (json !== undefined && json !== "") return json;
  } catch {
    // falls through to the plain text form
  }
  return String(arg);
}

/** The line sent to the native log for one console call, or null when nothing is sent. */
export function mirrorLine(args: unknown[]): string | null {
  const text = args.map(argText).join(" ");
  if (text === "" || text.startsWith("[APP]")) return null;
  return `[APP] ${text}`;
}

/** The console's methods as they were before the mirror, for lines that must not be sent back. */
export const originalConsole: Pick<Console, ConsoleMethod> = {
  log: console.log.bind(console),
  info: console.info.bind(console),
  debug: console.debug.bind(console),
  warn: console.warn.bind(console),
  error: console.error.bind(console),
};

let installed = false;

export function installConsoleMirror(target: Console = console, send = nativeLog): void {
  if (installed) return;
  installed = true;
  for (const method of Object.keys(LEVELS) as ConsoleMethod[]) {
    const own = target[method].bind(target);
    target[method] = (...args: unknown[]) => {
      own(...args);
      const line = mirrorLine(args);
      if (line === null) return;
      try {
        send(LEVELS[method], line).catch(() => {});
      } catch {
        // a failed send is ignored
      }
    };
  }
}
