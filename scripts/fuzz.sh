#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each one for a set time, as many at
# once as there are processors. Fails when a target crashes, trips a sanitizer, leaks, exceeds
# its time or memory bound; the input that did it is kept in build/fuzz/artifacts/. The
# hvx_memory_fuzzer target also fails on its own when reading a document (up to 48 MiB, made from
# a small input) takes more heap at once than twice the series it read plus 64 MB.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Inputs found are kept in build/fuzz/corpus/<target> for the next run; the checked-in seeds in
# fuzz/corpus/<target> are read every time and never written.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

out=build/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$out"/fuzzers/*_fuzzer; do targets+=("$(basename "$binary")"); done
fi
mkdir -p "$out/artifacts" "$out/logs"

run_target() {
  local target=$1
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3
                 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-")
  if [ -f "fuzz/dictionaries/$target.dict" ]; then options+=(-dict="fuzz/dictionaries/$target.dict"); fi
  mkdir -p "$out/corpus/$target"
  local status=0
  "$out/fuzzers/$target" "${options[@]}" "$out/corpus/$target" "fuzz/corpus/$target" \
    >"$out/logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$target.status"
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  # The last progress line: runs, coverage (cov = edges, ft = features), corpus and speed.
  last=$(grep -E '^#[0-9]+' "$out/logs/$target.log" | tail -n 1 || true)
  echo "$target: ${last:-no progress line}"
  if [ "$(cat "$out/logs/$target.status")" != 0 ]; then
    failed=1
    echo "$target FAILED; its log ($out/logs/$target.log) ends with:"
    tail -n 40 "$out/logs/$target.log"
  fi
done
exit "$failed"
