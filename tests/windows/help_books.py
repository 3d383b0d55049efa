#!/usr/bin/env python3
"""Checks the Windows help books as they are shipped.

Usage: help_books.py BOOK.zip...   (grabix_help_en.zip, grabix_help_de.zip)

Each book must speak of Windows only: no Linux device name, group, home-folder
path or platform marker on any page; it describes COM ports, the Device Manager,
drivers, COM10 and above, C:\\ paths, the registry and the console tools; and
every link, contents entry, index entry and project file leads to a page and
anchor that exist in the same book. Every fault found is printed.
"""

import html.parser
import re
import sys
import zipfile

# What a Windows user must not meet.
LINUX_TEXTS = ["/dev/", "ttyUSB", "ttyACM", "ttyS", "dialout", "adduser", "usermod",
               "sudo ", "~/", "XDG_", "/var/", "settings.ini", "<!-- linux", "<!-- /linux",
               "<!-- windows", "<!-- /windows"]

# What each book must say somewhere (HTML as written, so & is &amp;).
WINDOWS_TEXTS = {
    "common": ["COM1", "COM4", "COM10", "-p COM12", "devmgmt.msc", "(COM &amp; LPT)",
               "FTDI", "Prolific", "CH340", "Windows Update", r"\\.\COM4",
               r'-s "C:\Users\Name\Pictures\TRV"', r'-r "C:\Users\Name\Documents\capture.txt"',
               r"HKEY_CURRENT_USER\Software\grabix", "grabix-<i>version</i>-setup.exe",
               "grabix-<i>version</i>-win64.zip", "trvdecode.exe -o", "trvsim.exe --port COM6",
               "%errorlevel%", "$LASTEXITCODE"],
    "en": ["Device Manager", "Ports (COM &amp; LPT)", "COM Port Number", "Pictures</b> folder",
           "Drivers for USB serial adapters"],
    "de": ["Geräte-Manager", "Anschlüsse (COM &amp; LPT)", "COM-Anschlussnummer",
           "Bilder</b>", "Treiber für USB-Seriell-Adapter"],
}


class PageParser(html.parser.HTMLParser):
    """Collects a page's anchors, link targets and the help files' Local values."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.links = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and a.get("name"):
            self.anchors.add(a["name"])
        if a.get("id"):
            self.anchors.add(a["id"])
        if tag == "a" and a.get("href") is not None:
            self.links.append(a["href"])
        if tag == "param" and (a.get("name") or "").lower() == "local":
            self.links.append(a.get("value") or "")


def check_book(path):
    faults = []
    m = re.search(r"grabix_help_([a-z]+)\.zip$", path)
    if not m:
        return [f"{path}: not a help book's name"]
    lang = m.group(1)
    with zipfile.ZipFile(path) as z:
        files = {name: z.read(name) for name in z.namelist()}

    texts = {}
    for name, data in files.items():
        try:
            texts[name] = data.decode("utf-8")
        except UnicodeDecodeError as e:
            faults.append(f"{path}:{name}: not UTF-8 ({e})")

    for name, text in texts.items():
        for number, line in enumerate(text.splitlines(), 1):
            for bad in LINUX_TEXTS:
                if bad in line:
                    faults.append(f"{path}:{name}:{number}: {bad!r} in: {line.strip()}")

    whole = "\n".join(texts.values())
    for needed in WINDOWS_TEXTS["common"] + WINDOWS_TEXTS.get(lang, ["(no table for " + lang + ")"]):
        if needed not in whole:
            faults.append(f"{path}: no page says {needed!r}")

    # Targets: every link of a page, contents and index entry, and the
    # project's files.
    parsed = {}
    for name, text in texts.items():
        if name.endswith((".htm", ".html", ".hhc", ".hhk")):
            p = PageParser()
            p.feed(text)
            parsed[name] = p
    pages = {n for n in parsed if n.endswith((".htm", ".html"))}
    project = [n for n in texts if n.endswith(".hhp")]
    if len(project) != 1:
        faults.append(f"{path}: {len(project)} project files")
    else:
        listed = []
        in_files = False
        for line in texts[project[0]].splitlines():
            line = line.strip()
            if line.startswith("["):
                in_files = line == "[FILES]"
            elif in_files and line:
                listed.append(line)
        for page in listed:
            if page not in pages:
                faults.append(f"{path}:{project[0]}: lists {page}, which is not in the book")
        for page in pages - set(listed):
            faults.append(f"{path}:{project[0]}: does not list {page}")
    for name, p in parsed.items():
        if not p.links and name.endswith((".hhc", ".hhk")):
            faults.append(f"{path}:{name}: no entries")
        for link in p.links:
            if re.match(r"[a-z]+:", link):
                continue  # another program's business (none are expected)
            target, _, anchor = link.partition("#")
            target = target or name
            if target not in parsed:
                faults.append(f"{path}:{name}: link to {link}: no page {target}")
            elif anchor and anchor not in parsed[target].anchors:
                faults.append(f"{path}:{name}: link to {link}: no anchor {anchor} in {target}")
    return faults


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    faults = []
    for book in argv[1:]:
        faults += check_book(book)
    for fault in faults:
        print(fault)
    if faults:
        print(f"help_books: {len(faults)} faults")
        return 1
    print(f"help_books: {len(argv) - 1} books checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
