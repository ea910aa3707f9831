#!/usr/bin/env bash
# Minimises each harness's grown corpus (BUILD/corpus/<harness>/) together with the committed
# one into fuzz/corpus/<harness>/: the fewest inputs that keep the coverage. Usage:
#   fuzz/merge.sh BUILD [harness...]
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$here"/harness/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
for h in "${harnesses[@]}"; do
  fresh="$here/corpus/$h.merge"
  rm -rf "$fresh"
  mkdir -p "$fresh" "$build/corpus/$h"
  "$build/fuzz/fuzz_$h" -merge=1 -timeout=10 -rss_limit_mb=2048 "$fresh" "$here/corpus/$h" "$build/corpus/$h" \
    > "$build/logs/$h.merge.log" 2>&1
  rm -rf "$here/corpus/$h"
  mv "$fresh" "$here/corpus/$h"
  echo "$h: $(find "$here/corpus/$h" -type f | wc -l) files, $(du -sh "$here/corpus/$h" | cut -f1)"
done
