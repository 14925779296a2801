#!/bin/sh
# Runs the loops of script-loops.js through the engine's Script node
# (ScriptLoopsBench), through duk and through V8's interpreter (node
# --jitless), one process per loop and engine, paired rounds, and prints the
# median iterations per second of each with the engine's ratios to the two.
# Rates are per second of CPU time: the bench times its loop on the process's
# CPU clock, duk's whole process is timed by /usr/bin/time (its start-up is a
# few milliseconds), node times the loop's call itself (process.cpuUsage), since
# its start-up is tens of milliseconds.
# A bench run that failed (a script message, a loop cut off by a budget, a
# wrong result) prints its failure in place of the rates; so does a peer that
# gives another result than duk.
# Usage: bench/script-loops.sh [build dir, default build/rel] [rounds, default 5]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/rel}
rounds=${2:-5}
bench="$build/bench/ScriptLoopsBench"
[ -x "$bench" ] || { echo "no $bench: build with -DTOVEL_BUILD_BENCH=ON" >&2; exit 1; }
command -v duk >/dev/null || { echo "duk is not installed (apt-get install duktape)" >&2; exit 1; }
command -v node >/dev/null || { echo "node is not installed (apt-get install nodejs)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-14s %14s %14s %14s %9s %9s\n' loop tovel_it/s duk_it/s node_it/s vs_duk vs_node
status=0
for spec in Arith:arith:5000000 ArithSmall:arithSmall:5000000 Calls:calls:3000000 \
            ShortStrings:shortStrings:2000000 Append:append:100000; do
    bm=${spec%%:*}; rest=${spec#*:}; fn=${rest%%:*}; n=${rest#*:}
    { cat "$here/script-loops.js"
      echo "print($fn($n));"; } > "$tmp/$fn.js"
    { cat "$here/script-loops.js"
      echo "var t0 = process.cpuUsage(); var r = $fn($n); var t = process.cpuUsage(t0);"
      echo "console.log(r + ' ' + ($n / ((t.user + t.system) / 1e6)));"; } > "$tmp/$fn.node.js"
    : > "$tmp/ours"; : > "$tmp/duk"; : > "$tmp/node"; failure=""
    i=0
    while [ $i -lt "$rounds" ]; do
        "$bench" --benchmark_filter="^BM_$bm/" --benchmark_format=csv > "$tmp/csv" 2> "$tmp/err" || true
        # Columns by the header's names; a failed run has error_occurred true.
        line=$(awk -F, 'NR == 1 || !/^"?BM_/ { if ($0 ~ /^name,/) for (k = 1; k <= NF; k++) h[$k] = k; next }
                         { e = h["error_occurred"]; m = h["error_message"]; r = h["\"it/s\""]
                           if (e && $e == "true") { msg = $m; for (k = m + 1; k <= NF; k++) msg = msg "," $k; print "FAIL " msg }
                           else if (r) print "OK " $r }' "$tmp/csv")
        case $line in
            "OK "*) echo "${line#OK }" >> "$tmp/ours" ;;
            "FAIL "*) failure="bench failed: ${line#FAIL }" ;;
            *) failure="bench gave no figure: $(head -c 300 "$tmp/err")" ;;
        esac
        /usr/bin/time -f '%U %S' -o "$tmp/time" duk "$tmp/$fn.js" > "$tmp/dukout"
        awk -v n="$n" '{ t = $1 + $2; if (t < 0.001) t = 0.001; print n / t }' "$tmp/time" >> "$tmp/duk"
        node --jitless "$tmp/$fn.node.js" 2> /dev/null > "$tmp/nodeout"
        if [ "$(cut -d' ' -f1 "$tmp/nodeout")" != "$(cat "$tmp/dukout")" ]; then
            failure="node gave $(cut -d' ' -f1 "$tmp/nodeout"), duk $(cat "$tmp/dukout")"
        fi
        cut -d' ' -f2 "$tmp/nodeout" >> "$tmp/node"
        [ -n "$failure" ] && break
        i=$((i + 1))
    done
    if [ -n "$failure" ]; then
        printf '%-14s %s\n' "$fn" "$failure"
        status=1
        continue
    fi
    ours=$(median < "$tmp/ours"); duk=$(median < "$tmp/duk"); v8=$(median < "$tmp/node")
    printf '%-14s %14.0f %14.0f %14.0f %9.2f %9.2f\n' "$fn" "$ours" "$duk" "$v8" \
        "$(echo "$ours $duk" | awk '{ print $1 / $2 }')" "$(echo "$ours $v8" | awk '{ print $1 / $2 }')"
done
exit $status
