// The live page's view: the frame, its overlays, the map, the texts, and the
// wait for the session's next publication.
"use strict";
// The frame of each line shown, by its number, as the session sends it with
// the text: a click on a line goes there (page_travel.js).
const lineFrames = { timeline: [], log: [], natives: [] };
function showLines(pre, part) {
  $(pre).textContent = part.text;
  lineFrames[pre] = part.frames.slice();
}
// A part of a growing text: where the page's copy ends, its text follows;
// anything else (the text was written anew) asks for it from the start.
// Answers where the next part begins.
function append(pre, part, at) {
  const el = $(pre);
  if (part.at !== at) {
    showLines(pre, { text: "", frames: [] });
    return 0;
  }
  const stick = el.scrollTop + el.clientHeight >= el.scrollHeight - 4;
  el.textContent += part.text;
  lineFrames[pre].length = part.line;
  lineFrames[pre].push(...part.frames);
  if (stick) el.scrollTop = el.scrollHeight;
  return part.next;
}

// What the game draws itself: the wanted stars, the spotlight, the player's death.
function drawOverlay(o) {
  const w = o.width, h = o.height;
  const svg = svgEl("svg", { viewBox: `0 0 ${w} ${h}`, preserveAspectRatio: "none" });
  const defs = svgEl("defs", {});
  svg.append(defs);
  o.spotlights.forEach((s, i) => {
    const g = svgEl("radialGradient", { id: "spot" + i });
    const c = `rgb(${s.colour.join(",")})`;
    const a = Math.min(0.55, 0.08 + s.brightness / 40);
    g.append(svgEl("stop", { offset: "0", "stop-color": c, "stop-opacity": a }),
             svgEl("stop", { offset: "1", "stop-color": c, "stop-opacity": 0 }));
    defs.append(g);
    const r = Math.max(0.12, Math.min(0.35, s.radius / 60)) * w;
    svg.append(svgEl("ellipse", { cx: w * 0.5, cy: h * 0.62, rx: r, ry: r * 0.55, fill: `url(#spot${i})` }));
  });
  const level = o.fake_wanted > 0 ? o.fake_wanted : o.wanted;
  if (level > 0) {
    const size = h * 0.028;
    for (let i = 0; i < 5; i++) {
      const cx = w * 0.985 - size * 1.15 * (4 - i) - size / 2, cy = h * 0.06;
      const pts = [];
      for (let k = 0; k < 10; k++) {
        const r = k % 2 ? size * 0.22 : size * 0.5, t = Math.PI * k / 5 - Math.PI / 2;
        pts.push(`${cx + r * Math.cos(t)},${cy + r * Math.sin(t)}`);
      }
      svg.append(svgEl("polygon", { points: pts.join(" "), fill: i >= 5 - level ? "#fff" : "#0006",
                                    stroke: "#000", "stroke-width": size * 0.06 }));
    }
    if (o.fake_wanted > 0) svg.append(svgEl("text", { x: w * 0.985, y: h * 0.105, "text-anchor": "end",
      "font-size": h * 0.016, fill: "#ffcf5c", "font-family": "sans-serif" }, "fake wanted level"));
  }
  if (o.dead) {
    svg.append(svgEl("rect", { x: 0, y: h * 0.44, width: w, height: h * 0.12, fill: "#000", "fill-opacity": 0.6 }));
    svg.append(svgEl("text", { x: w / 2, y: h * 0.535, "text-anchor": "middle", "font-size": h * 0.09,
      fill: "#b81d1d", "font-family": "Pricedown, Impact, sans-serif", "letter-spacing": h * 0.004 }, "wasted"));
  }
  $("overlay").replaceChildren(svg);
  $("fade").style.opacity = o.fade;
  $("screen").classList.toggle("dead", o.dead);
}

const STYLE = {
  "player": ["#6fb3ff", "circle"], "callout driver": ["#ff7b72", "circle"],
  "callout vehicle": ["#ffa657", "rect"], "patrol car": ["#79c0ff", "rect"],
};
// Labels beside their points, each where it overlaps no other label and stays
// on the map: the first of a few places around the point that is free, else
// the least crowded one, pushed inside.
function placeLabels(svg, labels, taken) {
  const overlap = (a, b) => Math.max(0, Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x)) *
                            Math.max(0, Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y));
  for (const l of labels) {
    const w = l.text.length * l.size * 0.6 + 2, h = l.size + 2;
    const places = [[9, -6 - h], [9, 2], [-9 - w, -6 - h], [-9 - w, 2], [-w / 2, -12 - h], [-w / 2, 10],
                    [9, -h / 2], [-9 - w, -h / 2]];
    let best = null, bestCrowd = Infinity;
    for (const [dx, dy] of places) {
      const box = { x: Math.min(Math.max(l.x + dx, 1), 399 - w), y: Math.min(Math.max(l.y + dy, 1), 399 - h), w, h };
      const crowd = taken.reduce((sum, t) => sum + overlap(box, t), 0);
      if (crowd < bestCrowd) { best = box; bestCrowd = crowd; }
      if (crowd === 0) break;
    }
    taken.push(best);
    svg.append(svgEl("text", { x: best.x + 1, y: best.y + h - 3, fill: l.fill, "font-size": l.size, class: "label" }, l.text));
  }
}

function drawMap(map) {
  const svg = $("map");
  svg.replaceChildren();
  const points = [];
  for (const e of map.entities) points.push(e.position);
  for (const b of map.blips) if (b.position) points.push(b.position);
  for (const i of map.incidents) points.push(i.position);
  if (!points.length) return;
  let [x0, x1, y0, y1] = [Infinity, -Infinity, Infinity, -Infinity];
  for (const [x, y] of points) { x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y); }
  const span = Math.max(80, x1 - x0, y1 - y0) * 1.25, cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const at = ([x, y]) => [200 + (x - cx) / span * 400, 200 - (y - cy) / span * 400]; // north up
  const labels = [];
  const metres = 20 * Math.pow(10, Math.floor(Math.log10(span / 4 / 20)));
  svg.append(svgEl("line", { x1: 12, y1: 388, x2: 12 + metres / span * 400, y2: 388, stroke: "#9aa3ad" }),
             svgEl("text", { x: 12, y: 382, fill: "#9aa3ad", "font-size": 10 }, `${Math.round(metres)} m`));
  for (const i of map.incidents) {
    const [x, y] = at(i.position);
    svg.append(svgEl("path", { d: `M${x - 6} ${y - 6}L${x + 6} ${y + 6}M${x - 6} ${y + 6}L${x + 6} ${y - 6}`,
      stroke: i.valid ? "#d2a8ff" : "#555", "stroke-width": 2 }));
    labels.push({ x, y, text: `incident ${i.id} (${i.state})`, fill: "#d2a8ff", size: 9 });
  }
  for (const b of map.blips) {
    if (!b.position) continue;
    const [x, y] = at(b.position);
    svg.append(svgEl("circle", { cx: x, cy: y, r: 11, fill: "none", stroke: b.removed ? "#555" : "#f2cc60",
      "stroke-dasharray": b.removed ? "3 3" : "" }));
  }
  for (const e of map.entities) {
    if (e.kind === "ped" && e.in_vehicle && !e.dead && !e.removed) continue; // drawn as its vehicle
    const [x, y] = at(e.position);
    const [colour, shape] = STYLE[e.role] || ["#7ee787", "circle"];
    const gone = e.removed, dead = e.dead && !e.removed;
    const paint = { fill: gone ? "none" : dead ? "#555" : colour, stroke: colour, "stroke-width": 1.5,
                    "stroke-dasharray": gone ? "3 2" : "", opacity: e.handed_back ? 0.5 : 1 };
    svg.append(shape === "rect"
      ? svgEl("rect", { x: x - 7, y: y - 4, width: 14, height: 8, transform: `rotate(${-e.heading} ${x} ${y})`, ...paint })
      : svgEl("circle", { cx: x, cy: y, r: 5, ...paint }));
    if (dead) svg.append(svgEl("path", { d: `M${x - 4} ${y - 4}L${x + 4} ${y + 4}M${x - 4} ${y + 4}L${x + 4} ${y - 4}`, stroke: "#fff" }));
    labels.push({ x, y, text: e.role, fill: colour, size: 10 });
  }
  placeLabels(svg, labels, [{ x: 8, y: 370, w: 80, h: 24 }]);
  const table = $("things");
  table.replaceChildren();
  const rows = [["", "model", "state"], ...map.entities.map((e) => [e.role, e.model, e.state]),
                ...map.blips.map((b) => [`blip ${b.handle}`, `on ${b.entity}`, b.state]),
                ...map.incidents.map((i) => [`incident ${i.id}`, `service ${i.service}`, i.state])];
  rows.forEach((r, n) => {
    const tr = document.createElement("tr");
    for (const c of r) tr.append(Object.assign(document.createElement(n ? "td" : "th"), { textContent: c }));
    table.append(tr);
  });
}

function fillSelect(id, values) {
  const el = $(id);
  if (el.options.length === values.length) return;
  const keep = el.value;
  el.replaceChildren(...values.map((v) => Object.assign(document.createElement("option"), { textContent: v })));
  if (values.includes(keep)) el.value = keep;
}

function show(reply) {
  if (reply.token) token = reply.token;
  version = reply.version;
  if (role !== reply.role) {
    role = reply.role;
    $("role").textContent = reply.message;
    $("role").className = role;
    document.querySelectorAll("[data-control],[data-speed],[data-event]").forEach((b) => { b.disabled = role !== "control"; });
  }
  if (reply.run !== run) {
    run = reply.run; tlAt = 0; logAt = 0;
    for (const pre of ["timeline", "log"]) showLines(pre, { text: "", frames: [] });
  }
  if (reply.svg !== undefined) { $("frame").innerHTML = reply.svg; svgId = reply.svg_id; }
  tlAt = append("timeline", reply.timeline, tlAt);
  logAt = append("log", reply.log, logAt);
  const s = reply.state;
  if (!s) return;
  if (s.failure !== undefined) {
    $("build").textContent = s.build === null ? "none runs" + (s.tried ? " (" + s.tried + " stopped)" : "") : s.build;
    $("failure").textContent = s.failure ? "The run stopped: " + s.failure + " (rebuild the plugin or Start over)" : "";
  }
  showFault(s.fault);
  if (s.frame === undefined) return;
  state = s;
  $("clock").textContent = `frame ${s.frame} · ${s.game_time} · tick ${s.tick} · ` +
    (s.paused ? "paused" : s.speed === 0 ? "as fast as possible" : `×${s.speed}`);
  showNotice(refusal || s.notice);
  $("saved").textContent = reply.saved ? (reply.saved_whole ? "saved: " : "not saved: ") + reply.saved : s.can_save ? "" : "no --out folder: Save is off, Download works";
  $("recorded").textContent = `${s.recorded_lines} lines played live so far` +
    (s.replay_on_reload ? "; a rebuilt plugin replays them" : "");
  $("pause").textContent = s.paused ? "Resume" : "Pause";
  $("pause").classList.toggle("on", s.paused);
  $("step").disabled = role !== "control" || !s.paused;
  $("save").disabled = role !== "control" || !s.can_save;
  document.querySelectorAll("[data-speed]").forEach((b) => b.classList.toggle("on", Number(b.dataset.speed) === s.speed));
  fillSelect("partner", Array.from({ length: s.partners }, (_, i) => String(i + 1)));
  fillSelect("model", s.models);
  document.querySelectorAll("[data-needs]").forEach((b) => { b.disabled = role !== "control" || !s[b.dataset.needs]; });
  drawOverlay(s.overlay);
  drawMap(s.map);
  showTravel(s);
  showBreaks(s.breaks);
}

// After a fault: the report as the game process wrote it, and the way back
// to the frame before it.
let faultShown = null;
function showFault(fault) {
  $("fault").hidden = !fault;
  if (!fault) faultShown = null;
  if (!fault || faultShown === fault.report) return;
  faultShown = fault.report;
  $("fault-where").textContent = fault.what;
  $("fault-frame").textContent = fault.frame_before;
  $("fault-report").textContent = fault.report;
}
$("fault-back").addEventListener("click", (e) => {
  e.preventDefault();
  goTo(Number($("fault-frame").textContent));
});

// Each answer brings the next frame the session shows (at most about 40 a
// second); the next request goes at once and waits there for the one after.
let version = -1;
async function poll() {
  const started = performance.now();
  try {
    const reply = await fetch(`/api/state?v=${version}&run=${run}&svg=${svgId}&tl=${tlAt}&log=${logAt}`,
                              { headers: { "X-Varnel-Token": token } });
    if (reply.ok) show(await reply.json());
    else $("failure").textContent = (await reply.json()).error;
  } catch (e) {
    $("failure").textContent = "The session has ended (varnel-sim --live is not running).";
    setTimeout(poll, 1000);
    return;
  }
  setTimeout(poll, Math.max(0, 10 - (performance.now() - started)));
}
