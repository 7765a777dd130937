#!/usr/bin/env python3
"""Start-up with a large stage journal: the host program is started with a
1 MiB stage.json of windows that no longer exist (each one logged as it is
dropped), and the time from the start to the control page answering is
measured, with the bytes written to disk meanwhile. Bounded: 60 s a run."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(ROOT, "build", "vistrel")
RUNS = 3


def journal(limit):
    """The largest journal of gone windows that the program still reads (1 MiB)."""
    entry = {"window": 0, "process": 4000, "thread": 4004, "rect": [100, 100, 700, 400],
             "staged": [-7, 0, 1927, 1047], "maximized": False}
    each = len(json.dumps(entry, separators=(",", ":"))) + 8  # room for larger handles
    windows = [dict(entry, window=0x10000 + 2 * i) for i in range((limit - 16) // each)]
    return json.dumps({"windows": windows}, separators=(",", ":"))


def written_bytes(pid):
    try:
        with open(f"/proc/{pid}/io") as io:
            for line in io:
                if line.startswith("write_bytes:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def one_run(text):
    home = tempfile.mkdtemp(prefix="vistrel-journal-")
    folder = os.path.join(home, ".config", "vistrel")
    os.makedirs(folder)
    with open(os.path.join(folder, "config.json"), "w") as f:
        f.write("{}")
    with open(os.path.join(folder, "stage.json"), "w") as f:
        f.write(text)
    env = dict(os.environ, USERPROFILE=home, HOME=home)
    began = time.monotonic()
    proc = subprocess.Popen([PROGRAM, "-background"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    log = os.path.join(folder, "vistrel.log")
    address = None
    io_bytes = None
    try:
        while time.monotonic() - began < 60 and address is None:
            try:
                with open(log, errors="replace") as f:
                    found = re.search(r"control page: (http://127\.0\.0\.1:\d+/)", f.read())
            except OSError:
                found = None
            if found:
                try:
                    with urllib.request.urlopen(found.group(1) + "api/status", timeout=5) as reply:
                        reply.read()
                    address = found.group(1)
                except OSError:
                    pass
            if address is None:
                time.sleep(0.005)
        elapsed = time.monotonic() - began
        io_bytes = written_bytes(proc.pid)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(home, ignore_errors=True)
    return (elapsed if address else None), io_bytes


def main():
    if not os.path.exists(PROGRAM):
        sys.exit(f"{PROGRAM} is missing: make build first")
    text = journal(1024 * 1024)
    count = text.count('"window"')
    print(f"start with a {len(text):,}-byte stage.json of {count:,} windows that are gone")
    for run in range(RUNS):
        elapsed, io_bytes = one_run(text)
        shown = f"{elapsed * 1000:.0f} ms" if elapsed is not None else "no answer within 60 s"
        written = f", {io_bytes / 1e6:.1f} MB written" if io_bytes is not None else ""
        print(f"  run {run + 1}: control page answered after {shown}{written}")


if __name__ == "__main__":
    main()
