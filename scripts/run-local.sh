#!/usr/bin/env bash
# Builds everything, makes the King James book files (once) and starts a LOCAL
# session in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
scripts/make-books.sh build
# The shipped reading plan, where a door's directory keeps its own.
mkdir -p build/books/plans && cp build/plans/one-year.plan build/books/plans/
cd build/books
exec ../lampwright LOCAL
