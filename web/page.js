// The page of one program: its terminal (xterm.js, 80 x 25, the DOM renderer,
// the font scaled to the window), the typed bytes' queue and the line
// discipline a terminal would apply to them, the program's module (with the
// SIMD fill where the browser validates SIMD128, else without), its end and a
// fresh run. The module side of this exchange is console/browser/backend.cpp.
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

  // The bytes typed at one run's terminal, from the page's start on, and the
  // program's wait for them.
  class PageIo {
    constructor(terminal, onEnd) {
      this.terminal = terminal;
      this.onEnd = onEnd;
      this.module = null;
      this.mode = null; // unknown until the program takes the console
      this.raw = []; // typed before the mode was known
      this.queue = [];
      this.waiter = null;
      this.timer = null;
      this.finished = false;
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
      for (const b of bytes) {
        if (this.finished) return;
        if (this.mode === EndsProcess && (b === 3 || b === 0x1c)) {
          this.module._factor_page_signal(b === 3 ? SIGINT : SIGQUIT);
        } else if (this.mode === EndsProcess && b === 0x1a) {
          // dropped: no suspension
        } else if (this.mode === Break && b === 3) {
          this.module._factor_page_signal(SIGINT);
          this.wake(-1);
        } else {
          this.queue.push(b);
        }
      }
      if (this.queue.length > 0) this.wake(null);
    }

    // Called by the program when it takes the console.
    interruptMode(module, mode) {
      this.module = module;
      this.mode = mode;
      const raw = this.raw;
      this.raw = [];
      this.discipline(raw);
    }

    // Hands the queued bytes, or `code` (-1 a signal, 0 the time ran out),
    // to the waiting program.
    wake(code) {
      const waiter = this.waiter;
      if (waiter === null) return;
      if (code === null && this.queue.length === 0) return;
      this.waiter = null;
      if (this.timer !== null) {
        clearTimeout(this.timer);
        this.timer = null;
      }
      if (code !== null) {
        waiter(code);
        return;
      }
      const bytes = Uint8Array.from(this.queue);
      this.queue = [];
      waiter(bytes);
    }

    // The program waits for keys, up to timeoutMs (-1: no limit); no timer
    // runs while it waits without a limit.
    waitForKeys(timeoutMs, done) {
      if (this.finished) return;
      if (window.factorRun.readyAt === null) window.factorRun.readyAt = performance.now();
      this.waiter = done;
      if (this.queue.length > 0) {
        this.wake(null);
        return;
      }
      if (timeoutMs >= 0) {
        this.timer = setTimeout(() => {
          this.timer = null;
          this.wake(0);
        }, timeoutMs);
      }
    }

    // Bytes the program's buffer had no room for, first in the queue again.
    unread(bytes) {
      if (bytes.length > 0) this.queue.unshift(...bytes);
    }

    // The program's output, bytes as a terminal gets them; the time of each
    // write is kept for the pages' figures.
    write(bytes) {
      window.factorRun.writes.push({ at: performance.now(), bytes: bytes.length });
      this.terminal.write(bytes);
    }

    // The run ended with `status`: no more keys; the page says so.
    ended(status) {
      this.finished = true;
      this.waiter = null;
      if (this.timer !== null) clearTimeout(this.timer);
      this.terminal.options.disableStdin = true;
      // The last output is shown before the status is.
      this.terminal.write(new Uint8Array(0), () => this.onEnd(status));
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
    const byWidth = (window.innerWidth - 16) / (80 * cellWidth);
    const byHeight = (window.innerHeight - reserved) / (25 * 1.2);
    terminal.options.fontSize = Math.max(6, Math.floor(Math.min(byWidth, byHeight)));
  }

  // Loads the module's script once; its factory makes one instance per run.
  const factory = new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = moduleName + ".js";
    script.onload = () => resolve(window[program + "Program"]);
    script.onerror = reject;
    document.head.appendChild(script);
  });

  // Every exit of the module ends through the page's `ended`; an exit status
  // raised by the runtime is not an error of the page.
  window.addEventListener("error", (event) => {
    if (event.error && event.error.name === "ExitStatus") event.preventDefault();
  });

  let current = null;

  // Starts a fresh run on a fresh screen.
  function run() {
    if (current !== null) current.terminal.dispose();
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
    const io = new PageIo(terminal, (status) => {
      statusLine.textContent = program + " ended with exit status " + status;
      againButton.hidden = false;
      window.factorRun.status = status;
    });
    current = { terminal, io };
    window.factorRun = { terminal, status: null, module: moduleName, readyAt: null, writes: [] };
    terminal.onData((text) => io.type(text));
    terminal.open(holder);
    fitFont(terminal);
    terminal.focus();
    factory.then((make) =>
      make({
        factorPage: io,
        print: () => {},
        printErr: (text) => console.warn(text),
      })
    );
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
