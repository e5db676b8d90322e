// The settings page shell in chromium against the fake bridge.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { shotPath, startBrowser, until } from "./harness.mjs";

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const callsOf = (page, cmd) => page.evaluate((c) => window.__fake.callsOf(c), cmd);
const statusText = (page) => page.textContent('[data-testid="status-label"]');

describe("start-up window decision", () => {
  const cases = [
    { name: "shown when not starting in the background", scenario: {}, storage: {}, shown: true },
    {
      name: "stays hidden when starting in the background with access granted",
      scenario: { get_config: "get_config_start_minimized" },
      storage: {},
      shown: false,
    },
    {
      name: "shown with the onboarding when access is missing, even in the background",
      scenario: {
        get_config: "get_config_start_minimized",
        get_accessibility_status: "get_accessibility_status_denied",
      },
      storage: {},
      shown: true,
      wizard: true,
    },
    {
      name: "hidden when access is missing but the onboarding was skipped",
      scenario: {
        get_config: "get_config_start_minimized",
        get_accessibility_status: "get_accessibility_status_denied",
      },
      storage: { "tessmar.axOnboardingSkipped": "1" },
      shown: false,
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { page, close, errors } = await browser.open({ scenario: c.scenario, storage: c.storage });
      try {
        // Both inputs of the decision have been asked for and answered.
        await until(page, () => window.__fake.callsOf("get_accessibility_status").length > 0);
        await until(page, () => document.querySelector('[role="switch"]')?.getAttribute("aria-checked") !== null);
        if (c.shown) {
          // The decision follows both answers: wait for the window to be asked for.
          await until(page, () => window.__fake.callsOf("open_settings").length > 0);
        } else {
          // Nothing to wait for: a moment for a wrong request to come.
          await page.waitForTimeout(150);
        }
        if (c.wizard) await until(page, () => document.querySelector('[data-testid="onboarding-wizard"]') !== null);
        const opens = await callsOf(page, "open_settings");
        assert.equal(opens.length, c.shown ? 1 : 0);
        assert.equal(await page.locator('[data-testid="onboarding-wizard"]').count(), c.wizard ? 1 : 0);
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }
});

test("status follows engine events and the switch", async () => {
  const { page, close } = await browser.open();
  try {
    await until(page, () => document.querySelector('[data-testid="status-label"]')?.textContent === "Dimming");
    await page.evaluate(() => window.__fake.setState({ ...window.__fake.state(), pause_reason: "NoFocusPaused" }));
    await until(
      page,
      () => document.querySelector('[data-testid="status-label"]')?.textContent === "Paused · no focus",
    );
    assert.equal(await page.getAttribute(".tm-status-dot", "data-status"), "paused");

    await page.evaluate(() => window.__fake.setState({ ...window.__fake.state(), pause_reason: null }));
    await page.click('[role="switch"][aria-label="Enable dimming"]');
    await until(page, () => document.querySelector('[data-testid="status-label"]')?.textContent === "Off");
    assert.deepEqual(
      (await callsOf(page, "set_enabled")).map((c) => c.args),
      [{ enabled: false }],
    );
    assert.equal(await statusText(page), "Off");
    await page.screenshot({ path: shotPath("shell-off") });
  } finally {
    await close();
  }
});

test("forced-break banner shows while a break runs and Skip ends it", async () => {
  const { page, close } = await browser.open({ scenario: { get_state: "get_state_force_break" } });
  try {
    const banner = page.locator(".tm-force-break-banner");
    await banner.waitFor();
    assert.match(await banner.textContent(), /Break time — the screen stays dimmed until it ends\./);
    await page.screenshot({ path: shotPath("shell-force-break") });
    await banner.getByRole("button", { name: "Skip" }).click();
    await banner.waitFor({ state: "detached" });
    assert.equal((await callsOf(page, "skip_force_break")).length, 1);
  } finally {
    await close();
  }
});

test("the stored language switches texts, document title and window title", async () => {
  const { page, close } = await browser.open({ scenario: { get_config: "get_config_zh_dark" } });
  try {
    await until(page, () => document.title === "汀朔设置");
    assert.equal(await page.getAttribute("html", "lang"), "zh-CN");
    assert.equal(await page.textContent(".tm-sidebar-name"), "汀朔");
    const titles = (await callsOf(page, "host:set_window_title")).map((c) => c.args.title);
    assert.equal(titles.at(-1), "汀朔设置");
    // A language stored from elsewhere (an imported settings file) switches the
    // page as it switched the tray; an empty one leaves the page as it is.
    const withLanguage = (language) =>
      page.evaluate((language) => {
        const config = window.__fake.config();
        window.__fake.emit("config-changed", { ...config, general: { ...config.general, language } });
      }, language);
    await withLanguage("de");
    await until(page, () => document.documentElement.lang === "de" && document.title === "tessmar Settings");
    await withLanguage("");
    await until(page, () => window.__fake.pendingEvents() === 0);
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
    assert.equal(await page.getAttribute("html", "lang"), "de");
  } finally {
    await close();
  }
});

test("the sidebar's tagline is shown whole in every language, the sidebar's footer still in the window", async () => {
  for (const locale of ["en-US", "de-DE", "fr-FR", "ja-JP", "ko-KR", "ru-RU", "zh-CN", "zh-TW"]) {
    const { page, close } = await browser.open({ locale });
    try {
      await until(page, () => document.documentElement.lang !== "");
      const box = await page.evaluate(() => {
        const tagline = document.querySelector(".tm-sidebar-tagline");
        const footer = document.querySelector(".tm-sidebar-footer").getBoundingClientRect();
        return {
          text: tagline.textContent,
          scrollWidth: tagline.scrollWidth,
          clientWidth: tagline.clientWidth,
          scrollHeight: tagline.scrollHeight,
          clientHeight: tagline.clientHeight,
          footerBottom: footer.bottom,
          height: window.innerHeight,
        };
      });
      assert.ok(
        box.scrollWidth <= box.clientWidth,
        `${locale}: "${box.text}" is cut (${box.scrollWidth} > ${box.clientWidth})`,
      );
      assert.ok(box.scrollHeight <= box.clientHeight, `${locale}: "${box.text}" is cut below`);
      assert.ok(box.footerBottom <= box.height, `${locale}: the footer ends at ${box.footerBottom}`);
    } finally {
      await close();
    }
  }
});

test("a browser language without a table starts in English", async () => {
  const { page, close } = await browser.open({ locale: "fr-CA" });
  try {
    await until(page, () => document.querySelector(".tm-sidebar-name")?.textContent === "tessmar");
    assert.equal(await page.getAttribute("html", "lang"), "en");
    assert.equal(await page.title(), "tessmar Settings");
  } finally {
    await close();
  }
});

test("the stored theme is shown without being saved back", async () => {
  const { page, close } = await browser.open({ scenario: { get_config: "get_config_zh_dark" } });
  try {
    await until(page, () => document.body.getAttribute("theme-mode") === "dark");
    const bg = await page.evaluate(() => document.body.style.getPropertyValue("--tm-bg"));
    assert.equal(bg, "#000000");
    const themes = (await callsOf(page, "host:set_window_theme")).map((c) => c.args.theme);
    assert.equal(themes.at(-1), "dark");
    await page.waitForTimeout(700);
    assert.equal((await callsOf(page, "apply_config_op")).length, 0);
    await page.screenshot({ path: shotPath("shell-dark-zh") });
  } finally {
    await close();
  }
});
