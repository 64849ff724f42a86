#!/usr/bin/env bash
# Usage: scripts/bench-compare.sh BEFORE_BIN [AFTER_BIN] [ROUNDS]
#
# Runs two builds of the tick benchmark (orvella_bench) alternately on this machine, ROUNDS
# times each (5), and prints the program's own work per moving tick side by side, with the
# ratio after / before. AFTER_BIN defaults to this checkout's build/dev/orvella_bench.
#
#   program_us   BM_ExploringTick's own share of a tick that sweeps nested windows, accessible
#                objects, the desktop and the task bar: the tick's whole time less the time
#                spent inside the simulated desktop's answers (the figure that matters)
#   moving_us    BM_MovingTick: a tick that re-strikes both tones, the program and the
#                desktop's cheap answers together
#
# Machines are shared and noisy: the two binaries take turns, and each figure is the median
# of its rounds, so a slow spell falls on both.
set -euo pipefail
before=${1:?usage: scripts/bench-compare.sh BEFORE_BIN [AFTER_BIN] [ROUNDS]}
after=${2:-$(cd "$(dirname "$0")/.." && pwd)/build/dev/orvella_bench}
rounds=${3:-7}
for bin in "$before" "$after"; do
  [ -x "$bin" ] || { echo "not an executable: $bin" >&2; exit 2; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((i = 1; i <= rounds; i++)); do
  for side in before after; do
    bin=$before
    [ "$side" = after ] && bin=$after
    "$bin" --benchmark_filter='^BM_(ExploringTick|MovingTick)$' --benchmark_min_time=0.5 \
      --benchmark_format=json >"$out/$side.$i.json" 2>/dev/null
  done
  echo "round $i of $rounds done" >&2
done
python3 - "$out" "$rounds" "$before" "$after" <<'EOF'
import json, statistics, sys
out, rounds, before, after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def figures(side):
    program, moving = [], []
    for i in range(1, rounds + 1):
        with open(f"{out}/{side}.{i}.json") as f:
            for b in json.load(f)["benchmarks"]:
                scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
                if b["name"] == "BM_ExploringTick":
                    program.append(b["program_us"])
                elif b["name"] == "BM_MovingTick":
                    moving.append(b["real_time"] * scale)
    if not program or not moving:
        sys.exit(f"{side}: the benchmark gave no BM_ExploringTick or BM_MovingTick figures")
    return statistics.median(program), statistics.median(moving)
b, a = figures("before"), figures("after")
print(f"before: {before}")
print(f"after:  {after}")
print(f"{'per tick':<12}{'before':>10}{'after':>10}{'after/before':>14}")
for name, x, y in (("program_us", b[0], a[0]), ("moving_us", b[1], a[1])):
    print(f"{name:<12}{x:>10.2f}{y:>10.2f}{y / x:>14.3f}")
EOF
