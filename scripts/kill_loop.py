#!/usr/bin/env python3
"""Kill the program mid-stage, again and again, and count the windows left
stranded. The host program runs on its simulated desktop kept in a file
(VISTREL_SIM_DESKTOP), where each move takes a while (VISTREL_SIM_MOVE_MS),
so a kill can land before, during or after any move. Each round three
clients stage, re-stage in the other mode and restore the window under the
pointer through the API, and the program is killed (SIGKILL) after 20 to
400 ms; the next start must find the window back where it was. Meanwhile
the settings files are looked for again and again: once there, none may
ever be missing (a save replaces a file in one step), and config.json keeps
what it says. Bounded: --rounds rounds, 30 s for any one start. Exit status
1 if any window was left resized or a settings file was missing."""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = os.path.join(ROOT, "build", "vistrel")
WINDOW = 0x101  # the default desktop's resizable window, under the pointer
ORIGINAL = (200, 150, 1000, 750)
START_LIMIT = 30.0


def window_bounds(desktop):
    if not os.path.exists(desktop):
        return ORIGINAL  # nothing moved yet: the file is written at the first move
    with open(desktop) as lines:
        for line in lines:
            fields = [int(field) for field in line.split()]
            if fields and fields[0] == WINDOW:
                return tuple(fields[1:5])
    sys.exit("no window %#x on the kept desktop" % WINDOW)


SETTINGS_FILES = ("config.json", "view.json", "hotkeys.json", "stage.json")


class FileWatch(threading.Thread):
    """Counts the times a settings file that was there is found missing."""

    def __init__(self, folder):
        super().__init__(daemon=True)
        self.folder = folder
        self.seen = set()
        self.missing = {}
        self.done = threading.Event()

    def look(self):
        for name in SETTINGS_FILES:
            if os.path.exists(os.path.join(self.folder, name)):
                self.seen.add(name)
            elif name in self.seen:
                self.missing[name] = self.missing.get(name, 0) + 1

    def run(self):
        while not self.done.is_set():
            self.look()
            time.sleep(0.0005)


def config_kept(folder):
    try:
        with open(os.path.join(folder, "config.json")) as config:
            return json.load(config).get("engineMode") == "smartHybrid"
    except (OSError, ValueError):
        return False


def start(env):
    """The program started, once its control page answers; (process, address)."""
    process = subprocess.Popen([PROGRAM, "-background"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
    found = {}

    def read_address():
        for line in process.stdout:
            if "Control page: " in line:
                found["address"] = line.split("Control page: ", 1)[1].strip().rstrip("/")
                return

    reader = threading.Thread(target=read_address, daemon=True)
    reader.start()
    reader.join(START_LIMIT)
    if "address" not in found:
        process.kill()
        process.wait()
        sys.exit("the program did not print its address within %d s" % START_LIMIT)
    return process, found["address"]


def act(address, action, stop):
    body = json.dumps({"action": action, "value": ""}).encode()
    request = urllib.request.Request(address + "/api/action", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=5) as reply:
            reply.read()
    except OSError:
        stop.set()  # killed


def client(address, stop, seed):
    rng = random.Random(seed)
    while not stop.is_set():
        act(address, rng.choice(["toggleFull", "toggleWidth", "restore"]), stop)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--move-ms", type=int, default=20, help="how long each move of a window takes")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    if not os.path.exists(PROGRAM):
        sys.exit(f"{PROGRAM} is missing: make build first")
    home = tempfile.mkdtemp(prefix="vistrel-kill-")
    folder = os.path.join(home, ".config", "vistrel")
    os.makedirs(folder)
    with open(os.path.join(folder, "config.json"), "w") as config:
        config.write('{"engineMode": "smartHybrid"}')  # native stages: the windows move
    desktop = os.path.join(home, "desktop.txt")
    env = dict(os.environ, HOME=home, USERPROFILE=home, VISTREL_SIM_DESKTOP=desktop,
               VISTREL_SIM_MOVE_MS=str(options.move_ms))
    rng = random.Random(options.seed)
    stranded = killed_staged = resets = 0
    watch = FileWatch(folder)
    watch.start()
    began = time.monotonic()
    try:
        for round_number in range(options.rounds + 1):
            process, address = start(env)
            if window_bounds(desktop) != ORIGINAL:
                stranded += 1
                print("round %d: the window was left at %r" % (round_number, window_bounds(desktop)), flush=True)
                os.remove(desktop)  # back where it was, so each stranding counts once
            if round_number == options.rounds:
                process.kill()
                process.wait()
                break
            stop = threading.Event()
            clients = [threading.Thread(target=client, args=(address, stop, rng.random()), daemon=True)
                       for _ in range(3)]
            for thread in clients:
                thread.start()
            time.sleep(rng.uniform(0.02, 0.4))
            process.send_signal(signal.SIGKILL)
            process.wait()
            stop.set()
            for thread in clients:
                thread.join(10)
            if window_bounds(desktop) != ORIGINAL:
                killed_staged += 1
            watch.look()
            if not config_kept(folder):
                resets += 1
                print("round %d: config.json lost what it said" % round_number, flush=True)
    finally:
        watch.done.set()
        watch.join(10)
        shutil.rmtree(home, ignore_errors=True)
    print("kill loop: %d rounds in %.0f s, %d killed with the window staged, %d stranded, "
          "settings files seen missing %r, config.json reset %d"
          % (options.rounds, time.monotonic() - began, killed_staged, stranded, watch.missing, resets))
    return 1 if stranded or watch.missing or resets else 0


if __name__ == "__main__":
    sys.exit(main())
