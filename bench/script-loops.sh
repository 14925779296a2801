#!/bin/sh
# Runs the loops of script-loops.js through the engine's Script node
# (ScriptLoopsBench) and through duk, one process per loop and engine, paired
# rounds, and prints the median iterations per second of each with their ratio.
# Rates are per second of CPU time: the bench times its loop on the process's
# CPU clock, duk's whole process is timed by /usr/bin/time (its start-up is a
# few milliseconds).
# Usage: bench/script-loops.sh [build dir, default build/rel] [rounds, default 5]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/rel}
rounds=${2:-5}
bench="$build/bench/ScriptLoopsBench"
[ -x "$bench" ] || { echo "no $bench: build with -DTOVEL_BUILD_BENCH=ON" >&2; exit 1; }
command -v duk >/dev/null || { echo "duk is not installed (apt-get install duktape)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-14s %14s %14s %8s\n' loop tovel_it/s duk_it/s ratio
for spec in Arith:arith:5000000 ArithSmall:arithSmall:5000000 Calls:calls:3000000 \
            ShortStrings:shortStrings:2000000 Append:append:100000; do
    bm=${spec%%:*}; rest=${spec#*:}; fn=${rest%%:*}; n=${rest#*:}
    { cat "$here/script-loops.js"
      echo "print($fn($n));"; } > "$tmp/$fn.js"
    : > "$tmp/ours"; : > "$tmp/duk"
    i=0
    while [ $i -lt "$rounds" ]; do
        "$bench" --benchmark_filter="^BM_$bm/" --benchmark_format=csv 2>/dev/null |
            awk -F, 'NR > 1 && $1 ~ /BM_/ { for (k = 1; k <= NF; k++) if (h[k] == "\"it/s\"" || h[k] == "it/s") print $k; next }
                     { for (k = 1; k <= NF; k++) h[k] = $k }' >> "$tmp/ours"
        /usr/bin/time -f '%U %S' -o "$tmp/time" duk "$tmp/$fn.js" > /dev/null
        awk -v n="$n" '{ t = $1 + $2; if (t < 0.001) t = 0.001; print n / t }' "$tmp/time" >> "$tmp/duk"
        i=$((i + 1))
    done
    ours=$(median < "$tmp/ours"); theirs=$(median < "$tmp/duk")
    printf '%-14s %14.0f %14.0f %8.2f\n' "$fn" "$ours" "$theirs" "$(echo "$ours $theirs" | awk '{ print $1 / $2 }')"
done
