// Browser test support: serves the built page, starts Debian's chromium through
// playwright-core (never a downloaded browser) and opens the page with the fake
// bridge answering from the shared command fixtures.
import { createServer } from "node:http";
import { existsSync, mkdirSync, readFileSync, readdirSync } from "node:fs";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const WEB_ROOT = resolve(here, "..");
export const DIST = resolve(WEB_ROOT, "dist");
/** The native router's reply fixtures, shared with its own tests. */
export const FIXTURES = resolve(WEB_ROOT, "..", "fixtures", "commands");
/** The page's own scenarios (states the native tests' engine does not take), same form. */
export const SCENARIOS = resolve(here, "scenarios");
export const SHOT_DIR = resolve(process.env.TESSMAR_SCREENSHOT_DIR || join(WEB_ROOT, "..", "build", "web-screenshots"));
export const CHROMIUM = process.env.TESSMAR_CHROMIUM || "/usr/bin/chromium";

const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
};

/**
 * Every fixture, keyed by its file name without ".json": the page's scenarios,
 * then the shared fixtures, which win where both have a name.
 */
export function loadFixtures(dirs = [SCENARIOS, FIXTURES]) {
  const out = {};
  for (const dir of dirs) {
    if (!existsSync(dir)) continue;
    for (const name of readdirSync(dir)) {
      if (!name.endsWith(".json")) continue;
      out[name.slice(0, -".json".length)] = JSON.parse(readFileSync(join(dir, name), "utf8"));
    }
  }
  return out;
}

/** Serves the built page as the host does: with the page's Content-Security-Policy. */
function serve(root) {
  const cspFile = join(root, "csp.txt");
  const csp = existsSync(cspFile) ? readFileSync(cspFile, "utf8").trim() : null;
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://localhost").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root) || !existsSync(file)) {
      res.writeHead(404).end("not found");
      return;
    }
    const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream" };
    if (csp && extname(file) === ".html") headers["Content-Security-Policy"] = csp;
    res.writeHead(200, headers);
    res.end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

/** Debian's chromium, headless, on a fresh profile of its own. */
export function launchChromium() {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
}

/** A started browser and page server; close() ends both. */
export async function startBrowser() {
  if (!existsSync(join(DIST, "index.html"))) throw new Error(`no built page in ${DIST}: run npm run build first`);
  const server = await serve(DIST);
  const base = `http://127.0.0.1:${server.address().port}/`;
  // playwright starts the browser on a fresh profile folder of its own each time.
  const browser = await launchChromium();
  const fixtures = loadFixtures();
  const fake = readFileSync(join(here, "fakeBridge.js"), "utf8");
  mkdirSync(SHOT_DIR, { recursive: true });

  /**
   * Opens the page with the fake bridge. `scenario` maps a command to the
   * fixture it answers from (default: the fixture named as the command);
   * `storage` pre-fills browser storage; `locale` is the browser language.
   */
  async function open({ scenario = {}, storage = {}, locale = "en-US" } = {}) {
    const context = await browser.newContext({ locale, viewport: { width: 680, height: 580 } });
    await context.addInitScript({
      content:
        `${fake}\n` +
        `installFakeBridge(${JSON.stringify(fixtures)}, ${JSON.stringify(scenario)});\n` +
        `(() => { const s = ${JSON.stringify(storage)}; for (const k of Object.keys(s)) localStorage.setItem(k, s[k]); })();`,
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e));
    page.on("console", (m) => {
      if (/Content Security Policy/i.test(m.text())) errors.push(new Error(m.text()));
    });
    await page.goto(base);
    await page.waitForSelector(".tm-shell");
    return { page, context, errors, close: () => context.close() };
  }

  async function close() {
    await browser.close();
    await new Promise((ok) => server.close(ok));
  }

  return { open, close, fixtures };
}

export function shotPath(name) {
  return join(SHOT_DIR, `${name}.png`);
}

/** Waits until `fn` (run in the page) returns a truthy value. */
export async function until(page, fn, arg) {
  await page.waitForFunction(fn, arg, { timeout: 30_000 });
}
