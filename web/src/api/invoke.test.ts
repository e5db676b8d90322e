import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod/mini";
import { readReply } from "../bridge";
import { iconMapSchema, importSummarySchema } from "./commands";
import { InvokeError, errorText, invoke, toInvokeError } from "./invoke";

// A host whose answers the test settles by hand.
interface Pending {
  message: { cmd: string; args: Record<string, unknown> };
  resolve: (reply: unknown) => void;
}
let pending: Pending[] = [];

function installHost() {
  pending = [];
  (globalThis as { window?: unknown }).window = {
    webkit: {
      messageHandlers: {
        tessmar: {
          postMessage: (text: string) => new Promise((resolve) => pending.push({ message: JSON.parse(text), resolve })),
        },
      },
    },
  };
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers();
  installHost();
});
afterEach(() => {
  vi.useRealTimers();
  delete (globalThis as { window?: unknown }).window;
});

async function outcome<T>(p: Promise<T>): Promise<{ value?: T; error?: InvokeError }> {
  try {
    return { value: await p };
  } catch (e) {
    return { error: e as InvokeError };
  }
}

describe("invoke", () => {
  it("sends the command name and arguments once and returns the value", async () => {
    const p = invoke("get_state", { a: 1 });
    await settle();
    expect(pending.map((x) => x.message)).toEqual([{ cmd: "get_state", args: { a: 1 } }]);
    pending[0].resolve({ ok: true, value: { enabled: true } });
    await expect(p).resolves.toEqual({ enabled: true });
  });

  it("sends an empty argument object when none is given", async () => {
    void invoke("get_config");
    await settle();
    expect(pending[0].message.args).toEqual({});
  });

  it.each([
    ["zero", 0],
    ["negative", -5],
  ])("a %s time-out means none", async (_name, timeout) => {
    const p = invoke("get_state", {}, { timeout });
    await settle();
    await vi.advanceTimersByTimeAsync(60_000);
    pending[0].resolve({ ok: true, value: 7 });
    await expect(p).resolves.toBe(7);
  });

  it("a positive time-out rejects with request-timeout and drops the late answer", async () => {
    const p = outcome(invoke("get_app_icons", {}, { timeout: 2000 }));
    await settle();
    await vi.advanceTimersByTimeAsync(1999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    const { error } = await p;
    expect(error).toBeInstanceOf(InvokeError);
    expect(error!.code).toBe("request-timeout");
    expect(error!.message).toBe("Request timed out");
    pending[0].resolve({ ok: true, value: {} });
  });

  it("an answer before the time-out clears the timer", async () => {
    const p = invoke("get_state", {}, { timeout: 2000 });
    await settle();
    pending[0].resolve({ ok: true, value: 1 });
    await expect(p).resolves.toBe(1);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a signal aborted before the call sends nothing", async () => {
    const c = new AbortController();
    c.abort();
    const { error } = await outcome(invoke("set_enabled", { enabled: true }, { signal: c.signal }));
    expect(error!.code).toBe("request-cancelled");
    expect(error!.isCancelled).toBe(true);
    expect(error!.message).toBe("Request cancelled");
    expect(pending).toHaveLength(0);
  });

  it.each([
    ["success", { ok: true, value: 1 }],
    ["failure", { ok: false, error: "engine stopped" }],
  ])("an abort during the call turns its %s into request-cancelled", async (_name, reply) => {
    const c = new AbortController();
    const p = outcome(invoke("get_state", {}, { signal: c.signal, timeout: 5000 }));
    await settle();
    c.abort();
    expect(vi.getTimerCount()).toBe(0);
    pending[0].resolve(reply);
    expect((await p).error!.code).toBe("request-cancelled");
  });

  it.each<[string, unknown, string]>([
    ["a native text, '|' kept whole", "IMPORT_SCHEMA_MISMATCH|2|1", "IMPORT_SCHEMA_MISMATCH|2|1"],
    ["a plain engine text", "engine reply timeout", "engine reply timeout"],
    ["an object", { why: "x" }, '{"why":"x"}'],
    ["a number", 42, "42"],
  ])("a failure with %s becomes invoke-error", async (_name, error, message) => {
    const p = outcome(invoke("apply_config_op", { op: null }));
    await settle();
    pending[0].resolve({ ok: false, error });
    const e = (await p).error!;
    expect(e.code).toBe("invoke-error");
    expect(e.message).toBe(message);
    expect(String(e)).toBe(`InvokeError: ${message}`);
  });

  it("a missing host is an invoke-error", async () => {
    delete (globalThis as { window?: unknown }).window;
    const { error } = await outcome(invoke("get_state"));
    expect(error!.code).toBe("invoke-error");
    expect(error!.message).toBe("native bridge unavailable");
  });
});

describe("schemas", () => {
  it.each<[string, z.ZodMiniType, unknown, string | null]>([
    ["icons: texts and nulls pass", iconMapSchema, { Code: "data:image/png;base64,AA==", Mail: null }, null],
    ["icons: a number fails naming its key", iconMapSchema, { Code: "x", Mail: 5 }, "Mail: "],
    [
      "import summary: five numbers pass",
      importSummarySchema,
      { profiles: 1, rules: 2, displays: 0, hotkeys: 2, triggers: 5 },
      null,
    ],
    [
      "import summary: a missing count fails",
      importSummarySchema,
      { profiles: 1, rules: 2, displays: 0, hotkeys: 2 },
      "triggers: ",
    ],
    ["boolean: a text fails at the root", z.boolean(), "true", "root: "],
  ])("%s", async (_name, schema, value, messageStart) => {
    const p = outcome(invoke("x", {}, { schema }));
    await settle();
    pending[0].resolve({ ok: true, value });
    const { value: got, error } = await p;
    if (messageStart === null) {
      expect(error).toBeUndefined();
      expect(got).toEqual(value);
    } else {
      expect(error!.code).toBe("validation-error");
      expect(error!.message.startsWith(messageStart)).toBe(true);
      expect(error!.cause).toBeDefined();
    }
  });

  it("the import summary drops other fields", async () => {
    const p = invoke("import_config_command", {}, { schema: importSummarySchema });
    await settle();
    pending[0].resolve({
      ok: true,
      value: { profiles: 1, rules: 0, displays: 0, hotkeys: 0, triggers: 0, extra: true },
    });
    expect(await p).toEqual({ profiles: 1, rules: 0, displays: 0, hotkeys: 0, triggers: 0 });
  });
});

describe("replies and error texts", () => {
  it.each<[string, unknown, unknown]>([
    ["an object", { ok: true, value: 3 }, { ok: true, value: 3 }],
    ["JSON text", '{"ok":false,"error":"engine stopped"}', { ok: false, error: "engine stopped" }],
    ["a missing value as null", { ok: true }, { ok: true, value: null }],
    ["garbage", 17, { ok: false, error: "malformed bridge reply" }],
  ])("reads %s", (_name, raw, expected) => {
    expect(readReply(raw)).toEqual(expected);
  });

  it("keeps an InvokeError and gives texts their name", () => {
    const e = new InvokeError("request-timeout", "Request timed out");
    expect(toInvokeError(e)).toBe(e);
    expect(errorText(e)).toBe("InvokeError: Request timed out");
    expect(errorText("plain")).toBe("plain");
  });
});
