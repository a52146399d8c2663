// The live page's break points: a kind and a text to add, the list with a
// remove for each, which one stopped the game, and what going back to the
// previous one found.
"use strict";
let breaksShown = "";
function showBreaks(breaks) {
  $("stopped").textContent = breaks.stopped;
  // What going back to the previous break point found, or that none held.
  $("break-searched").textContent = breaks.searched;
  const control = role === "control";
  $("break-add").disabled = !control;
  // Drawn again only when it changed, so a click on Remove is not lost.
  const shown = JSON.stringify(breaks.list) + control;
  if (shown === breaksShown) return;
  breaksShown = shown;
  $("break-list").replaceChildren(...breaks.list.map((point) => {
    const item = document.createElement("li");
    const remove = Object.assign(document.createElement("button"), { textContent: "Remove", disabled: !control });
    remove.dataset.remove = point.name;
    remove.addEventListener("click", () => send({ type: "break", action: "remove", number: point.id }));
    item.append(Object.assign(document.createElement("code"), { textContent: point.name }), " ", remove);
    return item;
  }));
}
async function addBreak() {
  const text = $("break-text").value;
  const input = { type: "break", action: "add", kind: $("break-kind").value };
  if (text) input.text = text;
  await send(input);
  // Taken: the field is cleared, unless a new text was typed meanwhile.
  if (!refusal && $("break-text").value === text) $("break-text").value = "";
}
$("break-add").addEventListener("click", addBreak);
// Typing a break point's text is not playing: its keys stay out of the game.
for (const type of ["keydown", "keyup"]) {
  $("break-text").addEventListener(type, (e) => {
    e.stopPropagation();
    if (type === "keydown" && e.key === "Enter") addBreak();
  });
}
// The search replays the frames before the one on screen: its progress shows
// as a go-to's does, until the line beside the button says what it found.
$("back-to-break").addEventListener("click", () => {
  travelStarted(state.frame, `searching back for a break point before frame ${state.frame}`,
    (s) => s.breaks.searched !== "" && !s.breaks.searching).answered = true;
});
