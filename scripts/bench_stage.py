#!/usr/bin/env python3
"""What an optical stage costs and how quickly it answers, under Wine with the
stand-in magnifier: the pushes with the pointer at rest, pointer-to-view latency (a pointer move,
as a low-level hook sees it, to the first pushed view that differs), and CPU
seconds per second of stage beside a loop that only reads the cursor every
18 ms. Figures, not a test."""

import os
import random
import statistics
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import e2e  # noqa: E402  the end-to-end suite's virtual display and prefix
from bench_idle import cpu_seconds, find  # noqa: E402

SECONDS = int(os.environ.get("BENCH_SECONDS", "10"))
MOVES = 60


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * share))]


def transforms(desktop, since):
    return [(stamp, call) for stamp, _, call in desktop.mag_calls() if stamp >= since and
            call.startswith("MagSetFullscreenTransform")]


def pointer_moves(path):
    with open(path) as log:
        return [(int(stamp), (int(x), int(y))) for stamp, x, y in (line.split() for line in log)]


def latency(desktop, window, log):
    """Moves between two places over the zoomed window at random moments;
    for each, the time to the first pushed view that differs from the one
    before it."""
    x, y, width, height = desktop.geometry(window)
    places = [(x + width // 4, y + height // 4), (x + 3 * width // 4, y + 3 * height // 4)]
    for index in range(MOVES):
        desktop.mouse(*places[index % 2])
        time.sleep(random.uniform(0.06, 0.16))
    time.sleep(0.3)
    moves = pointer_moves(log)
    pushed = transforms(desktop, moves[0][0] - 100000)
    delays = []
    for stamp, _ in moves:
        before = [call for when, call in pushed if when < stamp]
        after = [(when, call) for when, call in pushed if when >= stamp]
        changed = [when for when, call in after if not before or call != before[-1]]
        if changed:
            delays.append((changed[0] - stamp) / 1000.0)
    return delays


def pushes_at_rest(desktop):
    """Pushes while the pointer rests, after the glide has ended."""
    start = transforms(desktop, 0)[-1][0]
    time.sleep(SECONDS)
    return len([when for when, _ in transforms(desktop, start) if when > start])


def cpu_per_second(pids, seconds=SECONDS):
    before = sum(cpu_seconds(p) for p in pids)
    time.sleep(seconds)
    return (sum(cpu_seconds(p) for p in pids) - before) / seconds


def cpu_while_moving(desktop, window, pids):
    """The program's CPU while the pointer sweeps steadily over the window
    (a move every 10 ms, back and forth)."""
    x, y, width, height = desktop.geometry(window)
    done = threading.Event()

    def sweep():
        step = 0
        while not done.is_set():
            desktop.mouse(x + width // 4 + (step % 200) * width // 400, y + height // 2)
            step += 1
            time.sleep(0.01)
    mover = threading.Thread(target=sweep)
    mover.start()
    try:
        time.sleep(0.5)
        return cpu_per_second(pids)
    finally:
        done.set()
        mover.join()


def main():
    desktop = e2e.Desktop()
    try:
        desktop.install_magnifier(True)
        _, window = desktop.start_notepad()
        program = e2e.Program(desktop)
        program.action("engine", "opticalStage")
        if os.environ.get("BENCH_NO_CARET"):
            program.action("followCaret", "off")
        x, y, width, height = desktop.geometry(window)
        desktop.mouse(x + width // 2, y + height // 2)
        time.sleep(0.3)
        desktop.key("F3")
        e2e.wait_for(lambda: program.status()["magActive"], "the optical stage")
        desktop.key("ctrl+equal")  # zoomed past the fit, the view pans after the pointer
        time.sleep(0.5)

        print("pushes with the pointer at rest over %d s: %d" % (SECONDS, pushes_at_rest(desktop)), flush=True)

        ours = find("vistrel.exe -gui")
        assert len(ours) == 1, ours
        stage_cpu = cpu_per_second(ours)
        moving_cpu = cpu_while_moving(desktop, window, ours)

        log = os.path.join(e2e.WORK, "pointer.log")
        env = dict(desktop.env, VISTREL_POINTER_LOG=log)
        hook = subprocess.Popen(["wine", os.path.join(e2e.BUILD, "bench", "pointer-log.exe")], env=env)
        desktop.processes.append(hook)
        e2e.wait_for(lambda: os.path.exists(log), "the pointer log")
        time.sleep(0.5)
        delays = latency(desktop, window, log)
        print("pointer-to-view latency over %d moves: median %.2f ms, p90 %.2f ms, max %.2f ms" % (
            len(delays), statistics.median(delays), percentile(delays, 0.9), max(delays)), flush=True)

        desktop.key("Escape")
        e2e.wait_for(lambda: not program.status()["magActive"], "the stage to end")
        print("CPU seconds per second of optical stage, the program: %.4f at rest, %.4f with the pointer moving" % (
            stage_cpu, moving_cpu), flush=True)
        program.process.kill()
        for mode, what in (("", "a loop that only reads the cursor"),
                           ("push", "a loop that reads the cursor and pushes a view to the same magnifier")):
            loop = subprocess.Popen(["wine", os.path.join(e2e.BUILD, "bench", "cursor-loop.exe"), mode],
                                    env=desktop.env)
            desktop.processes.append(loop)
            time.sleep(2)
            loops = find("cursor-loop.exe")
            assert len(loops) == 1, loops
            loop_cpu = cpu_per_second(loops)
            print("  beside %s: %.4f (the program %.2fx at rest, %.2fx moving)" % (
                what, loop_cpu, stage_cpu / loop_cpu, moving_cpu / loop_cpu), flush=True)
            loop.kill()
            loop.wait()
    finally:
        desktop.close()


if __name__ == "__main__":
    main()
