// The General, Appearance, Profiles and Displays pages and the onboarding in
// chromium against the fake bridge, and a screenshot of each page in a light
// and the dark theme.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { shotPath, startBrowser, until } from "./harness.mjs";

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const callsOf = (page, cmd) => page.evaluate((c) => window.__fake.callsOf(c), cmd);
const opsSent = async (page) => (await callsOf(page, "apply_config_op")).map((c) => c.args.op);
const openPage = async (page, id) => {
  await page.click(`.tm-nav-item[data-page="${id}"]`);
  await page.waitForSelector(`.tm-page[data-page="${id}"]`);
};
const pick = async (page, selectTestId, optionText) => {
  await page.click(`[data-testid="${selectTestId}"] .ant-select-content, [data-testid="${selectTestId}"]`);
  await page.click(
    `.ant-select-dropdown:visible .ant-select-item-option[title="${optionText}"], .ant-select-dropdown:visible .ant-select-item-option >> text="${optionText}"`,
  );
};

test("changing the language switches the page, the title and the stored setting", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "general");
    await pick(page, "language-select", "Deutsch");
    await until(
      page,
      () =>
        document.querySelector(".tm-page-title")?.textContent === "Allgemein" || document.documentElement.lang === "de",
    );
    await pick(page, "language-select", "简体中文");
    await until(page, () => document.title === "汀朔设置");
    // The edit's answer speaks the language just chosen.
    await until(page, () =>
      [...document.querySelectorAll(".ant-message-notice")].some((n) => n.textContent.includes("已保存")),
    );
    const title = await page.textContent(".tm-page-title");
    assert.notEqual(title, "General");
    const titles = (await callsOf(page, "host:set_window_title")).map((c) => c.args.title);
    assert.equal(titles.at(-1), "汀朔设置");
    await until(page, () => window.__fake.config().general.language === "zh-CN");
    const general = (await opsSent(page)).filter((op) => op.update_general).at(-1).update_general.general;
    assert.equal(general.language, "zh-CN");
    // The whole section is sent, the other fields as stored.
    assert.equal(general.no_focus_strategy, "KeepLastWindow");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("dragging the intensity slider spaces the live values, then sends the final one and the profile edit", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "appearance");
    // The page's own clock at each intensity message.
    await page.evaluate(() => {
      const handler = window.webkit.messageHandlers.tessmar;
      const post = handler.postMessage.bind(handler);
      window.__intensityTimes = [];
      handler.postMessage = (text) => {
        if (JSON.parse(text).cmd === "set_intensity") window.__intensityTimes.push(Date.now());
        return post(text);
      };
    });
    const handle = await page.locator('[data-testid="intensity-slider"] .ant-slider-handle').boundingBox();
    const rail = await page.locator('[data-testid="intensity-slider"] .ant-slider-rail').boundingBox();
    const y = handle.y + handle.height / 2;
    const moves = 30;
    await page.mouse.move(handle.x + handle.width / 2, y);
    await page.mouse.down();
    await page.mouse.move(rail.x + rail.width * 0.7, y, { steps: moves });
    const live = (await callsOf(page, "set_intensity")).length;
    await page.mouse.up();
    await until(page, () => window.__fake.callsOf("apply_config_op").some((c) => c.args.op.update_profile));

    const sent = (await callsOf(page, "set_intensity")).map((c) => c.args.intensity);
    assert.ok(live >= 1, "the first move is sent at once");
    assert.ok(live <= moves);
    assert.ok(sent.length >= live + 1, "the release sends once more");
    const times = await page.evaluate(() => window.__intensityTimes);
    // Every send but the release keeps the spacing.
    for (let i = 1; i < sent.length - 1; i++)
      assert.ok(times[i] - times[i - 1] >= 80, `live sends ${i - 1} and ${i} are spaced`);
    const final = sent.at(-1);
    assert.ok(final >= 65 && final <= 75, `final ${final}`);
    const profile = (await opsSent(page)).find((op) => op.update_profile).update_profile.profile;
    assert.equal(profile.intensity, final);
    assert.equal(profile.id, "standard");
    await until(page, (v) => document.querySelector('[data-testid="intensity-value"]')?.textContent === `${v}%`, final);
    // The toast "Saved" stands inside the window, 24 above its lower edge.
    await page.waitForSelector(".ant-message-notice");
    const toast = await page.evaluate(() => {
      const r = document.querySelector(".ant-message-notice").getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, height: window.innerHeight };
    });
    assert.ok(toast.top >= 0, `toast top ${toast.top}`);
    assert.ok(Math.abs(toast.height - toast.bottom - 24) <= 1, `toast bottom ${toast.bottom} of ${toast.height}`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("profiles: create, rename, duplicate, reorder and delete send their edits", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "profiles");
    await page.click('[data-testid="profile-new"]');
    await page.click('.ant-dropdown:visible .ant-dropdown-menu-item >> text="Eye care"');
    // The new profile opens in the drawer.
    await page.waitForSelector('[data-testid="drawer-name"]');
    assert.deepEqual((await opsSent(page))[0], { create_profile: { name: "Eye care", template: "eye_care" } });
    await page.fill('[data-testid="drawer-name"]', "   ");
    await page.click('[data-testid="drawer-save"]');
    await page.waitForSelector('.ant-form-item-explain-error >> text="Name is required"');
    await page.fill('[data-testid="drawer-name"]', "  Night reading  ");
    await page.click('[data-testid="drawer-save"]');
    await until(page, () =>
      [...document.querySelectorAll('[data-testid="profile-name"]')].some((e) => e.textContent === "Night reading"),
    );
    const renamed = (await opsSent(page)).find((op) => op.update_profile).update_profile.profile;
    assert.equal(renamed.name, "Night reading");

    const row = (name) =>
      page.locator(".tm-row", { has: page.locator(`[data-testid="profile-name"]:text-is("${name}")`) });
    await row("Night reading").locator('button[aria-label="Duplicate"]').click();
    await until(page, () => document.querySelectorAll('[data-testid="profile-name"]').length === 3);
    await row("Night reading").locator('button[aria-label="Move up"]').click();
    await until(page, () => document.querySelector('[data-testid="profile-name"]')?.textContent === "Night reading");
    // The active profile cannot be deleted; another one can, after confirmation.
    assert.equal(await row("Standard").locator('button[aria-label="Delete"]').isDisabled(), true);
    await row("Night reading").locator('button[aria-label="Delete"]').click();
    await page.click(".ant-popconfirm:visible .ant-btn-dangerous");
    await until(page, () => document.querySelectorAll('[data-testid="profile-name"]').length === 2);

    const names = (await opsSent(page)).map((op) => Object.keys(op)[0]);
    assert.deepEqual(names, [
      "create_profile",
      "update_profile",
      "duplicate_profile",
      "move_profile",
      "delete_profile",
    ]);
    const sent = await opsSent(page);
    assert.equal(sent[3].move_profile.direction, -1);
    assert.equal(sent[4].delete_profile.id, sent[3].move_profile.id);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("long texts stay inside their rows: a long profile name, the guide's step while access is missing", async () => {
  const { page, close, errors } = await browser.open({
    scenario: { get_accessibility_status: "get_accessibility_status_denied" },
    storage: { "tessmar.axOnboardingSkipped": "1" },
  });
  // Whether the content scrolls sideways, and which rows' labels run into their controls or past the card.
  const layoutFaults = () =>
    page.evaluate(() => {
      const faults = [];
      const content = document.querySelector(".tm-content");
      if (content.scrollWidth > content.clientWidth)
        faults.push(`content ${content.scrollWidth} > ${content.clientWidth}`);
      for (const row of document.querySelectorAll(".tm-page .tm-row")) {
        const label = row.querySelector(".tm-row-label")?.getBoundingClientRect();
        const control = row.querySelector(".tm-row-control")?.getBoundingClientRect();
        const card = row.closest(".tm-card").getBoundingClientRect();
        if (label && label.right > card.right + 0.5) faults.push(`"${row.textContent}" runs past its card`);
        const apart =
          !label ||
          !control ||
          label.right <= control.left + 0.5 ||
          label.bottom <= control.top + 0.5 ||
          control.bottom <= label.top + 0.5;
        if (!apart) faults.push(`"${row.textContent}" runs into its controls`);
        for (const text of row.querySelectorAll(".tm-row-label > div")) {
          if (text.scrollWidth > text.clientWidth + 0.5) faults.push(`"${text.textContent}" is wider than its label`);
        }
      }
      return faults;
    });
  try {
    await page.waitForSelector('.tm-page[data-page="guide"] .ant-tag-warning');
    assert.deepEqual(await layoutFaults(), []);
    await page.evaluate(() => {
      const config = window.__fake.config();
      const [first, ...rest] = config.profiles;
      window.__fake.emit("config-changed", { ...config, profiles: [{ ...first, name: "W".repeat(40) }, ...rest] });
    });
    await openPage(page, "profiles");
    await until(page, () => document.querySelector('[data-testid="profile-name"]')?.textContent === "W".repeat(40));
    assert.deepEqual(await layoutFaults(), []);
    await openPage(page, "appearance");
    await page.waitForSelector(".tm-page-note");
    assert.deepEqual(await layoutFaults(), []);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("an export asks where in a dialog titled by its action, then exports there", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "profiles");
    // Cancelled: nothing more.
    await page.click('[data-testid="config-export"]');
    await until(page, () => window.__fake.callsOf("host:save_file_dialog").length === 1);
    assert.equal((await callsOf(page, "export_config_command")).length, 0);
    await page.evaluate(() => window.__fake.answer("host:save_file_dialog", { ok: true, value: "/tmp/out.json" }));
    await page.evaluate(() => window.__fake.answer("export_config_command", { ok: true, value: null }));
    await page.click('[data-testid="config-export"]');
    await page.locator(".ant-message-notice", { hasText: "Config exported" }).first().waitFor();
    const dialogs = await callsOf(page, "host:save_file_dialog");
    assert.deepEqual(dialogs[1].args, {
      title: "Export",
      defaultName: "tessmar-config.json",
      filters: [{ name: "JSON", extensions: ["json"] }],
    });
    assert.deepEqual((await callsOf(page, "export_config_command"))[0].args, { path: "/tmp/out.json" });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("an import failing with each code shows its translated message", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "profiles");
    await page.evaluate(() => window.__fake.answer("host:open_file_dialog", { ok: true, value: "/tmp/in.json" }));
    const cases = [
      ["IMPORT_SCHEMA_MISMATCH|2|1", "Incompatible schema version: the file is v2, this app expects v1."],
      ["IMPORT_WRONG_APP|other", "Not a tessmar config file (app: other)."],
      [
        "IMPORT_READ_FAILED|No such file or directory (os error 2)",
        "Cannot read the file: No such file or directory (os error 2)",
      ],
      ["IMPORT_INVALID_JSON|expected value", "Not a valid JSON file: expected value"],
      ["IMPORT_INVALID|missing field `profiles`", "Invalid config structure: missing field `profiles`"],
      ["IMPORT_HOTKEY_CONFLICT|Ctrl+Alt+D", 'Hotkey conflict: "Ctrl+Alt+D" is bound to two actions.'],
      ["IMPORT_NO_PROFILES", "The file contains no profiles."],
      ["engine stopped", "engine stopped"],
    ];
    for (const [code, shown] of cases) {
      await page.evaluate((error) => window.__fake.answer("import_config_command", { ok: false, error }), code);
      await page.click('[data-testid="config-import"]');
      await page.click(".ant-modal-confirm-confirm:visible .ant-btn-primary");
      const dialog = page.locator(".ant-modal-confirm-error:visible");
      await dialog.waitFor();
      assert.equal(await dialog.locator(".ant-modal-confirm-title").textContent(), "Import failed");
      assert.equal(await dialog.locator(".ant-modal-confirm-content").textContent(), shown);
      await dialog.locator(".ant-btn").click();
      await dialog.waitFor({ state: "detached" });
    }
    assert.equal((await callsOf(page, "import_config_command")).length, cases.length);
    // The file dialog is titled by its action, in the page's language.
    const dialogs = await callsOf(page, "host:open_file_dialog");
    assert.equal(dialogs.length, cases.length);
    assert.deepEqual(dialogs[0].args, { title: "Import", filters: [{ name: "JSON", extensions: ["json"] }] });

    // A file with another language: the settings it stored arrive before the
    // import's answer, and the answer speaks the language now in force.
    await page.evaluate(() => {
      const handler = window.webkit.messageHandlers.tessmar;
      const post = handler.postMessage.bind(handler);
      handler.postMessage = (text) => {
        if (JSON.parse(text).cmd === "import_config_command") {
          const config = window.__fake.config();
          window.__fake.emit("config-changed", { ...config, general: { ...config.general, language: "zh-CN" } });
        }
        return post(text);
      };
      const summary = { profiles: 1, rules: 0, displays: 0, hotkeys: 2, triggers: 0 };
      window.__fake.answer("import_config_command", { ok: true, value: summary });
    });
    await page.click('[data-testid="config-import"]');
    await page.click(".ant-modal-confirm-confirm:visible .ant-btn-primary");
    const done = page.locator(".ant-modal-confirm-success:visible");
    await done.waitFor();
    await until(page, () => document.documentElement.lang === "zh-CN");
    assert.equal(await done.locator(".ant-modal-confirm-title").textContent(), "导入完成");
    assert.match(await done.locator(".ant-modal-confirm-content").textContent(), /^已导入 1 /);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a display override round trip", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "displays");
    const card = page.locator("[data-display]").first();
    const id = await card.getAttribute("data-display");
    const override = card.locator('[data-testid="override-switch"]');
    await override.click();
    await until(
      page,
      (d) => window.__fake.config().displays.some((c) => c.display_id === d && c.intensity_override === 50),
      id,
    );
    await card.locator(".ant-slider").waitFor();
    // With the display's dimming off its own intensity keeps showing, but
    // neither its switch nor its slider takes a change.
    const dimming = card.locator('[role="switch"]').first();
    const enabledIs = (on) =>
      until(page, ([d, on]) => window.__fake.config().displays.some((c) => c.display_id === d && c.enabled === on), [
        id,
        on,
      ]);
    await dimming.click();
    await enabledIs(false);
    await card.locator(".ant-slider-disabled").waitFor();
    assert.equal(await override.isDisabled(), true);
    await dimming.click();
    await enabledIs(true);
    assert.equal(await card.locator(".ant-slider-disabled").count(), 0);
    await override.click();
    await until(
      page,
      (d) => window.__fake.config().displays.some((c) => c.display_id === d && c.intensity_override === null),
      id,
    );
    const sent = (await opsSent(page)).map((op) => op.update_display.config);
    assert.deepEqual(sent, [
      { display_id: id, enabled: true, intensity_override: 50, mode_override: null, profile_id: null },
      { display_id: id, enabled: false, intensity_override: 50, mode_override: null, profile_id: null },
      { display_id: id, enabled: true, intensity_override: 50, mode_override: null, profile_id: null },
      { display_id: id, enabled: true, intensity_override: null, mode_override: null, profile_id: null },
    ]);
    assert.equal(await card.locator(".ant-slider").count(), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the onboarding shows when access is missing and no skip mark is stored; skip stores the mark", async () => {
  const { page, close, errors } = await browser.open({
    scenario: { get_accessibility_status: "get_accessibility_status_denied" },
  });
  try {
    const wizard = page.locator('[data-testid="onboarding-wizard"]');
    await wizard.waitFor();
    assert.equal(await wizard.getAttribute("data-step"), "welcome");
    await wizard.locator('button >> text="Next"').click();
    await until(page, () => document.querySelector('[data-testid="onboarding-wizard"]')?.dataset.step === "permission");
    await wizard.locator('button >> text="Skip"').click();
    await wizard.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("tessmar.axOnboardingSkipped")), "1");
    // The General page still warns.
    await openPage(page, "general");
    await page.waitForSelector('[data-testid="ax-banner"]');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a drag whose last steps fall inside the spacing keeps the position let go of, though the engine answers late", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "appearance");
    // Each live value's snapshot comes back 60 ms later, after the next moves.
    await page.evaluate(() => window.__fake.setIntensityEcho(60));
    const handle = await page.locator('[data-testid="intensity-slider"] .ant-slider-handle').boundingBox();
    const rail = await page.locator('[data-testid="intensity-slider"] .ant-slider-rail').boundingBox();
    const y = handle.y + handle.height / 2;
    await page.mouse.move(handle.x + handle.width / 2, y);
    await page.mouse.down();
    // A quick drag to 90 %: its last steps come within 80 ms of the last live send.
    const end = rail.x + rail.width * 0.9;
    await page.mouse.move(end, y, { steps: 5 });
    // The user holds still for a moment (the late answers arrive meanwhile), then lets go.
    await page.waitForTimeout(400);
    await page.mouse.up();
    await until(page, () => window.__fake.callsOf("apply_config_op").some((c) => c.args.op.update_profile));
    const sent = (await callsOf(page, "set_intensity")).map((c) => c.args.intensity);
    const profile = (await opsSent(page)).find((op) => op.update_profile).update_profile.profile;
    assert.ok(profile.intensity >= 88 && profile.intensity <= 92, `stored ${profile.intensity}, sent ${sent}`);
    assert.equal(sent.at(-1), profile.intensity);
    // The engine's late answers do not pull the slider back.
    await until(page, () => window.__fake.pendingEvents() === 0);
    const shown = await page.textContent('[data-testid="intensity-value"]');
    assert.equal(shown, `${profile.intensity}%`);
    assert.equal((await page.evaluate(() => window.__fake.state())).intensity, profile.intensity);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("the About page shows the program's version, which the build passes in", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "about");
    const shown = await page.textContent('[data-testid="about-version"]');
    // ctest gives the build's version; a page built without it says so.
    assert.equal(shown, process.env.TESSMAR_VERSION ?? "development build");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("screenshots of each page in a light and the dark theme", async () => {
  const { page, close, errors } = await browser.open();
  try {
    const pages = ["guide", "general", "appearance", "profiles", "displays", "about"];
    for (const theme of ["light", "dark"]) {
      if (theme === "dark") {
        await openPage(page, "general");
        await pick(page, "theme-select", "Dark");
        await until(page, () => window.__fake.config().ui_theme?.theme === "dark");
      }
      for (const id of pages) {
        await openPage(page, id);
        await page.screenshot({ path: shotPath(`page-${id}-${theme}`) });
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
