#!/usr/bin/env python3
"""The installer under Wine, as a person would use it: a silent per-user
install into a fresh prefix, the installed program, an upgrade while it
runs, and a silent uninstall that keeps the person's settings."""

import os
import re
import subprocess
import sys
import urllib.request
import zipfile

from e2e import ROOT, Desktop, Results, check, wait_for

VERSION = re.search(r'VISTREL_VERSION_TEXT "([^"]+)"',
                    open(os.path.join(ROOT, "src", "base", "version.h")).read()).group(1)
SETUP = os.path.join(ROOT, "dist", "vistrel-%s-setup.exe" % VERSION)
ZIP = os.path.join(ROOT, "dist", "vistrel-%s-win64.zip" % VERSION)
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vistrel"


class Installation:
    def __init__(self, desktop):
        self.desktop = desktop
        user = os.path.join(desktop.prefix, "drive_c", "users", os.environ.get("USER", "root"))
        self.program_dir = os.path.join(user, "AppData", "Local", "Programs", "Vistrel")
        self.exe = os.path.join(self.program_dir, "vistrel.exe")
        programs = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
        self.start_menu = os.path.join(programs, "Vistrel.lnk")
        self.guide_link = os.path.join(programs, "Vistrel Guide.lnk")
        self.startup = os.path.join(programs, "StartUp", "Vistrel.lnk")

    def run_setup(self, *args):
        result = subprocess.run(["wine", SETUP] + list(args), env=self.desktop.env, capture_output=True, timeout=180)
        subprocess.run(["wineserver", "-w"], env=self.desktop.env, timeout=120)
        return result.returncode

    def uninstall_entry(self):
        result = subprocess.run(["wine", "reg", "query", UNINSTALL_KEY], env=self.desktop.env, capture_output=True,
                                text=True, timeout=60)
        return result.stdout if result.returncode == 0 else None


def test_install(desktop, inst):
    check(inst.run_setup("/S") == 0, "silent install")
    for path in (inst.exe, os.path.join(inst.program_dir, "uninstall.exe"), inst.start_menu, inst.startup,
                 inst.guide_link):
        check(os.path.exists(path), "installed: %s" % path)
    for doc in ("vistrel.com", "Vistrel Guide.html", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
        check(os.path.exists(os.path.join(inst.program_dir, doc)), "installed: %s" % doc)
    with open(os.path.join(inst.program_dir, "Vistrel Guide.html"), encoding="utf-8") as guide:
        check("<title>Vistrel Guide</title>" in guide.read(), "the guide is the rendered page")
    check(not os.path.exists(os.path.join(inst.program_dir, "README.txt")), "no developers' README")
    with open(inst.startup, "rb") as link:
        check("-background".encode("utf-16-le") in link.read(), "the Startup shortcut starts it with -background")
    entry = inst.uninstall_entry()
    check(entry is not None, "an Apps and Features entry")
    for field in ("DisplayName    REG_SZ    Vistrel", "DisplayVersion    REG_SZ    " + VERSION,
                  "Publisher    REG_SZ    The Vistrel developers", "uninstall.exe"):
        check(field in entry, "uninstall entry has %r: %s" % (field, entry))
    with zipfile.ZipFile(ZIP) as archive:
        check(sorted(archive.namelist()) == ["LICENSE.txt", "THIRD-PARTY-NOTICES.txt", "Vistrel Guide.html",
                                             "vistrel.com", "vistrel.exe"], "the zip: %r" % archive.namelist())
    result = subprocess.run(["wine", os.path.join(inst.program_dir, "vistrel.com"), "-version"], env=desktop.env,
                            capture_output=True, timeout=60)
    check(result.returncode == 0 and result.stdout == b"Vistrel 0.1.0\n", "the installed vistrel.com: %r" % (result,))
    result = subprocess.run(["wine", inst.exe, "-self-test"], env=desktop.env, capture_output=True, timeout=60)
    check(result.returncode == 0 and b'"product": "Vistrel"' in result.stdout,
          "the installed program answers -self-test: %r" % result.stdout)


def test_upgrade_while_running(desktop, inst):
    mark = len(desktop.recorded())
    running = subprocess.Popen(["wine", inst.exe, "-gui"], env=desktop.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    url = wait_for(lambda: next((re.search(r"http://127\.0\.0\.1:\d+", c).group(0)
                                 for n, c, _ in desktop.recorded()[mark:] if n.lower() == "rundll32.exe"), None),
                   "the installed program to start")
    request = urllib.request.Request(url + "/api/action", data=b'{"action":"filter","value":"grayscale"}',
                                     method="POST")
    with urllib.request.urlopen(request, timeout=10) as reply:
        check(reply.read() == b'{"ok":true}', "a setting changed through the installed program")
    check(os.path.exists(desktop.settings), "the settings file is written")
    os.remove(inst.exe + ".old") if os.path.exists(inst.exe + ".old") else None
    check(inst.run_setup("/S") == 0, "silent upgrade over the running program")
    check(running.wait(timeout=30) == 0, "the running program was asked to quit and did")
    with open(inst.exe, "rb") as installed, open(os.path.join(ROOT, "build-win", "vistrel.exe"), "rb") as built:
        check(installed.read() == built.read(), "the program was replaced")


def test_uninstall(desktop, inst):
    with open(desktop.settings, "rb") as settings:
        before = settings.read()
    result = subprocess.run(["wine", os.path.join(inst.program_dir, "uninstall.exe"), "/S"], env=desktop.env,
                            capture_output=True, timeout=180)
    subprocess.run(["wineserver", "-w"], env=desktop.env, timeout=120)  # the uninstaller runs from a copy
    check(result.returncode == 0, "silent uninstall")
    check(not os.path.exists(inst.program_dir), "no program files left: %r" % (
        os.listdir(inst.program_dir) if os.path.exists(inst.program_dir) else None))
    check(not any(os.path.exists(link) for link in (inst.start_menu, inst.startup, inst.guide_link)),
          "no shortcuts left")
    check(inst.uninstall_entry() is None, "no uninstall entry left")
    with open(desktop.settings, "rb") as settings:
        check(settings.read() == before, "the settings file is untouched")


def main():
    check(os.path.exists(SETUP), "no installer at %s (make dist)" % SETUP)
    desktop = Desktop()
    inst = Installation(desktop)
    results = Results()
    try:
        for name, test in (("install", test_install), ("upgrade while running", test_upgrade_while_running),
                           ("uninstall", test_uninstall)):
            results.run(name, test, desktop, inst)
    finally:
        desktop.close()
    return results.finish()


if __name__ == "__main__":
    sys.exit(main())
