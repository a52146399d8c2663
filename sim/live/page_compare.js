// The live page's comparison with the previous build: after a rebuild, a
// frame as the build before drew it beside this build's, what changed
// outlined and named, the native calls and log lines that differ, and steps
// from one run of differing frames to the next.
"use strict";
let compareFollow = true; // compare the frame the game is on
let compareFrame = 0;     // the frame shown
let compareAsked = "";    // run and frame last asked for while following
let compareSerial = 0;    // only the newest answer is shown
let compareLast = null;   // the answer shown

function compareLines(title, lines) {
  if (!lines || (!lines.old.length && !lines.new.length)) return "";
  return [title, ...lines.old.map((l) => "- " + l), ...lines.new.map((l) => "+ " + l)].join("\n") + "\n";
}

function compareShow(c) {
  $("compare-old-label").textContent = "previous build: " + (c.previous.label || "none");
  $("compare-new-label").textContent = "this build: " + (c.current.label || "none");
  for (const side of ["old", "new"]) {
    $(`compare-${side}-label`).title = $(`compare-${side}-label`).textContent;
  }
  const pending = !c.ready;
  for (const id of ["compare-first", "compare-previous", "compare-next"]) $(id).disabled = pending;
  if (pending) {
    $("compare-at").textContent = "";
    $("compare-note").textContent = c.note;
    $("compare-old").replaceChildren();
    $("compare-new").replaceChildren();
    $("compare-changes").replaceChildren();
    $("compare-lines").textContent = "";
    return;
  }
  compareFrame = c.frame;
  const run = c.run && c.run[1] > c.run[0] ? ` (frames ${c.run[0]}–${c.run[1]} differ)` : "";
  $("compare-at").textContent = `frame ${c.frame} at ${c.game_time}` +
    (c.note ? "" : c.differs ? ": the builds differ" + run : ": the same in both builds");
  $("compare-note").textContent = [c.search, c.note].filter(Boolean).join(" ");
  $("compare-old").innerHTML = c.old_svg;
  $("compare-new").innerHTML = c.new_svg;
  compareLast = c;
  compareCloseUp();
  $("compare-changes").replaceChildren(...c.changes.map((t) =>
    Object.assign(document.createElement("li"), { textContent: t })));
  $("compare-lines").textContent =
    compareLines("Native calls that differ in this frame (- previous build, + this build):", c.natives) +
    compareLines("KORVAN.log lines that differ in this frame:", c.log);
}

// Both frames on the part around what changed, or whole.
function compareCloseUp() {
  const close = $("compare-close").classList.contains("on") && compareLast && compareLast.close_up;
  for (const id of ["compare-old", "compare-new"]) {
    const svg = $(id).querySelector("svg");
    if (!svg) continue;
    if (!svg.dataset.whole) svg.dataset.whole = svg.getAttribute("viewBox");
    svg.setAttribute("viewBox", close ? compareLast.close_up.join(" ") : svg.dataset.whole);
  }
}

async function compareAsk(query) {
  const serial = ++compareSerial;
  try {
    const reply = await fetch("/api/compare?" + query);
    const c = await reply.json();
    if (serial !== compareSerial) return null;
    if (!reply.ok) { $("compare-note").textContent = c.error; return null; }
    compareShow(c);
    return c;
  } catch (e) {
    if (serial === compareSerial) $("compare-note").textContent = "the session does not answer";
    return null;
  }
}

// asked: the game's frame already shown, or "" to show it again.
function compareFollowing(on, asked = "") {
  compareFollow = on;
  compareAsked = asked;
  $("compare-follow").classList.toggle("on", on);
}

// While following, the frame the game is on, at most four times a second.
setInterval(() => {
  if ($("compare").hidden || !compareFollow || state.frame === undefined) return;
  const key = `${run}:${state.frame}`;
  if (key === compareAsked) return;
  compareAsked = key;
  compareAsk("frame=" + state.frame);
}, 250);

$("compare-on").addEventListener("click", () => {
  const shown = $("compare").hidden;
  $("compare").hidden = !shown;
  $("compare-on").textContent = shown ? "Hide" : "Show";
  $("compare-on").classList.toggle("on", shown);
  compareAsked = "";
});
$("compare-follow").addEventListener("click", () => compareFollowing(true));
$("compare-close").addEventListener("click", () => {
  $("compare-close").classList.toggle("on");
  compareCloseUp();
});
// A step shows the frame it finds from both captures at once, and the game
// goes there too (paused, by replay), so the view follows it again from
// there. A tab that only watches moves the view alone; a step that finds
// nothing leaves the view where it was, following or not.
for (const [id, go] of [["compare-first", "first"], ["compare-previous", "previous"], ["compare-next", "next"]]) {
  $(id).addEventListener("click", async () => {
    const following = compareFollow;
    compareFollowing(false);
    const c = await compareAsk(`frame=${compareFrame}&go=${go}`);
    const moved = c !== null && c.found && role === "control";
    if (moved) goTo(c.frame);
    // The frame on screen now is shown: the next one asked for is where the game arrives.
    if (moved || (following && !(c && c.found))) compareFollowing(true, `${run}:${state.frame}`);
  });
}
