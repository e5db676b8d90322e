import type { ZodMiniType } from "zod/mini";
import { call } from "../bridge";
import i18n from "../i18n";

export type InvokeErrorCode = "request-cancelled" | "request-timeout" | "validation-error" | "invoke-error";

/** The one error type of native command calls. */
export class InvokeError extends Error {
  readonly code: InvokeErrorCode;
  override readonly cause?: unknown;

  constructor(code: InvokeErrorCode, message: string, cause?: unknown) {
    super(message);
    this.name = "InvokeError";
    this.code = code;
    if (cause !== undefined) this.cause = cause;
  }

  get isCancelled(): boolean {
    return this.code === "request-cancelled";
  }

  override toString(): string {
    return `${this.name}: ${this.message}`;
  }
}

export interface InvokeOptions<T> {
  /** Checks the result; a mismatch is a "validation-error". */
  schema?: ZodMiniType<T>;
  /** Milliseconds; only a value above 0 sets a time-out. */
  timeout?: number;
  signal?: AbortSignal;
}

/** The text form used in toasts: "InvokeError: message" or the value's own text. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return `${e.name}: ${e.message}`;
  return String(e);
}

function cancelled(cause?: unknown): InvokeError {
  return new InvokeError("request-cancelled", i18n.t("error.requestCancelled"), cause);
}

/** Schema issues as "path.to.key: message; ...", "root" for the value itself. */
export function issuesText(issues: ReadonlyArray<{ path: ReadonlyArray<PropertyKey>; message: string }>): string {
  return issues
    .map((issue) => {
      const path = issue.path.map((p) => String(p)).join(".");
      return `${path === "" ? "root" : path}: ${issue.message}`;
    })
    .join("; ");
}

/** A native failure as an "invoke-error": texts unchanged, errors by message. */
export function toInvokeError(e: unknown): InvokeError {
  if (e instanceof InvokeError) return e;
  if (typeof e === "string") return new InvokeError("invoke-error", e, e);
  if (e instanceof Error) return new InvokeError("invoke-error", e.message, e);
  let text: string;
  try {
    text = typeof e === "object" && e !== null ? JSON.stringify(e) : String(e);
  } catch {
    text = String(e);
  }
  return new InvokeError("invoke-error", text, e);
}

/**
 * Calls one native command. Throws InvokeError with one of four codes; a native
 * call that outlives its time-out keeps running on the native side and its late
 * answer is dropped.
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
  options: InvokeOptions<T> = {},
): Promise<T> {
  const { schema, timeout, signal } = options;
  if (signal?.aborted) throw cancelled(signal.reason);

  let timer: ReturnType<typeof setTimeout> | undefined;
  const clearTimer = () => {
    if (timer !== undefined) {
      clearTimeout(timer);
      timer = undefined;
    }
  };
  const onAbort = () => clearTimer();
  signal?.addEventListener("abort", onAbort, { once: true });

  const racers: Array<Promise<unknown>> = [call(cmd, args)];
  if (timeout !== undefined && timeout > 0) {
    racers.push(
      new Promise<never>((_, reject) => {
        timer = setTimeout(() => {
          timer = undefined;
          reject(new InvokeError("request-timeout", i18n.t("error.requestTimeout", { command: cmd })));
        }, timeout);
      }),
    );
  }

  let result: unknown;
  try {
    result = await Promise.race(racers);
  } catch (e) {
    if (signal?.aborted) throw cancelled(e);
    throw toInvokeError(e);
  } finally {
    clearTimer();
    signal?.removeEventListener("abort", onAbort);
  }

  if (signal?.aborted) throw cancelled();
  if (!schema) return result as T;
  const checked = schema.safeParse(result);
  if (!checked.success) {
    throw new InvokeError("validation-error", issuesText(checked.error.issues), checked.error);
  }
  return checked.data;
}
