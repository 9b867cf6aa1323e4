// The pages in headless Chromium, served on the loopback from build-web/site:
// every case of cases.txt typed into its program's page must leave the same
// 25 rows, the same colours cell by cell and the same exit status as the
// native program under the end-to-end harness (the JSON lines that
// native_screens wrote, named by NATIVE_SCREENS). Nothing is fetched from
// anywhere but the loopback server.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
const site = process.env.FACTOR_SITE ?? join(here, "../../build-web/site");
const native = readFileSync(process.env.NATIVE_SCREENS, "utf8")
  .split("\n")
  .filter((line) => line.length > 0)
  .map((line) => JSON.parse(line));

// The cases as cases.txt has them: program, name and the page's steps.
function readCases() {
  const cases = [];
  for (const line of readFileSync(join(here, "cases.txt"), "utf8").split("\n")) {
    if (line.length === 0 || line.startsWith("#")) continue;
    const [program, name, steps] = line.split("\t");
    cases.push({ program, name, steps: steps.split(/(?<!\\)\|/) });
  }
  return cases;
}

// The bytes of a step's text as a string of char codes.
function unescape(text) {
  return text.replace(/\\(x[0-9a-fA-F]{2}|.)/g, (_, e) => {
    if (e === "r") return "\r";
    if (e === "n") return "\n";
    if (e === "e") return "\x1b";
    if (e[0] === "x" && e.length === 3) return String.fromCharCode(parseInt(e.slice(1), 16));
    return e;
  });
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm" };
let server;
let browser;
let origin;
const outside = [];

before(async () => {
  server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    try {
      const body = readFileSync(join(site, path === "/" ? "index.html" : path));
      response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  // Chromium's sandbox cannot start as root; only there is it left out.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await chromium.launch({ executablePath, args, headless: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The page's screen: rows as text and each cell's colours, as native_screens writes them.
async function screenOf(page) {
  return page.evaluate(() => {
    const buffer = window.factorRun.terminal.buffer.active;
    const rows = [];
    const looks = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(buffer.viewportY + y);
      rows.push(line.translateToString(true).replace(/ +$/, ""));
      const row = [];
      for (let x = 0; x < 80; x++) {
        const cell = line.getCell(x);
        const fg = cell.isFgDefault() ? -1 : cell.isFgPalette() ? cell.getFgColor() : -2;
        const bg = cell.isBgDefault() ? -1 : cell.isBgPalette() ? cell.getBgColor() : -2;
        row.push(`${fg}/${bg}${cell.isBold() ? "b" : ""}${cell.isInverse() ? "r" : ""}`);
      }
      looks.push(row);
    }
    return { rows, looks };
  });
}

// The looks that show: a blank cell's foreground colour draws nothing (and
// emulators differ in what an erase leaves there), so only its background
// and attributes count.
function visibleLooks({ rows, looks }) {
  return looks.map((row, y) => {
    const text = Array.from(rows[y]);
    return row.map((look, x) => (x >= text.length || text[x] === " " ? look.replace(/^-?\d+\//, "*/") : look));
  });
}

// Every case on the module the browser picks (SIMD128, where the site has
// it), and the searches also on the module without SIMD128, which browsers
// without it load.
const simdSite = readFileSync(join(site, "factor1.html"), "utf8").includes('data-simd="yes"');
const runs = readCases().map((c) => ({ ...c, query: "", module: (simdSite ? "simd/" : "") + c.program }));
for (const c of readCases()) {
  if (simdSite && /^9/.test(c.name)) runs.push({ ...c, query: "?simd=no", module: c.program });
}

for (const c of runs) {
  test(`${c.module}: ${c.name}`, async () => {
    const expected = native.find((n) => n.program === c.program && n.name === c.name);
    assert.ok(expected, "the native run of this case is missing");
    const context = await browser.newContext();
    // Every request must go to the loopback server.
    await context.route("**/*", (route) => {
      const url = route.request().url();
      if (url.startsWith(origin) || url.startsWith("data:")) return route.continue();
      outside.push(url);
      return route.abort();
    });
    const page = await context.newPage();
    const modules = [];
    page.on("request", (request) => {
      if (request.url().endsWith(".wasm")) modules.push(request.url().slice(origin.length + 1));
    });
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    await page.goto(`${origin}/${c.program}.html${c.query}`);
    await page.waitForFunction(() => window.factorRun && window.factorRun.terminal);
    assert.equal(await page.evaluate(() => window.factorRun.module), c.module);
    for (const step of c.steps) {
      const text = unescape(step.slice(2));
      if (step.startsWith("w:")) {
        await page.waitForFunction((t) => {
          const buffer = window.factorRun.terminal.buffer.active;
          for (let y = 0; y < 25; y++) {
            if (buffer.getLine(buffer.viewportY + y).translateToString(true).includes(t)) return true;
          }
          return false;
        }, text, { timeout: 10000 });
      } else if (step.startsWith("p:")) {
        await page.evaluate((t) => window.factorRun.terminal.paste(t), text);
      } else if (step.startsWith("s:")) {
        await page.waitForTimeout(Number(text));
      } else if (step.startsWith("k:")) {
        // Keys pressed at the keyboard: what xterm.js makes of them is typed.
        for (const name of text.split(" ").filter((n) => n.length > 0)) {
          await page.keyboard.press(name === "Space" ? " " : name);
        }
      } else {
        await page.evaluate((t) => window.factorRun.terminal.input(t, true), text);
      }
    }
    await page.waitForFunction(() => window.factorRun.status !== null, null, { timeout: 20000 });
    const status = await page.evaluate(() => window.factorRun.status);
    const shown = await page.textContent("#status");
    const screen = await screenOf(page);
    await context.close();
    assert.deepEqual(errors, []);
    assert.deepEqual(modules, [`${c.module}.wasm`]);
    assert.deepEqual(outside, []);
    assert.equal(status, expected.status);
    assert.equal(shown, `${c.program} ended with exit status ${expected.status}`);
    assert.deepEqual(screen.rows, expected.rows);
    assert.deepEqual(visibleLooks(screen), visibleLooks(expected));
  });
}

// Opens a program's page in a fresh context with `options` (a touch screen, a
// window size), `delayModule` ms added to the module's download.
async function openPage(program, { delayModule = 0, ...options } = {}) {
  const context = await browser.newContext(options);
  if (delayModule > 0) {
    await context.route("**/*.wasm", async (route) => {
      await new Promise((resolve) => setTimeout(resolve, delayModule));
      await route.continue();
    });
  }
  const page = await context.newPage();
  await page.goto(`${origin}/${program}.html`);
  await page.waitForFunction(() => window.factorRun && window.factorRun.terminal);
  return { context, page };
}

// The native screen of a case of cases.txt.
const nativeCase = (program, name) => native.find((n) => n.program === program && n.name === name);

test("keys typed before the program starts are kept, as a terminal keeps them", async () => {
  for (const [program, keys] of [["factor2", "12\ra"], ["factor3", "12\ra"]]) {
    const { context, page } = await openPage(program, { delayModule: 700 });
    // The module is still on its way: the program has not taken the console.
    assert.equal(await page.evaluate(() => window.factorRun.readyAt), null);
    await page.evaluate((t) => window.factorRun.terminal.input(t, true), keys);
    await page.waitForFunction(() => window.factorRun.status !== null, null, { timeout: 20000 });
    const screen = await screenOf(page);
    const expected = nativeCase(program, "12");
    assert.equal(await page.evaluate(() => window.factorRun.status), expected.status);
    assert.deepEqual(screen.rows, expected.rows);
    await context.close();
  }
});

test("a tap on the terminal of a touch screen takes the on-screen keyboard's keys", async () => {
  const { context, page } = await openPage("factor2", { hasTouch: true, isMobile: true,
    viewport: { width: 412, height: 800 } });
  await page.waitForFunction(() => window.factorRun.readyAt !== null);
  await page.evaluate(() => document.activeElement.blur());
  await page.tap("#terminal");
  // The terminal's own text field has the focus, so the on-screen keyboard shows.
  assert.equal(await page.evaluate(() => document.activeElement.className), "xterm-helper-textarea");
  await page.keyboard.insertText("123");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.factorRun.terminal.buffer.active.getLine(6)
    .translateToString(true).startsWith("Нажмите"));
  await page.keyboard.insertText("a");
  await page.waitForFunction(() => window.factorRun.status !== null);
  const expected = nativeCase("factor2", "12");
  assert.deepEqual((await screenOf(page)).rows, expected.rows);
  assert.equal(await page.evaluate(() => window.factorRun.status), 97);
  await context.close();
});

test("the end takes no more keys, and the button runs the program again on a fresh screen", async () => {
  const { context, page } = await openPage("factor2");
  await page.evaluate(() => window.factorRun.terminal.input("12\r", true));
  await page.waitForFunction(() => window.factorRun.readyAt !== null && window.factorRun.writes.length >= 3);
  await page.evaluate(() => window.factorRun.terminal.input("b", true));
  await page.waitForFunction(() => window.factorRun.status !== null);
  const ended = await screenOf(page);
  // Keys after the end reach nothing: the screen stays as the program left it.
  await page.keyboard.type("9\r");
  await page.waitForTimeout(200);
  assert.deepEqual((await screenOf(page)).rows, ended.rows);
  assert.equal(await page.textContent("#status"), "factor2 ended with exit status 98");
  assert.equal(await page.isVisible("#again"), true);
  await page.click("#again");
  await page.waitForFunction(() => window.factorRun.status === null && window.factorRun.readyAt !== null);
  assert.equal(await page.textContent("#status"), "");
  await page.evaluate(() => window.factorRun.terminal.input("9699690\r", true));
  await page.waitForFunction(() => window.factorRun.writes.length >= 3);
  await page.evaluate(() => window.factorRun.terminal.input("b", true));
  await page.waitForFunction(() => window.factorRun.status !== null);
  assert.deepEqual((await screenOf(page)).rows, nativeCase("factor2", "9699690").rows);
  assert.equal(await page.textContent("#status"), "factor2 ended with exit status 98");
  await context.close();
});

test("the font follows the window; the screen stays 80 x 25", async () => {
  const { context, page } = await openPage("factor3", { viewport: { width: 1600, height: 1000 } });
  const large = await page.evaluate(() => window.factorRun.terminal.options.fontSize);
  await page.setViewportSize({ width: 640, height: 480 });
  await page.waitForFunction((f) => window.factorRun.terminal.options.fontSize < f, large);
  const fit = await page.evaluate(() => {
    const t = window.factorRun.terminal;
    const box = document.querySelector("#terminal .xterm-screen").getBoundingClientRect();
    return { cols: t.cols, rows: t.rows, width: box.width, height: box.height };
  });
  assert.deepEqual([fit.cols, fit.rows], [80, 25]);
  assert.ok(fit.width <= 640 && fit.height <= 480, JSON.stringify(fit));
  await context.close();
});

test("the whole screen is in the window, a phone's included", async () => {
  const windows = [
    { viewport: { width: 1024, height: 640 } },
    { viewport: { width: 412, height: 800 }, hasTouch: true, isMobile: true },
    { viewport: { width: 360, height: 640 }, hasTouch: true, isMobile: true },
    { viewport: { width: 800, height: 360 }, hasTouch: true, isMobile: true },
  ];
  for (const options of windows) {
    const { context, page } = await openPage("factor3", options);
    await page.waitForFunction(() => window.factorRun.readyAt !== null);
    const fit = await page.evaluate(() => {
      const box = document.querySelector("#terminal .xterm-screen").getBoundingClientRect();
      return { left: box.left, right: box.right, top: box.top, bottom: box.bottom,
        width: document.documentElement.clientWidth, height: document.documentElement.clientHeight };
    });
    const shown = JSON.stringify({ ...options.viewport, ...fit });
    assert.ok(fit.left >= 0 && fit.right <= fit.width, shown);
    assert.ok(fit.top >= 0 && fit.bottom <= fit.height, shown);
    await context.close();
  }
});
