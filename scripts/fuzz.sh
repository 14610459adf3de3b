#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz/*_fuzz.cpp) for SECONDS each (default 60)
# under AddressSanitizer and UndefinedBehaviorSanitizer, starting from the seed
# corpus in fuzz/corpus/<target> and the corpus grown by earlier runs in
# fuzz/corpus-work/<target>. Fails when any target finds a crash, a leak,
# undefined behaviour, a time-out or a broken property; the input that did it
# is kept in build-fuzz/artifacts/<target>/. Prints a summary and writes it to
# results/fuzz.txt (not tracked).
#   scripts/fuzz.sh        60 seconds per target
#   scripts/fuzz.sh 10     a quick pass
# BUILD names another build directory (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BUILD:-build-fuzz}

scripts/deps.sh
# clang and its sanitizer and libFuzzer runtimes.
fuzz_packages=(clang libclang-rt-14-dev)
missing=()
for p in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "Missing packages. Run as root:"
    echo "  apt-get install -y ${missing[*]}"
    exit 1
  fi
fi

targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLAMPWRIGHT_FUZZ=ON -DLAMPWRIGHT_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# The door under test writes drop files and its log in a scratch directory
# per run; in memory when /dev/shm is there, as the writes are synced.
scratch_root=/dev/shm
[ -w "$scratch_root" ] || scratch_root="$PWD/$build"
scratch=$(mktemp -d "$scratch_root/lampwright-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p results
summary=$(mktemp)
printf '%-16s %8s %12s %9s %7s %8s %8s  %s\n' target seconds executions exec/s cover corpus rss_mb \
  result >"$summary"
failed=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  # Absolute paths: the targets run the door in its own current directory.
  work="$PWD/fuzz/corpus-work/$name"
  seeds="$PWD/fuzz/corpus/$name"
  artifacts="$PWD/$build/artifacts/$name"
  log="$PWD/$build/artifacts/$name.log"
  mkdir -p "$work" "$artifacts"
  echo "== $name: $seconds s"
  status=0
  TMPDIR="$scratch" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$seeds" >"$log" 2>&1 || status=$?
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  executions=$(stat number_of_executed_units)
  rss=$(stat peak_rss_mb)
  line=$(grep -E '^#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1 || true)
  cover=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")
  corpus=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")
  rate=$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$line")
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    failed=1
    artifact=$(ls -t "$artifacts" 2>/dev/null | head -1 || true)
    cause=$(grep -m1 -oE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer): [a-z-]+( [a-z-]+)*|runtime error: .*|lampwright fuzz: .*' "$log" || true)
    result="FAILED (${cause:-exit $status}) ${artifacts#"$PWD"/}/$artifact; log ${log#"$PWD"/}"
    tail -40 "$log"
  fi
  printf '%-16s %8s %12s %9s %7s %8s %8s  %s\n' "$name" "$seconds" "${executions:-?}" "${rate:-?}" \
    "${cover:-?}" "${corpus:-?}" "${rss:-?}" "$result" >>"$summary"
done

{
  echo "Lampwright fuzz run, $(date -u '+%Y-%m-%d %H:%M UTC'), $seconds s per target,"
  echo "clang $(clang++ -dumpversion), AddressSanitizer + UndefinedBehaviorSanitizer + leak checks"
  echo
  cat "$summary"
} >results/fuzz.txt
rm -f "$summary"
echo
cat results/fuzz.txt
exit "$failed"
