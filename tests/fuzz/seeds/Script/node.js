function initialize() { out = new MFNode(group); }
function tick(t) { changed = t % 2; group.addChildren = nodes; }
function level(v) { var a = new Array(3); a[0] = v; a.sort(); }
function name(s) { out = new MFNode(); Browser.getName(); }
function nodes(n) { out = n; }
