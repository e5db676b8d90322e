import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLiveIntensity } from "./liveIntensity";

describe("live intensity while dragging", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  const make = () => {
    const sent: number[] = [];
    const sentAt: number[] = [];
    const stored: number[] = [];
    const live = createLiveIntensity(
      (v) => {
        sent.push(v);
        sentAt.push(Date.now());
      },
      (v) => stored.push(v),
    );
    return { live, sent, sentAt, stored };
  };

  it("sends the first move at once", () => {
    const { live, sent, stored } = make();
    live.move(10);
    expect(sent).toEqual([10]);
    expect(stored).toEqual([]);
    expect(live.dragging()).toBe(true);
  });

  it("sends a move inside the spacing once the spacing has passed, only the last one waiting", () => {
    const { live, sent, sentAt } = make();
    live.move(10);
    vi.advanceTimersByTime(50);
    live.move(20);
    vi.advanceTimersByTime(20);
    live.move(25);
    expect(sent).toEqual([10]);
    vi.advanceTimersByTime(10);
    expect(sent).toEqual([10, 25]);
    expect(sentAt[1] - sentAt[0]).toBe(80);
  });

  it("waits on when its timer ends before the spacing has passed by the clock", () => {
    // The first timer runs a millisecond early by the wall clock, as a browser's may.
    let now = 1_000_000;
    let early = 1;
    const timers: Array<() => void> = [];
    const sentAt: number[] = [];
    const live = createLiveIntensity(
      () => sentAt.push(now),
      () => {},
      {
        now: () => now,
        setTimeout: (run, ms) => {
          timers.push(() => {
            now += ms - early;
            early = 0;
            run();
          });
          return timers.length;
        },
        clearTimeout: () => {},
      },
    );
    live.move(10);
    live.move(20);
    timers.shift()?.();
    expect(sentAt).toEqual([1_000_000]);
    timers.shift()?.();
    expect(sentAt).toEqual([1_000_000, 1_000_080]);
  });

  it("measures from the last send, so a pause sends the next move at once", () => {
    const { live, sent } = make();
    live.move(10);
    vi.advanceTimersByTime(500);
    live.move(11);
    expect(sent).toEqual([10, 11]);
  });

  it("sends and stores the position let go of, even inside the spacing", () => {
    const { live, sent, stored } = make();
    live.move(10);
    vi.advanceTimersByTime(20);
    live.move(55);
    live.release(55);
    expect(sent).toEqual([10, 55]);
    expect(stored).toEqual([55]);
    expect(live.dragging()).toBe(false);
    // The waiting send was the release's: nothing follows it.
    vi.advanceTimersByTime(200);
    expect(sent).toEqual([10, 55]);
  });

  it("releases the last position moved to when the slider reports an older one", () => {
    const { live, stored } = make();
    live.move(40);
    vi.advanceTimersByTime(10);
    live.move(90);
    // An engine snapshot of the live 40 pulled the control back before the release.
    live.release(40);
    expect(stored).toEqual([90]);
  });

  it("keeps one send per 80 ms over a long drag and ends at its last position", () => {
    const { live, sent, sentAt } = make();
    for (let i = 0; i < 100; i++) {
      live.move(i);
      vi.advanceTimersByTime(10);
    }
    vi.advanceTimersByTime(100);
    for (let i = 1; i < sentAt.length; i++) expect(sentAt[i] - sentAt[i - 1]).toBeGreaterThanOrEqual(80);
    expect(sent.at(-1)).toBe(99);
    expect(sent.length).toBeLessThanOrEqual(14);
  });

  it("drops a waiting send when the slider goes away", () => {
    const { live, sent } = make();
    live.move(10);
    live.move(20);
    live.dispose();
    vi.advanceTimersByTime(200);
    expect(sent).toEqual([10]);
  });
});
