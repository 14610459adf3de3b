#!/usr/bin/env bash
# The long runs of the fault tests: callers hanging up at random moments (many
# sessions at once), and a caller sending garbage on a pty and over telnet, for
# minutes instead of the few seconds the test command gives them. The three run
# side by side; their figures go to results/soak.txt (not tracked), printed at the
# end. Exit status 1 when any of them failed (its log is kept beside the
# results).
#
#   scripts/soak.sh [seconds, default 300] [build directory, default build]
#
# LAMPWRIGHT_FAULT_SEED repeats the random choices of an earlier run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
build=${2:-build}

scripts/deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target lampwright e2e_tests >/dev/null

seed=${LAMPWRIGHT_FAULT_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
mkdir -p results
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One soak: its figures in $work/<name>.txt, its gtest output in <name>.log.
soak() {
  local name=$1 filter=$2
  if LAMPWRIGHT_SOAK_SECONDS=$seconds LAMPWRIGHT_FAULT_SEED=$seed \
     LAMPWRIGHT_SOAK_RESULTS="$work/$name.txt" \
     "$build/tests/e2e_tests" --gtest_filter="$filter" >"$work/$name.log" 2>&1; then
    echo "$name: passed" >>"$work/$name.txt"
  else
    cp "$work/$name.log" "results/soak-$name.log"
    echo "$name: FAILED, see results/soak-$name.log" >>"$work/$name.txt"
  fi
}

echo "Soaking for $seconds s (seed $seed)..."
started=$(date +%s)
soak hang-up 'HangUp.*' &
soak garbage-pty 'Garbage.OnAPty*' &
soak garbage-telnet 'Garbage.OverTelnet*' &
wait
ended=$(date +%s)

{
  echo "Lampwright soak, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "commit $(git rev-parse --short HEAD 2>/dev/null || echo unknown)," \
       "$(nproc) CPUs, $seconds s per test, $((ended - started)) s in all, seed $seed"
  echo
  for name in hang-up garbage-pty garbage-telnet; do
    cat "$work/$name.txt" 2>/dev/null || echo "$name: no figures"
    echo
  done
} >results/soak.txt
cat results/soak.txt
! grep -q FAILED results/soak.txt
