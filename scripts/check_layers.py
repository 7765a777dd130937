#!/usr/bin/env python3
"""Fails when an include runs against the layers.

The tree depends one way: main -> ui -> app -> core, os, with base and json
under everything. A file may include its own folder and the folders below
it, never one above it nor a sibling (core and os know nothing of each
other). Each OS interface stays small enough to read at once.

Inside app/ each capability is a wing, a folder of its own (view, stage,
speech, check, settings). A wing's files reach another wing only through
that wing's main header, which opens with a paragraph saying what the wing
owns, its threads and what it may call, and reach the top of app/ only for
the small shared headers (front, feedback, status board): the App and
its Actions compose the wings from above.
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
APP_INCLUDE = re.compile(r'^\s*#\s*include\s+"src/app/([a-z_/]+\.h)"')
WING_MAIN_HEADERS = {
    "view": "view.h",
    "stage": "stage.h",
    "speech": "speech.h",
    "check": "self_check.h",
    "settings": "settings.h",
}
APP_SHARED_HEADERS = {"front.h", "feedback.h", "status_board.h"}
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


def wing_problems():
    problems = []
    app = ROOT / "src" / "app"
    folders = {path.name for path in app.iterdir() if path.is_dir()}
    for folder in sorted(folders - set(WING_MAIN_HEADERS)):
        problems.append(f"src/app/{folder}/: not a known wing (add it to WING_MAIN_HEADERS)")
    for wing, main in WING_MAIN_HEADERS.items():
        header = app / wing / main
        if not header.exists():
            problems.append(f"src/app/{wing}/{main}: the wing's main header is missing")
        elif not header.read_text().startswith(f"// The {wing} wing (src/app/{wing}/)"):
            problems.append(f"src/app/{wing}/{main}: opens without the wing's paragraph")
    for path in sorted(app.rglob("*")):
        if path.suffix not in (".h", ".cc") or path.parent == app:
            continue
        wing = path.relative_to(app).parts[0]
        for number, line in enumerate(path.read_text().splitlines(), 1):
            match = APP_INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")
            where = f"{path.relative_to(ROOT)}:{number}"
            if len(target) == 1:
                if target[0] not in APP_SHARED_HEADERS:
                    problems.append(f"{where}: the {wing} wing includes app/{target[0]}, above the wings")
            elif target[0] != wing and target[1:] != [WING_MAIN_HEADERS.get(target[0])]:
                problems.append(f"{where}: the {wing} wing reaches into {'/'.join(target)}, "
                                f"not the {target[0]} wing's main header")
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
    problems = layer_problems() + wing_problems() + interface_problems()
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s)")
        return 1
    print("layers: every include runs downwards, and the wings meet through their main headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
