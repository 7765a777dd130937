#!/usr/bin/env python3
"""What the idle program costs (no stage, double tap off): CPU seconds a
minute, on the host on the simulated desktop and under Wine together with its
wineserver; resident memory under Wine beside a minimal hidden-window
program built the same way; and the size of the Windows program. Figures,
not a test."""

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


def memory_kb(pid):
    """Resident, anonymous and file-backed kilobytes of a process."""
    fields = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "RssAnon", "RssFile", "Threads"):
                fields[name] = int(value.split()[0])
    return fields


def find(pattern):
    return [int(p) for p in subprocess.run(["pgrep", "-f", pattern], capture_output=True, text=True).stdout.split()]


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
        ours, server = find("vistrel.exe -gui"), find("wineserver")
        assert len(ours) == 1 and server, "the program %r and its wineserver %r" % (ours, server)
        before = {p: cpu_seconds(p) for p in ours + server}
        time.sleep(SECONDS)
        spent = lambda pids: sum(cpu_seconds(p) - before[p] for p in pids) * 60 / SECONDS
        cpu = spent(ours), spent(server)
        memory = memory_kb(ours[0])
        program.process.kill()
        minimal = subprocess.Popen(["wine", os.path.join(e2e.BUILD, "bench", "minimal-window.exe")], env=desktop.env)
        desktop.processes.append(minimal)
        time.sleep(2 + SECONDS)  # settled as long as the program was
        baseline = find("minimal-window.exe")
        assert len(baseline) == 1, "the minimal program %r" % baseline
        return cpu, memory, memory_kb(baseline[0])
    finally:
        desktop.close()


def size():
    exe = os.path.join(ROOT, "build-win", "vistrel.exe")
    print("size of the Windows program: %d bytes (limit 1 MiB: %d)" % (os.path.getsize(exe), 1 << 20))
    sections = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", exe], capture_output=True, text=True).stdout
    parts = []
    for line in sections.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[0].isdigit():
            parts.append((int(fields[2], 16), fields[1]))
    print("  its largest parts: " + ", ".join("%s %d" % (name, size) for size, name in sorted(parts, reverse=True)[:4]))


if __name__ == "__main__":
    size()
    print("idle CPU seconds a minute, host program: %.3f" % host(), flush=True)
    (ours, server), memory, baseline = wine()
    print("idle CPU seconds a minute under Wine: the program %.3f, the wineserver %.3f (which also serves Wine's "
          "own background processes)" % (ours, server), flush=True)
    print("resident memory under Wine, idle:")
    for name, fields in (("vistrel.exe", memory), ("minimal-window.exe", baseline)):
        print("  %-19s %6.1f MB (anonymous %5.1f MB, file-backed %5.1f MB), %d threads" % (
            name, fields["VmRSS"] / 1024, fields["RssAnon"] / 1024, fields["RssFile"] / 1024, fields["Threads"]))
    print("  ratio %.2fx (target: at most 1.3x)" % (memory["VmRSS"] / baseline["VmRSS"]), flush=True)
