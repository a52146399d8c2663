// Loaded last, once every script has defined what it offers: the page begins.
"use strict";
drawLegend();
showFocus();
poll();
