#!/usr/bin/env python3
"""CPU seconds a minute that the program spends with nothing to do (no stage,
double tap off): the host program on the simulated desktop, and the Windows
program under Wine together with its wineserver. A figure, not a test."""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
TICKS = os.sysconf("SC_CLK_TCK")
SECONDS = 20


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def per_minute(pids):
    before = sum(cpu_seconds(p) for p in pids)
    time.sleep(SECONDS)
    return (sum(cpu_seconds(p) for p in pids) - before) * 60 / SECONDS


def host():
    home = tempfile.mkdtemp()
    program = subprocess.Popen([os.path.join(ROOT, "build", "vistrel")], env=dict(os.environ, USERPROFILE=home,
                                                                                    PATH=""))
    try:
        time.sleep(2)
        return per_minute([program.pid])
    finally:
        program.kill()
        program.wait()


def wine():
    import e2e  # the end-to-end suite's virtual display and prefix
    desktop = e2e.Desktop()
    try:
        desktop.install_magnifier(True)
        program = e2e.Program(desktop)
        time.sleep(2)
        find = lambda pattern: [int(p) for p in subprocess.run(["pgrep", "-f", pattern], capture_output=True,
                                                               text=True).stdout.split()]
        ours, server = find("vistrel.exe -gui"), find("wineserver")
        assert ours and server, "the program %r and its wineserver %r" % (ours, server)
        before = {p: cpu_seconds(p) for p in ours + server}
        time.sleep(SECONDS)
        spent = lambda pids: sum(cpu_seconds(p) - before[p] for p in pids) * 60 / SECONDS
        result = spent(ours), spent(server)
        program.process.kill()
        return result
    finally:
        desktop.close()


if __name__ == "__main__":
    print("idle CPU seconds a minute, host program: %.3f" % host(), flush=True)
    ours, server = wine()
    print("idle CPU seconds a minute under Wine: the program %.3f, the wineserver %.3f (which also serves Wine's "
          "own background processes)" % (ours, server), flush=True)
