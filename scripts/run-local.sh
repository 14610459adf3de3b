#!/usr/bin/env bash
# Builds everything, makes the King James book files (once) and starts a LOCAL
# session in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
scripts/make-books.sh build
# The session runs in a door directory of its own, build/local, with links to
# the book files and the shipped reading plan, so what it keeps (its log, its
# bookmarks) never mixes with the generated books the tests copy.
mkdir -p build/local/plans
for file in build/books/[0-9]* build/books/lampwright.idx build/books/lampwright.sdx; do
  ln -sfn "../books/${file##*/}" "build/local/${file##*/}"
done
ln -sfn ../../plans/one-year.plan build/local/plans/one-year.plan
cd build/local
exec ../lampwright LOCAL
