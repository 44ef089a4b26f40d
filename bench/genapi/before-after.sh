#!/usr/bin/env bash
# The read costs of genapi_bench (--reads: cached and uncached integer reads, reads through shared
# sub-formulas) on the engine of another commit (default: main) and on this checkout's, with the
# same benchmark source, in turns; prints every run and a Markdown table of the medians.
#   bench/genapi/before-after.sh [base-commit] [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
base=${1:-main}
rounds=${2:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lean=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")

mkdir "$work/src"
git archive "$base" | tar -x -C "$work/src"
cp bench/genapi/GenApiBench.cpp "$work/src/bench/genapi/GenApiBench.cpp"
cmake -S "$work/src" -B "$work/build" -G Ninja "${lean[@]}" -DLM_BUILD_PROGRAMS=OFF >/dev/null
cmake --build "$work/build" -j4 --target genapi_bench >/dev/null
[ -f build/main/build.ninja ] || cmake -S . -B build/main -G Ninja "${lean[@]}" >/dev/null
cmake --build build/main -j4 --target genapi_bench >/dev/null

here=$(git rev-parse --short HEAD)
before=$(git rev-parse --short "$base")
for i in $(seq "$rounds"); do
  for side in before after; do
    bin=build/main/bin/genapi_bench
    [ "$side" = before ] && bin=$work/build/bin/genapi_bench
    echo "== round $i, $side"
    "$bin" --reads | tee -a "$work/$side.txt"
  done
done

# One line per measurement: "<what> <ns per read>", the what without spaces; then the median and
# the lowest over the rounds of each (the lowest is the least disturbed by a busy machine).
medians() {
  awk '/shared sub-formulas, depth/ { for (i = 1; i <= NF; ++i) if ($i == "depth") print "depth_" $(i + 1), $(i + 2) * 1000 }
       /cached integer/ { print $2 "_integer", $4 }' "$1" | sort -k1,1 -k2,2g |
    awk '{ v[$1] = v[$1] " " $2; n[$1]++ }
         END { for (k in v) { split(substr(v[k], 2), a, " "); print k, a[int((n[k] + 1) / 2)], a[1] } }' | sort
}
echo
echo "ns per GetValue, median (lowest) of $rounds rounds:"
echo
echo "| read | $before | $here | before / after (medians) |"
echo "| --- | ---: | ---: | ---: |"
join <(medians "$work/before.txt") <(medians "$work/after.txt") | sort -V |
  awk '{ what = $1; sub("_", " ", what); sub("depth", "shared sub-formulas, depth", what)
         printf "| %s | %.0f (%.0f) | %.0f (%.0f) | %.2f |\n", what, $2, $3, $4, $5, $2 / $4 }'
