#!/bin/sh
# Whole-process reading of the grid world (bench/GridWorld.h, 35 MB): the
# engine (ReadWorldOnce) against Coin 4 (SoDB::readAll, a tiny reader built
# here), paired rounds, medians of the whole process and of the read alone.
# Usage: bench/read-vs-coin.sh [build dir, default build/rel] [rounds, default 5]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build/rel}
rounds=${2:-5}
ours="$build/bench/ReadWorldOnce"
[ -x "$ours" ] || { echo "no $ours: build with -DTOVEL_BUILD_BENCH=ON" >&2; exit 1; }
[ -f /usr/include/Inventor/SoDB.h ] || { echo "Coin is not installed (apt-get install libcoin-dev)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -O2 -o "$tmp/coin-read" "$here/tools/coin-read.cpp" -lCoin
"$ours" --write "$tmp/grid.wrl"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# run PROGRAM: appends the whole-process seconds to $1.whole, the read to $1.read
run() {
    t0=$(now)
    r=$("$2" "$tmp/grid.wrl")
    t1=$(now)
    echo "$t0 $t1" | awk '{ print $2 - $1 }' >> "$tmp/$1.whole"
    echo "$r" >> "$tmp/$1.read"
}
i=0
while [ $i -lt "$rounds" ]; do
    run ours "$ours"
    run coin "$tmp/coin-read"
    i=$((i + 1))
done
ow=$(median < "$tmp/ours.whole"); cw=$(median < "$tmp/coin.whole")
orr=$(median < "$tmp/ours.read"); cr=$(median < "$tmp/coin.read")
size=$(wc -c < "$tmp/grid.wrl")
printf 'file %.1f MB, %d rounds (medians)\n' "$(echo "$size" | awk '{ print $1 / 1048576 }')" "$rounds"
printf '%-8s %10s %10s\n' "" whole_s read_s
printf '%-8s %10.3f %10.3f\n' tovel "$ow" "$orr" coin "$cw" "$cr"
printf 'ratio    %10.3f %10.3f\n' "$(echo "$ow $cw" | awk '{ print $1 / $2 }')" "$(echo "$orr $cr" | awk '{ print $1 / $2 }')"
