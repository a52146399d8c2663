// The live page's inputs: keys to the game, the controls and events, the
// legend. Loaded first; the other scripts use its helpers ($, send, svgEl).
"use strict";
// Browser keys (KeyboardEvent.code) to the plugin's keys, by their scenario names.
const KEYS = [
  ["F8", "F8", "off duty: go on duty; on duty: available for callouts on or off"],
  ["F9", "F9", "on duty: spotlight on or off"],
  ["F5", "F5", "on duty: call fire and rescue"], ["F6", "F6", "on duty: call paramedics"],
  ["F7", "F7", "on duty: call police backup"],
  ["KeyE", "E", "on duty, locked on or aiming: hands up"],
  ["ShiftLeft", "LSHIFT", "on duty: noted in the log only"],
  ["Numpad8", "NUMPAD8", "menu: up"], ["Numpad2", "NUMPAD2", "menu: down"],
  // Many laptops have no keypad: the arrows stand in for Numpad 8 and 2.
  ["ArrowUp", "NUMPAD8", "menu: up"], ["ArrowDown", "NUMPAD2", "menu: down"],
  ["Space", "SPACE", "menu: select"], ["Numpad5", "NUMPAD5", "menu: select"],
  ["Backspace", "BACK", "menu: back (takes the row in the partner and offer menus)"],
  ["Numpad0", "NUMPAD0", "menu: back"], ["Enter", "RETURN", "menu: back"],
  ["NumpadEnter", "RETURN", "menu: back"],
];
const keyOf = new Map(KEYS.map(([code, name]) => [code, name]));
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

// Why the last input was refused: shown until the next one is sent.
let refusal = "";
async function send(input) {
  refusal = "";
  $("notice").textContent = "";
  try {
    const reply = await fetch("/api/input", {
      method: "POST", headers: { "Content-Type": "application/json", "X-Varnel-Token": token },
      body: JSON.stringify(input) });
    if (!reply.ok) refusal = (await reply.json()).error || ("refused: " + reply.status);
  } catch (e) { refusal = "the session does not answer"; }
  if (refusal) $("notice").textContent = refusal;
}

// The legend, with the keys held now lit.
function drawLegend() {
  const table = $("legend");
  table.replaceChildren();
  const names = new Set(held.values());
  for (const [code, name, what] of KEYS) {
    if (code === "NumpadEnter" || code.startsWith("Arrow")) continue;
    const tr = document.createElement("tr");
    if (names.has(name)) tr.className = "held";
    const label = code.replace(/^Key/, "").replace("ShiftLeft", "Left Shift").replace(/^Numpad/, "Numpad ") +
      (code === "Numpad8" ? " or ↑" : code === "Numpad2" ? " or ↓" : "");
    tr.append(Object.assign(document.createElement("td"), { textContent: label }),
              Object.assign(document.createElement("td"), { textContent: what }));
    table.append(tr);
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

document.addEventListener("keydown", (e) => {
  const name = keyOf.get(e.code);
  if (!name) return;
  e.preventDefault(); // F5 reloads, Space scrolls, Backspace goes back: not while playing
  if (e.repeat || held.has(e.code)) return;
  hideHint();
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
document.querySelectorAll("[data-speed]").forEach((b) => b.addEventListener("click", () =>
  send({ type: "control", action: "speed", number: Number(b.dataset.speed) })));
document.querySelectorAll("[data-event]").forEach((b) => b.addEventListener("click", () => {
  const input = { type: "event", action: b.dataset.event };
  if (input.action.endsWith("partner")) input.number = Number($("partner").value);
  if (input.action.startsWith("model")) input.model = $("model").value;
  if (input.action === "give-wanted") input.number = Number($("wanted").value);
  if (input.action === "screen") {
    const [w, h] = $("size").value.split("x").map(Number);
    input.width = w; input.height = h;
  }
  send(input);
}));
for (const id of ["fit", "actual"]) $(id).addEventListener("click", () => {
  $("screen").classList.toggle("actual", id === "actual");
  $("fit").classList.toggle("on", id === "fit");
  $("actual").classList.toggle("on", id === "actual");
});
document.querySelectorAll("[data-tab]").forEach((b) => b.addEventListener("click", () => {
  for (const id of ["fit", "actual"]) $(id).addEventListener("click", () => {
  $("screen").classList.toggle("actual", id === "actual");
  $("fit").classList.toggle("on", id === "fit");
  $("actual").classList.toggle("on", id === "actual");
});
document.querySelectorAll("[data-tab]").forEach((o) => o.classList.toggle("on", o === b));
  $("timeline").hidden = b.dataset.tab !== "timeline";
  $("log").hidden = b.dataset.tab !== "log";
  $("natives-box").hidden = b.dataset.tab !== "natives";
}));
$("natives-load").addEventListener("click", async () => {
  $("natives").textContent = "…";
  try { $("natives").textContent = await (await fetch("/api/natives")).text(); }
  catch (e) { $("natives").textContent = "the session does not answer"; }
});
// Buttons keep no focus: Space and Enter go to the game, not to the last button clicked.
document.addEventListener("mouseup", () => { if (document.activeElement.tagName === "BUTTON") document.activeElement.blur(); });
