// The live page's time travel: a scrubber over the session's frames, and a
// click on a timeline, log or native line goes to the frame it belongs to.
"use strict";
const FRAME_MS = 16;
let scrubbing = false;

function goTo(frame) {
  if (role !== "control" || !Number.isFinite(frame) || frame < 0) return;
  send({ type: "control", action: "go-to", number: Math.floor(frame) });
}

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
  const bar = $("scrubber");
  bar.max = s.frames;
  if (!scrubbing) bar.value = s.frame;
  bar.disabled = role !== "control";
  if (!scrubbing) $("scrub-at").textContent = `frame ${s.frame} of ${s.frames}` + (s.ahead ? " (in the past: play on to start a new branch)" : "");
  $("back").disabled = role !== "control" || s.frame === 0;
  $("undo").disabled = role !== "control" || s.cuts === 0;
  $("download-cut").hidden = s.cuts === 0;
}
