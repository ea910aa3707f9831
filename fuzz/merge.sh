#!/usr/bin/env bash
# Adds to the committed corpus fuzz/corpus/<harness>/ the inputs of the grown one
# (BUILD/corpus/<harness>/) that reach coverage it lacks: the seeds stay as they are, and only
# the fewest new inputs are added. Usage:
#   fuzz/merge.sh BUILD [harness...]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$here"/harness/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$build/logs"
for h in "${harnesses[@]}"; do
  mkdir -p "$here/corpus/$h" "$build/corpus/$h"
  before=$(find "$here/corpus/$h" -type f | wc -l)
  "$build/fuzz/fuzz_$h" -merge=1 -timeout=10 -rss_limit_mb=2048 "$here/corpus/$h" "$build/corpus/$h" \
    > "$build/logs/$h.merge.log" 2>&1
  after=$(find "$here/corpus/$h" -type f | wc -l)
  echo "$h: $before -> $after files, $(du -sh "$here/corpus/$h" | cut -f1)"
done
