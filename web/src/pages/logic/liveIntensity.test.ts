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
    const stored: number[] = [];
    const live = createLiveIntensity(
      (v) => sent.push(v),
      (v) => stored.push(v),
    );
    return { live, sent, stored };
  };

  it("sends the first move at once", () => {
    const { live, sent, stored } = make();
    live.move(10);
    expect(sent).toEqual([10]);
    expect(stored).toEqual([]);
  });

  it("drops a move 50 ms after a send and sends one 80 ms after it", () => {
    const { live, sent } = make();
    live.move(10);
    vi.advanceTimersByTime(50);
    live.move(20);
    vi.advanceTimersByTime(30);
    live.move(30);
    vi.advanceTimersByTime(79);
    live.move(40);
    expect(sent).toEqual([10, 30]);
  });

  it("measures from the last send, so a pause sends the next move at once", () => {
    const { live, sent } = make();
    live.move(10);
    vi.advanceTimersByTime(500);
    live.move(11);
    expect(sent).toEqual([10, 11]);
  });

  it("always sends and stores the release, even inside the spacing", () => {
    const { live, sent, stored } = make();
    live.move(10);
    vi.advanceTimersByTime(20);
    live.move(55);
    live.release(55);
    expect(sent).toEqual([10, 55]);
    expect(stored).toEqual([55]);
  });

  it("bounds a long drag to one send per 80 ms", () => {
    const { live, sent } = make();
    for (let i = 0; i < 100; i++) {
      live.move(i);
      vi.advanceTimersByTime(10);
    }
    // 1000 ms of moves every 10 ms: a send at 0, 80, ..., 960.
    expect(sent).toHaveLength(13);
  });
});
