function f(v) { x = 1; x = x++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++ ++; return ++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++x; }
function g(v) { var a = new Array(); a[0] = 0; a[a[a[a[a[a[a[a[0] += 1] += 1] += 1] += 1] += 1] += 1] += 1] += 1; return a; }
function h(v) { var n = new SFNode("Transform { translation 1 2 3 }"); var p = n.translation; n = 0; p.x = v; return p; }
