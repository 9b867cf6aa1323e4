// One run of a program's module in a worker, so that the page stays
// responsive while the program computes: the typed bytes come from the page
// as messages, already through its line discipline (web/page.js), and the
// program's output, its restore bytes, its interrupt setting, its first wait
// for keys and its end go back as messages. The module side of the exchange
// is console/browser/platform.cpp.
"use strict";

const moduleName = new URL(self.location.href).searchParams.get("module");
const program = moduleName.split("/").pop();
importScripts(moduleName + ".js");

// The bytes the program has not read yet, and its wait for them.
const io = {
  module: null,
  queue: [],
  waiter: null,
  timer: null,
  finished: false,
  ready: false,

  // Hands the queued bytes, or `code` (-1 a signal, 0 the time ran out), to
  // the waiting program.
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
  },

  // The program waits for keys, up to timeoutMs (-1: no limit); no timer
  // runs while it waits without a limit.
  waitForKeys(timeoutMs, done) {
    if (this.finished) return;
    if (!this.ready) {
      this.ready = true;
      postMessage({ ready: true });
    }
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
  },

  // Bytes the program's buffer had no room for, first in the queue again.
  unread(bytes) {
    if (bytes.length > 0) this.queue.unshift(...bytes);
  },

  interruptMode(module, mode) {
    this.module = module;
    postMessage({ mode });
  },
  write(bytes) {
    postMessage({ write: bytes }, [bytes.buffer]);
  },
  restore(bytes) {
    postMessage({ restore: bytes }, [bytes.buffer]);
  },
  ended(status) {
    this.finished = true;
    this.waiter = null;
    if (this.timer !== null) clearTimeout(this.timer);
    postMessage({ ended: status });
  },
};

// A signal is taken before the bytes typed with it, as a terminal's line
// discipline sends it the moment its key is typed.
self.onmessage = (event) => {
  const { keys, signal } = event.data;
  if (io.finished) return;
  if (signal) {
    io.module._factor_page_signal(signal);
    if (io.finished) return;
    io.wake(-1);
  }
  if (keys && keys.length > 0) {
    for (const b of keys) io.queue.push(b);
    io.wake(null);
  }
};

// The module's script finds its .wasm beside itself, not beside this worker.
const folder = moduleName.includes("/") ? moduleName.slice(0, moduleName.lastIndexOf("/") + 1) : "";
self[program + "Program"]({
  factorPage: io,
  locateFile: (path) => folder + path,
  print: () => {},
  printErr: (text) => console.warn(text),
});
