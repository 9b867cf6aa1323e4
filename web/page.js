// The page of one program: its terminal (xterm.js, 80 x 25, the DOM renderer,
// the font scaled to the window), the line discipline a terminal would apply
// to the typed bytes, the program's module in a worker (web/worker.js; the
// SIMD build where the browser validates SIMD128, else the other), its end
// and a fresh run.
"use strict";

(function () {
  const program = document.documentElement.dataset.program;
  const holder = document.getElementById("terminal");
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");

  // A module of one function that returns a SIMD128 constant: valid only
  // where the browser has SIMD128, which then takes the SIMD build.
  const simdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 22, 1, 20, 0, 253, 12,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11,
  ]);
  // "?simd=no" asks for the module without SIMD128 where both would run.
  const simdBuilt = document.documentElement.dataset.simd === "yes";
  const simdWanted = new URLSearchParams(window.location.search).get("simd") !== "no";
  const simd = simdBuilt && simdWanted && WebAssembly.validate(simdProbe);
  // The SIMD build's files stand in simd/ under the same names; the module's
  // script finds its .wasm beside itself.
  const moduleName = (simd ? "simd/" : "") + program;

  // The interrupt key's settings, as the program chose them at its start.
  const EndsProcess = 0;
  const Break = 1;
  const SIGINT = 2;
  const SIGQUIT = 3;
  const encoder = new TextEncoder();

  // One run: the page's side of the terminal's line discipline, and the
  // program's module in a worker (web/worker.js), so that the page stays
  // responsive while it computes.
  class PageRun {
    constructor(terminal, onEnd) {
      this.terminal = terminal;
      this.onEnd = onEnd;
      this.worker = null;
      this.mode = null; // unknown until the program takes the console
      this.raw = []; // typed before the mode was known
      this.restoreBytes = new Uint8Array(0);
      this.finished = false;
    }

    start(name) {
      this.worker = new Worker("worker.js?module=" + encodeURIComponent(name));
      this.worker.onmessage = (event) => this.message(event.data);
      this.worker.onerror = (event) => console.warn(event.message);
    }

    // A message of the program's worker.
    message(m) {
      if (this.finished) return;
      if (m.write) {
        window.factorRun.writes.push({ at: performance.now(), bytes: m.write.length });
        this.terminal.write(m.write);
      } else if (m.restore) {
        this.restoreBytes = m.restore;
      } else if ("mode" in m) {
        this.mode = m.mode;
        const raw = this.raw;
        this.raw = [];
        this.discipline(raw);
      } else if (m.ready) {
        window.factorRun.readyAt = performance.now();
      } else if ("ended" in m) {
        this.end(m.ended);
      }
    }

    // Bytes typed or pasted at the terminal.
    type(text) {
      if (this.finished) return;
      const bytes = encoder.encode(text);
      if (this.mode === null) {
        for (const b of bytes) this.raw.push(b);
        return;
      }
      this.discipline(bytes);
    }

    // What a terminal's line discipline does with typed bytes under the
    // program's interrupt setting: Ctrl-C and Ctrl-\ end the run as their
    // signals do, or Ctrl-C counts as Ctrl-Break; Ctrl-Z does nothing where it
    // would suspend (a page has no job control); every other byte is a key.
    discipline(bytes) {
      let keys = [];
      for (const b of bytes) {
        if (this.mode === EndsProcess && (b === 3 || b === 0x1c)) {
          const signal = b === 3 ? SIGINT : SIGQUIT;
          this.interrupt(signal);
          return;
        } else if (this.mode === EndsProcess && b === 0x1a) {
          // dropped: no suspension
        } else if (this.mode === Break && b === 3) {
          this.post(keys, SIGINT);
          keys = [];
        } else {
          keys.push(b);
        }
      }
      if (keys.length > 0) this.post(keys, 0);
    }

    // Keys for the program, and a signal it takes before them.
    post(keys, signal) {
      this.worker.postMessage({ keys: Uint8Array.from(keys), signal });
    }

    // A signal that ends the run ends it at once, whether the program waits
    // or computes, as the signal would: the keys typed before it stay
    // unread, and the terminal gets the restore bytes the program last told
    // (a waiting program holds no output).
    interrupt(signal) {
      this.worker.terminate();
      this.terminal.write(this.restoreBytes);
      this.end(128 + signal);
    }

    // The run ended with `status`: no more keys; the page says so.
    end(status) {
      this.finished = true;
      this.worker.terminate();
      this.terminal.options.disableStdin = true;
      // The last output is shown before the status is.
      this.terminal.write(new Uint8Array(0), () => this.onEnd(status));
    }

    stop() {
      this.finished = true;
      if (this.worker !== null) this.worker.terminate();
    }
  }

  // The largest font at which 80 x 25 cells fit the window.
  function fitFont(terminal) {
    const probe = document.createElement("span");
    probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font-size:100px";
    probe.style.fontFamily = terminal.options.fontFamily;
    probe.textContent = "W".repeat(20);
    document.body.appendChild(probe);
    const cellWidth = probe.getBoundingClientRect().width / 20 / 100;
    document.body.removeChild(probe);
    const reserved = statusLine.parentElement.getBoundingClientRect().height + 16;
    // The layout's width, not the window's: on a phone the window widens
    // (zooms out) while the screen is too wide, so it would keep it too wide.
    const page = document.documentElement;
    const byWidth = (page.clientWidth - 16) / (80 * cellWidth);
    const byHeight = (page.clientHeight - reserved) / (25 * 1.2);
    terminal.options.fontSize = Math.max(6, Math.floor(Math.min(byWidth, byHeight)));
  }

  let current = null;

  // Starts a fresh run on a fresh screen.
  function run() {
    if (current !== null) {
      current.run.stop();
      current.terminal.dispose();
    }
    statusLine.textContent = "";
    againButton.hidden = true;
    const terminal = new Terminal({
      cols: 80,
      rows: 25,
      scrollback: 0,
      fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace",
      cursorBlink: false,
      // Black is black, as on a PC's screen (factor3's light grey on black).
      theme: { background: "#000000", black: "#000000" },
    });
    const run = new PageRun(terminal, (status) => {
      statusLine.textContent = program + " ended with exit status " + status;
      againButton.hidden = false;
      window.factorRun.status = status;
    });
    current = { terminal, run };
    // The run as the page tests and the figures read it: the terminal, the
    // status at the end, the module, when the program first waited for keys,
    // and the time and size of each write.
    window.factorRun = { terminal, status: null, module: moduleName, readyAt: null, writes: [] };
    terminal.onData((text) => run.type(text));
    terminal.open(holder);
    fitFont(terminal);
    terminal.focus();
    run.start(moduleName);
  }

  window.addEventListener("resize", () => {
    if (current !== null) fitFont(current.terminal);
  });
  // A tap on the terminal brings up the on-screen keyboard.
  holder.addEventListener("pointerup", () => {
    if (current !== null) current.terminal.focus();
  });
  againButton.addEventListener("click", run);
  run();
})();
