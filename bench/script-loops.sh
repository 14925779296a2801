#!/bin/sh
# Runs the loops of script-loops.js through the engine's Script node
# (ScriptLoopsBench), through duk and through V8's interpreter (node
# --jitless), one process per loop and engine, paired rounds, and prints the
# median iterations per second of each with the engine's ratios to the two.
# Rates are per second of CPU time: the bench times its loop on the process's
# CPU clock, duk's whole process is timed by /usr/bin/time (its start-up is a
# few milliseconds), node times the loop's call itself (process.cpuUsage), since
# its start-up is tens of milliseconds.
# Every loop gives the same result in the three engines: a bench run that
# failed (a script message, a loop cut off by a budget, a wrong result) prints
# its failure in place of the rates; so does an engine whose result is not
# duk's, ours included. Any failure makes the script exit with 1.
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
    : > "$tmp/ours"; : > "$tmp/duk"; : > "$tmp/node"; failure=""; result=""
    i=0
    while [ $i -lt "$rounds" ]; do
        "$bench" --benchmark_filter="^BM_$bm/" --benchmark_format=json > "$tmp/json" 2> "$tmp/err" || true
        # The run's fields, one a line: a failed run has error_occurred true.
        line=$(awk -F': ' '/"error_occurred": true/ { failed = 1 }
                           /"error_message":/ { msg = $2 }
                           /"it\/s":/ { rate = $2 }
                           /"label":/ { label = $2 }
                           END { gsub(/[",]/, "", rate); gsub(/^"|",?$/, "", msg); gsub(/[",]|result /, "", label)
                                 if (failed) print "FAIL " msg; else if (rate != "" && label != "") print "OK " rate " " label }' \
                   "$tmp/json")
        case $line in
            "OK "*) rest=${line#OK }; echo "${rest%% *}" >> "$tmp/ours"; result=${rest#* } ;;
            "FAIL "*) failure="bench failed: ${line#FAIL }" ;;
            *) failure="bench gave no figure: $(head -c 300 "$tmp/err")" ;;
        esac
        /usr/bin/time -f '%U %S' -o "$tmp/time" duk "$tmp/$fn.js" > "$tmp/dukout"
        awk -v n="$n" '{ t = $1 + $2; if (t < 0.001) t = 0.001; print n / t }' "$tmp/time" >> "$tmp/duk"
        node --jitless "$tmp/$fn.node.js" 2> /dev/null > "$tmp/nodeout"
        if [ "$(cut -d' ' -f1 "$tmp/nodeout")" != "$(cat "$tmp/dukout")" ]; then
            failure="node gave $(cut -d' ' -f1 "$tmp/nodeout"), duk $(cat "$tmp/dukout")"
        elif [ -z "$failure" ] && [ "$result" != "$(cat "$tmp/dukout")" ]; then
            failure="ours gave $result, duk $(cat "$tmp/dukout")"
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
