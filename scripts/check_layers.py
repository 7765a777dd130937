#!/usr/bin/env python3
"""Fails when an include runs against the layers.

The tree depends one way: main -> ui -> app -> core, os, with base and json
under everything. A file may include its own folder and the folders below
it, never one above it nor a sibling (core and os know nothing of each
other). Each OS interface stays small enough to read at once.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BELOW = {
    "base": set(),
    "json": {"base"},
    "core": {"base", "json"},
    "os": {"base", "json"},
    "app": {"base", "json", "core", "os"},
    "ui": {"base", "json", "core", "os", "app"},
    "main": {"base", "json", "core", "os", "app", "ui"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"src/([a-z_]+)/')
MAX_INTERFACE_METHODS = 26


def layer_problems():
    problems = []
    for path in sorted((ROOT / "src").rglob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        layer = path.relative_to(ROOT / "src").parts[0]
        allowed = BELOW[layer] | {layer}
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = INCLUDE.match(line)
            if match and match.group(1) not in allowed:
                problems.append(f"{path.relative_to(ROOT)}:{number}: {layer}/ includes {match.group(1)}/")
    return problems


def interface_problems():
    problems = []
    for name in ("desktop", "shell", "magnifier", "clock", "system"):
        path = ROOT / "src" / "os" / f"{name}.h"
        methods = len(re.findall(r"\bvirtual\b(?!\s*~)", path.read_text()))
        if methods > MAX_INTERFACE_METHODS:
            problems.append(f"{path.relative_to(ROOT)}: {methods} methods, more than {MAX_INTERFACE_METHODS}")
    return problems


def main():
    problems = layer_problems() + interface_problems()
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s)")
        return 1
    print("layers: every include runs downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
