import { describe, expect, it } from "vitest";
import { fromFollow, pixelSize, storedDisplay, toFollow } from "./displays";

const frame = (width: number, height: number) => ({ x: 0, y: 0, width, height });

describe("display cards", () => {
  it.each([
    [1440, 900, 2, "2880 × 1800"],
    [1920, 1080, 1, "1920 × 1080"],
    [1280, 720, 1.5, "1920 × 1080"],
    [1366.4, 768.6, 1, "1366 × 769"],
    [1097, 617, 1.75, "1920 × 1080"],
  ])("%s by %s points at %s show %s", (w, h, s, shown) => {
    expect(pixelSize({ frame: frame(w, h), scale_factor: s })).toBe(shown);
  });

  it("uses the default entry for a display without stored settings", () => {
    expect(storedDisplay([], "7")).toEqual({
      display_id: "7",
      enabled: true,
      intensity_override: null,
      mode_override: null,
      profile_id: null,
    });
    const stored = { display_id: "7", enabled: false, intensity_override: 20, mode_override: null, profile_id: "p" };
    expect(storedDisplay([stored], "7")).toBe(stored);
  });

  it("stores follow as null, not as text", () => {
    expect(fromFollow("follow")).toBeNull();
    expect(fromFollow("PerDisplayFocus")).toBe("PerDisplayFocus");
    expect(toFollow(null)).toBe("follow");
    expect(toFollow("p1")).toBe("p1");
  });
});
