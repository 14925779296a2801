#!/usr/bin/env bash
# Checks that every #include "..." under src/ reaches only the including file's
# own layer or a layer below it, and names file:line for every include that
# runs upward. A forward declaration ("class YView;") of a class that a higher
# layer defines counts as an upward include too: it keeps the dependency
# without the include. Allowed exceptions are listed in
# scripts/layers-exceptions.txt, one line each with its reason.
#
#   scripts/check-layers.sh            check src/; exit 1 on any upward include
#   scripts/check-layers.sh --report   print counts per layer pair and folder pair
#   scripts/check-layers.sh --tests    check tests/ too: a test file takes the
#                                      layer of the src/ folder it mirrors
set -euo pipefail
cd "$(dirname "$0")/.."

# Folder -> layer, bottom first: rank, layer name, then the folders (or single
# files) that belong to it, relative to the repository. The longest matching
# entry wins. A file may include its own layer and every layer of a lower rank;
# two layers of one rank are islands that may not include each other. Today's
# folders and the ones they are moving to are both listed.
LAYERS='
0  platform     src/platform
0  plugin       src/mWstuff/mWDlls
1  base         src/base
2  vrml         src/vrml
3  geometry     src/geometry
4  media        src/media
5  render       src/render
6  interaction  src/interaction
7  nodes        src/nodes
8  script       src/script
9  browser      src/core
10 edit         src/edit
11 app          src/app
'
# The plug-in is a deliverable of its own that links nothing of the program:
# it includes only its own folder, and the program includes only its interface
# header (a C contract without includes), which therefore sits at the bottom.

EXCEPTIONS=scripts/layers-exceptions.txt

report=0
tests=0
for arg in "$@"; do
    case "$arg" in
        --report) report=1 ;;
        --tests) tests=1 ;;
        -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "check-layers: unknown option $arg" >&2; exit 2 ;;
    esac
done

roots=(src)
[ "$tests" = 1 ] && roots+=(tests)
exts=(--include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' --include='*.y' --include='*.l')

{
    # Every file that exists, to resolve includes written beside their file.
    find "${roots[@]}" -type f | sed 's/^/F /'
    # Classes defined in headers, then every use of a header or a forward declaration.
    grep -rnE --include='*.h' --include='*.hpp' \
        '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z_0-9]*([[:space:]]+final)?[[:space:]]*(:[^:]|[{]|$)' src |
        sed 's/^/D /' || true
    grep -rnE "${exts[@]}" '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${roots[@]}" | sed 's/^/I /' || true
    grep -rnE "${exts[@]}" '^[[:space:]]*(class|struct)[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*;' "${roots[@]}" |
        sed 's/^/W /' || true
} | awk -v layers="$LAYERS" -v exfile="$EXCEPTIONS" -v report="$report" '
function layer_of(path,    p, best) {
    # The longest table entry that is the path itself or one of its folders.
    best = ""
    for (p in rank) {
        if ((path == p || index(path, p "/") == 1) && length(p) > length(best)) best = p
    }
    return best
}
function dir_of(path) { sub(/\/[^\/]*$/, "", path); return path }
BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; ++i) {
        m = split(lines[i], w, /[ \t]+/)
        if (m < 3) continue
        if (w[1] == "") { for (j = 1; j < m; ++j) w[j] = w[j + 1]; --m }
        for (j = 3; j <= m; ++j) { rank[w[j]] = w[1] + 0; lname[w[j]] = w[2] }
        if (!(w[2] in order)) { order[w[2]] = w[1] + 0; names[++nlayers] = w[2] }
    }
    bad = 0
    while ((getline line < exfile) > 0) {
        ++exline
        if (line ~ /^[ \t]*(#|$)/) continue
        m = split(line, w, /[ \t]+/)
        if (w[1] == "") { for (j = 1; j < m; ++j) w[j] = w[j + 1]; --m }
        forward_entry = (w[2] == "class")
        if (m < 3 + forward_entry) {
            printf "%s:%d: an exception needs a file, an include (or \"class\" and a name) and a reason\n",
                exfile, exline
            bad = 1; continue
        }
        allowed[forward_entry ? w[1] " class " w[3] : w[1] " " w[2]] = exfile ":" exline
    }
}
function split_location(    rest) {
    # "X file:line:text" into file, lineno and text.
    rest = substr($0, 3)
    file = rest; sub(/:.*/, "", file)
    rest = substr(rest, length(file) + 2)
    lineno = rest; sub(/:.*/, "", lineno)
    text = substr(rest, length(lineno) + 2)
}
function class_name(s) {
    sub(/^[ \t]*(class|struct)[ \t]+/, "", s); sub(/[^A-Za-z_0-9].*/, "", s)
    return s
}
function from_layer(f) {
    # A test file takes the layer of the src/ folder it mirrors; "" for none.
    if (f ~ /^tests\//) return layer_of("src/" substr(f, 7))
    return layer_of(f)
}
function upward(from, to, what, key) {
    if (rank[to] < rank[from] || lname[to] == lname[from]) return 0
    if (key in allowed) { used[key] = 1; return 0 }
    if (!report) printf "%s:%s: %s (%s -> %s)\n", file, lineno, what, lname[from], lname[to] | "sort -t: -k1,1 -k2,2n"
    return 1
}
$1 == "F" { exists[$2] = 1; next }
$1 == "D" {
    split_location()
    c = class_name(text); l = layer_of(file)
    if (l == "") next
    if (c in defined && lname[defined[c]] != lname[l]) ambiguous[c] = 1
    defined[c] = l
    next
}
$1 == "W" {
    split_location()
    c = class_name(text)
    if (!(c in defined) || (c in ambiguous)) next
    from = from_layer(file)
    if (from == "") next
    if (upward(from, defined[c], "declares " c, file " class " c)) ++forward
    next
}
$1 == "I" {
    split_location()
    inc = text; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
    ++total

    # Resolve as the compiler does: beside the file first, then from src/ and tests/.
    here = dir_of(file)
    if ((here "/" inc) in exists) target = here "/" inc
    else if (("src/" inc) in exists) target = "src/" inc
    else if (("tests/" inc) in exists) target = "tests/" inc
    else if (inc ~ /\//) target = "src/" inc
    else next  # a generated header beside its sources (the script grammar)

    testfile = (file ~ /^tests\//)
    if (testfile && target ~ /^tests\//) next  # test support and fixtures
    from = from_layer(file)
    if (from == "") {
        if (testfile) next                     # support, fuzz: not a mirror
        printf "%s:%s: no layer for this folder\n", file, lineno; bad = 1; next
    }
    to = layer_of(target)
    if (to == "") { printf "%s:%s: no layer for %s\n", file, lineno, inc; bad = 1; next }

    fd = dir_of(file); td = dir_of(target)
    if (testfile) fd = "src/" dir_of(substr(file, 7))
    if (fd != td) ++between
    if (!upward(from, to, "includes " inc, file " " inc)) next
    ++upwards
    pair[lname[from] " -> " lname[to]]++
    fpair[fd " -> " td]++
}
END {
    for (k in allowed) if (!(k in used)) {
        printf "%s: the exception \"%s\" matches no upward include\n", allowed[k], k
        bad = 1
    }
    if (report) {
        printf "%d includes, %d between folders, %d upward; %d forward declarations of higher classes\n",
            total, between, upwards, forward
        print "\nupward includes per layer pair:"
        for (k in pair) printf "%5d  %s\n", pair[k], k | "sort -k1,1nr -k2"
        close("sort -k1,1nr -k2")
        print "\nupward includes per folder pair:"
        for (k in fpair) printf "%5d  %s\n", fpair[k], k | "sort -k1,1nr -k2"
        close("sort -k1,1nr -k2")
    } else if (upwards || forward) {
        close("sort -t: -k1,1 -k2,2n")
        printf "check-layers: %d upward includes, %d forward declarations of higher classes (see ARCHITECTURE.md)\n",
            upwards, forward
    }
    exit (upwards || forward || bad) ? 1 : 0
}'
