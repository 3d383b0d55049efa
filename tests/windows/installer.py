#!/usr/bin/python3
"""The installer's round trip under the 64-bit Wine, in a prefix of its own
(made afresh each run, so that no earlier install is found). For each round:
the setup and its uninstaller are x86-64 programs; a silent install puts
exactly the staged files in the folder, its keys in the registry's 64-bit
view (and none in the 32-bit one, where an earlier installer of the 32-bit
kind kept them) and the Start menu entries in place; grabix.exe -h runs from
there; a silent uninstall takes away all of that, leaves a file of the user's
in the folder, and keeps the user's settings unless told /REMOVESETTINGS.

Once more by their pages on an X display: the setup's in English, whose last
page starts grabix; the uninstaller's in German, its question answered Yes:
the settings go as well.

Usage: installer.py WINE_RUN BUILD_DIR OUTPUT_DIR
WINEPREFIX names the prefix to use (removed and made again), DISPLAY an X
display for the uninstaller's pages. Exits 0 when every round holds.
"""

import collections
import filecmp
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import time

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\grabix"
MACHINE_KEY = r"HKLM\Software\grabix"
SETTINGS_KEY = r"HKCU\Software\grabix"
MENU = "ProgramData/Microsoft/Windows/Start Menu/Programs/TRV Screendump Utility"
LINKS = {"TRV Screendump Utility.lnk": "grabix.exe", "Uninstall.lnk": "uninstall.exe"}

# How the setup runs (silent with these arguments, or its pages shown in a
# language), the folder it installs to, how the uninstaller runs (the same
# way), whether the user keeps a file of their own in the folder, whether the
# settings stay.
Round = collections.namedtuple("Round", "install folder uninstall user_file keep")
# A language's locale, the word in the window title of the setup or the
# uninstaller, the key that answers Yes to the question.
Pages = collections.namedtuple("Pages", "locale title yes")
ROUNDS = [
    Round([], r"C:\Program Files\grabix", [], True, True),
    Round([r"/D=C:\Messplatz-Prüfung\grabix"], r"C:\Messplatz-Prüfung\grabix", ["/REMOVESETTINGS"],
          False, False),
    Round(Pages("C.UTF-8", "Setup", None), r"C:\Program Files\grabix",
          Pages("de_DE.UTF-8", "Deinstallation", "j"), False, False),
]
# The title of the program's main window.
PROGRAM_TITLE = "^TRV Screendump Utility$"

AMD64 = 0x8664


def machine(path):
    """The machine field of a program's PE header."""
    with open(path, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        raise ValueError("%s: no MZ header" % path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s: no PE signature" % path)
    return struct.unpack_from("<H", data, pe + 4)[0]


def files_under(root):
    """Relative paths of the files below root."""
    found = set()
    for top, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(top, name), root))
    return found


class Wine:
    def __init__(self, wine_run, prefix, out):
        self.wine_run = wine_run
        self.prefix = prefix
        self.out = out
        self.env = dict(os.environ, WINEPREFIX=prefix,
                        WINE_RUN_STDERR=os.path.join(out, "wine-stderr.log"))

    def run(self, *args, timeout=180):
        return subprocess.run([self.wine_run] + list(args), env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)

    def unix(self, path):
        """Where a C: path lies in the prefix."""
        assert path[:3].upper() == "C:\\", path
        return os.path.join(self.prefix, "drive_c", path[3:].replace("\\", "/"))

    def values(self, key, view="64"):
        """The string values of a registry key in one view ({name: data}),
        None when the key is not there. Read through an exported file, which
        is UTF-16 whatever the console's code page."""
        exported = os.path.join(self.out, "export.reg")
        if os.path.exists(exported):
            os.remove(exported)
        r = self.run("reg", "export", key, "Z:" + exported.replace("/", "\\"), "/y", "/reg:" + view)
        if r.returncode != 0 or not os.path.exists(exported):
            return None
        with open(exported, "rb") as f:
            text = f.read().decode("utf-16")
        values = {}
        sections = 0
        for line in text.splitlines():
            sections += line.startswith("[")
            if sections > 1:
                break  # a subkey's values
            m = re.fullmatch(r'"((?:[^"\\]|\\.)*)"="((?:[^"\\]|\\.)*)"', line)
            if m:
                unescape = lambda t: re.sub(r"\\(.)", r"\1", t)
                values[unescape(m.group(1))] = unescape(m.group(2))
        return values


def windows_named(word):
    r = subprocess.run(["xdotool", "search", "--name", word], capture_output=True, text=True)
    return r.stdout.split()


def wait_for(condition, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def press(window, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False, timeout=10)
    subprocess.run(["xdotool", "key", key], check=False, timeout=10)


def uninstall_by_pages(wine, folder, pages):
    """Runs the uninstaller with its pages in a language, as a user would:
    Uninstall on the first page, Yes to the question about the settings,
    Close on the last. Problems found on the way."""
    env = dict(wine.env, LANG=pages.locale, LC_ALL=pages.locale)
    program = subprocess.Popen([wine.wine_run, folder + "\\uninstall.exe"], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: len(windows_named(pages.title)) == 1):
            return ["no uninstaller window titled with %r" % pages.title]
        main = windows_named(pages.title)[0]
        press(main, "Return")
        # The question comes in a box with the uninstaller's title.
        if not wait_for(lambda: len(windows_named(pages.title)) == 2):
            return ["the uninstaller asked no question"]
        box = [w for w in windows_named(pages.title) if w != main][0]
        press(box, pages.yes)
        if not wait_for(lambda: len(windows_named(pages.title)) == 1):
            return ["the question stayed open"]
        time.sleep(1)  # the last page, once the files are gone
        press(main, "Return")
        program.wait(60)
        return [] if program.returncode == 0 else ["the uninstaller ended with %d" % program.returncode]
    finally:
        if program.poll() is None:
            program.kill()
            subprocess.run(["wineserver", "-k"], env=wine.env, check=False)


def install_by_pages(wine, setup, pages):
    """Runs the setup with its pages in a language, as a user would: I Agree,
    Install, then Finish with "Start grabix" ticked, as it is at first.
    Problems found on the way; grabix, started by the last page, is ended."""
    env = dict(wine.env, LANG=pages.locale, LC_ALL=pages.locale)
    program = subprocess.Popen([wine.wine_run, setup], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not wait_for(lambda: len(windows_named(pages.title)) == 1):
            return ["no setup window titled with %r" % pages.title]
        main = windows_named(pages.title)[0]
        press(main, "Return")  # the licence
        time.sleep(1)
        press(main, "Return")  # the folder
        # The last page has Finish where the files page has a Next that is
        # disabled until the files are in place.
        time.sleep(6)
        press(main, "Return")
        if not wait_for(lambda: windows_named(PROGRAM_TITLE), 40):
            return ["grabix did not start from the last page"]
        return []
    finally:
        # Wine's server ends grabix; then the setup's own Wine run returns.
        subprocess.run(["wineserver", "-k"], env=wine.env, check=False)
        subprocess.run(["wineserver", "-w"], env=wine.env, check=False, timeout=60)
        try:
            program.wait(30)
        except subprocess.TimeoutExpired:
            program.kill()


def round_trip(wine, setup, stage, case):
    install_args, folder, uninstall_args, user_file, keep = (case.install, case.folder,
                                                             case.uninstall, case.user_file,
                                                             case.keep)
    problems = []
    where = wine.unix(folder)
    # What an installer of the 32-bit kind left in the 32-bit view.
    wine.run("reg", "add", UNINSTALL_KEY, "/v", "DisplayName", "/d", "an older grabix", "/f",
             "/reg:32")

    started = time.monotonic()
    if isinstance(install_args, Pages):
        problems = install_by_pages(wine, setup, install_args)
        how = "by its pages in %s" % install_args.locale
    else:
        done = wine.run(setup, "/S", *install_args)
        how = " ".join(["/S"] + install_args)
        if done.returncode != 0:
            problems.append("the silent install failed with %d" % done.returncode)
    print("installer: install %s to %s: %.1f s" % (how, folder, time.monotonic() - started))
    if problems:
        return problems

    staged = files_under(stage)
    installed = files_under(where) if os.path.isdir(where) else set()
    if installed != staged | {"uninstall.exe"}:
        problems.append("installed files differ from the staged ones: missing %s, extra %s"
                        % (sorted(staged - installed), sorted(installed - staged - {"uninstall.exe"})))
    for name in sorted(staged & installed):
        if not filecmp.cmp(os.path.join(stage, name), os.path.join(where, name), shallow=False):
            problems.append("%s differs from the staged file" % name)
    if "uninstall.exe" in installed and machine(os.path.join(where, "uninstall.exe")) != AMD64:
        problems.append("the uninstaller is no x86-64 program")

    uninstall = wine.values(UNINSTALL_KEY)
    if uninstall is None:
        problems.append("no Uninstall key in the 64-bit view")
    else:
        want = {"DisplayName": "TRV Screendump Utility",
                "UninstallString": '"%s\\uninstall.exe"' % folder,
                "QuietUninstallString": '"%s\\uninstall.exe" /S' % folder,
                "InstallLocation": folder}
        for name, value in want.items():
            if uninstall.get(name) != value:
                problems.append("Uninstall key: %s is %r, not %r" % (name, uninstall.get(name), value))
    if wine.values(UNINSTALL_KEY, "32") is not None:
        problems.append("an Uninstall key is left in the 32-bit view")
    if (wine.values(MACHINE_KEY) or {}).get("InstallDir") != folder:
        problems.append("%s has no InstallDir %s" % (MACHINE_KEY, folder))

    menu = os.path.join(wine.prefix, "drive_c", MENU)
    for link, target in LINKS.items():
        path = os.path.join(menu, link)
        if not os.path.isfile(path):
            problems.append("no Start menu entry %s" % link)
            continue
        with open(path, "rb") as f:
            data = f.read()
        full = folder + "\\" + target
        if full.encode("utf-16-le") not in data and full.encode("cp1252") not in data:
            problems.append("%s does not lead to %s" % (link, full))

    r = wine.run(folder + "\\grabix.exe", "-h", timeout=60)
    if r.returncode != 0 or not r.stdout.startswith(b"grabix"):
        problems.append("grabix.exe -h from the installed folder: exit %d, %r"
                        % (r.returncode, r.stdout[:80]))

    wine.run("reg", "add", SETTINGS_KEY, "/v", "Probe", "/d", "kept", "/f")
    if user_file:
        with open(os.path.join(where, "my-notes.txt"), "w") as f:
            f.write("the user's own file\n")

    started = time.monotonic()
    if isinstance(uninstall_args, Pages):
        problems += uninstall_by_pages(wine, folder, uninstall_args)
        how = "by its pages in %s" % uninstall_args.locale
    else:
        done = wine.run(folder + "\\uninstall.exe", "/S", *uninstall_args)
        how = " ".join(["/S"] + uninstall_args)
        if done.returncode != 0:
            problems.append("the silent uninstall failed with %d" % done.returncode)
    print("installer: uninstall %s: %.1f s" % (how, time.monotonic() - started))
    left = files_under(where) if os.path.isdir(where) else set()
    if left != ({"my-notes.txt"} if user_file else set()):
        problems.append("left in the folder: %s" % sorted(left))
    if not user_file and os.path.exists(where):
        problems.append("the emptied folder %s is left" % folder)
    if os.path.exists(menu):
        problems.append("the Start menu folder is left: %s" % os.listdir(menu))
    for key in (UNINSTALL_KEY, MACHINE_KEY):
        if wine.values(key) is not None:
            problems.append("%s is left" % key)
    settings = wine.values(SETTINGS_KEY)
    kept = settings is not None and settings.get("Probe") == "kept"
    if kept != keep:
        problems.append("the user's settings were %s" % ("kept" if kept else "removed"))
    if user_file:
        shutil.rmtree(where, ignore_errors=True)
    return problems


def main():
    wine_run, build, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    setups = glob.glob(os.path.join(build, "grabix-*-setup.exe"))
    stages = glob.glob(os.path.join(build, "stage", "grabix-*"))
    if len(setups) != 1 or len(stages) != 1:
        print("installer: want one setup and one staged folder in %s: %s %s"
              % (build, setups, stages), file=sys.stderr)
        return 1
    setup, stage = setups[0], stages[0]
    if machine(setup) != AMD64:
        print("installer: %s is no x86-64 program (machine %#x)" % (setup, machine(setup)),
              file=sys.stderr)
        return 1

    prefix = os.environ["WINEPREFIX"]
    shutil.rmtree(prefix, ignore_errors=True)
    wine = Wine(wine_run, prefix, out)
    bad = 0
    for r in ROUNDS:
        problems = round_trip(wine, setup, stage, r)
        for p in problems:
            print("installer: %s: %s" % (r.folder, p), file=sys.stderr)
        bad += len(problems)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
