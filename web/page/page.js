// The page around resdiv-find's worker: a form made from the program's own
// option table, the address as the inputs, the program's output as the result.
"use strict";

const PROGRAM = "resdiv-find";
// Options that belong to a terminal, not to this page, which runs one search
// at a time on one thread.
const PAGE_OWNED = new Set(["help", "version", "threads"]);
// The form starts with a plot, drawn inline; an empty field draws none.
const FIRST_PLOT = "plot.svg";
// A search that takes longer than this shows its progress and can be stopped.
const MOMENT_MS = 250;
// The pasted stock list rides in the address up to this many characters.
const MAX_STOCK_IN_ADDRESS = 4000;
// Of a stock file, no more is read than this: the program refuses lists far
// shorter with its own message, and a huge file never fills the page.
const MAX_STOCK_READ = 8 << 20;

const $ = id => document.getElementById(id);
const state = {
  table: null,        // {groups: [{title, options: [{name, metavar, help, default, example}]}]}
  options: new Map(), // name -> option
  worker: null,
  ready: false,
  nextId: 1,
  running: null,      // {id, kind, started, timer, resolve}
  stockName: "stock.txt",
  lastArgs: null,
};

// ---- the worker ----------------------------------------------------------

function startWorker() {
  const url = URL.createObjectURL(new Blob([RESDIV_WORKER_SOURCE], {type: "text/javascript"}));
  const worker = new Worker(url);
  URL.revokeObjectURL(url);
  worker.onmessage = event => {
    const message = event.data;
    if (message.type === "ready") {
      state.ready = true;
      $("run").disabled = false;
      if (state.table) return;  // a fresh worker after Stop
      buildForm(message.table);
      setStatus("");
      showCommand();
      if (fillFromAddress()) run();
    } else if (message.type === "done" && state.running && state.running.id === message.id) {
      const running = state.running;
      finishRunning();
      if (message.broken) restartWorker();
      running.resolve(message);
    }
  };
  worker.onerror = event => {
    const running = state.running;
    restartWorker();
    finishRunning();
    setStatus("The search stopped with an error: " + (event.message || "unknown"));
    if (running) running.resolve(null);
  };
  state.worker = worker;
}

function restartWorker() {
  if (state.worker) state.worker.terminate();
  state.ready = false;
  state.worker = null;
  $("run").disabled = true;
  startWorker();
}

// One request at a time; resolves with the worker's answer.
function request(kind, args) {
  const id = state.nextId++;
  const stock = stockRequest(args);
  return new Promise(resolve => {
    const started = performance.now();
    state.running = {id, kind, started, resolve, timer: setTimeout(showProgress, MOMENT_MS)};
    $("stop").disabled = false;
    $("run").disabled = true;
    const plot = args.indexOf("--plot");
    state.worker.postMessage({type: "run", id, args, stock, plot: plot < 0 ? null : args[plot + 1]});
  });
}

function showProgress() {
  const running = state.running;
  if (!running) return;
  $("progress").hidden = false;
  const seconds = ((performance.now() - running.started) / 1000).toFixed(1);
  setStatus((running.kind === "check" ? "Checking" : "Searching") + "… " + seconds + " s (Stop or Esc ends it)");
  running.timer = setTimeout(showProgress, 100);
}

function finishRunning() {
  if (state.running) clearTimeout(state.running.timer);
  state.running = null;
  $("progress").hidden = true;
  $("stop").disabled = true;
  $("run").disabled = !state.ready;
}

function stop() {
  const running = state.running;
  if (!running) return;
  restartWorker();
  finishRunning();
  setStatus("Stopped after " + ((performance.now() - running.started) / 1000).toFixed(1) + " s.");
  running.resolve(null);
}

// ---- the form --------------------------------------------------------------

function fieldId(name) { return "opt-" + name; }

function buildForm(table) {
  state.table = table;
  const fields = $("fields");
  fields.textContent = "";
  for (const group of table.groups) {
    const options = group.options.filter(o => !PAGE_OWNED.has(o.name));
    if (!options.length) continue;
    const fieldset = document.createElement("fieldset");
    const legend = document.createElement("legend");
    legend.textContent = group.title;
    fieldset.append(legend);
    for (const option of options) {
      state.options.set(option.name, option);
      fieldset.append(option.name === "stock" ? stockField(option) : field(option));
    }
    fields.append(fieldset);
  }
  $("rows-hint").textContent = hasCheck()
    ? "Open a row for its check: every part's power and voltage, the worst case, each limit."
    : "Open a row for its figures, named as in the table's header.";
}

// The program checks one divider when both of its legs are given.
function hasCheck() { return state.options.has("upper") && state.options.has("lower"); }

function describedParts(option) {
  const help = document.createElement("p");
  help.className = "help";
  help.id = "help-" + option.name;
  help.textContent = option.help;
  if (option.example) {
    const example = document.createElement("code");
    example.className = "example";
    example.textContent = option.example;
    help.append(" e.g. ", example);
  }
  const error = document.createElement("p");
  error.className = "error";
  error.id = "err-" + option.name;
  error.hidden = true;
  return [help, error];
}

function labelFor(option) {
  const label = document.createElement("label");
  label.htmlFor = fieldId(option.name);
  const code = document.createElement("code");
  code.textContent = "--" + option.name;
  label.append(code);
  if (option.metavar) label.append(" " + option.metavar);
  return label;
}

function field(option) {
  const box = document.createElement("div");
  box.className = "field";
  const input = document.createElement("input");
  input.id = fieldId(option.name);
  input.name = option.name;
  if (option.metavar) {
    input.type = "text";
    input.spellcheck = false;
    input.autocapitalize = "off";
    if (option.default) input.placeholder = option.default;
    if (option.name === "plot") input.value = input.defaultValue = FIRST_PLOT;
  } else {
    input.type = "checkbox";
  }
  const [help, error] = describedParts(option);
  input.setAttribute("aria-describedby", help.id + " " + error.id);
  input.addEventListener("input", () => clearError(option.name));
  box.append(labelFor(option), input, help, error);
  return box;
}

// The stock list: pasted, or read from a local file that never leaves the machine.
function stockField(option) {
  const box = document.createElement("div");
  box.className = "field stock";
  const text = document.createElement("textarea");
  text.id = fieldId(option.name);
  text.name = option.name;
  text.rows = 4;
  text.spellcheck = false;
  text.placeholder = "10k\n22k\n47k";
  const [help, error] = describedParts(option);
  help.textContent = option.help + ": paste the list here, one value a line, or load a file.";
  const fileLabel = document.createElement("label");
  fileLabel.htmlFor = "stock-file";
  fileLabel.textContent = "Load a stock file";
  const file = document.createElement("input");
  file.type = "file";
  file.id = "stock-file";
  file.accept = ".txt,.csv,text/plain";
  file.addEventListener("change", () => {
    const chosen = file.files[0];
    if (!chosen) return;
    const reader = new FileReader();
    reader.onload = () => {
      text.value = reader.result;
      state.stockName = safeFileName(chosen.name);
      clearError(option.name);
    };
    reader.onerror = () => showError(option.name, "cannot read " + chosen.name);
    reader.readAsText(chosen.slice(0, MAX_STOCK_READ));
  });
  text.addEventListener("input", () => clearError(option.name));
  text.setAttribute("aria-describedby", help.id + " " + error.id);
  box.append(labelFor(option), text, fileLabel, file, help, error);
  return box;
}

// A file's name as the command line shows it and the worker stores it: only
// its last part, only plain characters, so that no name can reach elsewhere.
function safeFileName(name) {
  const base = String(name).split(/[\\/]/).pop();
  return /^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$/.test(base) ? base : "stock.txt";
}

function inputOf(name) { return $(fieldId(name)); }

function valueOf(option) {
  const input = inputOf(option.name);
  if (!input) return null;
  if (input.type === "checkbox") return input.checked ? "" : null;
  const value = input.value.trim();
  return value === "" ? null : value;
}

// The form as the command line's words, in the table's order.
function formArgs() {
  const args = [];
  for (const option of state.options.values()) {
    const value = valueOf(option);
    if (value === null) continue;
    if (option.name === "stock") args.push("--stock", state.stockName);
    else if (!option.metavar) args.push("--" + option.name);
    else args.push("--" + option.name, value);
  }
  return args;
}

function stockRequest(args) {
  const at = args.indexOf("--stock");
  if (at < 0) return null;
  return {name: args[at + 1], text: inputOf("stock").value};
}

// ---- the address and the command line --------------------------------------

function addressOf() {
  const parts = [];
  for (const option of state.options.values()) {
    const value = valueOf(option);
    if (value === null) continue;
    if (option.name === "stock") {
      parts.push("stock=" + encodeURIComponent(state.stockName));
      if (value.length <= MAX_STOCK_IN_ADDRESS) parts.push("stocklist=" + encodeURIComponent(inputOf("stock").value));
    } else {
      parts.push(encodeURIComponent(option.name) + (option.metavar ? "=" + encodeURIComponent(value) : ""));
    }
  }
  return parts.join("&");
}

// Fills the form from "#vin=24&vout=3&load=10k"; true when it held inputs.
function fillFromAddress() {
  const hash = location.hash.replace(/^#/, "");
  if (!hash) return false;
  // The link holds every input: what it does not name is left empty.
  for (const name of state.options.keys()) {
    clearError(name);
    const input = inputOf(name);
    if (input.type === "checkbox") input.checked = false; else input.value = "";
  }
  state.stockName = "stock.txt";
  const ignored = [];
  let any = false;
  let stockList = null;
  for (const part of hash.split("&")) {
    if (!part) continue;
    const eq = part.indexOf("=");
    let name, value;
    try {
      name = decodeURIComponent(eq < 0 ? part : part.slice(0, eq));
      value = eq < 0 ? "" : decodeURIComponent(part.slice(eq + 1));
    } catch (e) {
      ignored.push(part);
      continue;
    }
    if (name === "stocklist") { stockList = value; continue; }
    const option = state.options.get(name);
    if (!option) { ignored.push(name); continue; }
    const input = inputOf(name);
    if (name === "stock") state.stockName = safeFileName(value);
    else if (input.type === "checkbox") input.checked = value !== "0";
    else input.value = value;
    any = true;
  }
  if (ignored.length) setStatus("Not an option of " + PROGRAM + ", left out: " + ignored.join(", "));
  if (hash.split("&").some(p => p.startsWith("stock="))) {
    if (stockList === null) {
      // Too long for the link when it was made: only its name came along.
      showError("stock", "the link names " + state.stockName + " but does not hold its list: paste it or load the file");
      return false;
    }
    inputOf("stock").value = stockList;
  }
  return any;
}

// A word as a POSIX shell reads it back: plain words bare, others in single quotes.
function shellWord(word) {
  if (/^[A-Za-z0-9._%+:,\/=@-]+$/.test(word)) return word;
  return "'" + word.replace(/'/g, "'\\''") + "'";
}

function commandLine(args) {
  return [PROGRAM, ...args].map(shellWord).join(" ");
}

function showCommand() {
  $("cmdline").textContent = commandLine(formArgs());
}

// ---- messages at their fields ----------------------------------------------

function showError(name, message) {
  const error = $("err-" + name);
  if (!error) return false;
  error.textContent = message;
  error.hidden = false;
  inputOf(name).setAttribute("aria-invalid", "true");
  return true;
}

function clearError(name) {
  const error = $("err-" + name);
  if (!error) return;
  error.hidden = true;
  error.textContent = "";
  inputOf(name).removeAttribute("aria-invalid");
}

// "resdiv-find: invalid argument '4k7k' for '--load': two multipliers" goes
// to the field of --load; a message naming two options goes to both.  A
// message about the stock file names the file: it goes to the stock list.
function placeMessages(stderr) {
  const lines = stderr.split("\n").filter(l => l && !l.startsWith("Try '"));
  let placed = false;
  let first = null;
  for (const line of lines) {
    const message = line.startsWith(PROGRAM + ": ") ? line.slice(PROGRAM.length + 2) : line;
    const names = [...message.matchAll(/'--([a-z0-9-]+)'/g)].map(m => m[1]).filter(n => state.options.has(n));
    if (!names.length && state.options.has("stock") && message.startsWith(state.stockName + ":")) names.push("stock");
    for (const name of new Set(names)) {
      if (showError(name, message)) {
        placed = true;
        if (!first) first = name;
      }
    }
  }
  if (first) inputOf(first).focus();
  return placed;
}

// ---- results ----------------------------------------------------------------

function setStatus(text) { $("status").textContent = text; }

function clearResults() {
  $("results").hidden = true;
  $("table").textContent = "";
  for (const id of ["output", "notes", "plot", "save-list"]) $(id).hidden = true;
  const image = $("plot-image");
  if (image.src) URL.revokeObjectURL(image.src);
  image.removeAttribute("src");
  const list = $("list-save");
  if (list.href.startsWith("blob:")) URL.revokeObjectURL(list.href);
  list.href = "#";
}

function splitCells(line) { return line.trim().split(/\s+/); }

// The table as the command line prints it: any lines above it as they are,
// the header, then each row as a line of its own that opens to the row's check.
function showTable(stdout) {
  const lines = stdout.split("\n").filter(l => l.length);
  const table = $("table");
  const headAt = lines.findIndex(l => /^\s*rank\s/.test(l));
  if (headAt > 0) {
    const above = document.createElement("pre");
    above.className = "above";
    above.textContent = lines.slice(0, headAt).join("\n");
    table.append(above);
  }
  if (headAt < 0) {
    $("output").textContent = stdout;
    $("output").hidden = false;
    return;
  }
  const head = document.createElement("pre");
  head.className = "head";
  head.textContent = lines[headAt];
  table.append(head);
  const columns = splitCells(lines[headAt]);
  for (const line of lines.slice(headAt + 1)) {
    const row = document.createElement("details");
    row.className = "row";
    const summary = document.createElement("summary");
    summary.textContent = line;
    row.append(summary);
    const cells = splitCells(line);
    row.addEventListener("toggle", () => { if (row.open && !row.dataset.filled) fillRow(row, columns, cells); });
    table.append(row);
  }
}

function column(columns, cells, name) {
  const at = columns.indexOf(name);
  return at < 0 ? null : cells[at];
}

// The check of one divider: the program's own check with both legs fixed
// where it has one, else the row's figures.
async function fillRow(row, columns, cells) {
  row.dataset.filled = "1";
  const body = document.createElement("div");
  body.className = "check";
  row.append(body);
  const upper = column(columns, cells, "upper");
  const lower = column(columns, cells, "lower");
  if (hasCheck() && upper && lower && !state.running) {
    const args = checkArgs(state.lastArgs || formArgs(), upper, lower);
    const answer = await request("check", args);
    if (answer) {
      const cmd = document.createElement("p");
      cmd.className = "hint";
      cmd.textContent = commandLine(args);
      const pre = document.createElement("pre");
      pre.textContent = answer.stdout.replace(/\n$/, "");
      body.append(cmd, pre);
      if (answer.stderr) {
        const notes = document.createElement("pre");
        notes.className = "check-notes";
        notes.textContent = answer.stderr.replace(/\n$/, "");
        body.append(notes);
      }
      const divider = upper + " / " + lower;
      setStatus(answer.code === 0 ? "Checked " + divider + ": every limit met."
                : answer.code === 1 ? "Checked " + divider + ": not every limit met."
                : "The check of " + divider + " ended with exit " + answer.code + ".");
      return;
    }
  }
  const list = document.createElement("dl");
  columns.forEach((name, i) => {
    const dt = document.createElement("dt");
    dt.textContent = name;
    const dd = document.createElement("dd");
    dd.textContent = cells[i] ?? "";
    list.append(dt, dd);
  });
  body.append(list);
}

// The search's words with both legs fixed to the row's: the same limits, and
// none of the outputs a check of one divider does not write.
function checkArgs(args, upper, lower) {
  const dropped = new Set(["--upper", "--lower", "--format", "--plot"]);
  const kept = [];
  for (let i = 0; i < args.length; i++) {
    const option = state.options.get(args[i].slice(2));
    const takesValue = option && option.metavar;
    if (dropped.has(args[i])) { if (takesValue) i++; continue; }
    kept.push(args[i]);
    if (takesValue) kept.push(args[++i]);
  }
  return [...kept, "--upper", upper, "--lower", lower];
}

function showAnswer(answer, args) {
  const format = args.includes("--format") ? args[args.indexOf("--format") + 1] : "table";
  const seconds = (answer.ms / 1000).toFixed(2);
  if (answer.stdout) {
    $("results").hidden = false;
    if (format === "table") showTable(answer.stdout);
    else {
      $("output").textContent = answer.stdout;
      $("output").hidden = false;
    }
    // The list as the command line writes it, to keep or to open elsewhere.
    const types = {table: ["txt", "text/plain"], csv: ["csv", "text/csv"], json: ["json", "application/json"]};
    const [extension, type] = types[format] || ["txt", "text/plain"];
    $("list-save").href = URL.createObjectURL(new Blob([answer.stdout], {type}));
    $("list-save").download = "dividers." + extension;
    $("list-save").textContent = "Save the list (dividers." + extension + ")";
    $("save-list").hidden = false;
  }
  if (answer.stderr) {
    $("results").hidden = false;
    $("notes").textContent = answer.stderr.replace(/\n$/, "");
    $("notes").hidden = false;
  }
  if (answer.svg) {
    const url = URL.createObjectURL(new Blob([answer.svg], {type: "image/svg+xml"}));
    $("plot-image").src = url;
    $("plot-image").alt = "The plot of " + commandLine(args);
    $("plot-save").href = url;
    $("plot-save").download = args[args.indexOf("--plot") + 1].split("/").pop();
    $("plot").hidden = false;
  }
  const rows = $("table").querySelectorAll("details.row").length;
  if (answer.code === 0) setStatus(rows ? rows + (rows === 1 ? " row" : " rows") + " in " + seconds + " s." : "Done in " + seconds + " s.");
  else if (answer.code === 1) setStatus("No list (exit 1) after " + seconds + " s: see the note below.");
  else setStatus(PROGRAM + " ended with exit " + answer.code + ".");
}

async function run() {
  if (!state.ready || state.running) return;
  for (const name of state.options.keys()) clearError(name);
  clearResults();
  const args = formArgs();
  const address = addressOf();
  history.replaceState(null, "", address ? "#" + address : location.pathname + location.search);
  showCommand();
  document.title = commandLine(args);
  state.lastArgs = args;
  const answer = await request("search", args);
  if (!answer) return;
  if (answer.code === 2) {
    // A usage error: nothing was searched; the message goes to its field.
    if (!placeMessages(answer.stderr)) {
      $("results").hidden = false;
      $("notes").textContent = answer.stderr.replace(/\n$/, "");
      $("notes").hidden = false;
    }
    setStatus("Nothing run: " + answer.stderr.split("\n")[0]);
    return;
  }
  showAnswer(answer, args);
}

async function copyCommand() {
  const text = $("cmdline").textContent;
  try {
    await navigator.clipboard.writeText(text);
    setStatus("Copied.");
  } catch (e) {
    // No clipboard from file:// in some browsers: select it for Ctrl+C.
    const range = document.createRange();
    range.selectNodeContents($("cmdline"));
    getSelection().removeAllRanges();
    getSelection().addRange(range);
    setStatus("Selected: press Ctrl+C to copy.");
  }
}

// ---- start ------------------------------------------------------------------

$("form").addEventListener("submit", event => { event.preventDefault(); run(); });
$("form").addEventListener("input", showCommand);
$("form").addEventListener("reset", () => {
  state.stockName = "stock.txt";
  setTimeout(() => { for (const name of state.options.keys()) clearError(name); showCommand(); }, 0);
});
$("stop").addEventListener("click", stop);
document.addEventListener("keydown", event => { if (event.key === "Escape" && state.running) stop(); });
$("copy").addEventListener("click", copyCommand);
window.addEventListener("hashchange", () => { if (state.ready && !state.running && fillFromAddress()) run(); });
setStatus("Loading the search…");
startWorker();
