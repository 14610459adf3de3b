#!/usr/bin/env bash
# Writes the 66 King James book files and their index into BUILD/books once;
# reuses them when they are there.
set -euo pipefail
build=${1:-build}
books="$build/books"
if [ -f "$books/66" ] && [ -f "$books/1" ] && [ -f "$books/lampwright.idx" ]; then
  exit 0
fi
mkdir -p "$books"
"$build/tools/lampwright-books" --out "$books"
