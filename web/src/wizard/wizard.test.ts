import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AX_GRANTED_CLOSE_DELAY_MS, AX_POLL_INTERVAL_MS, startStatusPoll, waitForAccess } from "./accessibility";
import { AX_SKIP_KEY, onboardingDue, storeSkipMark } from "./decision";

describe("onboarding decision", () => {
  const thrower = () => {
    throw new Error("storage blocked");
  };
  it.each<[boolean | null, (() => string | null) | null, boolean]>([
    [null, () => null, false],
    [true, () => null, false],
    [true, () => "1", false],
    [false, () => null, true],
    [false, () => "1", false],
    [false, () => "0", true],
    [false, () => "yes", true],
    [false, thrower, true],
    [null, thrower, false],
  ])("status %s, mark %s: wizard %s", (status, read, due) => {
    expect(onboardingDue(status, read!)).toBe(due);
  });

  it("stores the skip mark and ignores a storage failure", () => {
    const set = vi.fn();
    storeSkipMark({ setItem: set });
    expect(set).toHaveBeenCalledWith(AX_SKIP_KEY, "1");
    expect(() =>
      storeSkipMark({
        setItem: () => {
          throw new Error("quota");
        },
      }),
    ).not.toThrow();
  });
});

describe("accessibility timings", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("polls at once and every 2000 ms, keeps the value on failure and drops late answers", async () => {
    const answers: (boolean | Error)[] = [false, new Error("x"), true];
    const ask = vi.fn(() => {
      const a = answers.shift() ?? true;
      return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
    });
    const seen: boolean[] = [];
    const stop = startStatusPoll(ask, (s) => seen.push(s));
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([false]);
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    expect(seen).toEqual([false]);
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    expect(seen).toEqual([false, true]);
    expect(ask).toHaveBeenCalledTimes(3);
    let late: (v: boolean) => void = () => {};
    ask.mockImplementationOnce(() => new Promise<boolean>((ok) => (late = ok)));
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    stop();
    late(false);
    await vi.advanceTimersByTimeAsync(10 * AX_POLL_INTERVAL_MS);
    expect(seen).toEqual([false, true]);
    expect(ask).toHaveBeenCalledTimes(4);
  });

  it("asks once while the page is hidden and starts over at once when it shows", async () => {
    let shown = false;
    let changed = () => {};
    const page = {
      visible: () => shown,
      onChange: (listener: () => void) => {
        changed = listener;
        return () => (changed = () => {});
      },
    };
    const ask = vi.fn(() => Promise.resolve(true));
    const seen: boolean[] = [];
    const stop = startStatusPoll(ask, (s) => seen.push(s), AX_POLL_INTERVAL_MS, page);
    await vi.advanceTimersByTimeAsync(5 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(1);
    expect(seen).toEqual([true]);
    shown = true;
    changed();
    await vi.advanceTimersByTimeAsync(0);
    expect(ask).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(3);
    shown = false;
    changed();
    await vi.advanceTimersByTimeAsync(5 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(3);
    shown = true;
    changed();
    expect(ask).toHaveBeenCalledTimes(4);
    stop();
    shown = true;
    changed();
    await vi.advanceTimersByTimeAsync(5 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(4);
  });

  it("asks first 2000 ms after the step opens, shows granted and closes 900 ms later", async () => {
    const answers = [false, true];
    const ask = vi.fn(() => Promise.resolve(answers.shift() ?? true));
    const granted = vi.fn();
    const close = vi.fn();
    waitForAccess(ask, granted, close);
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS - 1);
    expect(ask).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(ask).toHaveBeenCalledTimes(1);
    expect(granted).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    expect(granted).toHaveBeenCalledTimes(1);
    expect(close).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(AX_GRANTED_CLOSE_DELAY_MS - 1);
    expect(close).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(close).toHaveBeenCalledTimes(1);
    // The asking stopped at the first true.
    await vi.advanceTimersByTimeAsync(5 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(2);
  });

  it("ignores failed asks and stops with its step", async () => {
    const ask = vi.fn(() => Promise.reject(new Error("x")));
    const granted = vi.fn();
    const stop = waitForAccess(ask, granted, vi.fn());
    await vi.advanceTimersByTimeAsync(3 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(3);
    stop();
    await vi.advanceTimersByTimeAsync(3 * AX_POLL_INTERVAL_MS);
    expect(ask).toHaveBeenCalledTimes(3);
    expect(granted).not.toHaveBeenCalled();
  });

  it("a step closed between granted and the close does not call back", async () => {
    const close = vi.fn();
    const stop = waitForAccess(() => Promise.resolve(true), vi.fn(), close);
    await vi.advanceTimersByTimeAsync(AX_POLL_INTERVAL_MS);
    stop();
    await vi.advanceTimersByTimeAsync(AX_GRANTED_CLOSE_DELAY_MS);
    expect(close).not.toHaveBeenCalled();
  });
});
