#!/usr/bin/env bash
# Builds the optimised benchmarks and prints one table of every side-by-side row: the work, our
# time, the peer's time, the ratio, its goal and whether it is met.
#   scripts/bench.sh                      every benchmark program
#   scripts/bench.sh --filter tags|fft    only the programs whose target name matches (extended regex)
#   scripts/bench.sh --min-time 0.5       seconds each benchmark runs (default 0.1)
#   scripts/bench.sh --no-build           run what is built
# The build goes to build-rel/ (or $ZEPHSE_BENCH_BUILD_DIR) with -DZEPHSE_BENCH=ON; the runs are pinned
# to two processors when taskset is there (0,1, or the list in $ZEPHSE_BENCH_CPUS), the thread pools'
# programs excepted: they get every processor of the machine, even when the script itself runs under
# taskset. Every benchmark runs a warm-up pass first; the pairs of a row whose benchmark ran too
# little to stand for its work (see bench/support/BenchRatio.h) run again for at least three seconds
# each (and four of the slowest side's first iterations), and a row still too short (a fixed number
# of iterations) gets the verdict SHORT. A program with a pair below its goal or within a tenth of it
# runs twice more, whole, and the run with that pair's middle ratio stands (the three ratios are named
# after the table). Each program's own output is kept in $build/bench-logs/ (a second run in
# <program>.long.log, the close calls' in <program>.close1.log and .close2.log); a benchmark timed
# on the main thread's CPU while other threads worked is named after the table, and so is each
# benchmark that ran too short.
# A speed ratio is peer time / our time (above 1: ours is faster); a growth row compares our time
# on a larger input with a smaller one (at most the goal). Work without a peer (the editor's start,
# opening a project) prints its stages instead: a second table gives each stage's milliseconds, its
# share of the whole and the whole's goal. ZEPHSE_BENCH_CPUS names the processors to pin to.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Absolute: the runs start from its bench/ folder.
build=$(realpath -m "${ZEPHSE_BENCH_BUILD_DIR:-$root/build-rel}")
filter=.
min_time=0.1
warm_up=0.05
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --filter) filter=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    *) echo "bench.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHSE_BENCH=ON -DZEPHSE_TESTS=OFF >/dev/null
fi
# The benchmark targets this configuration has (peers that are not installed leave theirs out).
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([a-z0-9_]*_bench\):.*/\1/p' |
  grep -E -- "$filter" | sort)
if [ ${#targets[@]} -eq 0 ]; then
  echo "bench.sh: no benchmark matches '$filter'" >&2
  exit 1
fi
if [ $do_build -eq 1 ]; then
  cmake --build "$build" --parallel "${ZEPHSE_JOBS:-$(nproc)}" --target "${targets[@]}"
fi

# nproc counts only the processors this script may run on; the machine's are what the pools get.
pin=() unpin=()
all_cpus=$(nproc --all)
if command -v taskset >/dev/null && [ "$all_cpus" -gt 2 ]; then
  pin=(taskset -c "${ZEPHSE_BENCH_CPUS:-0,1}")
  unpin=(taskset -c "0-$((all_cpus - 1))")
fi
logs=$build/bench-logs
mkdir -p "$logs"
table=$(mktemp)
stages=$(mktemp)
trap 'rm -f "$table" "$stages"' EXIT
# The rows after a program's ratio header (ours peer ours-time peer-time ratio [goal met|not met|short])
# as table lines: program, "ours vs peer", both times, ratio, goal, verdict, kind.
ratio_rows() {
  awk -v prog="$1" '
    /^ours +peer +ours \(s\)/ { rows = 1; next }
    rows && NF >= 5 && $5 ~ /x$/ {
      goal = "-"; verdict = "-"; kind = "speed"
      if (NF >= 7 && $6 ~ /x$/) goal = $6
      if (NF >= 7) verdict = ($7 == "met") ? "met" : ($7 == "short") ? "SHORT" : "NOT MET"
      if ($0 ~ /at most/) { kind = "growth"; goal = "<=" goal } else if (goal != "-") goal = ">=" goal
      printf "%s\t%s vs %s\t%s\t%s\t%s\t%s\t%s\t%s\n", prog, $1, $2, $3, $4, $5, goal, verdict, kind
    }' "$2"
}

# Runs the pairs of $t that ran short again (the benchmarks in $pattern, at least $long_time
# seconds each) into log $1, and puts each pair measured again in place of its short row in rows file $2.
run_long() {
  if (cd "$build/bench" && ZEPHSE_BENCH_MIN_TIME=$long_time "${run[@]}" "$exe" --benchmark_filter="^($pattern)(/[a-z_]+:[0-9.]+)*\$" \
    --benchmark_min_time="$long_time" --benchmark_min_warmup_time="$warm_up") >"$1" 2>&1; then
    local longer
    longer=$(mktemp)
    ratio_rows "$t" "$1" >"$longer"
    awk -F'\t' -v longer="$longer" 'BEGIN { while ((getline line <longer) > 0) { split(line, f, "\t"); again[f[2]] = line } }
      ($2 in again) && $7 == "SHORT" { print again[$2]; next } { print }' "$2" >"$2.new" && mv "$2.new" "$2"
    rm -f "$longer"
  else
    echo "bench.sh: $t failed when run again (see $1)" >&2
    failed=1
  fi
}

failed=0
for t in "${targets[@]}"; do
  exe=$build/bench/$t
  [ -x "$exe" ] || continue
  echo "running $t" >&2
  run=("${pin[@]}")
  # The pools are compared at more threads than two processors hold.
  case "$t" in zcl_threading_bench | rtl_threads_bench) run=("${unpin[@]}") ;; esac
  if ! (cd "$build/bench" && "${run[@]}" "$exe" --benchmark_min_time="$min_time" \
    --benchmark_min_warmup_time="$warm_up") >"$logs/$t.log" 2>&1; then
    echo "bench.sh: $t failed (see $logs/$t.log)" >&2
    failed=1
  fi
  rows=$(mktemp)
  ratio_rows "$t" "$logs/$t.log" >"$rows"
  # Pairs that ran too little to judge at the run's minimum time run again, both sides at least
  # three seconds and four of the slowest side's iterations (a benchmark whose iteration takes
  # seconds would otherwise stop at two; one with a fixed number of iterations keeps its count).
  rm -f "$logs/$t.long.log" "$logs/$t.close"*.log "$logs/$t.close.txt"
  mapfile -t again < <(awk -F'\t' '$7 == "SHORT" { split($2, side, " vs "); print side[1]; print side[2] }' "$rows" | sort -u)
  long_time=$(awk -F'\t' 'BEGIN { m = 3 } $7 == "SHORT" { for (i = 3; i <= 4; ++i) if (4 * $i > m) m = 4 * $i }
    END { printf "%.2f", m }' "$rows")
  long=0
  if [ ${#again[@]} -gt 0 ] && awk -v m="$min_time" 'BEGIN { exit !(m < 3) }'; then
    long=1
    # A run's name may hold its settings between the parts the table shows (repeats:3,
    # min_time:1.000, ...): each part boundary takes any of them.
    pattern=$(printf '%s\n' "${again[@]}" | sed -e 's/[][().*+?^$|\\{}]/\\&/g' -e 's|/|(/[a-z_]+:[0-9.]+)*/|g' |
      paste -sd '|')
    echo "running $t again: ${#again[@]} benchmarks of pairs that ran short" >&2
    run_long "$logs/$t.long.log" "$rows"
  fi
  # A pair below its goal or within a tenth of it is a call one noisy moment can decide (a peer's
  # time here swings up to 2x between runs of one program): the program runs twice more, whole (a
  # benchmark run alone finds another heap than in its program's order), and of each such pair's
  # three rows the one with the middle ratio stands. A pair clearly past its goal runs once. A pair
  # that ran long for shortness runs long again with each of the whole runs.
  close=$(awk -F'\t' '($7 == "met" || $7 == "NOT MET") && $6 != "-" {
      r = $5; sub(/x$/, "", r); r += 0; g = $6; sub(/^(>=|<=)/, "", g); sub(/x$/, "", g)
      if (($6 ~ /^<=/) ? r >= 0.9 * g : r < 1.1 * g) n++ } END { print n + 0 }' "$rows")
  if [ "$close" -gt 0 ]; then
    echo "running $t twice more: $close of its pairs below or close to their goal" >&2
    runs=$(mktemp)
    cp "$rows" "$runs"
    for again_run in 1 2; do
      if (cd "$build/bench" && "${run[@]}" "$exe" --benchmark_min_time="$min_time" \
        --benchmark_min_warmup_time="$warm_up") >"$logs/$t.close$again_run.log" 2>&1; then
        more=$(mktemp)
        ratio_rows "$t" "$logs/$t.close$again_run.log" >"$more"
        [ $long -eq 1 ] && run_long "$logs/$t.close$again_run.long.log" "$more"
        cat "$more" >>"$runs"
        rm -f "$more"
      else
        echo "bench.sh: $t failed when run again (see $logs/$t.close$again_run.log)" >&2
        failed=1
      fi
    done
    # Per close pair, its rows of the three runs by ratio; the middle one replaces the first run's.
    awk -F'\t' -v runs="$runs" -v notes="$logs/$t.close.txt" '
      BEGIN { while ((getline line <runs) > 0) { split(line, f, "\t"); r = f[5]; sub(/x$/, "", r)
                if (f[7] != "met" && f[7] != "NOT MET") continue
                n[f[2]]++; row[f[2], n[f[2]]] = line; ratio[f[2], n[f[2]]] = r + 0 } }
      function near(line,   f, r, g) { split(line, f, "\t"); r = f[5]; sub(/x$/, "", r); r += 0; g = f[6]; sub(/^(>=|<=)/, "", g); sub(/x$/, "", g)
        return f[6] != "-" && ((f[6] ~ /^<=/) ? r >= 0.9 * g : r < 1.1 * g) }
      ($2 in n) && n[$2] == 3 && ($7 == "met" || $7 == "NOT MET") && near($0) {
        k = $2; for (i = 1; i <= 3; ++i) o[i] = i
        for (i = 1; i <= 3; ++i) for (j = i + 1; j <= 3; ++j) if (ratio[k, o[j]] < ratio[k, o[i]]) { x = o[i]; o[i] = o[j]; o[j] = x }
        printf "%s: below or close to its goal, run three times: %s, %sx %sx %sx\n", prog, k, ratio[k, 1], ratio[k, 2], ratio[k, 3] >notes
        print row[k, o[2]]; next }
      { print }' prog="$t" "$rows" >"$rows.new" && mv "$rows.new" "$rows"
    rm -f "$runs"
  fi
  cat "$rows" >>"$table"
  rm -f "$rows"
  # The rows after the program's stage header: stage ms share goal verdict (share "after": work
  # that follows the whole, not counted in it).
  awk -v prog="$t" '
    /^stage +ms +share/ { rows = 1; next }
    rows && NF >= 5 && ($3 ~ /%$/ || $3 == "after") {
      verdict = $5; if (NF >= 6) verdict = $5 " " $6
      if (verdict == "not met") verdict = "NOT MET"
      printf "%s\t%s\t%s\t%s\t%s\t%s\n", prog, $1, $2, $3, $4, verdict
    }' "$logs/$t.log" >>"$stages"
done

{
  printf "program\twork (ours / peer)\tours s\tpeer s\tratio\tgoal\tverdict\n"
  awk -F'\t' '{ printf "%s\t%s\t%s\t%s\t%s%s\t%s\t%s\n", $1, $2, $3, $4, $5, ($8 == "growth" ? " time" : ""), $6, $7 }' "$table"
} | column -t -s $'\t'
rows=$(wc -l <"$table")
missed=$(awk -F'\t' '$7 == "NOT MET"' "$table" | wc -l)
short=$(awk -F'\t' '$7 == "SHORT"' "$table" | wc -l)
if [ -s "$stages" ]; then
  echo
  { printf "program\tstage\tms\tshare\tgoal\tverdict\n"; cat "$stages"; } | column -t -s $'\t'
  rows=$((rows + $(awk -F'\t' '$6 != "-"' "$stages" | wc -l)))
  missed=$((missed + $(awk -F'\t' '$6 == "NOT MET"' "$stages" | wc -l)))
fi
echo
echo "$rows rows, $missed below their goal, $short run too short to judge"
for t in "${targets[@]}"; do
  [ -f "$logs/$t.log" ] || continue
  sed -n "s/^other threads: /$t: /p" "$logs/$t.log"
  notes=$logs/$t.log
  [ -f "$logs/$t.long.log" ] && notes=$logs/$t.long.log
  sed -n "s/^short: /$t: short: /p" "$notes"
  [ -f "$logs/$t.close.txt" ] && cat "$logs/$t.close.txt"
done
exit $failed
