#!/usr/bin/env python3
"""Fails when a make target uses something its package sets do not install.

For each public target of the Makefile it collects the package sets the
target installs (its deps-<set> prerequisites, `install-deps.sh <set>` in
its recipe, `deps` for all of them, through every prerequisite), and what
its steps use:
  - the command that starts each recipe line, and the commands of the
    scripts a recipe runs (NEEDS below, each one checked to appear in its
    script, so the table cannot drift from the script);
  - for a build, every header the sources include from /usr/include (found
    by reading the sources' #include lines) and the build's own tools.
Each command, header and Python module is mapped to the Debian package that
holds it on this machine (`dpkg -S`); the check fails unless that package is
in one of the target's sets or is installed with one of them (a dependency,
followed through the installed packages' Depends and Pre-Depends), or is
Essential to Debian. `--self-test` drops one package from a set and expects
the check to fail.
"""
import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PUBLIC_TARGETS = [
    "build", "build-win", "build-tsan", "build-asan", "build-fuzz", "fuzz", "check-locks", "check-layers",
    "check-format", "format", "tidy", "test-host", "test-tsan", "test-asan", "test-wine", "test-browser",
    "test", "bench", "bench-idle", "bench-http", "dist", "run",
]

# What each script a recipe runs uses; a name must appear in its script.
NEEDS = {
    "scripts/tidy.sh": ["cmd:clang-tidy"],
    "scripts/fuzz.sh": ["cmd:timeout"],
    "scripts/dist.sh": ["cmd:zip", "cmd:makensis", "cmd:sed"],
    "scripts/run.sh": ["cmd:wine", "cmd:wineboot", "cmd:wineserver", "cmd:Xvfb", "cmd:xdpyinfo"],
    "scripts/bench_idle.py": ["cmd:wine", "cmd:wineserver", "cmd:pgrep", "cmd:x86_64-w64-mingw32-objdump"],
    "scripts/bench_stage.py": ["cmd:wine"],
    "scripts/bench_journal_start.py": [],
    "scripts/bench_http.py": ["cmd:wrk", "cmd:nginx", "cmd:pgrep"],
    "scripts/check_layers.py": [],
    "scripts/check_size.sh": ["cmd:stat"],
    "scripts/check_deps.py": ["cmd:dpkg", "cmd:dpkg-query"],
    "tests/wine/run.sh": ["cmd:python3"],
    "tests/wine/e2e.py": ["cmd:wine", "cmd:wineboot", "cmd:wineserver", "cmd:Xvfb", "cmd:xdotool", "cmd:xwininfo",
                          "cmd:pgrep", "cmd:ss"],
    "tests/wine/install.py": ["cmd:wine", "cmd:wineserver"],
    "tests/browser/run.sh": ["cmd:node", "cmd:npm"],
    "tests/browser/control_page.test.mjs": ["file:/usr/bin/chromium"],
}
# A script that runs others.
RUNS = {
    "tests/wine/run.sh": ["scripts/check_size.sh", "tests/wine/e2e.py", "scripts/dist.sh", "tests/wine/install.py"],
    "tests/browser/run.sh": ["tests/browser/control_page.test.mjs"],
}

# What a CMake build itself runs: the guide's renderer, gzip for the embedded
# pages, and for Windows the cross compiler, its resource compiler and the
# icon's tools (cmake/icon.cmake).
HOST_BUILD = ["cmd:cmake", "cmd:ninja", "cmd:g++", "cmd:python3", "py:markdown", "cmd:gzip"]
CLANG_BUILD = ["cmd:cmake", "cmd:ninja", "cmd:clang++", "cmd:python3", "py:markdown", "cmd:gzip"]
WIN_BUILD = ["cmd:cmake", "cmd:ninja", "cmd:x86_64-w64-mingw32-g++-posix", "cmd:x86_64-w64-mingw32-windres",
             "cmd:rsvg-convert", "cmd:icotool", "cmd:python3", "py:markdown", "cmd:gzip"]
# Recipe words that are no command of their own.
NOT_COMMANDS = {"cd", "set", "exec", "for", "do", "done", "if", "then", "fi", "echo", "true", "false", "[", "test"}


def parse_sets(script_text):
    """Each set's packages, from install-deps.sh's arrays."""
    sets = {}
    # Also a set's packages added on a condition ("|| browser_pkgs+=(...)").
    for name, body in re.findall(r"(?:^|\|\|\s*)(\w+)_pkgs\+?=\(([^)]*)\)", script_text, re.M):
        sets.setdefault(name, []).extend(body.split())
    all_line = re.search(r"^\s*all\) pkgs\+=\(([^)]*)\)", script_text, re.M)
    sets["all"] = sorted({pkg for name in re.findall(r"\$\{(\w+)_pkgs\[@\]\}", all_line.group(1))
                          for pkg in sets[name]})
    return sets


def parse_makefile(text):
    """target -> (prerequisites, recipe lines)."""
    rules = {}
    current = None
    for line in text.replace("\\\n", " ").splitlines():
        if line.startswith("\t") and current:
            rules[current][1].append(line.strip())
            continue
        match = re.match(r"^([A-Za-z0-9_.-]+):(?!=)\s*(.*)$", line)
        if match and match.group(1) != ".PHONY":
            current = match.group(1)
            rules[current] = (match.group(2).split(), [])
        elif not line.strip() or line.startswith("#"):
            continue
        else:
            current = None
    return rules


def closure(rules, target, seen=None):
    """The target and every target it makes, named or by a pattern rule."""
    seen = set() if seen is None else seen
    if target in seen:
        return seen
    seen.add(target)
    if target not in rules:
        return seen
    for prerequisite in rules[target][0]:
        closure(rules, prerequisite, seen)
    for line in rules[target][1]:
        for sub in re.findall(r"\$\(MAKE\)[^;&|]*?\s([a-z][a-z0-9-]*)(?:\s|$)", line):
            closure(rules, sub, seen)
    return seen


def target_sets(rules, targets):
    sets = set()
    for target in targets:
        if target == "deps":
            sets.add("all")
        elif target.startswith("deps-"):
            sets.add(target[len("deps-"):])
        for line in rules.get(target, ((), []))[1]:
            for args in re.findall(r"install-deps\.sh((?:\s+[a-z0-9]+)+)", line):
                sets.update(args.split())
    return sets


def commands_of(line):
    """The command each shell command of a recipe line starts (the
    project's own programs, named by a path, are none)."""
    line = line.lstrip("@-").replace("$(MAKE)", "make")
    line = re.sub(r"\$\$?\([^()]*\)", "", line)  # make variables, shell substitutions
    line = re.sub(r"\"[^\"]*\"|'[^']*'", "", line)  # quoted text
    found = []
    for part in re.split(r"&&|\|\||;|\||\(|\)", line):
        words = [w for w in part.split() if not re.match(r"^[A-Za-z_]+=", w)]
        if words and words[0] not in NOT_COMMANDS and "/" not in words[0] and not words[0].startswith("-"):
            found.append(words[0])
    return found


def script_needs(script):
    needs = list(NEEDS.get(script, []))
    for other in RUNS.get(script, []):
        needs += script_needs(other)
    return needs


def system_headers():
    """Headers the sources include from /usr/include, for the host build and for Windows."""
    host, win = set(), set()
    for path in list((ROOT / "src").rglob("*")) + list((ROOT / "tests").rglob("*")):
        if path.suffix not in (".h", ".cc") or "wine" in path.parts:
            continue
        for header in re.findall(r"^\s*#\s*include\s+<([^>]+)>", path.read_text(errors="replace"), re.M):
            candidate = pathlib.Path("/usr/include") / header
            if "/" in header and candidate.exists() and not header.startswith(("sys/", "netinet/", "arpa/")):
                host.add(f"file:{candidate}")
                if header.startswith("boost/") and "src" in path.relative_to(ROOT).parts[:1]:
                    win.add(f"file:{candidate}")
    return sorted(host), sorted(win)


def needs_of(rules, targets):
    host_headers, win_headers = system_headers()
    needs = set()
    for target in targets:
        for line in rules.get(target, ((), []))[1]:
            for command in commands_of(line):
                needs.add(f"cmd:{command}")
            for script in re.findall(r"(?:bash|python3)\s+((?:scripts|tests)/[\w/.-]+)", line):
                needs.update(script_needs(script))
            if re.search(r"cmake -S \. -B build-win", line):
                needs.update(WIN_BUILD + win_headers)
            elif re.search(r"cmake -S \. -B \S+.*clang\+\+", line):
                needs.update(CLANG_BUILD + host_headers)
            elif re.search(r"cmake -S \. -B ", line):
                needs.update(HOST_BUILD + host_headers)
    return sorted(needs)


def installed_packages():
    """name -> (essential, [dependency names]) for every installed package, and what provides what."""
    out = subprocess.run(["dpkg-query", "-W", "-f", "${Package}\t${Status}\t${Essential}\t${Pre-Depends}\t"
                          "${Depends}\t${Provides}\n"], capture_output=True, text=True, check=True).stdout
    packages, provides = {}, {}
    for row in out.splitlines():
        name, status, essential, pre, depends, provided = (row.split("\t") + [""] * 6)[:6]
        if not status.endswith(" installed"):
            continue
        alternatives = []
        for clause in filter(None, (c.strip() for c in (pre + "," + depends).split(","))):
            alternatives.append([re.sub(r"[\s(:].*", "", a.strip()) for a in clause.split("|")])
        packages[name] = (essential == "yes", alternatives)
        for item in filter(None, (p.strip() for p in provided.split(","))):
            provides.setdefault(re.sub(r"[\s(:].*", "", item), []).append(name)
    return packages, provides


def installed_with(roots, packages, provides):
    """The packages the roots bring: themselves and their dependencies, as installed."""
    found, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for real in [name] + provides.get(name, []):
            if real in packages and real not in found:
                found.add(real)
                for alternatives in packages[real][1]:
                    chosen = next((a for a in alternatives if a in packages or a in provides), None)
                    if chosen:
                        todo.append(chosen)
    return found


# Commands a machine image may bring of its own, outside Debian's packages,
# which the sets then leave alone.
UNPACKAGED = {
    "node": "the machine's own Node.js: install-deps.sh takes Debian's nodejs only where there is none",
    "npm": "the machine's own Node.js: install-deps.sh takes Debian's npm only where there is none",
}
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


def package_of(need):
    """The Debian package that holds what is needed; (None, why) when none
    does; ("", None) for something the machine brings of its own."""
    kind, _, what = need.partition(":")
    if kind == "cmd":
        path = shutil.which(what, path=SYSTEM_PATH)
        if not path:
            return None, f"command {what} is not on this machine"
        paths = [path, os.path.realpath(path)]
    elif kind == "py":
        code = f"import importlib.util as u; print(u.find_spec({what!r}).origin)"
        result = subprocess.run(["/usr/bin/python3", "-c", code], capture_output=True, text=True)
        if result.returncode != 0:
            return None, f"Python module {what} is not on this machine"
        paths = [result.stdout.strip()]
    else:
        paths = [what, os.path.realpath(what)]
    for path in paths:
        for candidate in (path, re.sub(r"^/usr(/s?bin|/lib)", r"\1", path), "/usr" + path):
            result = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if result.returncode == 0:
                return result.stdout.split(":")[0].split(",")[0].strip(), None
    if kind == "cmd" and what in UNPACKAGED:
        return "", None
    return None, f"{what} belongs to no Debian package"


def check(sets_text, makefile_text, verbose=False):
    sets = parse_sets(sets_text)
    rules = parse_makefile(makefile_text)
    packages, provides = installed_packages()
    essential = {name for name, (is_essential, _) in packages.items() if is_essential}
    owners = {}
    problems = []
    for target in PUBLIC_TARGETS:
        if target not in rules:
            problems.append(f"{target}: no such target in the Makefile")
            continue
        targets = closure(rules, target)
        chosen = target_sets(rules, targets)
        roots = {pkg for name in chosen for pkg in sets.get(name, [])}
        brought = installed_with(roots, packages, provides) | essential
        # What is not installed here cannot be looked up: a target whose sets
        # this machine lacks (the benchmarks') is checked where they are.
        complete = all(pkg in packages or pkg in provides for pkg in roots)
        needs = needs_of(rules, targets)
        if verbose:
            print(f"{target}: sets {' '.join(sorted(chosen)) or '(none)'}; {len(needs)} commands, headers and modules")
        for need in needs:
            if need not in owners:
                owners[need] = package_of(need)
            package, why = owners[need]
            if why and not complete:
                if verbose:
                    print(f"  {target}: not checked here ({why}; its sets are not all installed)")
            elif why:
                problems.append(f"{target}: {why}")
            elif package and package not in brought:
                problems.append(f"{target}: {need.partition(':')[2]} comes from {package}, which the sets "
                                f"{' '.join(sorted(chosen)) or '(none)'} do not install")
    return problems


def self_test(sets_text, makefile_text):
    """Dropping Boost's headers from the Windows set must fail build-win."""
    broken = re.sub(r"^(win_pkgs=\(.*?)\s*libboost1\.81-dev", r"\1", sets_text, count=1, flags=re.M)
    broken = re.sub(r"^(host_pkgs=\(.*?)\s*libboost1\.81-dev", r"\1", broken, count=1, flags=re.M)
    assert broken != sets_text, "the self-test found no package to drop"
    problems = check(broken, makefile_text)
    caught = [p for p in problems if p.startswith("build-win:") and "libboost1.81-dev" in p]
    if not caught:
        print("check_deps self-test: dropping libboost1.81-dev from the sets went unnoticed")
        return 1
    print(f"check_deps self-test: a set without libboost1.81-dev fails ({caught[0]})")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    sets_text = (ROOT / "scripts" / "install-deps.sh").read_text()
    makefile_text = (ROOT / "Makefile").read_text()
    for script, needs in NEEDS.items():
        text = (ROOT / script).read_text()
        for need in needs:
            name = need.partition(":")[2]
            if script != "scripts/check_deps.py" and os.path.basename(name) not in text:
                print(f"{script}: listed as using {name}, which it does not name")
                return 1
    if args.self_test:
        return self_test(sets_text, makefile_text)
    problems = check(sets_text, makefile_text, args.verbose)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} dependency problem(s)")
        return 1
    print(f"dependencies: each of {len(PUBLIC_TARGETS)} targets installs what it uses")
    return 0


if __name__ == "__main__":
    sys.exit(main())
