// The analytics plug-in's feedback page in chromium: its template filled as
// the plug-in fills it, with a fake host bridge that records the page's
// commands and answers the submission as the test asks.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { WEB_ROOT, launchChromium, shotPath, until } from "./harness.mjs";

const TEMPLATE = readFileSync(
  resolve(WEB_ROOT, "..", "plugins", "kitemetrics", "feedback_page", "feedback.html"),
  "utf8",
);
const PAGE_URL = "http://feedback.test/?locale=en&theme=light";

const ENGLISH = {
  theme: "light",
  title: "Send Feedback",
  typeLabel: "Type",
  ratingLabel: "Rating",
  contactLabel: "Contact (optional)",
  contactPlaceholder: "name@example.com",
  contentLabel: "Content",
  contentPlaceholder: "Describe your feedback…",
  contentHint: "Up to 5,000 characters.",
  imagesLabel: "Screenshots (optional)",
  imagesHint: "Up to 5 images, 5 MB each (JPEG, PNG, WebP, GIF).",
  cancel: "Cancel",
  submit: "Submit",
  submitting: "Submitting…",
  success: "Thank you! Your feedback has been submitted.",
  removeImage: "Remove image",
  chooseFiles: "Choose Files",
  errorType: "Please select a feedback type.",
  errorContent: "Please enter feedback content.",
  errorContentLength: "Content must not exceed 5,000 characters.",
  errorImageCount: "Please select at most 5 images.",
  errorImageSize: 'Image "{name}" exceeds 5 MB.',
  errorImageType: "Skipped non-image files: {name}",
  errorSubmit: "Failed to submit: {message}",
  types: { bug: "Bug", suggestion: "Suggestion", complaint: "Complaint", other: "Other" },
};

/** The page as the plug-in builds it: title and config filled in, "<" escaped. */
function buildPage(config, title = config?.title ?? "") {
  const json = JSON.stringify(config).replaceAll("<", "\\u003c");
  return TEMPLATE.replace("{{title}}", title).replace("{{config}}", json);
}

// Stands in for the web view host: records every message; answers
// "submit_feedback" from window.__fake.submitReply, everything else with null.
function installFakeHost() {
  const calls = [];
  window.__fake = { calls, submitReply: { ok: true, value: { id: "fb-1", status: "received" } }, closed: 0 };
  window.close = () => {
    window.__fake.closed += 1;
  };
  window.webkit = {
    messageHandlers: {
      tessmar: {
        postMessage(text) {
          const msg = JSON.parse(text);
          calls.push(msg);
          const reply =
            msg.cmd === "plugin:kitemetrics|submit_feedback" ? window.__fake.submitReply : { ok: true, value: null };
          return new Promise((ok) => setTimeout(() => ok(JSON.stringify(reply)), 0));
        },
      },
    },
  };
}

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

async function open({ config = ENGLISH, host = true } = {}) {
  const context = await browser.newContext({ viewport: { width: 520, height: 640 } });
  if (host) await context.addInitScript(installFakeHost);
  const html = buildPage(config);
  await context.route("http://feedback.test/**", (route) =>
    route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: html }),
  );
  const page = await context.newPage();
  const errors = [];
  const console = [];
  page.on("pageerror", (e) => errors.push(e));
  page.on("console", (m) => {
    console.push(m.text());
    if (/Content Security Policy/i.test(m.text())) errors.push(new Error(m.text()));
  });
  await page.goto(PAGE_URL);
  return { page, errors, console, close: () => context.close() };
}

const png = (name, bytes = 64) => ({
  name,
  mimeType: "image/png",
  buffer: Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), Buffer.alloc(bytes)]),
});
const callsOf = (page, cmd) => page.evaluate((c) => window.__fake.calls.filter((m) => m.cmd === c), cmd);
const message = (page) =>
  page.evaluate(() => ({
    text: document.getElementById("message").textContent,
    kind: document.getElementById("message").className,
  }));

async function fillValid(page, content = "The overlay flickers") {
  await page.check('input[name="type"][value="bug"]');
  await page.fill("#content", content);
}

test("fill, attach two images, send, and the window closes", async () => {
  const { page, errors, close } = await open();
  try {
    assert.equal(await page.title(), "Send Feedback");
    assert.equal(await page.textContent("#title"), "Send Feedback");
    await page.check('input[name="type"][value="suggestion"]');
    await page.click('.star[value="4"]');
    await page.click('.star[value="3"]'); // changed, not cleared
    assert.equal(await page.locator(".star.filled").count(), 3);
    await page.fill("#contact", "  me@example.org  ");
    await page.fill("#content", "  More presets, please  ");
    await page.setInputFiles("#files", [
      png("first.png"),
      { name: "second.gif", mimeType: "image/gif", buffer: Buffer.from("GIF89a....") },
    ]);
    assert.equal(await page.locator("#preview .thumb").count(), 2);
    assert.equal(await page.textContent("#file-status"), "2 files");
    assert.equal(await page.getAttribute("#preview .thumb .remove", "title"), "Remove image");
    await page.screenshot({ path: shotPath("feedback-filled") });

    await page.click("#submit");
    await until(
      page,
      () => document.getElementById("message").textContent === "Thank you! Your feedback has been submitted.",
    );
    assert.equal((await message(page)).kind, "message success");
    assert.equal(await page.isDisabled("#submit"), true);
    const [sent] = await callsOf(page, "plugin:kitemetrics|submit_feedback");
    const { payload } = sent.args;
    assert.equal(payload.type, "suggestion");
    assert.equal(payload.content, "More presets, please");
    assert.equal(payload.contact, "me@example.org");
    assert.equal(payload.rating, 3);
    assert.deepEqual(
      payload.images.map((i) => [
        i.name,
        i.contentType,
        Buffer.from(i.data, "base64").subarray(0, 6).toString("latin1"),
      ]),
      [
        ["first.png", "image/png", "\x89PNG\r\n"],
        ["second.gif", "image/gif", "GIF89a"],
      ],
    );
    // The close comes after the thanks, for the page's own window.
    await until(page, () => window.__fake.calls.some((m) => m.cmd === "host:close_window"));
    const [closing] = await callsOf(page, "host:close_window");
    assert.deepEqual(closing.args, { label: "feedback-window" });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("without a contact, rating or screenshots the payload leaves them out", async () => {
  const { page, close } = await open();
  try {
    await fillValid(page);
    await page.fill("#contact", "   ");
    await page.click("#submit");
    await until(page, () => window.__fake.calls.length > 0);
    const [sent] = await callsOf(page, "plugin:kitemetrics|submit_feedback");
    assert.deepEqual(sent.args.payload, { type: "bug", content: "The overlay flickers", images: [] });
  } finally {
    await close();
  }
});

describe("file names and server texts are shown as text", () => {
  const XSS = "<img src=x onerror=window.__pwned=1>.png";
  test("a hostile file name in the size message", async () => {
    const { page, errors, close } = await open();
    try {
      await page.setInputFiles("#files", [png(XSS, 5 * 1024 * 1024)]);
      await fillValid(page);
      await page.click("#submit");
      const m = await message(page);
      assert.equal(m.text, `Image "${XSS}" exceeds 5 MB.`);
      assert.equal(m.kind, "message error");
      assert.equal(await page.locator("#message img").count(), 0);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.deepEqual(await callsOf(page, "plugin:kitemetrics|submit_feedback"), []);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("control characters are taken out of shown names", async () => {
    const { page, close } = await open();
    try {
      await page.setInputFiles("#files", [
        { name: "re\u0007port\u202e.pdf", mimeType: "application/pdf", buffer: Buffer.from("%PDF") },
      ]);
      assert.equal((await message(page)).text, "Skipped non-image files: report.pdf");
    } finally {
      await close();
    }
  });

  test("a failed submission shows the server's text and allows another try", async () => {
    const { page, close } = await open();
    try {
      await page.evaluate(() => {
        window.__fake.submitReply = {
          ok: false,
          error: "Feedback submission failed (500 Internal Server Error): <b>oops</b>",
        };
      });
      await fillValid(page);
      await page.click("#submit");
      await until(page, () => document.getElementById("message").className === "message error");
      assert.equal(
        (await message(page)).text,
        "Failed to submit: Feedback submission failed (500 Internal Server Error): <b>oops</b>",
      );
      assert.equal(await page.locator("#message b").count(), 0);
      assert.equal(await page.isDisabled("#submit"), false);
      assert.equal(await page.evaluate(() => window.__fake.closed), 0);
      assert.deepEqual(await callsOf(page, "host:close_window"), []);
    } finally {
      await close();
    }
  });
});

describe("limits", () => {
  test("seven images keep the first five and name the other two", async () => {
    const { page, close } = await open();
    try {
      const files = Array.from({ length: 7 }, (_, i) => png(`shot-${i + 1}.png`));
      await page.setInputFiles("#files", files);
      assert.equal(await page.locator("#preview .thumb").count(), 5);
      assert.equal(await page.textContent("#file-status"), "5 files");
      assert.equal((await message(page)).text, "Skipped non-image files: shot-6.png, shot-7.png");
      // Removing one makes room again; the same file can be chosen again.
      await page.click("#preview .thumb:nth-child(2) .remove");
      assert.equal(await page.locator("#preview .thumb").count(), 4);
      await page.setInputFiles("#files", [png("shot-6.png")]);
      assert.equal(await page.locator("#preview .thumb").count(), 5);
    } finally {
      await close();
    }
  });

  test("validation in its order", async () => {
    const { page, close } = await open();
    try {
      const cases = [
        { type: null, content: "text", expected: "Please select a feedback type." },
        { type: "other", content: "     ", expected: "Please enter feedback content." },
        { type: "other", content: "x".repeat(5001), expected: "Content must not exceed 5,000 characters." },
        // 2,500 characters outside the basic plane are 5,000 UTF-16 units: accepted; one more is not.
        { type: "other", content: "😀".repeat(2501), expected: "Content must not exceed 5,000 characters." },
      ];
      for (const c of cases) {
        await page.reload();
        if (c.type) await page.check(`input[name="type"][value="${c.type}"]`);
        await page.fill("#content", c.content);
        await page.click("#submit");
        assert.deepEqual(await message(page), { text: c.expected, kind: "message error" }, c.expected);
      }
      assert.deepEqual(await callsOf(page, "plugin:kitemetrics|submit_feedback"), []);
      await page.reload();
      await page.check('input[name="type"][value="complaint"]');
      await page.fill("#content", `  ${"😀".repeat(2500)}  `);
      await page.click("#submit");
      await until(page, () => window.__fake.calls.length > 0);
      const [sent] = await callsOf(page, "plugin:kitemetrics|submit_feedback");
      assert.equal(sent.args.payload.content.length, 5000);
    } finally {
      await close();
    }
  });

  test("a 6 MB image can be chosen but not sent", async () => {
    const { page, close } = await open();
    try {
      await page.setInputFiles("#files", [png("small.png"), png("big.png", 6 * 1024 * 1024)]);
      assert.equal(await page.locator("#preview .thumb").count(), 2);
      assert.equal((await message(page)).text, "");
      await fillValid(page);
      await page.click("#submit");
      assert.equal((await message(page)).text, 'Image "big.png" exceeds 5 MB.');
      await page.click("#preview .thumb:nth-child(2) .remove");
      await page.click("#submit");
      await until(page, () => window.__fake.calls.length > 0);
    } finally {
      await close();
    }
  });
});

test("cancel closes the window, falling back to window.close()", async () => {
  const { page, close } = await open();
  try {
    await page.evaluate(() => {
      const post = window.webkit.messageHandlers.tessmar.postMessage;
      window.webkit.messageHandlers.tessmar.postMessage = (text) =>
        JSON.parse(text).cmd === "host:close_window" ? Promise.resolve('{"ok":false,"error":"no"}') : post(text);
    });
    await page.click("#cancel");
    await until(page, () => window.__fake.closed === 1);
  } finally {
    await close();
  }
});

test("dark theme and the page's own texts", async () => {
  const dark = { ...ENGLISH, theme: "dark", title: "发送反馈", types: { bug: "Bug", suggestion: "建议" } };
  const { page, errors, close } = await open({ config: dark });
  try {
    assert.equal(await page.getAttribute("body", "class"), "dark");
    assert.equal(await page.title(), "发送反馈");
    const labels = await page.$$eval(".type-option span", (spans) => spans.map((s) => s.textContent));
    assert.deepEqual(labels, ["Bug", "建议", "complaint", "other"]); // a missing label shows the value
    const bg = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    assert.equal(bg, "rgb(28, 28, 30)");
    await page.screenshot({ path: shotPath("feedback-dark") });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

describe("broken start-up turns the page into one notice", () => {
  test("no configuration", async () => {
    const { page, console, close } = await open({ config: null });
    try {
      assert.equal((await page.textContent("body")).trim(), "Failed to load feedback config. Check console.");
      assert.ok(console.includes("__FEEDBACK_CONFIG__ is missing"));
    } finally {
      await close();
    }
  });
  test("no host bridge", async () => {
    const { page, close } = await open({ host: false });
    try {
      assert.match((await page.textContent("body")).trim(), /host bridge is not available/);
      assert.equal(await page.locator("#submit").count(), 0);
    } finally {
      await close();
    }
  });
});
