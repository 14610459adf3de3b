#!/usr/bin/env bash
# Builds the door (RelWithDebInfo), makes the King James book files and runs
# the load benchmark: 1,000 sessions idle beside as many programs that only
# wait (CPU, wake-ups a minute), 50 sessions on ptys idle and paging at once
# and leaving their books at once, the memory of one session, and the
# single-session key-to-screen, write-call and start-up figures against their
# limits. Prints one table and writes it to results/bench.txt (not tracked).
#   scripts/bench.sh [sessions] [idle_seconds] [rounds] [crowd]
# BUILD names another build directory (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
build=${BUILD:-build}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target lampwright lampwright-books load_bench
scripts/make-books.sh "$build"

mkdir -p results
table=$(mktemp)
trap 'rm -f "$table"' EXIT
status=0
"$build/bench/load_bench" "$build/lampwright" "$build/books" "${1:-50}" "${2:-90}" "${3:-20}" \
  "${4:-1000}" >"$table" ||
  status=$?
[ "$status" -le 1 ] || exit "$status"  # 2: the benchmark itself failed

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
{
  echo "Lampwright load benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "${cpu:-unknown CPU}, $(nproc) cores, Linux $(uname -r), King James book files"
  echo
  cat "$table"
} >results/bench.txt
cat results/bench.txt
exit "$status"
