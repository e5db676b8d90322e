// App events the page answers: the tray's update check and log export, and the
// break notifications.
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
const emit = (page, event, payload = null) => page.evaluate(([e, p]) => window.__fake.emit(e, p), [event, payload]);
const toast = (page, text) => page.getByText(text, { exact: true }).waitFor();

test("tray events: update check results, log export, break notifications", async () => {
  // The log export answers from the page's own scenario: the native command is
  // another module's and may not be there yet.
  const { page, close, errors } = await browser.open({ scenario: { export_logs_command: "export_logs_command_ok" } });
  try {
    await until(page, () => document.querySelector('[data-testid="status-label"]')?.textContent === "Dimming");
    const opensAtStart = (await callsOf(page, "open_settings")).length;

    // No update, the window shown: it says so there.
    await emit(page, "tray:check-updates");
    await toast(page, "tessmar is up to date");
    assert.equal((await callsOf(page, "open_settings")).length, opensAtStart);

    // A failed check says why.
    await page.evaluate(() => window.__fake.answer("host:updater_check", { ok: false, error: "manifest unreachable" }));
    await emit(page, "tray:check-updates");
    await toast(page, "Could not check for updates: manifest unreachable");

    // An update: its notes are shown as text, and confirming installs it.
    await page.evaluate(() =>
      window.__fake.answer("host:updater_check", {
        ok: true,
        value: { version: "1.2.0", currentVersion: "1.0.1", date: null, body: "<b>Faster</b> fades" },
      }),
    );
    await emit(page, "tray:check-updates");
    const dialog = page.locator(".ant-modal-confirm");
    await dialog.waitFor();
    assert.match(await dialog.textContent(), /A new version is available/);
    assert.match(await dialog.textContent(), /Version 1\.2\.0 is ready to install\./);
    assert.match(await dialog.textContent(), /<b>Faster<\/b> fades/);
    assert.equal(await dialog.locator("b").count(), 0);
    await page.screenshot({ path: shotPath("update-offer") });
    await dialog.getByRole("button", { name: "Update now" }).click();
    await until(page, () => window.__fake.callsOf("host:updater_download_install").length === 1);
    const relaunch = page.locator(".ant-modal-confirm", { hasText: "Restart to finish updating" });
    await relaunch.waitFor();
    await relaunch.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await callsOf(page, "host:restart")).length, 0);

    // Log export: the path is shown and revealed; a reveal that fails (no file
    // manager) leaves the export's success alone.
    await page.evaluate(() => window.__fake.answer("host:reveal_file", { ok: false, error: "no file manager" }));
    await emit(page, "tray:export-logs");
    await until(page, () => window.__fake.callsOf("host:reveal_file").length === 1);
    const [reveal] = await callsOf(page, "host:reveal_file");
    assert.match(reveal.args.path, /logs_\d{8}_\d{6}\.zip$/);
    await toast(page, `Logs exported: ${reveal.args.path}`);
    assert.equal(await page.getByText(/Failed to export logs/).count(), 0);

    // Break notifications.
    await emit(page, "rest-break-remind");
    await emit(page, "force-break-start", 5);
    await emit(page, "force-break-end");
    await until(page, () => window.__fake.callsOf("host:notify").length === 3);
    assert.deepEqual(
      (await callsOf(page, "host:notify")).map((c) => c.args),
      [
        { title: "Time for a break", body: "Look away for 20 seconds — your eyes will thank you." },
        { title: "Force break started", body: "The screen stays dimmed for 5 minutes. You can skip it anytime." },
        { title: "Break over", body: "Back to work — dimming restored." },
      ],
    );
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The window hidden, as after a start in the background.
const hideWindow = (page) =>
  page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { get: () => "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  });

test("the tray's answers come as system notifications while the window is hidden", async () => {
  const { page, close, errors } = await browser.open({ scenario: { export_logs_command: "export_logs_command_ok" } });
  try {
    await until(page, () => document.querySelector('[data-testid="status-label"]')?.textContent === "Dimming");
    await hideWindow(page);
    const opensAtStart = (await callsOf(page, "open_settings")).length;
    const notified = async (count) => {
      await until(page, (c) => window.__fake.callsOf("host:notify").length === c, count);
      return (await callsOf(page, "host:notify")).at(-1).args;
    };

    await emit(page, "tray:check-updates");
    assert.deepEqual(await notified(1), { title: "tessmar", body: "tessmar is up to date" });

    await page.evaluate(() => window.__fake.answer("host:updater_check", { ok: false, error: "manifest unreachable" }));
    await emit(page, "tray:check-updates");
    assert.deepEqual(await notified(2), {
      title: "tessmar",
      body: "Could not check for updates: manifest unreachable",
    });

    await emit(page, "tray:export-logs");
    const exported = await notified(3);
    assert.equal(exported.title, "tessmar");
    assert.match(exported.body, /^Logs exported: .*logs_\d{8}_\d{6}\.zip$/);
    await until(page, () => window.__fake.callsOf("host:reveal_file").length === 1);
    assert.equal((await callsOf(page, "open_settings")).length, opensAtStart);

    // A found update opens the window with its offer.
    await page.evaluate(() =>
      window.__fake.answer("host:updater_check", {
        ok: true,
        value: { version: "1.2.0", currentVersion: "1.0.1", date: null, body: null },
      }),
    );
    await emit(page, "tray:check-updates");
    await page.locator(".ant-modal-confirm", { hasText: "A new version is available" }).waitFor();
    assert.equal((await callsOf(page, "open_settings")).length, opensAtStart + 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("without a notification server a hidden window opens to answer the tray", async () => {
  const { page, close, errors } = await browser.open();
  try {
    await until(page, () => document.querySelector('[data-testid="status-label"]')?.textContent === "Dimming");
    await page.evaluate(() => {
      window.__fake.answer("host:notification_granted", { ok: true, value: false });
      window.__fake.answer("host:request_notification_permission", { ok: true, value: "denied" });
    });
    await hideWindow(page);
    const opensAtStart = (await callsOf(page, "open_settings")).length;
    await emit(page, "tray:check-updates");
    await toast(page, "tessmar is up to date");
    assert.equal((await callsOf(page, "open_settings")).length, opensAtStart + 1);
    assert.equal((await callsOf(page, "host:notify")).length, 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("system appearance is reported from the desktop's setting and its changes", async () => {
  const { page, close } = await browser.open();
  try {
    await until(page, () => window.__fake.callsOf("system_appearance_changed").length === 1);
    await emit(page, "host:system-theme-changed", "dark");
    await until(page, () => window.__fake.callsOf("system_appearance_changed").length === 2);
    assert.deepEqual(
      (await callsOf(page, "system_appearance_changed")).map((c) => c.args),
      [{ dark: false }, { dark: true }],
    );
  } finally {
    await close();
  }
});
