// The worker: runs resdiv-find's own main() on the arguments the page sends,
// so a long search never holds up the page, and the page can end it by
// terminating this worker.  Follows the emscripten module, createResdivFind.
//
// Messages in:  {type: "run", id, args: [...], stock: {name, text} | null, plot: name | null}
// Messages out: {type: "ready", table}  the option table, once the module runs
//               {type: "done", id, code, stdout, stderr, svg, ms}
"use strict";

// Standard output and error, byte for byte, as the program writes them.
class Bytes {
  constructor() { this.buffer = new Uint8Array(1 << 16); this.length = 0; }
  push(byte) {
    if (this.length === this.buffer.length) {
      const grown = new Uint8Array(this.buffer.length * 2);
      grown.set(this.buffer);
      this.buffer = grown;
    }
    this.buffer[this.length++] = byte;
  }
  take() {
    const text = new TextDecoder().decode(this.buffer.subarray(0, this.length));
    this.length = 0;
    return text;
  }
}

const stdout = new Bytes();
const stderr = new Bytes();
// The stock list is written into WORK_DIR, the program's current directory,
// under the name the command line shows, and the plot is read back from
// there under the name given to --plot.  Each run starts with it empty.
const WORK_DIR = "/work";

let module = null;
const pending = [];

createResdivFind({
  noInitialRun: true,
  preRun: [m => m.FS.init(null, b => { if (b !== null) stdout.push(b); }, b => { if (b !== null) stderr.push(b); })],
}).then(m => {
  module = m;
  m.FS.mkdir(WORK_DIR);
  m.FS.chdir(WORK_DIR);
  const table = JSON.parse(m.UTF8ToString(m._resdiv_find_option_table()));
  postMessage({type: "ready", table});
  while (pending.length) run(pending.shift());
});

function removeIfThere(path) {
  try { module.FS.unlink(path); } catch (e) { /* not there */ }
}

function run(request) {
  const FS = module.FS;
  for (const name of FS.readdir(WORK_DIR)) if (name !== "." && name !== "..") removeIfThere(WORK_DIR + "/" + name);
  const args = request.args;
  if (request.stock) FS.writeFile(WORK_DIR + "/" + request.stock.name, request.stock.text);
  const start = performance.now();
  let code;
  try {
    code = module.callMain(args);
  } catch (e) {
    // An abort inside the module: the page says so and starts a fresh worker.
    stderr.take();
    postMessage({type: "done", id: request.id, code: -1, stdout: stdout.take(),
                 stderr: "resdiv-find stopped: " + e, svg: null, ms: performance.now() - start, broken: true});
    return;
  }
  const ms = performance.now() - start;
  let svg = null;
  if (request.plot && code === 0) {
    try { svg = FS.readFile(request.plot, {encoding: "utf8"}); } catch (e) { /* no plot written */ }
  }
  postMessage({type: "done", id: request.id, code, stdout: stdout.take(), stderr: stderr.take(), svg, ms});
}

onmessage = event => {
  if (event.data.type !== "run") return;
  if (module) run(event.data); else pending.push(event.data);
};
