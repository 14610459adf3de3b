#!/usr/bin/env bash
# Checks the include graph and the formatting, builds everything and runs every test: the unit
# and end-to-end tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then every test of the normal build. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

# The folders are layers (docs/ARCHITECTURE.md): no include points up, no loop
# (ctest runs the check too, as the test include_graph).
scripts/include-graph.py
# Every tracked source as clang-format writes it (ctest runs it too, as the
# test format).
scripts/check-format.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
# The end-to-end tests read the King James book files.
scripts/make-books.sh build

# The sanitizers' build, without the benchmarks: the unit tests and the
# end-to-end tests (the real door, its signals, sockets and files). Left out:
# the package test, and the book builder's end-to-end runs, whose time goes to
# SWORD's allocations under ASan's allocator (ten to twenty times as long);
# the builder's units run here, and its whole run makes the books below.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAMPWRIGHT_SANITIZE=ON \
  -DLAMPWRIGHT_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j "$jobs"
scripts/make-books.sh build-asan
(cd build-asan && ctest -L 'unit|e2e' -LE package -E '^BookBuilder[.]' --output-on-failure -j "$jobs")

cd build && ctest --output-on-failure -j "$jobs"
