// The pages' figures, a benchmark and not a test: per page the bytes a visit
// transfers, gzipped as a static host would serve them (the module the
// browser picks, and the fallback module's page beside it); the time from
// navigation to the prompt (the program's first wait for keys) on the
// loopback, the median of several visits; the main thread's busy share while
// the program waits for a key for 5 s; and the search for 9999991 in the page
// (from the write of the wait line to the next write), each module, with the
// page's longest task meanwhile (the search runs in a worker).
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { execFileSync } from "node:child_process";
import { chromium } from "playwright-core";

const here = fileURLToPath(new URL(".", import.meta.url));
const site = process.env.FACTOR_SITE ?? join(here, "../../build-web/site");
const visits = 7;
const programs = ["factor1", "factor2", "factor3", "factor4"];

const gz = (file) => gzipSync(readFileSync(join(site, file)), { level: 9 }).length;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const simdSite = readFileSync(join(site, "factor1.html"), "utf8").includes('data-simd="yes"');

console.log("bytes per page, gzipped (html, xterm.js and .css, page.js and .css, worker.js, module .js and .wasm):");
const shared = ["xterm.js", "xterm.css", "page.js", "page.css", "worker.js"].reduce((n, f) => n + gz(f), 0);
for (const p of programs) {
  const page = gz(`${p}.html`) + shared;
  const plain = page + gz(`${p}.js`) + gz(`${p}.wasm`);
  const line = [`  ${p}: ${(plain / 1024).toFixed(1)} KiB without SIMD128`];
  if (simdSite) line.push(`${((page + gz(`simd/${p}.js`) + gz(`simd/${p}.wasm`)) / 1024).toFixed(1)} KiB with`);
  line.push(`(of which xterm.js ${(gz("xterm.js") / 1024).toFixed(1)} KiB)`);
  console.log(line.join(", "));
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm" };
const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
  try {
    const body = readFileSync(join(site, path));
    response.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath, args, headless: true });

// One visit: a fresh context (no cache), the time to the prompt.
async function visit(url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.factorRun && window.factorRun.readyAt !== null);
  return { context, page, ready: await page.evaluate(() => window.factorRun.readyAt) };
}

console.log(`navigation to the prompt on the loopback, median of ${visits} fresh visits:`);
for (const p of programs) {
  const times = [];
  for (let v = 0; v < visits; v++) {
    const { context, ready } = await visit(`${origin}/${p}.html`);
    times.push(ready);
    await context.close();
  }
  console.log(`  ${p}: ${median(times).toFixed(0)} ms (fastest ${Math.min(...times).toFixed(0)}, slowest ${Math.max(...times).toFixed(0)})`);
}

console.log("the main thread while factor2 waits for a key, 5 s:");
{
  const { context, page } = await visit(`${origin}/factor2.html`);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const busy = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return metrics.find((m) => m.name === "TaskDuration").value;
  };
  const before = await busy();
  const start = Date.now();
  await page.waitForTimeout(5000);
  const share = ((await busy()) - before) / ((Date.now() - start) / 1000);
  console.log(`  busy ${(share * 100).toFixed(2)} % of the time`);
  await context.close();
}

console.log("the search for 9999991 in factor2's page (wait line to the next write), median of 5:");
for (const query of simdSite ? ["", "?simd=no"] : [""]) {
  const times = [];
  let module = "";
  let longest = 0;
  for (let v = 0; v < 5; v++) {
    const { context, page } = await visit(`${origin}/factor2.html${query}`);
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push(e.duration);
      }).observe({ type: "longtask" });
      window.factorRun.terminal.input("9999991\r", true);
    });
    await page.waitForFunction(() => window.factorRun.writes.length >= 3);
    await page.waitForTimeout(100);
    longest = Math.max(longest, ...(await page.evaluate(() => window.longTasks)));
    const run = await page.evaluate(() => ({ module: window.factorRun.module, writes: window.factorRun.writes }));
    module = run.module;
    const writes = run.writes;
    // writes: the prompt, the echo and wait line, then the lists.
    const wait = writes.findIndex((w, i) => i > 0 && w.bytes > 0);
    times.push(writes[wait + 1].at - writes[wait].at);
    await context.close();
  }
  console.log(`  ${module}: ${median(times).toFixed(1)} ms; the page's longest task meanwhile ` +
    (longest > 0 ? `${longest.toFixed(0)} ms` : "under 50 ms (none reported)"));
}
await browser.close();
server.close();
