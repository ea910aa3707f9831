#!/usr/bin/env bash
# Runs every fuzz harness (or the ones named) for a number of seconds each, one after the other,
# each on a number of workers (libFuzzer's fork mode). Usage:
#   fuzz/run.sh BUILD SECONDS JOBS [harness...]
# The growing corpus of each harness is BUILD/corpus/<harness>/ (seeded from fuzz/corpus/ and
# fuzz/regressions/), its log BUILD/logs/<harness>.log, and every crash, leak, timeout or
# out-of-memory input lands in BUILD/findings/<harness>/. Ends non-zero when anything was found.
set -uo pipefail

build=$(cd "${1:?build directory}" && pwd)
seconds=${2:-60}
jobs=${3:-$(nproc)}
shift 3 || shift $#
here=$(cd "$(dirname "$0")" && pwd)

harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$here"/harness/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi

dictFor() {
  case "$1" in
    zip_*|utf8_marks|zipfix_scan) echo "$here/dict/zip.dict" ;;
    *) [ -f "$here/dict/$1.dict" ] && echo "$here/dict/$1.dict" ;;
  esac
}

summary="$build/fuzz-summary.txt"
mkdir -p "$build/logs" "$build/summary"
failed=0
for h in "${harnesses[@]}"; do
  bin="$build/fuzz/fuzz_$h"
  if [ ! -x "$bin" ]; then
    echo "no harness $bin (run make fuzz-build)" >&2
    failed=1
    continue
  fi
  work="$build/corpus/$h"
  findings="$build/findings/$h"
  mkdir -p "$work" "$findings"
  inputs=("$here/corpus/$h")
  [ -d "$here/regressions/$h" ] && inputs+=("$here/regressions/$h")
  opts=(-fork="$jobs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024
        -artifact_prefix="$findings/" -print_final_stats=1)
  dict=$(dictFor "$h")
  [ -n "$dict" ] && opts+=(-dict="$dict")
  log="$build/logs/$h.log"
  echo "== $h: $seconds s on $jobs workers (log $log)"
  (cd "$findings" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$bin" "${opts[@]}" "$work" "${inputs[@]}") > "$log" 2>&1
  rc=$?
  # libFuzzer's last status line: "#<runs>: cov: <edges> ft: <features> corp: <units> ...".
  last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  files=$(find "$work" -type f | wc -l)
  bytes=$(du -sb "$work" | cut -f1)
  found=$(find "$findings" -type f | wc -l)
  verdict=clean
  if [ "$rc" -ne 0 ] || [ "$found" -gt 0 ]; then
    verdict="FINDINGS ($found in $findings, exit $rc)"
    failed=1
  fi
  printf '%-15s execs %-11s cov %-6s ft %-7s corpus %5s files %9s bytes  %s\n' \
    "$h" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$files" "$bytes" "$verdict" | tee "$build/summary/$h.txt"
done
# The table holds the latest run of every harness (runs of other harnesses side by side included).
cat "$build"/summary/*.txt > "$summary"
echo "summary: $summary"
exit $failed
