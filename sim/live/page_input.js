// The live page's inputs: keys to the game, the controls and events, the
// legend. Loaded first; the other scripts use its helpers ($, send, svgEl).
"use strict";
// What the page may send and offer, as the server states it (GET
// /api/tables): keys {key, browser, label, action}, events {event, argument,
// needs, group, label, title}, controls {control, needs_game}, speeds
// {speed, label}, break_kinds {kind, label}, wanted_levels, screen_sizes
// [width, height]. The page's buttons and choices are built from them.
let tables = { keys: [], events: [], controls: [], speeds: [], break_kinds: [], wanted_levels: [], screen_sizes: [] };
// Browser keys (KeyboardEvent.code) to the plugin's keys, by their scenario names.
const keyOf = new Map();
const $ = (id) => document.getElementById(id);
const SVGNS = "http://www.w3.org/2000/svg";

let token = "";
let role = "";
let run = -1, svgId = -1, tlAt = 0, logAt = 0;
let state = {};
const held = new Map(); // browser code -> plugin key name

function svgEl(name, attrs, text) {
  const el = document.createElementNS(SVGNS, name);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
  if (text !== undefined) el.textContent = text;
  return el;
}

// Why the last input was refused: shown until the next one is sent, beside
// the form it came from (a break point's, or going back to one, under the
// break point form, where the eye is; any other in the events section).
let refusal = "";
let noticeAt = "notice";
function showNotice(text) {
  for (const id of ["notice", "break-note"]) $(id).textContent = id === noticeAt ? text : "";
}
async function send(input) {
  refusal = "";
  noticeAt = input.type === "break" || input.action === "back-to-break" ? "break-note" : "notice";
  showNotice("");
  try {
    const reply = await fetch("/api/input", {
      method: "POST", headers: { "Content-Type": "application/json", "X-Varnel-Token": token },
      body: JSON.stringify(input) });
    if (!reply.ok) refusal = (await reply.json()).error || ("refused: " + reply.status);
  } catch (e) { refusal = "the session does not answer"; }
  if (refusal) showNotice(refusal);
}

// The legend, with the keys held now lit.
function drawLegend() {
  const table = $("legend");
  table.replaceChildren();
  const names = new Set(held.values());
  for (const { key, label, action } of tables.keys) {
    const tr = document.createElement("tr");
    if (names.has(key)) tr.className = "held";
    tr.append(Object.assign(document.createElement("td"), { textContent: label }),
              Object.assign(document.createElement("td"), { textContent: action }));
    table.append(tr);
  }
}

// The tables, asked again each second until the server answers.
async function loadTables() {
  for (;;) {
    let why = "The session has ended (varnel-sim --live is not running).";
    try {
      const reply = await fetch("/api/tables");
      if (reply.ok) { tables = await reply.json(); break; }
      why = (await reply.json()).error || why;
    } catch (e) { /* asked again below */ }
    $("failure").textContent = why;
    await new Promise((done) => setTimeout(done, 1000));
  }
  $("failure").textContent = "";
  for (const { key, browser } of tables.keys) for (const code of browser) keyOf.set(code, key);
  buildChoices();
}

function element(tag, props, data) {
  const el = Object.assign(document.createElement(tag), props);
  Object.assign(el.dataset, data || {});
  return el;
}
// What an event takes from the page's choices, by the kind of its argument,
// and the choice each kind is given (partners and models come with the state).
const ARGUMENTS = {
  none: () => {},
  partner: (input) => { input.number = Number($("partner").value); },
  wanted: (input) => { input.number = Number($("wanted").value); },
  model: (input) => { input.model = $("model").value; },
  size: (input) => { [input.width, input.height] = tables.screen_sizes[Number($("size").value)]; },
};
const CHOICES = {
  partner: () => [],
  wanted: () => tables.wanted_levels.map((level) => element("option", { textContent: level, value: level })),
  model: () => [],
  size: () => tables.screen_sizes.map(([w, h], i) => element("option", { textContent: `${w}x${h}`, value: i })),
};
// The speed buttons, the break points' kinds, and the events: a row a group,
// each argument's choice in the first row that takes it.
function buildChoices() {
  $("speeds").replaceChildren(...tables.speeds.map(({ speed, label }) => {
    const b = element("button", { textContent: label }, { speed });
    b.addEventListener("click", () => send({ type: "control", action: "speed", number: speed }));
    return b;
  }));
  $("break-kind").replaceChildren(...tables.break_kinds.map(({ kind, label }) => element("option", { textContent: label, value: kind })));
  const rows = new Map();
  for (const row of tables.events) {
    if (!rows.has(row.group)) {
      rows.set(row.group, element("div", { className: "row" }));
      rows.get(row.group).append(element("span", { className: "label", textContent: row.group }));
      $("events").append(rows.get(row.group));
    }
    const line = rows.get(row.group);
    if (row.argument !== "none" && !$(row.argument)) {
      line.append(element("select", { id: row.argument }));
      $(row.argument).append(...CHOICES[row.argument]());
    }
    // An event's button is on only while what it acts on exists (see show).
    const b = element("button", { textContent: row.label, title: row.title }, { event: row.event });
    if (row.needs) b.dataset.needs = row.needs;
    b.addEventListener("click", () => {
      const input = { type: "event", action: row.event };
      ARGUMENTS[row.argument](input);
      send(input);
    });
    line.append(b);
  }
}

// The first-time hint stays until a key has gone to the game, once per browser.
function hideHint() {
  $("hint").hidden = true;
  try { localStorage.setItem("varnel-hint-seen", "1"); } catch (e) { /* storage off: shown again next time */ }
}
try { if (localStorage.getItem("varnel-hint-seen")) $("hint").hidden = true; } catch (e) { /* shown */ }

function releaseAll() {
  for (const name of new Set(held.values())) send({ type: "key", key: name, down: false });
  held.clear();
  drawLegend();
}

// Tapping: a key press, however short or long, is held in the game for
// exactly one menu input window (the scenario's press), so a menu moves one
// row; held keys are seen once or twice by a menu, as their time falls.
let tapping = false;
$("tap").addEventListener("click", () => {
  releaseAll();
  tapping = !tapping;
  $("tap").textContent = tapping ? "Tap keys: on" : "Tap keys: off";
  $("tap").classList.toggle("on", tapping);
});

document.addEventListener("keydown", (e) => {
  const name = keyOf.get(e.code);
  if (!name) return;
  e.preventDefault(); // F5 reloads, Space scrolls, Backspace goes back: not while playing
  if (e.repeat || held.has(e.code)) return;
  hideHint();
  if (tapping) {
    send({ type: "key", key: name, tap: true });
    return;
  }
  const already = [...held.values()].includes(name);
  held.set(e.code, name);
  if (!already) send({ type: "key", key: name, down: true });
  drawLegend();
});
document.addEventListener("keyup", (e) => {
  const name = keyOf.get(e.code);
  if (!name) return;
  e.preventDefault();
  if (!held.delete(e.code)) return;
  if (![...held.values()].includes(name)) send({ type: "key", key: name, down: false });
  drawLegend();
});
window.addEventListener("blur", () => { releaseAll(); showFocus(); });
window.addEventListener("focus", showFocus);
function showFocus() {
  const ok = document.hasFocus();
  $("focus").textContent = ok ? "Keys go to the game." : "Click the page: keys go to the game while it has focus.";
  $("focus").className = ok ? "ok" : "";
}

document.querySelectorAll("[data-control]").forEach((b) => b.addEventListener("click", () => {
  let action = b.dataset.control;
  if (action === "pause" && state.paused) action = "resume";
  send({ type: "control", action });
}));
for (const id of ["fit", "actual"]) $(id).addEventListener("click", () => {
  $("screen").classList.toggle("actual", id === "actual");
  $("fit").classList.toggle("on", id === "fit");
  $("actual").classList.toggle("on", id === "actual");
});
document.querySelectorAll("[data-tab]").forEach((b) => b.addEventListener("click", () => {
  document.querySelectorAll("[data-tab]").forEach((o) => o.classList.toggle("on", o === b));
  $("timeline").hidden = b.dataset.tab !== "timeline";
  $("log").hidden = b.dataset.tab !== "log";
  $("natives-box").hidden = b.dataset.tab !== "natives";
}));
$("natives-load").addEventListener("click", async () => {
  $("natives").textContent = "…";
  try { showLines("natives", await (await fetch("/api/natives")).json()); }
  catch (e) { showLines("natives", { text: "the session does not answer", frames: [] }); }
});
// Buttons keep no focus: Space and Enter go to the game, not to the last button clicked.
document.addEventListener("mouseup", () => { if (document.activeElement.tagName === "BUTTON") document.activeElement.blur(); });
