// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeHost } from "../testing/fakeHost";
import { THEME_SAVE_DELAY_MS, useThemeStore } from "./themeStore";

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  vi.useFakeTimers();
  host = installFakeHost();
});
afterEach(() => {
  vi.useRealTimers();
});

const saves = () => host.of("apply_config_op").map((c) => c.args.op);

describe("theme store", () => {
  it("shows each pick at once and stores only the last of a burst, 500 ms after it", async () => {
    const { setUiTheme } = useThemeStore.getState();
    setUiTheme({ theme: "dark" });
    expect(document.body.getAttribute("theme-mode")).toBe("dark");
    expect(document.body.style.getPropertyValue("--tm-bg")).toBe("#000000");
    await vi.advanceTimersByTimeAsync(300);
    setUiTheme({ theme: "serene" });
    expect(document.body.getAttribute("theme-mode")).toBe("light");
    expect(document.body.style.getPropertyValue("--tm-bg")).toBe("#f8f6f2");
    await vi.advanceTimersByTimeAsync(THEME_SAVE_DELAY_MS - 1);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toEqual([{ set_ui_theme: { theme: "serene" } }]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves()).toHaveLength(1);
  });

  it("sets the window's appearance with the body's mode", async () => {
    useThemeStore.getState().setUiTheme({ theme: "dark" });
    useThemeStore.getState().setUiTheme({ theme: "rainbow-violet" });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.of("host:set_window_theme").map((c) => c.args.theme)).toEqual(["dark", "light"]);
  });

  it("loads the stored theme without saving it back", async () => {
    useThemeStore.getState().loadFromSettings({ theme: "rainbow-blue" });
    expect(useThemeStore.getState().uiTheme).toEqual({ theme: "rainbow-blue" });
    expect(document.body.style.getPropertyValue("--tm-accent")).toBe("hsl(210 88% 50%)");
    await vi.advanceTimersByTimeAsync(2000);
    expect(saves()).toEqual([]);
  });

  it.each([
    ["a missing section", undefined, "apple"],
    ["an unknown id, kept as stored and shown as apple", { theme: "neon" }, "neon"],
  ])("loads %s", (_name, value, stored) => {
    useThemeStore.getState().loadFromSettings(value);
    expect(useThemeStore.getState().uiTheme.theme).toBe(stored);
    expect(document.body.getAttribute("theme-mode")).toBe("light");
    expect(document.body.style.getPropertyValue("--tm-bg")).toBe("#f5f5f7");
  });
});
