import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { avatarFontSize } from "./AppIcon";
import { IconLoader, NO_ICON } from "./iconLoader";

type Answer = Record<string, string | null>;

function loaderWith(answer: (names: string[]) => Promise<Answer>) {
  const requests: string[][] = [];
  const loader = new IconLoader({
    fetchIcons: (names) => {
      requests.push(names);
      return answer(names);
    },
    setTimer: (fn, ms) => setTimeout(fn, ms),
    clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
  });
  return { loader, requests };
}

const png = (name: string) => `data:image/png;base64,${btoa(name)}`;
const allIcons = async (names: string[]) => Object.fromEntries(names.map((n) => [n, png(n)]));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("icon loader", () => {
  it("asks for 30 names shown within 20 ms in one request and notifies each", async () => {
    const { loader, requests } = loaderWith(allIcons);
    const names = Array.from({ length: 30 }, (_, i) => `App ${i}`);
    const seen = new Map<string, number>();
    names.forEach((n, i) => {
      if (i === 15) vi.advanceTimersByTime(10);
      loader.subscribe(n, () => seen.set(n, (seen.get(n) ?? 0) + 1));
    });
    expect(requests).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(20);
    expect(requests).toEqual([names]);
    for (const n of names) {
      expect(loader.get(n)).toBe(png(n));
      expect(seen.get(n)).toBe(1);
    }
  });

  it("never asks again for a cached name", async () => {
    const { loader, requests } = loaderWith(allIcons);
    loader.subscribe("Firefox", () => {});
    await vi.advanceTimersByTimeAsync(20);
    loader.subscribe("Firefox", () => {});
    await vi.advanceTimersByTimeAsync(1000);
    expect(requests).toEqual([["Firefox"]]);
  });

  it.each([
    ["a null value", async (): Promise<Answer> => ({ Ghost: null })],
    ["a missing key", async (): Promise<Answer> => ({})],
    ["an empty text", async (): Promise<Answer> => ({ Ghost: "" })],
    ["a failed request", async (): Promise<Answer> => Promise.reject("engine stopped")],
  ])("after %s asks once more 300 ms later, then marks the name as without icon", async (_case, answer) => {
    const { loader, requests } = loaderWith(answer);
    const notified = vi.fn();
    loader.subscribe("Ghost", notified);
    await vi.advanceTimersByTimeAsync(20);
    expect(requests).toHaveLength(1);
    expect(loader.get("Ghost")).toBeUndefined();
    await vi.advanceTimersByTimeAsync(299);
    expect(requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(requests).toEqual([["Ghost"], ["Ghost"]]);
    expect(loader.get("Ghost")).toBe(NO_ICON);
    expect(notified).toHaveBeenCalledTimes(1);
    // Given up: shown again, it is not asked for.
    loader.subscribe("Ghost", () => {});
    await vi.advanceTimersByTimeAsync(2000);
    expect(requests).toHaveLength(2);
  });

  it("takes the icon of a retry that succeeds", async () => {
    let calls = 0;
    const { loader, requests } = loaderWith(async (names) => (++calls === 1 ? {} : allIcons(names)));
    loader.subscribe("Slow", () => {});
    await vi.advanceTimersByTimeAsync(320);
    expect(requests).toHaveLength(2);
    expect(loader.get("Slow")).toBe(png("Slow"));
  });

  it("counts a timed-out request as a failure of each of its names", async () => {
    const requests: string[][] = [];
    const loader = new IconLoader({
      fetchIcons: (names) => {
        requests.push(names);
        return new Promise((_, reject) => setTimeout(() => reject(new Error("Request timed out")), 2000));
      },
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
    });
    loader.subscribe("A", () => {});
    loader.subscribe("B", () => {});
    await vi.advanceTimersByTimeAsync(20 + 2000 + 300);
    // Each retry is sent as soon as it is due.
    expect(requests).toEqual([["A", "B"], ["A"], ["B"]]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(loader.get("A")).toBe(NO_ICON);
    expect(loader.get("B")).toBe(NO_ICON);
  });

  it("keeps asking for a name whose components all went away", async () => {
    const { loader, requests } = loaderWith(allIcons);
    const off = loader.subscribe("Gone", () => {});
    off();
    await vi.advanceTimersByTimeAsync(20);
    expect(requests).toEqual([["Gone"]]);
    expect(loader.get("Gone")).toBe(png("Gone"));
  });
});

describe("letter avatars", () => {
  it.each([
    [16, 10],
    [20, 12],
    [32, 20],
    [14, 9],
    [8, 9],
  ])("of %i pixels use a %i-pixel letter", (size, font) => expect(avatarFontSize(size)).toBe(font));
});
