#!/usr/bin/env bash
# One fuzz target for a fixed number of runs over its seed corpus, with a fixed seed, so
# that every CI run tries the same inputs. New inputs go to a scratch folder (the committed
# corpus stays as it is); an input that breaks an invariant is kept in build/fuzz/findings.
#   run_fuzzer.sh FUZZER CORPUS RUNS [DICTIONARY]
set -euo pipefail
fuzzer=$1 corpus=$2 runs=$3
dict=()
[ -n "${4:-}" ] && dict=(-dict="$4")
name=$(basename "$fuzzer")
findings="$(dirname "$fuzzer")/findings/$name"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"
status=0
"$fuzzer" -runs="$runs" -seed=1 -max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
  "${dict[@]}" -artifact_prefix="$findings/" "$scratch" "$corpus" >"$scratch/log" 2>&1 || status=$?
grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$scratch/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 40 "$scratch/log"
  echo "$name: a finding, kept in $findings" >&2
fi
exit "$status"
