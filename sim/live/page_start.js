// Loaded last, once every script has defined what it offers: the page begins.
"use strict";
showFocus();
loadTables().then(() => { drawLegend(); poll(); });
