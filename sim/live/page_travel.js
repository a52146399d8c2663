// The live page's time travel: a scrubber over the session's frames, and a
// click on a timeline, log or native line goes to the frame it belongs to.
"use strict";
let scrubbing = false;

// A go-to replays the game up to its frame, which may take a while: one
// still going after 100 ms shows its progress, so the page never looks frozen.
const TRAVEL_SHOWN_AFTER_MS = 100;
// Going back to the previous break point replays the past too: shown the same,
// with what it does and when it is over (page_breaks.js).
let travelling = null; // { frame, text, arrived(state), started, answered }
function travelStarted(frame, text = `going to frame ${frame}`,
                       arrived = (s) => s.frame === Math.min(frame, s.frames)) {
  travelling = { frame, text, arrived, started: performance.now(), answered: false };
  return travelling;
}
async function goTo(frame) {
  if (role !== "control" || !Number.isFinite(frame) || frame < 0) return;
  const going = travelStarted(Math.floor(frame));
  await send({ type: "control", action: "go-to", number: going.frame });
  going.answered = true;
  if (refusal && travelling === going) travelling = null;
}
// Over once a state published after the input was taken shows the frame (or
// the branch's end, for a frame beyond it), or a fault or a stopped run that
// keeps the game from getting there.
function travelArrived(s) {
  if (!travelling || !travelling.answered) return;
  if (travelling.arrived(s) || s.fault || $("failure").textContent) travelling = null;
}
setInterval(() => {
  const ms = travelling ? performance.now() - travelling.started : 0;
  const shown = ms > TRAVEL_SHOWN_AFTER_MS;
  $("travel-progress").hidden = !shown;
  if (shown) $("travel-progress-text").textContent = `${travelling.text}… ${(ms / 1000).toFixed(1)} s`;
}, 50);
$("back").addEventListener("click", () => { if (state.frame > 0) travelStarted(state.frame - 1).answered = true; });

// The number (from 0) of the line of a <pre> under the mouse, or -1.
function lineAt(pre, e) {
  const range = document.caretRangeFromPoint(e.clientX, e.clientY);
  if (!range || !pre.contains(range.startContainer)) return -1;
  // The offset counted from the start of the whole text.
  let at = range.startOffset;
  for (let n = pre.firstChild; n && n !== range.startContainer; n = n.nextSibling) at += n.textContent.length;
  const text = pre.textContent;
  let number = 0;
  for (let i = text.indexOf("\n"); i >= 0 && i < at; i = text.indexOf("\n", i + 1)) number++;
  return number;
}

// Each line's frame comes with it (page_view.js): a click goes there; a
// line the session wrote no frame for (a note of its own) goes nowhere.
for (const pre of ["timeline", "log", "natives"]) {
  $(pre).addEventListener("click", (e) => {
    const frame = lineFrames[pre][lineAt($(pre), e)];
    if (frame !== undefined) goTo(frame);
  });
}

$("scrubber").addEventListener("pointerdown", () => { scrubbing = true; });
$("scrubber").addEventListener("input", () => { $("scrub-at").textContent = `frame ${$("scrubber").value}`; });
$("scrubber").addEventListener("change", () => { scrubbing = false; goTo(Number($("scrubber").value)); });

function showTravel(s) {
  travelArrived(s);
  const bar = $("scrubber");
  bar.max = s.frames;
  if (!scrubbing) bar.value = s.frame;
  bar.disabled = role !== "control";
  if (!scrubbing) $("scrub-at").textContent = `frame ${s.frame} of ${s.frames}` + (s.ahead ? " (in the past: play on to start a new branch)" : "");
  $("back").disabled = role !== "control" || s.frame === 0;
  $("undo").disabled = role !== "control" || s.cuts === 0;
  $("download-cut").hidden = s.cuts === 0;
}
