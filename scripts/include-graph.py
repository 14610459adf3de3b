#!/usr/bin/env python3
"""Prints the folder-level include graph of the door's code and checks it.

A unit is a header and its source (startup/startup.h with startup/startup.cpp);
a test, fixture, benchmark or fuzz target is a unit of its own. The check
fails when
  - a file includes a folder that is not on a floor below its own
    (docs/ARCHITECTURE.md), so the folders form no loop at all; a unit test
    (*_test.cpp) may run its unit inside the door (startup/memory_door.h) and
    is exempt with the fixtures only tests include;
  - units include each other in a loop, other than the one loop the design
    has: GetInput <-> chat (a chat reads its lines with GetInput, and its
    shell prompt with PressEnter, which reads with GetInput too).
Run from anywhere; exits 1 on a failure.
"""

import os
import re
import sys

# The floors, lowest first: one folder each, and a folder includes only
# folders on floors below its own. tools/, bench/, fuzz/ and tests/ stand on
# top and may use everything.
LAYERS = [
    ["platform"],
    ["runtime"],
    ["console"],
    ["serial"],
    ["machine"],
    ["session"],
    ["display"],
    ["dropfiles"],
    ["door"],
    ["input"],
    ["startup"],
    ["app"],
    ["tools", "bench", "fuzz", "tests"],
]
# Loops the design has on purpose, as sets of units.
ALLOWED_LOOPS = [{"input/get_input", "input/chat_shell", "input/prompts"}]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+(?:/[A-Za-z0-9_]+)+)\.h"', re.M)

def is_test_code(unit):
    """Unit tests and the fixtures only tests include: a test may run its
    unit inside the whole door, so these are left out of the floor rule."""
    name = unit.split("/")[-1]
    return name.endswith(("_test", "_testing", "_fixture")) or name in ("memory_door", "ansi_caller")


def layer_of(folder):
    for index, folders in enumerate(LAYERS):
        if folder in folders:
            return index
    return None


def unit_of(path):
    return os.path.splitext(path)[0]


def read_units(root):
    """{unit: {included unit: [files]}} over every source of every layer."""
    units = {}
    for folders in LAYERS:
        for folder in folders:
            base = os.path.join(root, folder)
            for directory, _, names in os.walk(base):
                for name in sorted(names):
                    if not name.endswith((".h", ".cpp")):
                        continue
                    path = os.path.relpath(os.path.join(directory, name), root)
                    with open(os.path.join(root, path), encoding="utf-8") as source:
                        text = source.read()
                    edges = units.setdefault(unit_of(path), {})
                    for included in INCLUDE.findall(text):
                        if included != unit_of(path):
                            edges.setdefault(included, []).append(path)
    return units


def loops(units):
    """The strongly connected components of more than one unit (Tarjan)."""
    index = {}
    low = {}
    stack = []
    on_stack = set()
    found = []
    counter = [0]

    def visit(unit):
        index[unit] = low[unit] = counter[0]
        counter[0] += 1
        stack.append(unit)
        on_stack.add(unit)
        for other in units.get(unit, {}):
            if other not in index:
                visit(other)
                low[unit] = min(low[unit], low[other])
            elif other in on_stack:
                low[unit] = min(low[unit], index[other])
        if low[unit] == index[unit]:
            component = set()
            while True:
                top = stack.pop()
                on_stack.discard(top)
                component.add(top)
                if top == unit:
                    break
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(10000)
    for unit in sorted(units):
        if unit not in index:
            visit(unit)
    return found


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    units = read_units(root)
    failures = []

    folder_edges = {}
    for unit, edges in units.items():
        folder = unit.split("/")[0]
        for included, files in edges.items():
            target = included.split("/")[0]
            if target == folder:
                continue
            if is_test_code(unit):
                continue
            folder_edges.setdefault((folder, target), set()).add(included)
            if layer_of(target) is None or layer_of(target) >= layer_of(folder):
                if layer_of(folder) != len(LAYERS) - 1:
                    failures.append(f"{files[0]} includes {included}.h, not on a floor below")

    print("Folder-level include graph of the door's code (tests and their fixtures left out):")
    for folders in LAYERS:
        for folder in folders:
            targets = sorted(
                (t for (f, t) in folder_edges if f == folder), key=lambda t: (layer_of(t) or 0, t)
            )
            print(f"  {folder} -> {', '.join(targets) if targets else '(nothing)'}")

    for component in loops(units):
        if component in ALLOWED_LOOPS:
            print(f"  loop on purpose: {' <-> '.join(sorted(component))}")
            continue
        failures.append("units include each other in a loop: " + ", ".join(sorted(component)))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
