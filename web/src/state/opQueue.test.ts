import { describe, expect, it } from "vitest";
import { updateGeneral, type ConfigOp } from "../api/configOps";
import type { AppConfig, OpOutcome } from "../api/types";
import { createOpQueue } from "./opQueue";

const baseConfig = {
  general: {
    autostart: false,
    no_focus_strategy: "KeepLastWindow",
    reveal_modifier: "Fn",
    language: "en",
    start_minimized: false,
  },
} as AppConfig;

/** A native side that applies update_general edits, answering each only when told. */
function engine() {
  let config = baseConfig;
  const sent: ConfigOp[] = [];
  const waiting: Array<() => void> = [];
  const send = (op: ConfigOp) =>
    new Promise<OpOutcome>((resolve) => {
      sent.push(op);
      waiting.push(() => {
        if ("update_general" in op) config = { ...config, general: op.update_general.general };
        resolve({ config, profile: null, rule: null, hotkeys_changed: false, general_changed: true });
      });
    });
  return { sent, send, answerNext: () => waiting.shift()?.(), config: () => config };
}

describe("settings edits", () => {
  it("two quick edits of one section both survive", async () => {
    const e = engine();
    let latest: AppConfig = baseConfig;
    const apply = createOpQueue({
      latestConfig: () => latest,
      send: e.send,
      onOutcome: (o) => (latest = o.config),
      onError: () => {},
    });
    const first = apply(updateGeneral({ autostart: true }));
    const second = apply(updateGeneral({ start_minimized: true }));
    await Promise.resolve();
    expect(e.sent).toHaveLength(1); // the second waits for the first answer
    e.answerNext();
    await first;
    await new Promise((r) => setTimeout(r, 0));
    e.answerNext();
    await second;
    expect(e.config().general).toMatchObject({ autostart: true, start_minimized: true });
  });

  it("a failed edit reports, answers null and lets the next one run", async () => {
    const errors: unknown[] = [];
    const sent: ConfigOp[] = [];
    const apply = createOpQueue({
      latestConfig: () => baseConfig,
      send: async (op) => {
        sent.push(op);
        if (sent.length === 1) throw "Hotkey conflict";
        return { config: baseConfig, profile: null, rule: null, hotkeys_changed: false, general_changed: false };
      },
      onOutcome: () => {},
      onError: (e) => errors.push(e),
    });
    expect(await apply({ reset_hotkeys: null })).toBeNull();
    expect(await apply({ seed_preset_triggers: null })).not.toBeNull();
    expect(errors).toEqual(["Hotkey conflict"]);
    expect(sent).toEqual([{ reset_hotkeys: null }, { seed_preset_triggers: null }]);
  });

  it("a builder without settings fails without sending", async () => {
    const errors: unknown[] = [];
    const apply = createOpQueue({
      latestConfig: () => null,
      send: async () => {
        throw new Error("must not send");
      },
      onOutcome: () => {},
      onError: (e) => errors.push(e),
    });
    expect(await apply(updateGeneral({ autostart: true }))).toBeNull();
    expect(String(errors[0])).toMatch(/settings not loaded/);
  });
});
