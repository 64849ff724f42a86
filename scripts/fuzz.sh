#!/usr/bin/env bash
# Runs the fuzz targets for SECONDS each (default 60), side by side, as many at once as the
# machine has cores (FUZZ_JOBS=N sets fewer, say on a machine others build on), over working
# corpora in build/fuzz/corpus/NAME that start from the committed seeds
# (tests/fuzz/corpus/NAME) and grow from run to run. Reports, per target: runs, runs per
# second, coverage (edges and features the fuzzer counts), corpus size and findings. An
# input that breaks an invariant or trips a sanitizer is kept in build/fuzz/findings/NAME;
# the exit status is 1 when there was one.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: settings, safety_files, text, registry,
#                                             readers, scenario, linux_wire, linux_files,
#                                             recordings, win32_buffers
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in '' | *[!0-9]*) echo "fuzz: SECONDS must be a whole number" >&2; exit 2 ;; esac
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do t=$(basename "$f" _fuzz.cpp); targets+=("$t"); done
fi
cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$cores}
case "$jobs" in '' | *[!0-9]* | 0) echo "fuzz: FUZZ_JOBS must be a whole number above 0" >&2; exit 2 ;; esac
[ "$jobs" -gt "$cores" ] && jobs=$cores

scripts/setup.sh core clang
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" >/dev/null

out=build/fuzz
mkdir -p "$out"
echo "fuzz: ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
for t in "${targets[@]}"; do
  # No more fuzzers at once than the jobs allowed: the next starts when one ends.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  [ -x "build/asan/tests/fuzz/fuzz_$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  max_len=512
  case "$t" in scenario | recordings) max_len=4096 ;; esac
  ls "$out/findings/$t" >"$out/$t.before"
  ASAN_OPTIONS=detect_leaks=1 "build/asan/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$out/findings/$t/" \
    "$out/corpus/$t" "tests/fuzz/corpus/$t" >"$out/$t.log" 2>&1 &
done
status=0
wait || true

printf '%-13s %10s %8s %7s %9s %7s  %s\n' target runs "runs/s" edges features corpus findings
for t in "${targets[@]}"; do
  log="$out/$t.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  last=$(grep -E '^#[0-9]+[[:space:]]' "$log" | grep ' cov: ' | tail -n1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  new=$(comm -13 "$out/$t.before" <(ls "$out/findings/$t"))
  found="none"
  if [ -n "$new" ]; then
    status=1
    found=$(sed "s|^|$out/findings/$t/|" <<<"$new" | tr '\n' ' ')
  fi
  printf '%-13s %10s %8s %7s %9s %7s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
  rm -f "$out/$t.before"
done
[ "$status" -eq 0 ] || echo "fuzz: findings above; each log is in $out/NAME.log" >&2
exit "$status"
