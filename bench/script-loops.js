// The interpreter loops that ScriptLoopsBench runs through a Script node and
// script-loops.sh runs through duk. Each takes an iteration count.
function arith(n) { var s = 0; var i; for (i = 0; i < n; i++) s = s + i * i % 7; return s; }
function arithSmall(n) { var s = 0; var i; var j; for (i = 0; i < n; i++) { j = i % 40000; s = s + j * j % 7; } return s; }
function addOne(x) { return x + 1; }
function calls(n) { var s = 0; var i; for (i = 0; i < n; i++) s = addOne(s); return s; }
function shortStrings(n) { var t = ""; var c = 0; var i; for (i = 0; i < n; i++) { t = "item" + i + ","; c = c + t.length; } return c; }
function append(n) { var t = ""; var i; for (i = 0; i < n; i++) t = t + "x"; return t.length; }
