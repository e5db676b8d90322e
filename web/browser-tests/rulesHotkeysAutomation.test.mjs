// The Rules, Hotkeys and Automation pages in chromium against the fake bridge,
// and screenshots of each in a light and the dark theme.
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
const toast = (page, text) => page.locator(".ant-message-notice", { hasText: text }).first().waitFor();
const pickOption = async (page, select, text) => {
  await select.click();
  await page.click(`.ant-select-dropdown:visible .ant-select-item-option[title="${text}"]`);
};

test("rules: adding from the picker shows the application's icon; the picker stays open and asks again on every opening", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "rules");
    await page.waitForSelector('[data-testid="rules-empty"]');
    // The built-in exemptions, by their texts.
    await page.waitForSelector('[data-builtin="Xfce4-panel"] >> text="Xfce panel"');

    await page.click('[data-testid="rules-add"]');
    const picker = page.locator('[data-testid="rule-picker"]');
    await picker.locator('[data-app="Firefox"] img[data-testid="app-icon"]').waitFor();
    await pickOption(page, picker.locator('[data-testid="picker-type"]'), "Pause while in front");
    await picker.locator('[data-app="Firefox"] button').click();
    await toast(page, "Added");
    await page.locator('.tm-row[data-name="Firefox"] img[data-testid="app-icon"]').waitFor();
    // The application just added is marked as added, no longer offered; the others still are.
    await picker.locator('[data-app="Firefox"] [data-testid="picker-added"]').waitFor();
    assert.equal(await picker.locator('[data-app="Firefox"] button:not([disabled])').count(), 0);
    assert.equal(await picker.locator('[data-app="Terminal"] button:not([disabled])').count(), 1);
    assert.deepEqual((await opsSent(page))[0], {
      create_rule: { process_name: "Firefox", rule_type: "PauseWhenFrontmost" },
    });

    // A name of blanks is refused before anything is sent.
    await picker.locator('[data-testid="picker-manual"]').fill("   ");
    await picker.locator('[data-testid="picker-manual-add"]').click();
    await toast(page, "Process name is required");
    assert.equal((await opsSent(page)).length, 1);

    // A typed name, added with Enter; without an icon it ends with its letter.
    await picker.locator('[data-testid="picker-manual"]').fill("  ghost-app ");
    await picker.locator('[data-testid="picker-manual"]').press("Enter");
    await page.locator('.tm-row[data-name="ghost-app"] [data-testid="app-avatar"]:text-is("G")').waitFor();
    const avatar = await page.locator('.tm-row[data-name="ghost-app"] [data-testid="app-avatar"]').evaluate((e) => {
      const style = getComputedStyle(e);
      return [style.width, style.height, style.fontSize];
    });
    assert.deepEqual(avatar, ["16px", "16px", "10px"]);
    const pickerIcon = await picker
      .locator('[data-app="Firefox"] img')
      .evaluate((e) => [e.width, e.height, e.draggable]);
    assert.deepEqual(pickerIcon, [20, 20, false]);
    assert.equal(await picker.locator('[data-testid="picker-manual"]').inputValue(), "");
    assert.equal(await picker.isVisible(), true);
    const sent = await opsSent(page);
    assert.deepEqual(sent[1], { create_rule: { process_name: "ghost-app", rule_type: "PauseWhenFrontmost" } });
    await page.screenshot({ path: shotPath("page-rules-picker") });

    // Each icon name is asked for once, the one without an icon twice.
    const asked = (await callsOf(page, "get_app_icons")).flatMap((c) => c.args.names);
    assert.equal(asked.filter((n) => n === "Firefox").length, 1);
    assert.equal(asked.filter((n) => n === "ghost-app").length, 2);

    await page.click(".ant-modal-close");
    await picker.waitFor({ state: "detached" });
    await page.click('[data-testid="rules-add"]');
    await page.locator('[data-testid="rule-picker"] [data-app="Terminal"]').waitFor();
    assert.equal((await callsOf(page, "list_running_apps")).length, 2);
    // The typed name field has the focus: a name can be typed at once.
    await until(page, () => document.activeElement?.dataset.testid === "picker-manual");
    await page.keyboard.type("xterm");
    await page.keyboard.press("Enter");
    await page.locator('.tm-row[data-name="xterm"]').waitFor();
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("rules: a batch delete after a search deletes the hidden selected rules too", async () => {
  const { page, close, errors } = await browser.open({ scenario: { get_config: "get_config_rules" } });
  try {
    await openPage(page, "rules");
    const row = (id) => page.locator(`.tm-row[data-rule="${id}"]`);
    await row("rule-a").locator('[data-testid="rule-check"]').click();
    await row("rule-c").locator('[data-testid="rule-check"]').click();
    await page.fill('[data-testid="rules-search"]', "  THUNDER ");
    await until(page, () => document.querySelectorAll(".tm-row[data-rule]").length === 1);
    await row("rule-b").locator('[data-testid="rule-check"]').click();
    const batch = page.locator('[data-testid="rules-batch-delete"]');
    assert.equal((await batch.textContent()).trim(), "Delete selected (3)");
    await batch.click();
    await page.click(".ant-popconfirm:visible .ant-btn-dangerous");
    await toast(page, "Deleted 3 rules");
    assert.deepEqual((await opsSent(page)).at(-1), { delete_rules: { ids: ["rule-a", "rule-b", "rule-c"] } });
    await page.waitForSelector('[data-testid="rules-empty"]');
    assert.equal(await batch.count(), 0);

    // The rule left, its type and switch; then deleted from its menu.
    await page.fill('[data-testid="rules-search"]', "");
    await pickOption(page, row("rule-d").locator('[data-testid="rule-type"]'), "Pause while in front");
    await toast(page, "Saved");
    await row("rule-d").locator('[data-testid="rule-enabled"]').click();
    await until(page, () => window.__fake.config().rules[0]?.enabled === false);
    await row("rule-d").click({ button: "right" });
    await page.click(".ant-dropdown:visible .ant-dropdown-menu-item-danger");
    await page.waitForSelector('[data-testid="rules-empty"]');
    const tail = (await opsSent(page)).slice(-3);
    assert.deepEqual(tail, [
      { update_rule: { rule: { id: "rule-d", process_name: "Code", rule_type: "PauseWhenFrontmost", enabled: true } } },
      { set_rule_enabled: { id: "rule-d", enabled: false } },
      { delete_rules: { ids: ["rule-d"] } },
    ]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("hotkeys: recording Control+Alt+T saves it; keys without a modifier are refused and recording goes on", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "hotkeys");
    const row = (action) => page.locator(`.tm-row[data-hotkey="${action}"]`);
    await row("TempReveal")
      .locator('[data-testid="hotkey-managed"]:text-is("Managed by the General page modifier: Ctrl+Alt")')
      .waitFor();
    assert.equal(await row("TempReveal").locator('[data-testid="hotkey-record"]').count(), 0);
    assert.equal(await row("IntensityUp").locator('[data-testid="hotkey-accelerator"]').textContent(), "Not set");

    const record = row("IntensityUp").locator('[data-testid="hotkey-record"]');
    await record.click();
    assert.equal((await record.textContent()).trim(), "Press shortcut…");
    await page.keyboard.press("Control");
    await page.keyboard.press("Shift+Digit5");
    await page.keyboard.press("k");
    await toast(page, "A global shortcut needs Control, Alt, Shift or Super");
    assert.equal((await opsSent(page)).length, 0);
    assert.equal((await record.textContent()).trim(), "Press shortcut…");

    await page.keyboard.press("Control+Alt+t");
    await until(
      page,
      () =>
        document
          .querySelector('.tm-row[data-hotkey="IntensityUp"] [data-testid="hotkey-record"]')
          ?.textContent.trim() === "Record",
    );
    assert.deepEqual(await opsSent(page), [
      { update_hotkey: { binding: { action: "IntensityUp", accelerator: "Control+Alt+T", enabled: true } } },
    ]);
    await until(
      page,
      () =>
        document.querySelector('.tm-row[data-hotkey="IntensityUp"] [data-testid="hotkey-accelerator"]')?.textContent ===
        "Control+Alt+T",
    );

    // Escape stops recording and saves nothing; so does clicking elsewhere.
    await record.click();
    await page.keyboard.press("Escape");
    assert.equal((await record.textContent()).trim(), "Record");
    await record.click();
    await page.click(".tm-page-title");
    assert.equal((await record.textContent()).trim(), "Record");
    assert.equal((await opsSent(page)).length, 1);

    // The switch sends the whole binding.
    await row("IntensityUp").locator('[data-testid="hotkey-enabled"]').click();
    await until(page, () => window.__fake.callsOf("apply_config_op").length === 2);
    assert.deepEqual((await opsSent(page))[1], {
      update_hotkey: { binding: { action: "IntensityUp", accelerator: "Control+Alt+T", enabled: false } },
    });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("hotkeys: a conflicting save keeps recording until another combination is saved; reset restores the defaults", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "hotkeys");
    const row = (action) => page.locator(`.tm-row[data-hotkey="${action}"]`);
    const record = row("IntensityDown").locator('[data-testid="hotkey-record"]');
    await record.click();
    await page.keyboard.press("Control+Alt+Meta+h");
    await toast(page, "InvokeError: accelerator conflicts with another binding: Toggle");
    await until(page, () => !document.querySelector('.tm-row[data-hotkey="IntensityDown"] .ant-btn-loading'));
    assert.equal((await record.textContent()).trim(), "Press shortcut…");
    await page.keyboard.press("Control+Alt+d");
    await until(
      page,
      () =>
        document
          .querySelector('.tm-row[data-hotkey="IntensityDown"] [data-testid="hotkey-record"]')
          ?.textContent.trim() === "Record",
    );
    const bindings = (await opsSent(page)).map((op) => op.update_hotkey.binding.accelerator);
    assert.deepEqual(bindings, ["Control+Alt+Super+H", "Control+Alt+D"]);

    await page.click('[data-testid="hotkeys-reset"]');
    await page.click(".ant-popconfirm:visible .ant-btn-primary");
    await toast(page, "Reset to defaults");
    assert.deepEqual((await opsSent(page)).at(-1), { reset_hotkeys: null });
    await until(
      page,
      () =>
        document.querySelector('.tm-row[data-hotkey="IntensityDown"] [data-testid="hotkey-accelerator"]')
          ?.textContent === "Not set",
    );
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("automation: a time trigger from the custom form, then a rest plan, whole and partial", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "automation");
    await page
      .locator(
        '[data-trigger="preset-dark-dim"] [data-testid="trigger-summary"]:text-is("When system switches to Dark → set intensity to 35%")',
      )
      .waitFor();

    await page.click('[data-testid="automation-new"]');
    await page.click('.ant-drawer [data-testid="template-custom"]');
    await page.locator('.ant-drawer-title:text-is("Custom trigger")').waitFor();
    // A name of blanks is refused.
    await page.fill('[data-testid="trigger-name"]', "   ");
    await page.click('[data-testid="drawer-save"]');
    await toast(page, "Name is required");
    assert.equal((await opsSent(page)).length, 0);

    await page.fill('[data-testid="trigger-name"]', " Lunch dim ");
    const time = page.locator(".ant-drawer .ant-picker input");
    await time.click();
    await time.fill("12:30");
    await time.press("Enter");
    await page.click('.ant-drawer [data-testid="trigger-action"] >> text="Set the intensity"');
    await page.click('[data-testid="drawer-save"]');
    await toast(page, "Saved");
    await page
      .locator(".ant-drawer-open")
      .waitFor({ state: "detached" })
      .catch(() => {});
    assert.deepEqual((await opsSent(page))[0], {
      create_trigger: {
        trigger: {
          id: "",
          name: "Lunch dim",
          enabled: true,
          trigger: { TimeOfDay: { time: "12:30" } },
          action: { SetIntensity: { intensity: 40 } },
        },
      },
    });
    await page
      .locator('[data-testid="trigger-summary"]:text-is("Every day at 12:30 → set intensity to 40%")')
      .waitFor();

    // The rest plan named Focus.
    await page.click('[data-testid="automation-new"]');
    await page.click('.ant-drawer [data-testid="template-rest-plan"]');
    await page.locator('.ant-drawer-title:text-is("New rest plan")').waitFor();
    await page.fill('[data-testid="rest-plan-name"]', "  Focus ");
    await page.screenshot({ path: shotPath("page-automation-rest-plan") });
    await page.click('[data-testid="drawer-save"]');
    await toast(page, "Rest plan created: 2 triggers added");
    const plan = (await opsSent(page)).slice(1).map((op) => op.create_trigger.trigger);
    assert.deepEqual(plan, [
      {
        id: "",
        name: "Focus · Remind",
        enabled: true,
        trigger: { Interval: { every_min: 20 } },
        action: "RemindBreak",
      },
      {
        id: "",
        name: "Focus · Force rest",
        enabled: true,
        trigger: { Interval: { every_min: 60 } },
        action: { ForceBreak: { duration_min: 5 } },
      },
    ]);

    // The second trigger of the next plan fails: the first stays, the drawer stays open.
    await page.evaluate(() => window.__fake.refuse("create_trigger", "trigger limit reached", 1));
    await page.click('[data-testid="automation-new"]');
    await page.click('.ant-drawer [data-testid="template-rest-plan"]');
    assert.equal(await page.inputValue('[data-testid="rest-plan-name"]'), "");
    await page.click('[data-testid="drawer-save"]');
    await toast(page, "Created 1 of 2 triggers; the rest failed. Check the list and retry.");
    await toast(page, "InvokeError: trigger limit reached");
    assert.equal(await page.locator('[data-testid="rest-plan-form"]').isVisible(), true);
    const names = (await page.evaluate(() => window.__fake.config().triggers)).map((t) => t.name);
    assert.deepEqual(names.slice(-4), ["Lunch dim", "Focus · Remind", "Focus · Force rest", "Rest plan · Remind"]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("automation: editing a preset keeps its stored name; restoring presets twice says they are in place", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await openPage(page, "automation");
    const row = (id) => page.locator(`.tm-row[data-trigger="${id}"]`);
    await row("preset-morning-off").locator('button[aria-label="Edit"]').click();
    await page.locator('.ant-drawer-title:text-is("Edit")').waitFor();
    assert.equal(await page.inputValue('[data-testid="trigger-name"]'), "Morning auto-restore");
    await page.click('.ant-drawer [data-testid="trigger-source"] >> text="At an interval"');
    await page.click('[data-testid="drawer-save"]');
    await toast(page, "Saved");
    const edited = (await opsSent(page))[0].update_trigger.trigger;
    assert.deepEqual(edited, {
      id: "preset-morning-off",
      name: "Morning auto-restore",
      enabled: true,
      trigger: { Interval: { every_min: 20 } },
      action: { SetEnabled: { enabled: false } },
    });

    await row("preset-dark-dim").locator('button[aria-label="Delete"]').click();
    await page.click(".ant-popconfirm:visible .ant-btn-dangerous");
    await toast(page, "Deleted");
    await row("preset-dark-dim").waitFor({ state: "detached" });

    await page.click('[data-testid="automation-restore"]');
    await page.click(".ant-popconfirm:visible .ant-btn-primary");
    await toast(page, "Presets restored");
    await row("preset-dark-dim").waitFor();
    await page.click('[data-testid="automation-restore"]');
    await page.click(".ant-popconfirm:visible .ant-btn-primary");
    await page
      .locator(".ant-message-notice .ant-message-info", { hasText: "All presets are already in place" })
      .waitFor();
    assert.equal(await page.locator(".ant-message-notice .ant-message-error").count(), 0);
    const seeds = (await opsSent(page)).filter((op) => "seed_preset_triggers" in op);
    assert.deepEqual(seeds, [{ seed_preset_triggers: null }, { seed_preset_triggers: null }]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("screenshots of the rules, hotkeys and automation pages in a light and the dark theme", async () => {
  const { page, close, errors } = await browser.open({ scenario: { get_config: "get_config_rules" } });
  try {
    for (const theme of ["light", "dark"]) {
      if (theme === "dark") {
        await openPage(page, "general");
        await page.click('[data-testid="theme-select"]');
        await page.click('.ant-select-dropdown:visible .ant-select-item-option >> text="Dark"');
        await until(page, () => window.__fake.config().ui_theme?.theme === "dark");
      }
      for (const id of ["rules", "hotkeys", "automation"]) {
        await openPage(page, id);
        if (id === "rules") await page.locator('.tm-row[data-name="Firefox"] img[data-testid="app-icon"]').waitFor();
        await page.screenshot({ path: shotPath(`page-${id}-${theme}`) });
      }
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
