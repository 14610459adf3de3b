#!/usr/bin/env python3
"""Checks docs/ARCHITECTURE.md's file map against the tracked sources.

The map names every tracked .cpp, .h, .py, .sh and CMakeLists.txt: under a
heading "### `folder/`" (or "### The top folder") a fenced block holds one
line per file, its name first. Prints each file the map misses and each
entry that names no tracked file, and fails when there is any.
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = re.compile(r"\.(cpp|h|py|sh)$|(^|/)CMakeLists\.txt$")


def tracked():
    out = subprocess.run(["git", "-C", str(ROOT), "ls-files"], check=True,
                         capture_output=True, text=True).stdout
    return {path for path in out.splitlines() if SOURCE.search(path)}


def mapped(text):
    """The paths the map names, and the entries named twice."""
    paths, twice = set(), []
    folder, in_map, in_block = None, False, False
    for line in text.splitlines():
        if line.startswith("## "):
            in_map = line.strip() == "## File map"
            continue
        if not in_map:
            continue
        if line.startswith("```"):
            in_block = not in_block
            continue
        if in_block:
            if folder is not None and line.strip():
                path = folder + line.split()[0]
                if path in paths:
                    twice.append(path)
                paths.add(path)
            continue
        heading = re.match(r"### (?:`([^`]+/)`|The top folder)", line)
        if heading:
            folder = heading.group(1) or ""
    return paths, twice


def main():
    paths, twice = mapped((ROOT / "docs" / "ARCHITECTURE.md").read_text())
    files = tracked()
    problems = [f"missing from the map: {p}" for p in sorted(files - paths)]
    problems += [f"in the map but not tracked: {p}" for p in sorted(paths - files)]
    problems += [f"in the map twice: {p}" for p in twice]
    for problem in problems:
        print(problem)
    if problems:
        print("docs/ARCHITECTURE.md's file map and git ls-files disagree")
        return 1
    print(f"file map: {len(files)} files, all listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
