// The live page's time travel: a scrubber over the session's frames, and a
// click on a timeline, log or native line goes to the frame it belongs to.
"use strict";
const FRAME_MS = 16;
let scrubbing = false;

// A go-to replays the game up to its frame, which may take a while: one
// still going after 100 ms shows its progress, so the page never looks frozen.
const TRAVEL_SHOWN_AFTER_MS = 100;
let travelling = null; // { frame, started, answered }
function travelStarted(frame) {
  travelling = { frame, started: performance.now(), answered: false };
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
  if (s.frame === Math.min(travelling.frame, s.frames) || s.fault || $("failure").textContent) travelling = null;
}
setInterval(() => {
  const ms = travelling ? performance.now() - travelling.started : 0;
  const shown = ms > TRAVEL_SHOWN_AFTER_MS;
  $("travel-progress").hidden = !shown;
  if (shown) $("travel-progress-text").textContent = `going to frame ${travelling.frame}… ${(ms / 1000).toFixed(1)} s`;
}, 50);
$("back").addEventListener("click", () => { if (state.frame > 0) travelStarted(state.frame - 1).answered = true; });

// "  1:04.256  text": game time since the start, so the frame is its 16 ms count.
function frameOfTimelineLine(line) {
  const m = /^\s+(\d+):(\d\d)\.(\d\d\d)\s/.exec(line);
  return m ? Math.round((Number(m[1]) * 60000 + Number(m[2]) * 1000 + Number(m[3])) / FRAME_MS) : NaN;
}

// The line of a <pre> under the mouse, and its number there.
function lineAt(pre, e) {
  const range = document.caretRangeFromPoint(e.clientX, e.clientY);
  if (!range || !pre.contains(range.startContainer)) return null;
  const text = pre.textContent;
  // The offset counted from the start of the whole text.
  let at = range.startOffset;
  for (let n = pre.firstChild; n && n !== range.startContainer; n = n.nextSibling) at += n.textContent.length;
  const start = text.lastIndexOf("\n", at - 1) + 1;
  const end = text.indexOf("\n", at);
  const before = text.slice(0, start).split("\n").length - 1;
  return { text: text.slice(start, end < 0 ? text.length : end), number: before };
}

$("timeline").addEventListener("click", (e) => {
  const line = lineAt($("timeline"), e);
  if (line) goTo(frameOfTimelineLine(line.text));
});
// A log line's frame is that of the same line on the timeline, which notes
// each whole log line in the frame it was written.
$("log").addEventListener("click", (e) => {
  const line = lineAt($("log"), e);
  if (!line || !line.text.replace("\r", "")) return;
  const logLines = $("log").textContent.split("\n").slice(0, line.number + 1)
    .filter((l) => l.replace("\r", "") !== "").length;
  const noted = $("timeline").textContent.split("\n").filter((l) => /^\s+\d+:\d\d\.\d\d\d  log  /.test(l));
  if (logLines >= 1 && logLines <= noted.length) goTo(frameOfTimelineLine(noted[logLines - 1]));
});
// A native call's line begins with its frame.
$("natives").addEventListener("click", (e) => {
  const line = lineAt($("natives"), e);
  const m = line && /^(\d+) /.exec(line.text);
  if (m) goTo(Number(m[1]));
});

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
