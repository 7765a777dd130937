#!/usr/bin/env python3
"""End-to-end tests of the Windows program, run under Wine on a virtual display.

The program is driven as a user would: xdotool for keys and the mouse, real
HTTP for the API. Wine has no magnification.dll and no PowerShell, so the
suite installs recording stand-ins (built with the same cross compiler) in
the prefix's system directory, where the program looks for them:
magnification.dll, rundll32.exe and WindowsPowerShell\\v1.0\\powershell.exe. Every process it starts (Xvfb, the
wineserver of its own prefix, the programs) is ended when it finishes.
"""

import base64
import gzip
import http.client
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time
import traceback
import urllib.error
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.join(ROOT, "build-win")
EXE = os.path.join(BUILD, "vistrel.exe")
WORK = os.environ.get("E2E_WORK") or os.path.join(BUILD, "e2e")  # E2E_WORK: runs side by side
SCREEN = (1280, 800)
FIGURES = {}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(condition, what, timeout=15.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


class Desktop:
    """A virtual display, a Wine prefix of its own and the stand-ins."""

    def __init__(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        self.display = self._start_xvfb()
        self.prefix = os.path.join(WORK, "prefix")
        self.mag_log = os.path.join(WORK, "magnification.log")
        self.record_log = os.path.join(WORK, "recorded.log")
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree,mshtml=",  # no Mono or Gecko installer prompts
            "WINEPATH": "C:\\standins",
            "VISTREL_MAG_LOG": self.mag_log,
            "VISTREL_RECORD_LOG": "Z:" + self.record_log.replace("/", "\\"),
            "VISTREL_SPEAKER_LOG": "Z:" + os.path.join(WORK, "speaker.log").replace("/", "\\"),
            "VISTREL_SPEAKER_IDLE_SECONDS": "3",
        })
        subprocess.run(["wineboot", "-i"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=180, check=True)
        # Once the prefix is made (which runs Wine's own rundll32): the
        # stand-ins put over rundll32 and powershell run, not Wine's built-in
        # programs of those names.
        self.env["WINEDLLOVERRIDES"] += ";rundll32.exe,powershell.exe=n"
        self.system32 = os.path.join(self.prefix, "drive_c", "windows", "system32")
        standins = os.path.join(self.prefix, "drive_c", "standins")
        os.makedirs(standins)
        # powershell.exe and rundll32.exe here too, first on PATH: decoys the
        # program must pass over.
        for name in ("post-message.exe", "hung-window.exe", "caret-pos.exe", "hold-hotkey.exe", "foreground.exe",
                     "powershell.exe", "rundll32.exe"):
            shutil.copy(os.path.join(BUILD, "standins", name), standins)
        # The program takes these from the system directory only, never from PATH.
        shutil.copy(os.path.join(BUILD, "standins", "rundll32.exe"), self.system32)
        powershell = os.path.join(self.system32, "WindowsPowerShell", "v1.0")
        os.makedirs(powershell, exist_ok=True)
        shutil.copy(os.path.join(BUILD, "standins", "powershell.exe"), powershell)
        self.settings = os.path.join(self.prefix, "drive_c", "users", os.environ.get("USER", "root"), ".config",
                                     "vistrel", "config.json")
        self.processes = []

    def _start_xvfb(self):
        for number in range(90, 140):
            if os.path.exists("/tmp/.X11-unix/X%d" % number) or os.path.exists("/tmp/.X%d-lock" % number):
                continue
            self.xvfb = subprocess.Popen(
                ["Xvfb", ":%d" % number, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), "the virtual display", timeout=10)
            return ":%d" % number
        raise Failure("no free display number")

    def install_magnifier(self, present=True):
        target = os.path.join(self.system32, "magnification.dll")
        if present:
            shutil.copy(os.path.join(BUILD, "magnification.dll"), target)
        elif os.path.exists(target):
            os.remove(target)

    def wine(self, *args, timeout=60):
        return subprocess.run(["wine", EXE] + list(args), env=self.env, capture_output=True, timeout=timeout)

    def start(self, *args):
        process = subprocess.Popen(["wine", EXE] + list(args), env=self.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def start_notepad(self):
        process = subprocess.Popen(["wine", "notepad"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        window = wait_for(lambda: self.find_window("Notepad"), "Notepad's window")
        return process, window

    def find_window(self, name):
        out = self.x(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
        ids = out.split()
        return ids[0] if ids else None

    def geometry(self, window):
        out = self.x(["xwininfo", "-id", window])
        field = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def x(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(command), result.stderr.strip()))
        return result.stdout

    def key(self, *keys):
        self.x(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def hold(self, key, seconds):
        self.x(["xdotool", "keydown", key])
        time.sleep(seconds)
        self.x(["xdotool", "keyup", key])

    def taps(self, key, times, down=0.06, up=0.08):
        """Presses and releases key `times` times in one xdotool run, so the
        timing between presses does not depend on starting processes."""
        command = ["xdotool"]
        for i in range(times):
            command += ["keydown", key, "sleep", str(down), "keyup", key]
            if i + 1 < times:
                command += ["sleep", str(up)]
        self.x(command)

    def start_hung_window(self, trigger, hang_ms):
        """The stand-in window that stops answering once `trigger` exists."""
        process = subprocess.Popen(["wine", "C:\\standins\\hung-window.exe", "Z:" + trigger.replace("/", "\\"),
                                    str(hang_ms)], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        window = wait_for(lambda: self.find_window("Vistrel Hung Window"), "the hung-window stand-in")
        return process, window

    def mouse(self, x, y):
        self.x(["xdotool", "mousemove", str(x), str(y)])

    def end(self, process):
        """Kills a program started here and waits until Wine's server has
        let it go: the unix process dies at once, but the server notices a
        moment later, and until then its hidden window is still found, so a
        start would take it for a running first instance and only ask it
        for the page."""
        if process.poll() is None:
            process.kill()
        process.wait(timeout=10)
        if process in self.processes:
            self.processes.remove(process)

        def window_gone():
            found = subprocess.run(["wine", "C:\\standins\\post-message.exe", "0", "0", "0"], env=self.env,
                                   capture_output=True, timeout=30)
            return found.returncode == 1  # WM_NULL, to no window of the program's
        wait_for(window_gone, "the killed program's hidden window to go", interval=0.2)

    def post(self, message, wparam=0, lparam=0, window_class=None):
        result = subprocess.run(["wine", "C:\\standins\\post-message.exe", str(message), str(wparam), str(lparam)]
                                + ([window_class] if window_class else []),
                                env=self.env, capture_output=True, timeout=30)
        check(result.returncode == 0, "could not post to the window")

    def log(self):
        path = os.path.join(os.path.dirname(self.settings), "vistrel.log")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8") as log:
            return log.read()

    def mag_calls(self):
        """(microseconds, thread, call) for every line the stand-in logged."""
        if not os.path.exists(self.mag_log):
            return []
        calls = []
        with open(self.mag_log) as log:
            for line in log:
                stamp, thread, call = line.rstrip("\n").split(" ", 2)
                calls.append((int(stamp), thread, call))
        return calls

    def recorded(self):
        """(program, command line, VL_SAY or None) for every stand-in run."""
        if not os.path.exists(self.record_log):
            return []
        runs = []
        with open(self.record_log, encoding="utf-8") as log:
            for line in log:
                name, command, say = line.rstrip("\n").split("\t")
                unescape = lambda text: re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(
                    m.group(1), m.group(1)), text)
                runs.append((name, unescape(command), unescape(say[7:]) if say.startswith("VL_SAY=") else None))
        return runs

    def stop_programs(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait(timeout=10)
        self.processes = []
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=30)

    def close(self):
        self.stop_programs()
        self.xvfb.send_signal(signal.SIGTERM)
        self.xvfb.wait(timeout=10)


class Program:
    """The tray program in run mode, found through the recorded rundll32 call."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.before = len(desktop.recorded())
        self.process = desktop.start("-gui")
        url = wait_for(self._opened_url, "the control page to be opened")
        self.port = int(url.rsplit(":", 1)[1])

    def _opened_url(self):
        for name, command, _ in self.desktop.recorded()[self.before:]:
            match = re.search(r"url\.dll,FileProtocolHandler (http://127\.0\.0\.1:\d+)$", command)
            if name.lower() == "rundll32.exe" and match:
                return match.group(1)
        return None

    def get(self, path):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.port, path), timeout=10) as reply:
            return reply.status, reply.headers.get("Content-Type"), reply.read()

    def status(self):
        return json.loads(self.get("/api/status")[2])

    def action(self, action, value=""):
        body = json.dumps({"action": action, "value": value}).encode()
        request = urllib.request.Request("http://127.0.0.1:%d/api/action" % self.port, data=body, method="POST",
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            check(reply.read() == b'{"ok":true}', "action reply")

    def hotkeys(self, body=None):
        """GET /api/hotkeys, or POST body to it; (status, reply)."""
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request("http://127.0.0.1:%d/api/hotkeys" % self.port, data=data,
                                         method="POST" if data else "GET",
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as reply:
                return reply.status, json.loads(reply.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read())

    def wait_exit(self, timeout=20):
        return self.process.wait(timeout=timeout)


SELF_TEST = ('{\n  "arch": "amd64",\n  "magReady": %s,\n  "ok": true,\n  "os": "windows",\n'
             '  "product": "Vistrel",\n  "user32Loaded": true,\n  "version": "0.1.0"\n}')
STATUS = ('{\n  "config": {\n    "engineMode": "opticalStage",\n    "fitMode": "fitScreen",\n'
          '    "filterMode": "normal",\n    "lowVisionProfile": false,\n    "doubleTapCtrl": false,\n'
          '    "spokenCues": false\n  },\n  "magReady": true,\n  "ok": true,\n  "version": "0.1.0"\n}')
IDENTITY = "MagSetFullscreenColorEffect " + " ".join("1" if r == c else "0" for r in range(5) for c in range(5))


def test_reports(desktop):
    desktop.install_magnifier(False)
    result = desktop.wine("-self-test")
    check(result.returncode == 0, "self-test exit status %d" % result.returncode)
    check(result.stdout.decode() == SELF_TEST % "false" + "\n", "self-test without the DLL: %r" % result.stdout)

    desktop.install_magnifier(True)
    result = desktop.wine("-self-test")
    check(result.stdout.decode() == SELF_TEST % "true" + "\n", "self-test with the DLL: %r" % result.stdout)

    out = os.path.join(WORK, "status.json")
    result = desktop.wine("--status", "-out", "Z:" + out.replace("/", "\\"))
    check(result.returncode == 0 and result.stdout.decode() == STATUS + "\n", "status: %r" % result.stdout)
    with open(out) as report:
        check(report.read() == STATUS, "the -out file holds the report with no final newline")

    result = desktop.wine("-zoom")
    usage = re.sub(r"^Usage of .*vistrel\.exe:\n", "", result.stderr.decode().split("\n", 1)[1])
    check(result.returncode == 2, "bad flag exit status %d" % result.returncode)
    check(result.stderr.decode().startswith("flag provided but not defined: -zoom\nUsage of "), "bad flag message")
    check(usage == "  -background\n    \tStart silently in tray\n"
                   "  -check\n    \tCheck this PC: print what works and what does not, and exit (JSON with -out)\n"
                   "  -gui\n    \tOpen browser control UI on launch\n"
                   "  -out string\n    \tWrite self-test or status JSON to file path\n"
                   "  -self-test\n    \tVerify Magnification.dll and User32 bindings and exit\n"
                   "  -status\n    \tPrint status JSON and exit\n"
                   "  -version\n    \tPrint the version and exit\n", "usage text: %r" % usage)
    result = desktop.wine("-h")
    check(result.returncode == 0 and result.stderr.decode().startswith("Vistrel puts the window under the mouse")
          and "\nUsage of " in result.stderr.decode(), "-h says what the program is, then the usage")
    result = desktop.wine("/?")
    check(result.returncode == 0 and "\nUsage of " in result.stderr.decode(), "/? prints the usage: %r" % (result,))
    result = desktop.wine("-version")
    check(result.returncode == 0 and result.stdout.decode() == "Vistrel 0.1.0\n", "-version: %r" % result.stdout)
    check(not os.path.exists(desktop.settings), "reports write no settings")


def test_check_this_pc(desktop, window):
    """-check tries everything on this machine within 15 s, puts everything
    back, and reports each check with a state and a sentence."""
    before = desktop.geometry(window)
    out = os.path.join(WORK, "check.json")
    started = time.monotonic()
    result = desktop.wine("-check", "-out", "Z:" + out.replace("/", "\\"))
    elapsed = time.monotonic() - started
    FIGURES["check this PC, whole run under Wine (s)"] = round(elapsed, 1)
    check(result.returncode == 0, "-check exit status %d" % result.returncode)
    check(elapsed < 15, "-check within 15 s: %.1f s" % elapsed)
    table = result.stdout.decode()
    check(table.startswith("Check this PC (Vistrel 0.1.0, "), "the table's heading: %r" % table[:80])
    with open(out) as kept:
        report = json.load(kept)
    ids = [c["id"] for c in report["checks"]]
    check(ids == ["windows", "magnifier", "nativeStage", "reading", "session", "keys", "speech", "program"],
          "every check: %r" % ids)
    for c in report["checks"]:
        check(c["state"] in ("ok", "warning", "failed") and c["sentence"], "a state and a sentence: %r" % c)
        FIGURES["check: " + c["id"]] = c["state"] + ": " + c["sentence"]
    by_id = {c["id"]: c for c in report["checks"]}
    # What Wine can show: the stand-in magnifier reads back, the native
    # stage's exact put-back, the keys, the stand-in speaker.
    check(by_id["magnifier"]["state"] == "ok", "the stand-in magnifier reads back: %r" % by_id["magnifier"])
    check(by_id["nativeStage"]["facts"]["Put back"] == "to the pixel", "put back exactly: %r" % by_id["nativeStage"])
    check(by_id["keys"]["state"] == "ok", "the keys are free: %r" % by_id["keys"])
    check(by_id["speech"]["state"] == "ok", "the stand-in speaker: %r" % by_id["speech"])
    FIGURES["check: speech ready after"] = by_id["speech"]["facts"].get("Ready after")
    user = os.environ.get("USER", "root")
    check(user not in json.dumps(report["checks"][:-1]), "names no user outside the settings folder")
    check(desktop.geometry(window) == before, "Notepad where it was")
    last = [call for _, _, call in desktop.mag_calls() if call.startswith("MagSetFullscreenTransform")][-1]
    check(last == "MagSetFullscreenTransform 1 0 0", "the magnifier's last view neutral: %r" % last)
    with open(os.path.join(ROOT, "build", "check-sample.json"), "w") as sample:
        json.dump(report, sample, indent=2)
    # The console companion runs it the same way.
    com = subprocess.run(["wine", os.path.join(BUILD, "vistrel.com"), "-check"], env=desktop.env, capture_output=True,
                         timeout=60)
    check(com.returncode == 0 and com.stdout.decode().startswith("Check this PC"), "vistrel.com -check: %r" % (com,))


def test_console_companion(desktop):
    """vistrel.com, run first from a prompt: reports come back with their
    exit codes; the run flags start the program and return at once."""
    com = os.path.join(BUILD, "vistrel.com")
    run = lambda *args: subprocess.run(["wine", com] + list(args), env=desktop.env, capture_output=True,  # noqa: E731
                                       timeout=60)
    result = run("-version")
    check(result.returncode == 0 and result.stdout.decode() == "Vistrel 0.1.0\n", "-version: %r" % (result,))
    result = run("-zoom")
    check(result.returncode == 2, "bad flag exit status %d" % result.returncode)
    check(result.stderr.decode().startswith("flag provided but not defined: -zoom\nUsage of "),
          "the usage on standard error: %r" % result.stderr)
    check(result.stdout == b"", "nothing on standard output")
    started = time.monotonic()
    # Not captured: Wine hands its Unix standard streams to every process
    # started from a console one, so the program would hold the pipes open.
    result = subprocess.run(["wine", com, "-background"], env=desktop.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, timeout=60)
    check(result.returncode == 0 and time.monotonic() - started < 30, "-background returns at once")
    running = lambda: subprocess.run(["pgrep", "-f", r"vistrel\.exe.* -background"], capture_output=True,  # noqa: E731
                                     text=True).stdout.split()
    pid = wait_for(running, "the program started by vistrel.com")

    def close():
        try:
            desktop.post(0x0010, 0, 0)  # WM_CLOSE: Quit
            return True
        except Failure:
            return False  # its window is not there yet
    wait_for(close, "the program's window", timeout=30, interval=0.2)
    wait_for(lambda: not running(), "the program to quit (%s)" % pid)
    # The next scenarios start afresh: no settings, no page opened yet.
    shutil.rmtree(os.path.dirname(desktop.settings), ignore_errors=True)
    open(desktop.record_log, "w").close()


def test_run_mode(desktop, program):
    status, content_type, body = program.get("/api/status")
    check(status == 200 and content_type == "application/json", "status route")
    reply = json.loads(body)
    check(reply["magReady"] is True and reply["lastMessage"] == "Ready", "fresh status %r" % reply)
    # 394 bytes: the first start's engine, "smartHybrid", is a byte shorter than the default, and
    # the check before found nothing that cannot be used ("checkProblem": "").
    check(len(body) == 394 and body.endswith(b"}\n"), "394-byte status reply, got %d" % len(body))
    check(reply["checkProblem"] == "", "no problem from the check: %r" % reply["checkProblem"])
    check(reply["stageText"] == "Nothing on stage.", "the stage in words: %r" % reply["stageText"])
    check(reply["config"]["engineMode"] == "smartHybrid", "a first start takes the studio profile's engine")
    status, content_type, page = program.get("/")
    check(status == 200 and content_type == "text/html; charset=utf-8", "page route")
    check(b"<title>Vistrel Controls</title>" in page, "the control page is served")
    # A browser takes the page as it is kept, gzip-compressed.
    request = urllib.request.Request("http://127.0.0.1:%d/" % program.port, headers={"Accept-Encoding": "gzip"})
    with urllib.request.urlopen(request, timeout=10) as reply:
        packed = reply.read()
        check(reply.headers.get("Content-Encoding") == "gzip", "the page goes out compressed")
    check(gzip.decompress(packed) == page, "and unpacks to the page")
    FIGURES["page bytes, plain / gzip"] = "%d / %d" % (len(page), len(packed))
    # A first start with -gui: the page opens once, not once for each reason.
    opened = [c for n, c, _ in desktop.recorded() if n.lower() == "rundll32.exe"]
    check(len(opened) == 1, "the page opened once: %r" % opened)
    check("first start: the control page opens with a welcome" in desktop.log(), "the first start logged")
    check(json.loads(program.get("/api/view")[2])["welcome"] is True, "the welcome is on")
    status, content_type, guide = program.get("/guide")
    check(status == 200 and b"<title>Vistrel Guide</title>" in guide, "the guide is served")


def listening_ports():
    out = subprocess.run(["ss", "-Hltn", "src", "127.0.0.1"], capture_output=True, text=True).stdout
    return {line.split()[3] for line in out.splitlines() if line.strip()}


def test_second_instance(desktop, program):
    """A second start finds the first, has it open its page and leaves; with
    -background it leaves without."""
    ports = listening_ports()
    mark = len(desktop.recorded())
    second = desktop.start("-gui")
    check(second.wait(timeout=30) == 0, "the second start exits 0")
    opened = wait_for(lambda: [c for n, c, _ in desktop.recorded()[mark:] if n.lower() == "rundll32.exe"],
                      "the first instance to open its page")
    check(opened[0].endswith("http://127.0.0.1:%d" % program.port), "the first instance's page: %r" % opened)
    check(listening_ports() == ports, "no second listening port: %r then %r" % (ports, listening_ports()))
    desktop.processes.remove(second)
    # The sign-in shortcut's -background: a second start that opens nothing.
    # Its request would come before the next -gui start's, so one page opened
    # after both shows it made none.
    mark = len(desktop.recorded())
    for flag in ("-background", "-gui"):
        second = desktop.start(flag)
        check(second.wait(timeout=30) == 0, "the second start with %s exits 0" % flag)
        desktop.processes.remove(second)
    opened = wait_for(lambda: [c for n, c, _ in desktop.recorded()[mark:] if n.lower() == "rundll32.exe"],
                      "the first instance to open its page")
    check(len(opened) == 1, "only -gui opened the page: %r" % opened)


def test_check_beside_running(desktop, program, window):
    """-check beside a running program leaves it alone: the check makes no
    magnifier call (the full-screen magnifier is one for the whole session),
    says the keys are held by the running program rather than failed, and
    the running program takes nothing from it."""
    before = desktop.geometry(window)
    calls = desktop.mag_calls()
    out = os.path.join(WORK, "check-beside.json")
    result = desktop.wine("-check", "-out", "Z:" + out.replace("/", "\\"))
    check(result.returncode == 0, "-check exit status %d" % result.returncode)
    with open(out) as kept:
        by_id = {c["id"]: c for c in json.load(kept)["checks"]}
    check(by_id["keys"]["state"] != "failed" and "held by the Vistrel running" in json.dumps(by_id["keys"]),
          "the keys held by the running program: %r" % by_id["keys"])
    check(by_id["magnifier"]["state"] != "failed", "the magnifier not failed: %r" % by_id["magnifier"])
    threads = {thread for _, thread, _ in calls}
    strangers = [call for _, thread, call in desktop.mag_calls()[len(calls):] if thread not in threads]
    check(not strangers, "no magnifier call from the check: %r" % strangers)
    check(desktop.geometry(window) == before, "Notepad where it was")
    status = program.status()
    check("Check this PC" not in json.dumps(status), "nothing of the check in the running program: %r" % status)


def test_restart_keeps_port(desktop, program, old_port):
    """The page's address outlives a restart, and -status finds the running program there."""
    check(program.port == old_port, "the port of the last run, %d, again: %d" % (old_port, program.port))
    result = desktop.wine("-status")
    report = json.loads(result.stdout)
    check(result.returncode == 0, "-status exit status %d" % result.returncode)
    running = report.get("running")
    check(running and running["address"] == "http://127.0.0.1:%d/" % program.port, "the running program: %r" % report)
    check(running["stageText"] == "Nothing on stage.", "what it shows: %r" % running)


def test_taskbar_created(desktop, program):
    """Explorer's restart broadcast: the program adds its icon again and goes on.
    (A bare X display has no notification area, so the icon itself cannot be
    seen here; the simulated desktop checks the NIM_ADD.)"""
    desktop.post("TaskbarCreated")
    check(program.status()["magReady"] is True, "the program answers after TaskbarCreated")
    check(program.process.poll() is None, "the program still runs")


def stage_geometry_checks(desktop, program, window):
    """F3 fills the work area, F3 again restores, Shift+F3 spans the width."""
    original = desktop.geometry(window)
    x, y, width, height = original
    desktop.mouse(x + width // 2, y + height // 2)
    time.sleep(0.2)
    started = time.monotonic()
    desktop.key("F3")
    staged = wait_for(lambda: desktop.geometry(window) != original and desktop.geometry(window), "the native stage")
    FIGURES["hotkey to resize (ms)"] = round((time.monotonic() - started) * 1000)
    sx, sy, sw, sh = staged
    # The X window is the client area inside Wine's own frame: side and
    # bottom insets are equal, so the frame fills the whole screen.
    check(sw + 2 * sx == SCREEN[0] and sy + sh + sx == SCREEN[1], "staged to the work area: %r" % (staged,))
    desktop.key("F3")
    wait_for(lambda: desktop.geometry(window) == original, "the window back at its exact rectangle")
    desktop.key("shift+F3")
    wide = wait_for(lambda: desktop.geometry(window) != original and desktop.geometry(window), "the full-width stage")
    check(wide[2] + 2 * wide[0] == SCREEN[0] and wide[1] == y and wide[3] == height,
          "full width keeping top and height: %r from %r" % (wide, original))
    desktop.key("shift+F3")
    wait_for(lambda: desktop.geometry(window) == original, "the window back after the full-width stage")
    return original


def test_native_stage(desktop, program, window):
    program.action("engine", "smartHybrid")
    stage_geometry_checks(desktop, program, window)
    check(program.status()["lastMessage"] == "Window put back", "status after the native restore")


def foreground_title(desktop):
    result = subprocess.run(["wine", "C:\\standins\\foreground.exe"], env=desktop.env, capture_output=True,
                            text=True, timeout=30)
    return result.stdout.strip() if result.returncode == 0 else None


def test_restore_keeps_foreground(desktop, program, window):
    """Notepad and a second window staged to the full width, each in turn
    the foreground one: the restore puts both back and leaves the foreground
    window as it was, whichever is moved last."""
    program.action("engine", "smartHybrid")
    process, other = desktop.start_hung_window(os.path.join(WORK, "never-hangs"), 0)
    try:
        restore_both_twice(desktop, program, window, other)
    finally:
        process.kill()
        process.wait(timeout=10)
        desktop.processes.remove(process)
        wait_for(lambda: not desktop.find_window("Vistrel Hung Window"), "the second window gone")


def restore_both_twice(desktop, program, window, other):
    notepad_box, other_box = desktop.geometry(window), desktop.geometry(other)
    # A point of each that the other, staged to the full width (its top and
    # height kept), does not cover.
    def point_outside(box, band):
        x, y, width, height = box
        for py in range(y + 10, y + height - 10, 10):
            if not band[1] - 10 <= py <= band[1] + band[3] + 10:
                return x + width // 2, py
        raise Failure("the two windows overlap top to bottom: %r %r" % (notepad_box, other_box))
    points = {window: point_outside(notepad_box, other_box), other: point_outside(other_box, notepad_box)}
    titles = {}
    for last in (window, other):
        first = other if last == window else window
        for staged in (first, last):
            desktop.mouse(*points[staged])
            program.action("toggleWidth")
            wait_for(lambda: desktop.geometry(staged)[2] > (notepad_box if staged == window else other_box)[2],
                     "the width stage")
        titles[last] = wait_for(lambda: foreground_title(desktop), "the foreground window")
        program.action("restore")
        wait_for(lambda: desktop.geometry(window) == notepad_box and desktop.geometry(other) == other_box,
                 "both windows back")
        check(foreground_title(desktop) == titles[last],
              "the foreground window after the restore: %r, before: %r" % (foreground_title(desktop), titles[last]))
    check(len(set(titles.values())) == 2, "each window was the foreground one in turn: %r" % titles)


def stable_geometry(desktop, window):
    """The window's rectangle once two reads 100 ms apart agree."""
    def settled():
        first = desktop.geometry(window)
        time.sleep(0.1)
        return first if desktop.geometry(window) == first else None
    return wait_for(settled, "the window to settle")


def test_maximized_stays_maximized(desktop, program, window):
    """A maximized window already fills its work area: F3 leaves it, and so
    does the restore. Without a window manager Wine maximizes only the
    windows it does not hand to one, so this Notepad is started unmanaged."""
    program.action("engine", "smartHybrid")
    wine_x11 = "HKCU\\Software\\Wine\\X11 Driver"
    subprocess.run(["wine", "reg", "add", wine_x11, "/v", "Managed", "/d", "N", "/f"], env=desktop.env,
                   capture_output=True, timeout=60, check=True)
    others = desktop.x(["xdotool", "search", "--onlyvisible", "--name", "Notepad"], check=False).split()
    notepad = subprocess.Popen(["wine", "notepad"], env=desktop.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        mine = wait_for(lambda: [w for w in desktop.x(["xdotool", "search", "--onlyvisible", "--name", "Notepad"],
                                                      check=False).split() if w not in others], "a second Notepad")[0]
        original = stable_geometry(desktop, mine)
        desktop.post(0x0112, 0xF030, 0, "Notepad")  # WM_SYSCOMMAND SC_MAXIMIZE, to the newest Notepad
        wait_for(lambda: desktop.geometry(mine) != original, "Notepad maximized")
        maximized = stable_geometry(desktop, mine)
        desktop.mouse(maximized[0] + maximized[2] // 2, maximized[1] + maximized[3] // 2)
        desktop.key("F3")
        wait_for(lambda: program.status()["lastMessage"] == "Resized to fill the screen", "the stage")
        check(desktop.geometry(mine) == maximized, "still maximized: %r" % (desktop.geometry(mine),))
        desktop.key("F3")
        wait_for(lambda: program.status()["lastMessage"] == "Window put back", "the restore")
        check(desktop.geometry(mine) == maximized, "maximized after the restore: %r" % (desktop.geometry(mine),))
    finally:
        notepad.kill()
        notepad.wait(timeout=10)
        subprocess.run(["wine", "reg", "delete", wine_x11, "/v", "Managed", "/f"], env=desktop.env,
                       capture_output=True, timeout=60)


def test_kill_and_restart(desktop, running, window):
    """Killed while Notepad is natively staged: the next start puts it back."""
    program = running[0]
    fresh(program)  # the restart read a filter an earlier scenario saved
    program.action("engine", "smartHybrid")
    original = desktop.geometry(window)
    desktop.mouse(original[0] + original[2] // 2, original[1] + original[3] // 2)
    desktop.key("F3")
    wait_for(lambda: desktop.geometry(window) != original, "the native stage")
    wait_for(lambda: program.status()["lastMessage"] == "Resized to fill the screen", "the stage recorded")
    desktop.end(program.process)
    check(desktop.geometry(window) != original, "a killed program puts nothing back itself")
    started = time.monotonic()
    running[0] = Program(desktop)
    try:
        wait_for(lambda: desktop.geometry(window) == original, "Notepad back at its old rectangle", timeout=10)
    except Failure:
        raise Failure("Notepad at %r, not %r; the log ends: %r" % (desktop.geometry(window), original,
                                                                 desktop.log()[-600:]))
    FIGURES["kill -9, start to window back (s)"] = round(time.monotonic() - started, 2)
    log = desktop.log()
    check("put back (from stage.json)" in log, "the log says so: %r" % log[-400:])
    check("start: Vistrel 0.1.0" in log, "the start line")
    check("control page: http://127.0.0.1:%d/" % running[0].port in log, "the control page's address")


SETTINGS_FILES = ("config.json", "view.json", "hotkeys.json", "stage.json")


class FileWatch(threading.Thread):
    """Looks for the settings files again and again while the program saves
    them; the moment stage.json goes missing, kills the program (kill -9),
    as a crash at that moment would. Counts each file's disappearances."""

    def __init__(self, folder, names):
        super().__init__(daemon=True)
        self.paths = {name: os.path.join(folder, name) for name in names}
        self.missing = {name: 0 for name in names}
        self.victim = None  # the program's process, killed on a missing journal
        self.killed = 0
        self.looks = 0
        self.done = threading.Event()

    def run(self):
        present = {name: True for name in self.paths}
        while not self.done.is_set():
            for name, path in self.paths.items():
                there = os.path.exists(path)
                if present[name] and not there:
                    self.missing[name] += 1
                    victim = self.victim
                    if name == "stage.json" and victim is not None and victim.poll() is None:
                        victim.kill()
                        self.killed += 1
                present[name] = there
            self.looks += 1
            time.sleep(0.0002)


# Seconds from a request to the kill: a save starts a few milliseconds after
# the request arrives under Wine. Ten, so that with three kinds of request
# each kind meets each delay in turn.
KILL_DELAYS = (0.0, 0.002, 0.004, 0.007, 0.01, 0.015, 0.02, 0.03, 0.05, 0.08)


def send_action(program, action, value=""):
    """Posts an action without waiting for the reply: the program may be
    killed before it answers."""
    connection = http.client.HTTPConnection("127.0.0.1", program.port, timeout=10)
    connection.request("POST", "/api/action", json.dumps({"action": action, "value": value}),
                       {"Content-Type": "application/json"})
    return connection


def test_atomic_saves(desktop, running, window):
    """Saves replace each settings file in one step: killed while it saves,
    the program finds every file again at the next start, the old or the new,
    and puts the staged window back. 100 stage toggles with the journal
    watched (a kill whenever it is seen missing), then kills right after a
    toggle, a change of a setting or a change of keys, at growing small
    delays (E2E_SAVE_KILLS of them, 10 unless set)."""
    program = running[0]
    fresh(program)
    program.action("engine", "smartHybrid")
    program.action("doubleTapCtrl", "on")
    check(program.hotkeys({"reset": True})[0] == 200, "the keys saved")
    original = desktop.geometry(window)
    desktop.mouse(original[0] + original[2] // 2, original[1] + original[3] // 2)
    folder = os.path.dirname(desktop.settings)
    counts = {"toggles": 0, "kills": 0, "stranded": 0, "missing after a kill": 0, "reset": 0}

    def staged():
        return desktop.geometry(window) != original

    def toggle():
        """One stage or restore; False if the program died meanwhile."""
        was = staged()
        try:
            running[0].action("toggleFull")
        except OSError:
            return False
        try:
            wait_for(lambda: staged() != was or running[0].process.poll() is not None, "the toggle", timeout=10)
        except Failure:
            raise Failure("no toggle from %s: %r, %r" % ("staged" if was else "unstaged", desktop.geometry(window),
                                                        running[0].status()))
        counts["toggles"] += 1
        return running[0].process.poll() is None

    check(toggle() and toggle(), "a first stage and restore")  # stage.json is there from now on
    names = [name for name in SETTINGS_FILES if os.path.exists(os.path.join(folder, name))]
    check({"config.json", "hotkeys.json", "stage.json"} <= set(names), "the settings files: %r" % names)
    with open(os.path.join(folder, "hotkeys.json"), "rb") as keys:
        saved_keys = keys.read()
    first_starts = desktop.log().count("first start")

    def restart(double_tap):
        """After a kill: every file there, the window back, nothing reset."""
        nonlocal original
        desktop.end(running[0].process)
        counts["kills"] += 1
        gone = [name for name in names if not os.path.exists(os.path.join(folder, name))]
        counts["missing after a kill"] += len(gone)
        running[0] = Program(desktop)
        try:
            wait_for(lambda: not staged(), "Notepad back at its old rectangle", timeout=10)
        except Failure:
            counts["stranded"] += 1
            original = desktop.geometry(window)  # where it now stays, so each stranding counts once
        config = running[0].status()["config"]
        try:
            with open(os.path.join(folder, "hotkeys.json"), "rb") as keys:
                same_keys = keys.read() == saved_keys
        except OSError:
            same_keys = False
        if (config["doubleTapCtrl"] not in double_tap or config["engineMode"] != "smartHybrid" or not same_keys
                or desktop.log().count("first start") != first_starts):
            counts["reset"] += 1
        watch.victim = running[0].process

    watch = FileWatch(folder, names)
    watch.victim = running[0].process
    watch.start()
    started = time.monotonic()
    try:
        for _ in range(100):
            if not toggle():
                restart({True})
        polled = time.monotonic() - started
        # Kills that land inside saves: right after the request, a little
        # later each round, in turn after a stage toggle, a change of a
        # setting (config.json) and a change of keys (hotkeys.json).
        double_tap = ["on", "off"]
        for round_number in range(int(os.environ.get("E2E_SAVE_KILLS", "10"))):
            delay, kind = KILL_DELAYS[round_number % len(KILL_DELAYS)], round_number % 3
            if kind == 0:
                request = send_action(running[0], "toggleFull")
            elif kind == 1:
                double_tap.reverse()
                request = send_action(running[0], "doubleTapCtrl", double_tap[0])
            else:
                request = http.client.HTTPConnection("127.0.0.1", running[0].port, timeout=10)
                request.request("POST", "/api/hotkeys", json.dumps({"reset": True}),
                                {"Content-Type": "application/json"})
            time.sleep(delay)
            running[0].process.kill()
            request.close()
            restart({True, False})
    finally:
        watch.done.set()
        watch.join(timeout=10)
    FIGURES["atomic saves: toggles watched (s)"] = "%d in %.1f" % (counts["toggles"], polled)
    FIGURES["atomic saves: kills, stranded, files missing, reset"] = "%d, %d, %d, %d" % (
        counts["kills"], counts["stranded"], counts["missing after a kill"], counts["reset"])
    FIGURES["atomic saves: journal kills, looks, misses seen"] = "%d, %d, %r" % (
        watch.killed, watch.looks, {name: n for name, n in watch.missing.items() if n})
    if staged():
        running[0].action("restore")
    fresh(running[0])
    check(not any(watch.missing.values()), "settings files seen missing: %r" % watch.missing)
    check(counts["stranded"] == 0 and counts["missing after a kill"] == 0 and counts["reset"] == 0,
          "after kills: %r" % counts)


def last_transform(desktop):
    """The factor and offsets of the last transform the magnifier got."""
    for _, _, call in reversed(desktop.mag_calls()):
        if call.startswith("MagSetFullscreenTransform"):
            _, factor, x, y = call.split()
            return float(factor), int(x), int(y)
    return None


def fresh(program):
    """Ends every stage and puts the settings back to the defaults."""
    program.action("restore")
    for action, value in (("engine", "opticalStage"), ("filter", "normal"), ("spokenCues", "off"),
                          ("doubleTapCtrl", "off")):
        program.action(action, value)


def test_optical_stage(desktop, program, window):
    program.action("engine", "opticalStage")
    program.action("filter", "yellowOnBlack")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + 10, y + 10)
    time.sleep(0.2)
    mark = len(desktop.mag_calls())
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage")
    settled_transform(desktop)
    calls = desktop.mag_calls()[mark:]
    check(calls[0][2].startswith("MagSetFullscreenColorEffect -0.300000012 -0.300000012 0"),
          "the stage pushes its filter first: %s" % calls[0][2])
    transforms = [c for c in calls if c[2].startswith("MagSetFullscreenTransform")]
    stamps = [c[0] for c in transforms]
    gaps = sorted((b - a) / 1000.0 for a, b in zip(stamps, stamps[1:]))
    if gaps:
        FIGURES["glide frame interval median (ms)"] = round(statistics.median(gaps), 1)
    # At rest nothing is pushed: the view moves only when something moves it.
    resting = len(transforms_since(desktop, mark))
    time.sleep(3)
    pushed = len(transforms_since(desktop, mark)) - resting
    FIGURES["pushes in 3 s with the pointer at rest"] = pushed
    check(pushed == 0, "no push with the pointer at rest: %d in 3 s" % pushed)

    factor = float(transforms[-1][2].split()[1])
    desktop.key("ctrl+equal")
    wait_for(lambda: abs(last_transform(desktop)[0] - factor * 1.5) < 1e-3, "the factor raised by the user zoom")
    # Zoomed in, the view pans after the cursor.
    before = last_transform(desktop)
    desktop.mouse(x + width - 10, y + height - 10)
    wait_for(lambda: last_transform(desktop)[1:] != before[1:], "the view to follow the cursor")
    desktop.key("Escape")
    wait_for(lambda: program.status()["magActive"] is False, "Esc to end the stage")
    time.sleep(0.3)
    tail = [c[2] for c in desktop.mag_calls()]
    check(tail[-2:] == ["MagSetFullscreenTransform 1 0 0", IDENTITY], "the stage ends unmagnified: %r" % tail[-2:])
    check(not any("REFUSED" in c for c in tail), "no magnifier call from another thread")
    threads = {c[1] for c in desktop.mag_calls()[mark:]}
    check(len(threads) == 1, "every magnifier call on one thread: %r" % threads)


def transforms_since(desktop, mark):
    return [c for _, _, c in desktop.mag_calls()[mark:] if c.startswith("MagSetFullscreenTransform")]


def settled_transform(desktop):
    """The view once a glide has ended: no new transform for 0.3 s."""
    seen = [-1]

    def settled():
        count = len(desktop.mag_calls())
        quiet = count == seen[0]
        seen[0] = count
        return quiet and last_transform(desktop)
    return wait_for(settled, "the view to settle", interval=0.3)


def wheel(desktop, button, modifiers=True):
    """One notch of the wheel (4 up, 5 down), with Ctrl+Alt held or not."""
    if modifiers:
        desktop.x(["xdotool", "keydown", "ctrl+alt", "click", str(button), "keyup", "ctrl+alt"])
    else:
        desktop.x(["xdotool", "click", str(button)])


def test_wheel_zoom_and_pan(desktop, program, window):
    program.action("zoomStep", "1")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)
    time.sleep(0.2)
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage")
    factor = settled_transform(desktop)[0]

    wheel(desktop, 4)
    wait_for(lambda: program.status()["extraZoom"] == 2, "Ctrl+Alt+wheel up to zoom in by the step")
    check(abs(settled_transform(desktop)[0] - factor * 2) < 1e-3, "the view zoomed by the step")
    wheel(desktop, 4, modifiers=False)  # the wheel alone is Notepad's
    time.sleep(0.5)
    check(program.status()["extraZoom"] == 2, "the wheel without Ctrl+Alt does not zoom")

    # Ctrl+Alt+Right pans by an eighth of the view, and the view stays there.
    before = settled_transform(desktop)
    desktop.key("ctrl+alt+Right")
    shown = SCREEN[0] / before[0]
    wait_for(lambda: last_transform(desktop)[1] != before[1], "Ctrl+Alt+Right to pan the view")
    moved = last_transform(desktop)
    check(abs(moved[1] - before[1] - shown / 8) <= 1 or moved[1] + shown >= SCREEN[0] - 1,
          "an eighth of the view to the right (or to the screen's edge): %r then %r" % (before, moved))
    time.sleep(0.3)
    check(last_transform(desktop) == moved, "the panned view stays while the pointer rests")

    wheel(desktop, 5)
    wait_for(lambda: program.status()["extraZoom"] == 1, "Ctrl+Alt+wheel down to zoom out")
    desktop.key("Escape")
    wait_for(lambda: program.status()["magActive"] is False, "Esc to end the stage")
    wheel(desktop, 4)
    time.sleep(0.5)
    status = program.status()
    check(status["extraZoom"] == 1 and not status["magActive"], "after the stage the wheel is Notepad's again")
    program.action("zoomStep", "0.5")


def view_area(transform):
    factor, left, top = transform
    return left, top, left + SCREEN[0] / factor, top + SCREEN[1] / factor


def test_pointer_in_sight(desktop, program, window):
    """Zoomed in, the pointer over the staged window stays in the view, and
    a window in a corner gives a view within the screen."""
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)
    time.sleep(0.2)
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage")
    desktop.key("ctrl+equal")
    desktop.key("ctrl+equal")
    wait_for(lambda: program.status()["extraZoom"] == 2, "the zoom raised")
    for px, py in ((x + width * 9 // 10, y + height // 2), (x + width // 10, y + height * 9 // 10)):
        desktop.mouse(px, py)
        left, top, right, bottom = view_area(settled_transform(desktop))
        check(left <= px <= right and top <= py <= bottom,
              "the pointer at %d, %d inside the view %r" % (px, py, (left, top, right, bottom)))
    desktop.key("Escape")
    wait_for(lambda: not program.status()["magActive"], "Esc to end the stage")

    # The stage follows its window: moving Notepad moves the view.
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage again")
    before = settled_transform(desktop)
    desktop.x(["xdotool", "windowmove", window, str(x + 40), str(y + 30)])
    wait_for(lambda: last_transform(desktop)[1:] != before[1:], "the view to follow the moved window")
    # (Minimising it ends the stage, on the simulated desktop: with no window
    # manager on the virtual display, an iconify request never reaches Wine.)
    desktop.key("Escape")
    wait_for(lambda: not program.status()["magActive"], "Esc to end the stage")

    desktop.x(["xdotool", "windowmove", window, str(SCREEN[0] - width), str(SCREEN[1] - height)])
    wait_for(lambda: desktop.geometry(window)[0] > x, "Notepad in the bottom-right corner")
    cx, cy, cwidth, cheight = desktop.geometry(window)
    desktop.mouse(cx + cwidth // 2, cy + cheight // 2)
    time.sleep(0.2)
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage in the corner")
    left, top, right, bottom = view_area(settled_transform(desktop))
    check(left >= -1 and top >= -1 and right <= SCREEN[0] + 1 and bottom <= SCREEN[1] + 1,
          "the view within the screen: %r" % ((left, top, right, bottom),))
    desktop.key("Escape")
    wait_for(lambda: not program.status()["magActive"], "Esc to end the stage")
    desktop.x(["xdotool", "windowmove", window, str(x), str(y)])
    wait_for(lambda: desktop.geometry(window)[:2] == (x, y), "Notepad back in its place")


def test_magnifier_held(desktop, program, window):
    """Another magnifier holds the screen: no magnified stage, nothing left
    half on; Notepad, which can be resized, is resized instead, and the next
    F3 puts it back."""
    held = os.path.join(desktop.prefix, "drive_c", "standins", "magnifier-held")
    open(held, "w").close()
    try:
        program.action("engine", "opticalStage")
        program.action("filter", "amberNight")
        original = desktop.geometry(window)
        x, y, width, height = original
        desktop.mouse(x + width // 2, y + height // 2)
        time.sleep(0.2)
        desktop.key("F3")
        wait_for(lambda: program.status()["lastMessage"] == "Magnifier unavailable: resized instead",
                 "the refusal reported and Notepad resized instead")
        check(program.status()["magActive"] is False, "no optical stage recorded")
        check(desktop.geometry(window) != original, "Notepad resized")
        time.sleep(0.3)
        effects = [c for _, _, c in desktop.mag_calls() if c.startswith("MagSetFullscreenColorEffect")]
        check(effects[-1] == IDENTITY, "the colour effect back to neutral: %s" % effects[-1])
        desktop.key("F3")
        wait_for(lambda: desktop.geometry(window) == original, "the next F3 to put Notepad back")
    finally:
        os.remove(held)
    program.action("filter", "normal")
    program.action("engine", "smartHybrid")
    desktop.key("F3")
    wait_for(lambda: program.status()["lastMessage"].startswith("Resized to fill"), "a native stage")
    desktop.key("F3")
    wait_for(lambda: program.status()["lastMessage"] == "Window put back", "the native restore")


def test_double_tap(desktop, program, window):
    program.action("doubleTapCtrl", "on")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)

    def double_tap():
        desktop.taps("Control_L", 2)

    double_tap()
    wait_for(lambda: program.status()["magActive"], "a double tap to latch the stage")
    time.sleep(0.5)  # a new pair
    # Copy twice over Notepad, then a clean pair, in one run: only the pair
    # releases the stage (had the copies released it, the pair would stage
    # it again).
    mark = len(desktop.mag_calls())
    copy = ["keydown", "Control_L", "sleep", "0.05", "key", "c", "sleep", "0.05", "keyup", "Control_L"]
    pair = ["keydown", "Control_L", "sleep", "0.06", "keyup", "Control_L"]
    desktop.x(["xdotool"] + copy + ["sleep", "0.08"] + copy + ["sleep", "0.5"] + pair + ["sleep", "0.08"] + pair)
    wait_for(lambda: not program.status()["magActive"], "the clean pair to release the stage")
    transforms = [c for _, _, c in desktop.mag_calls()[mark:] if c.startswith("MagSetFullscreenTransform")]
    check(transforms[-1:] == ["MagSetFullscreenTransform 1 0 0"] and not program.status()["magActive"],
          "Ctrl+C twice left the stage alone, the pair released it: %r" % transforms[-3:])


def caret_rect(desktop):
    result = subprocess.run(["wine", "C:\\standins\\caret-pos.exe"], env=desktop.env, capture_output=True,
                            text=True, timeout=30)
    return tuple(int(v) for v in result.stdout.split()) if result.returncode == 0 else None


def test_rebinding(desktop, program, window):
    """F3 rebound to F9 through the API: F9 stages Notepad, and F3 is
    Notepad's own again. A combination another program holds is reported."""
    program.action("engine", "smartHybrid")
    status, reply = program.hotkeys({"command": "toggleFullScreen", "keys": ["F9"]})
    full = reply["commands"][0]
    check(status == 200 and [k["keys"] for k in full["keys"]] == ["F9"] and full["keys"][0]["registered"],
          "F9 bound and registered: %r" % full)
    original = desktop.geometry(window)
    x, y, width, height = original
    desktop.x(["xdotool", "windowfocus", window])
    desktop.mouse(x + width // 2, y + height // 2)
    time.sleep(0.2)
    desktop.key("F9")
    wait_for(lambda: desktop.geometry(window) != original, "F9 to stage Notepad")
    desktop.key("F9")
    wait_for(lambda: desktop.geometry(window) == original, "F9 to put Notepad back")
    desktop.x(["xdotool", "windowfocus", window])
    desktop.key("F3")  # Notepad's Find Next: with nothing to find it opens its Find dialog
    find = wait_for(lambda: desktop.find_window("Find"), "F3 to reach Notepad (its Find dialog)")
    desktop.x(["xdotool", "windowfocus", find])
    desktop.key("Escape")
    wait_for(lambda: not desktop.find_window("Find"), "the Find dialog to close")
    check(desktop.geometry(window) == original, "F3 no longer stages")

    holder = subprocess.Popen(["wine", "C:\\standins\\hold-hotkey.exe"], env=desktop.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    desktop.processes.append(holder)
    check(holder.stdout.readline().strip() == "held", "the stand-in holds Ctrl+Alt+F13")
    status, reply = program.hotkeys({"command": "speakUnderCursor", "keys": ["Ctrl+Shift+S", "Ctrl+Alt+F13"]})
    speak = next(c for c in reply["commands"] if c["command"] == "speakUnderCursor")
    check(status == 200 and speak["keys"] == [{"keys": "Ctrl+Shift+S", "registered": True, "taken": False,
                                               "commonUse": "Save As"},
                                              {"keys": "Ctrl+Alt+F13", "registered": False, "taken": True}],
          "Ctrl+Alt+F13 reported taken: %r" % speak)
    holder.kill()
    status, reply = program.hotkeys({"reset": True})
    check(status == 200 and [k["keys"] for k in reply["commands"][0]["keys"]] == ["Ctrl+`", "Alt+`", "F3"],
          "the defaults back: %r" % reply["commands"][0])

    # Enter cannot be bound, so it stays Notepad's: the caret goes down a line.
    status, reply = program.hotkeys({"command": "quit", "keys": ["Enter"]})
    check(status == 400 and "typed in every program" in reply["error"], "Enter refused: %r" % reply)
    desktop.x(["xdotool", "windowfocus", window])
    before = wait_for(lambda: caret_rect(desktop), "Notepad's caret")
    desktop.key("Return")
    wait_for(lambda: (caret_rect(desktop) or before)[1] > before[1], "Enter to reach Notepad")
    desktop.key("BackSpace")


def test_caret_following(desktop, program, window):
    """Typing with the mouse at rest: the view keeps the caret in sight; a
    mouse move hands the view back to the mouse."""
    program.action("engine", "opticalStage")
    x, y, width, height = desktop.geometry(window)
    desktop.x(["xdotool", "windowfocus", window])
    desktop.mouse(x + 20, y + 60)
    time.sleep(0.2)
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage")
    desktop.key("ctrl+equal")
    desktop.key("ctrl+equal")
    wait_for(lambda: program.status()["extraZoom"] >= 2.0, "the zoom raised")

    def shows(caret):
        view = last_transform(desktop)
        if not view or not caret:
            return False
        factor, left, top = view
        right, bottom = left + SCREEN[0] / factor, top + SCREEN[1] / factor
        return left <= caret[0] and caret[2] <= right and top <= caret[1] and caret[3] <= bottom

    check(settled_transform(desktop)[0] * width > SCREEN[0], "the view is narrower than the window")
    at_rest = last_transform(desktop)
    bursts = ["The quick brown fox jumps over the lazy dog; " * 2, "\nline two\nline three\nline four\n",
              "and a last line typed far from where the view began"]
    for burst in bursts:
        desktop.x(["xdotool", "type", "--delay", "15", burst])
        caret = wait_for(lambda: caret_rect(desktop), "the caret's position")
        wait_for(lambda: shows(caret_rect(desktop)), "the view to show the caret at %r after typing" % (caret,),
                 timeout=5)
    FIGURES["caret following: bursts kept in view"] = len(bursts)
    followed = last_transform(desktop)
    check(followed[1:] != at_rest[1:], "the view panned after the caret with the mouse at rest")
    desktop.mouse(x + 30, y + 70)
    wait_for(lambda: last_transform(desktop)[1:] != followed[1:], "the view to follow the mouse again")
    desktop.key("Escape")
    wait_for(lambda: not program.status()["magActive"], "Esc to end the stage")
    desktop.key("ctrl+a")
    desktop.key("Delete")


def test_hung_window(desktop, program, window):
    """A window that stops answering for 10 s holds only the command aimed at
    it: F3 on Notepad meanwhile starts an optical stage at once, and its view
    keeps ticking while the other window's move waits."""
    hang_ms = 10000
    trigger = os.path.join(WORK, "hang-now")
    _, hung = desktop.start_hung_window(trigger, hang_ms)
    hung_original = desktop.geometry(hung)
    program.action("engine", "smartHybrid")
    hx, hy, hw, hh = hung_original
    # Wine reads keys through the X connection of the thread whose window
    # has the keyboard focus, so no hotkey arrives while a hung window has
    # it (Windows sees hotkeys before any program does): the keyboard focus
    # stays on Notepad, as after a click on it.
    desktop.x(["xdotool", "windowfocus", window])
    desktop.mouse(hx + hw // 2, hy + hh // 2)
    time.sleep(0.2)
    open(trigger, "w").close()
    wait_for(lambda: not os.path.exists(trigger), "the stand-in to stop answering")
    hang_started = time.monotonic()
    time.sleep(0.2)
    desktop.key("F3")  # a native stage of the hung window: its move waits
    time.sleep(0.5)

    program.action("engine", "opticalStage")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + 10, y + 10)
    desktop.x(["xdotool", "windowfocus", window])
    time.sleep(0.1)
    mark = len(desktop.mag_calls())
    pressed = time.monotonic()
    desktop.key("F3")
    wait_for(lambda: any(c[2].startswith("MagSetFullscreenTransform") for c in desktop.mag_calls()[mark:]),
             "the optical stage on the responsive window", timeout=5)
    FIGURES["hung window: F3 on another window handled within (s)"] = round(time.monotonic() - pressed, 3)
    check(time.monotonic() - pressed <= 2.0, "F3 on a responsive window waited for the hung one")
    remaining = hang_ms / 1000.0 - (time.monotonic() - hang_started)
    check(remaining > 3, "the hang outlasts the measurement (%.1f s left)" % remaining)
    time.sleep(remaining - 1)
    stamps = [c[0] for c in desktop.mag_calls()[mark:] if c[2].startswith("MagSetFullscreenTransform")]
    longest = max((b - a) / 1000.0 for a, b in zip(stamps, stamps[1:]))
    FIGURES["hung window: longest gap between transforms (ms)"] = round(longest, 1)
    check(longest <= 200, "the view froze for %.0f ms while another window hung" % longest)

    # Once it answers again, the hung window's stage goes through...
    wait_for(lambda: desktop.geometry(hung) != hung_original, "the hung window's stage after the hang", timeout=30)
    check(program.status()["magActive"], "the optical stage is still on")
    program.action("restore")  # ...and a restore ends both stages
    wait_for(lambda: desktop.geometry(hung) == hung_original, "the hung window back at its rectangle")


def speaker_lines():
    """(milliseconds, process id, request) for every line the stand-in speaker logged."""
    path = os.path.join(WORK, "speaker.log")
    if not os.path.exists(path):
        return []
    with open(path) as log:
        return [tuple(line.rstrip("\n").split(" ", 2)) for line in log]


def spoken_text(request):
    return base64.b64decode(request[4:]).decode("utf-8") if request.startswith("say ") else request


def cue_delay(desktop, count):
    """Milliseconds from Ctrl+Shift+I (the next filter, whose only work is a
    colour effect and a cue) to its cue's arrival, median of five; the
    filter ends where it began."""
    delays = []
    for _ in range(5):
        before = count()
        started = time.monotonic()
        desktop.key("ctrl+shift+i")
        wait_for(lambda: count() > before, "the filter's cue", interval=0.001)
        delays.append((time.monotonic() - started) * 1000)
        time.sleep(0.2)
    return round(statistics.median(delays), 1)


def test_resident_speaker(desktop, program, window):
    """One speaker for every cue, the requests in order; it ends once idle."""
    refuse = os.path.join(desktop.prefix, "drive_c", "standins", "refuse-speaker")
    if os.path.exists(refuse):
        os.remove(refuse)
    program.action("spokenCues", "on")
    program.action("engine", "smartHybrid")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)
    mark = len(speaker_lines())
    first = mark  # the check's own speaker came before
    desktop.key("ctrl+shift+i")  # the first cue starts the speaker
    wait_for(lambda: len(speaker_lines()) > mark, "the speaker's first request")
    program.action("filter", "normal")  # with no filter, F3 resizes Notepad
    mark = len(speaker_lines())
    before = len(speaker_lines())
    FIGURES["hotkey to the resident speaker's request (ms)"] = cue_delay(desktop, lambda: len(speaker_lines()))
    # Both stand-ins stamp their lines with the same clock: how long after the
    # filter reached the screen its cue reached the speaker.
    shown = [stamp / 1000.0 for stamp, _, call in desktop.mag_calls() if call.startswith("MagSetFullscreenColorEffect")]
    after = [int(when) - max(t for t in shown if t <= int(when) + 1) for when, _, _ in speaker_lines()[before:]]
    FIGURES["filter shown to the resident speaker's request (ms)"] = round(statistics.median(after), 1)
    mark = len(speaker_lines())
    desktop.key("F3")
    wait_for(lambda: len(speaker_lines()) > mark, "the cue of F3")
    desktop.x(["xdotool", "key", "--clearmodifiers", "F3", "ctrl+equal"])
    expected = ["Full screen", "Restored", "Optical full screen stage", "1.5 x"]
    wait_for(lambda: any(spoken_text(r) == "1.5 x" for _, _, r in speaker_lines()[mark:]), "the zoom's cue")
    said = [spoken_text(request) for _, _, request in speaker_lines()[mark:] if request.startswith("say ")]
    # In order; a request that found a newer one waiting may be left out.
    rest = iter(expected)
    check(said[-1] == "1.5 x" and all(text in rest for text in said), "the requests in order: %r" % said)
    check(len({pid for _, pid, _ in speaker_lines()[first:]}) == 1, "one speaker process for every cue")
    program.action("restore")
    wait_for(lambda: speaker_lines()[-1][2] == "eof", "the idle speaker to end", timeout=20)
    program.action("spokenCues", "off")


def test_speech(desktop, program, window):
    """Where the speaker is refused, each cue is a PowerShell of its own, as before."""
    open(os.path.join(desktop.prefix, "drive_c", "standins", "refuse-speaker"), "w").close()
    program.action("spokenCues", "on")
    program.action("engine", "smartHybrid")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)
    mark = len(desktop.recorded())
    desktop.key("F3")
    wait_for(lambda: len(desktop.recorded()) >= mark + 1, "the first cue")
    desktop.key("F3")
    wait_for(lambda: len(desktop.recorded()) >= mark + 2, "the second cue")
    desktop.key("ctrl+shift+i")
    wait_for(lambda: len(desktop.recorded()) >= mark + 3, "the filter cue")
    cues = [run for run in desktop.recorded()[mark:] if run[0].lower() == "powershell.exe"]
    check([c[2] for c in cues] == ["Full screen", "Restored", "Filter: smart invert"], "spoken cues %r" % cues)
    expected = ('C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe -NoProfile -WindowStyle Hidden -Command "Add-Type -AssemblyName '
                'System.Speech; $s = New-Object System.Speech.Synthesis.SpeechSynthesizer; $s.Rate = 2; '
                '$s.Speak($env:VL_SAY)"')
    check(all(c[1] == expected for c in cues), "cue command line %r" % cues[0][1])
    mark = len(desktop.recorded())
    FIGURES["hotkey to a per-cue PowerShell's start (ms)"] = cue_delay(desktop, lambda: len(desktop.recorded()))

    # What is under the cursor is asked of UI Automation in the program; the
    # words reach PowerShell as any cue's do.
    desktop.mouse(x + width // 2, y + height // 2)
    mark = len(desktop.recorded())
    desktop.key("ctrl+shift+s")
    run = wait_for(lambda: desktop.recorded()[mark:] and desktop.recorded()[mark], "speak under cursor")
    check(run[1] == expected and run[2], "speak-under-cursor speaks words with the cue's command line: %r" % (run,))
    FIGURES["speak under the cursor over Notepad, per-cue PowerShell (words)"] = run[2]


def test_reading(desktop, program, window):
    """The reader asks Wine's UI Automation from inside the program and hands
    the resident speaker only words; stop and the voice reach it as requests."""
    refuse = os.path.join(desktop.prefix, "drive_c", "standins", "refuse-speaker")
    if os.path.exists(refuse):
        os.remove(refuse)
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + width // 2, y + height // 2)

    def request_after(mark, action, value="", expect=lambda r: r.startswith("say ")):
        program.action(action, value)
        found = wait_for(lambda: [r for _, _, r in speaker_lines()[mark:] if expect(r)], action + "'s request")
        return found[0]

    mark = len(speaker_lines())
    started = time.monotonic()
    said = request_after(mark, "readText")
    FIGURES["read text under the pointer over Notepad, command to speaker (ms)"] = round(
        (time.monotonic() - started) * 1000, 1)
    FIGURES["read text under the pointer over Notepad (words)"] = spoken_text(said)
    check(spoken_text(said).strip() != "", "the reading says something: %r" % said)
    scripts = [r for _, _, r in speaker_lines() if r.startswith("script ")]
    check(scripts and all(r == "script speaks only" for r in scripts), "the speaker's script loads no UI Automation")
    for action, name in (("readSelection", "read the selection"), ("speakCursor", "speak under the cursor")):
        mark = len(speaker_lines())
        FIGURES[name + " over Notepad (words)"] = spoken_text(request_after(mark, action))
    mark = len(speaker_lines())
    request_after(mark, "stopReading", expect=lambda r: r == "stop")
    mark = len(speaker_lines())
    request_after(mark, "voiceRate", "-3", expect=lambda r: r == "voice -3 100 ")
    mark = len(speaker_lines())
    request_after(mark, "voiceName", "Stand-in Voice", expect=lambda r: r == "voice -3 100 U3RhbmQtaW4gVm9pY2U=")
    voices = json.loads(program.get("/api/view")[2])["voices"]
    check(voices == [{"name": "Stand-in Voice", "culture": "en-US"}], "the installed voices: %r" % voices)
    program.action("voiceRate", "2")
    program.action("voiceName", "")


def test_quit_with_deaf_speaker(desktop, program):
    """A speaker that says it is ready and never reads: Quit ends the
    program within 2 s while requests (speak under the cursor, which also
    asks UI Automation) keep coming. (Wine's pipes take whatever
    is written, so the write that gives up on a full pipe is shown on the
    simulated desktop, not here.)"""
    standins = os.path.join(desktop.prefix, "drive_c", "standins")
    if os.path.exists(os.path.join(standins, "refuse-speaker")):
        os.remove(os.path.join(standins, "refuse-speaker"))  # left by the per-cue scenario
    deaf = os.path.join(standins, "deaf-speaker")
    open(deaf, "w").close()
    stop = threading.Event()
    sent = [0]

    def cues():
        for i in range(100000):
            if stop.is_set():
                return
            try:
                program.action("speakCursor")
                sent[0] += 1
            except Exception:  # noqa: BLE001 - the program has quit
                return

    clients = [threading.Thread(target=cues, daemon=True) for _ in range(4)]
    try:
        for client in clients:
            client.start()
        wait_for(lambda: any(request == "deaf" for _, _, request in speaker_lines()), "the speaker that never reads")
        wait_for(lambda: sent[0] >= 200, "200 requests sent to it", timeout=60)
        desktop.post(0x0111, 1008)  # the tray menu's Quit Vistrel
        posted = time.monotonic()
        check(program.wait_exit() == 0, "exit status 0 after quit")
        elapsed = time.monotonic() - posted
        FIGURES["quit with a speaker that never reads (s)"] = round(elapsed, 2)
        check(elapsed < 2.0, "quit within 2 s: %.2f s" % elapsed)
    finally:
        stop.set()
        for client in clients:
            client.join(timeout=20)
        os.remove(deaf)


def test_settings_persist(desktop, program):
    with open(desktop.settings, "rb") as settings:
        text = settings.read()
    check(len(text) == 164 and text.endswith(b"}"), "164 bytes for the defaults, got %d" % len(text))
    desktop.key("ctrl+shift+i")
    wait_for(lambda: os.path.getsize(desktop.settings) == 169, "169 bytes after one filter step")


def test_quit_restores(desktop, program, window):
    program.action("engine", "smartHybrid")
    original = desktop.geometry(window)
    x, y, width, height = original
    desktop.mouse(x + width // 2, y + height // 2)
    desktop.key("F3")
    wait_for(lambda: desktop.geometry(window) != original, "the native stage")
    desktop.post(0x0111, 1008)  # the tray menu's Quit Vistrel
    check(program.wait_exit() == 0, "exit status 0 after quit")
    check(desktop.geometry(window) == original, "quit put the window back")


def test_destroy_resets_magnifier(desktop, program, window):
    program.action("engine", "opticalStage")
    x, y, width, height = desktop.geometry(window)
    desktop.mouse(x + 20, y + 20)
    desktop.key("F3")
    wait_for(lambda: program.status()["magActive"], "the optical stage")
    time.sleep(0.2)
    desktop.post(0x0002)  # WM_DESTROY
    check(program.wait_exit() == 0, "exit status 0 after WM_DESTROY")
    calls = [c[2] for c in desktop.mag_calls()]
    check(calls[-3:] == ["MagSetFullscreenTransform 1 0 0", IDENTITY, "MagUninitialize"],
          "the magnifier is reset before it is released: %r" % calls[-3:])


def test_load(desktop, program):
    pid = int(subprocess.run(["pgrep", "-f", "vistrel.exe -gui"], capture_output=True, text=True).stdout.split()[0])

    def rss():
        with open("/proc/%d/status" % pid) as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))

    program.action("engine", "opticalStage")
    program.action("toggleFull")  # the watcher ticks throughout
    failures = []
    counts = [0]
    lock = threading.Lock()

    def client(index):
        for i in range(250):
            try:
                if i % 2:
                    program.status()
                else:
                    program.action(["zoomIn", "zoomOut", "filter", "spokenCues"][(i // 2) % 4], "off")
                with lock:
                    counts[0] += 1
            except Exception as error:  # noqa: BLE001 - every failure counts
                failures.append(repr(error))

    def round_of_load():
        threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(timeout=120)

    round_of_load()
    first = rss()
    started = time.monotonic()
    round_of_load()
    FIGURES["load: 2,000 requests, 8 clients (s)"] = round(time.monotonic() - started, 2)
    second = rss()
    FIGURES["load: resident memory after rounds 1 and 2 (KiB)"] = "%d, %d" % (first, second)
    check(not failures, "failed requests: %r" % failures[:3])
    check(counts[0] == 4000, "every request answered: %d" % counts[0])
    check(second - first < 8 * 1024, "memory steady across rounds: %d KiB then %d KiB" % (first, second))


MISBEHAVING_SPEAKERS = (
    # (the stand-in's mode, whether it says it is ready: then Quit comes once it has)
    ("normal", True), ("never-reads", True), ("exits-at-once", False), ("bad-utf8", True),
    ("8mb-line", True), ("stderr-flood", False), ("lines-flood", False), ("ready-then-flood", True),
    ("no-newline-flood", False), ("slow-ready", False),
)


def speakers_running(desktop):
    """Process ids of the stand-in PowerShells still running in this prefix."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if b"powershell.exe" not in cmdline.read().lower():
                    continue
            with open("/proc/%s/environ" % pid, "rb") as environ:
                if ("WINEPREFIX=%s" % desktop.prefix).encode() not in environ.read().split(b"\0"):
                    continue
        except OSError:
            continue  # gone meanwhile, or not ours
        found.append(int(pid))
    return found


def resident_kib(process):
    with open("/proc/%d/status" % process.pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def test_misbehaving_speakers(desktop):
    """Whatever the speaker writes or fails to do, Quit ends the program
    within 2 s of the request, and no speaker is left running."""
    standins = os.path.join(desktop.prefix, "drive_c", "standins")
    for name in ("refuse-speaker", "deaf-speaker"):
        if os.path.exists(os.path.join(standins, name)):
            os.remove(os.path.join(standins, name))
    mode_file = os.path.join(standins, "speaker-mode")
    problems = []
    try:
        for mode, ready in MISBEHAVING_SPEAKERS:
            started = time.monotonic()
            with open(mode_file, "w") as chosen:
                chosen.write(mode + "\n")
            program = Program(desktop)
            mark = len(speaker_lines())
            program.action("speakCursor")
            wait_for(lambda: any(r == "mode " + mode for _, _, r in speaker_lines()[mark:]), mode + "'s speaker")
            if ready:
                wait_for(lambda: any(r == "said ready" for _, _, r in speaker_lines()[mark:]), mode + " ready")
                program.action("speakCursor")
            if mode == "no-newline-flood":
                # What the program holds once it has read 16 MiB of the flood.
                wait_for(lambda: any(r == "flooded" for _, _, r in speaker_lines()[mark:]), "16 MiB of flood")
                FIGURES["memory while a speaker floods with no line end (MiB)"] = round(resident_kib(program.process) / 1024, 1)
            desktop.post(0x0111, 1008)  # the tray menu's Quit Vistrel
            posted = time.monotonic()
            try:
                status = program.wait_exit(timeout=10)
            except subprocess.TimeoutExpired:
                desktop.end(program.process)
                status = "still running 10 s after Quit"
            elapsed = time.monotonic() - posted
            FIGURES["quit with a speaker: %s (s)" % mode] = round(elapsed, 2)
            if status != 0 or elapsed >= 2.0:
                problems.append("%s: exit %s after %.2f s" % (mode, status, elapsed))
            deadline = time.monotonic() + 5
            while speakers_running(desktop) and time.monotonic() < deadline:
                time.sleep(0.05)
            left = speakers_running(desktop)
            if left:
                problems.append("%s: speaker processes left behind %r" % (mode, left))
                for pid in left:
                    os.kill(pid, signal.SIGKILL)
            FIGURES["misbehaving speakers, time for %s (s)" % mode] = round(time.monotonic() - started, 1)
    finally:
        if os.path.exists(mode_file):
            os.remove(mode_file)
    check(not problems, "; ".join(problems))


class Results:
    """Runs scenarios one after another, reporting each, and counts them."""

    def __init__(self):
        self.passed, self.failed = 0, 0
        # E2E_ONLY="optical stage,load" runs those scenarios alone (the
        # set-up between them still runs), for a quicker look while working.
        only = os.environ.get("E2E_ONLY", "")
        self.only = {name.strip() for name in only.split(",") if name.strip()}

    def run(self, name, function, *args):
        if self.only and name not in self.only:
            return
        started = time.monotonic()
        try:
            function(*args)
            self.passed += 1
            print("ok   %-28s %.1fs" % (name, time.monotonic() - started), flush=True)
        except Exception as error:  # noqa: BLE001 - report and go on
            self.failed += 1
            print("FAIL %-28s %s" % (name, error), flush=True)
            if not isinstance(error, Failure):
                traceback.print_exc()

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def main():
    desktop = Desktop()
    results = Results()
    run = results.run

    try:
        run("reports", test_reports, desktop)
        run("console companion", test_console_companion, desktop)
        desktop.install_magnifier(True)
        _, window = desktop.start_notepad()
        run("check this PC", test_check_this_pc, desktop, window)
        program = Program(desktop)
        run("run mode", test_run_mode, desktop, program)
        run("second instance", test_second_instance, desktop, program)
        run("check beside running", test_check_beside_running, desktop, program, window)
        run("taskbar created", test_taskbar_created, desktop, program)
        for name, test in (("native stage", test_native_stage),
                           ("restore keeps foreground", test_restore_keeps_foreground),
                           ("maximized stays maximized", test_maximized_stays_maximized),
                           ("optical stage", test_optical_stage),
                           ("wheel zoom and pan", test_wheel_zoom_and_pan),
                           ("pointer in sight", test_pointer_in_sight),
                           ("magnifier held", test_magnifier_held),
                           ("double tap", test_double_tap), ("rebinding", test_rebinding),
                           ("caret following", test_caret_following),
                           ("hung window", test_hung_window),
                           ("resident speaker", test_resident_speaker), ("reading", test_reading),
                           ("speech", test_speech)):
            fresh(program)
            run(name, test, desktop, program, window)
        fresh(program)
        run("load", test_load, desktop, program)
        fresh(program)
        run("settings persist", test_settings_persist, desktop, program)
        fresh(program)
        # A page left open keeps its connection: at Quit the program closes
        # it first, so the port's side of it waits out TIME_WAIT while the
        # next run binds the port again.
        open_page = http.client.HTTPConnection("127.0.0.1", program.port, timeout=10)
        open_page.request("GET", "/api/status")
        open_page.getresponse().read()
        run("quit restores", test_quit_restores, desktop, program, window)
        open_page.close()
        desktop.end(program.process)
        with open(desktop.settings) as settings:
            saved = json.load(settings)
        old_port = program.port
        program = Program(desktop)  # a restart reads the saved settings
        run("settings after restart",
            lambda: check(program.status()["config"] == saved, "settings after a restart"))
        run("restart keeps the port", test_restart_keeps_port, desktop, program, old_port)
        run("quit with a deaf speaker", test_quit_with_deaf_speaker, desktop, program)
        desktop.end(program.process)
        run("misbehaving speakers", test_misbehaving_speakers, desktop)
        program = Program(desktop)
        running = [program]
        run("kill and restart", test_kill_and_restart, desktop, running, window)
        run("atomic saves", test_atomic_saves, desktop, running, window)
        program = running[0]
        run("destroy resets magnifier", test_destroy_resets_magnifier, desktop, program, window)
    finally:
        desktop.close()
    for name, value in FIGURES.items():
        print("figure: %s = %s" % (name, value))
    return results.finish()


if __name__ == "__main__":
    sys.exit(main())
