// The page's only channel to the web view host (see web/README.md, "Bridge").
//
// Page -> host: one JSON text per call, {"cmd": name, "args": object}, posted to
// the script message handler "tessmar". The host answers the posted message's
// promise exactly once with {"ok": true, "value": v} or {"ok": false, "error": text}
// (an object, or the same as JSON text).
//
// Host -> page: the host calls window.__tessmarDispatch(event, payload) for every
// app event. Events the host queued before this module ran wait in
// window.__tessmarQueue as [event, payload] pairs and are delivered on install.

export type BridgeReply = { ok: true; value: unknown } | { ok: false; error: unknown };

export interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

type Dispatch = (event: string, payload?: unknown) => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> };
    __tessmarDispatch?: Dispatch;
    __tessmarQueue?: Array<[string, unknown]>;
  }
}

export const HANDLER_NAME = "tessmar";

/** Raised when no host message handler exists (a plain browser). */
export const NO_HOST_TEXT = "native bridge unavailable";

function handler(): MessageHandler | undefined {
  return globalThis.window?.webkit?.messageHandlers?.[HANDLER_NAME];
}

/** Reads a host reply, which may arrive as an object or as its JSON text. */
export function readReply(raw: unknown): BridgeReply {
  let reply = raw;
  if (typeof raw === "string") {
    try {
      reply = JSON.parse(raw);
    } catch {
      return { ok: false, error: `malformed bridge reply: ${raw.slice(0, 200)}` };
    }
  }
  if (reply && typeof reply === "object" && "ok" in reply) {
    const r = reply as { ok: unknown; value?: unknown; error?: unknown };
    if (r.ok === true) return { ok: true, value: r.value === undefined ? null : r.value };
    return { ok: false, error: r.error === undefined ? "unknown native error" : r.error };
  }
  return { ok: false, error: "malformed bridge reply" };
}

/**
 * Sends one command to the host and resolves with its value; rejects with the
 * host's error value unchanged (a text for every native failure).
 */
export async function call(cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const h = handler();
  if (!h) throw NO_HOST_TEXT;
  const raw = await h.postMessage(JSON.stringify({ cmd, args }));
  const reply = readReply(raw);
  if (reply.ok) return reply.value;
  throw reply.error;
}

const listeners = new Map<string, Set<EventHandler>>();

/** Delivers one app event to its listeners; a throwing listener does not stop the others. */
export function dispatch(event: string, payload: unknown = null): void {
  const set = listeners.get(event);
  if (!set) return;
  for (const fn of [...set]) {
    try {
      fn(payload);
    } catch (e) {
      console.error(`listener of ${event} failed:`, e);
    }
  }
}

/** Listens to an app event; the returned function removes the listener. */
export function listen(event: string, fn: EventHandler): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(fn);
  return () => {
    listeners.get(event)?.delete(fn);
  };
}

/** Installs the dispatcher the host calls and drains events queued before it. */
export function installDispatcher(target: Window = window): void {
  target.__tessmarDispatch = (event: string, payload?: unknown) => dispatch(event, payload ?? null);
  const queued = target.__tessmarQueue;
  target.__tessmarQueue = undefined;
  for (const [event, payload] of queued ?? []) dispatch(event, payload ?? null);
}

/** Whether a host message handler is present. */
export function hasHost(): boolean {
  return handler() !== undefined;
}
