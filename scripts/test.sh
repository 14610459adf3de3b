#!/usr/bin/env bash
# Checks the include graph and the formatting, builds everything and runs every test: the unit
# and end-to-end tests of the normal build, then the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer. Ends with ctest's summary.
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

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAMPWRIGHT_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -L unit --output-on-failure -j "$jobs")

cd build && ctest --output-on-failure -j "$jobs"
