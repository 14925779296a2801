// The interpreter loops that ScriptLoopsBench runs through a Script node and
// script-loops.sh runs through duk and node. Each takes an iteration count and
// returns the same result in every engine: the script language computes on
// 32-bit integers where the others compute on doubles, so every value a loop
// makes stays below 2^31.
function arith(n) { var s = 0; var i; for (i = 0; i < n; i++) s = (s * 3 + i) % 1000003; return s; }
function arithSmall(n) { var s = 0; var i; var j; for (i = 0; i < n; i++) { j = i % 40000; s = s + j * j % 7; } return s; }
function addOne(x) { return x + 1; }
function calls(n) { var s = 0; var i; for (i = 0; i < n; i++) s = addOne(s); return s; }
function shortStrings(n) { var t = ""; var c = 0; var i; for (i = 0; i < n; i++) { t = "item" + i + ","; c = c + t.length; } return c; }
function append(n) { var t = ""; var i; for (i = 0; i < n; i++) t = t + "x"; return t.length; }
