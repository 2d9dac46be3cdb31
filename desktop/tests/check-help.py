#!/usr/bin/env python3
"""Checks the installed help as a user follows it.

Every link of every page leads to a page (and anchor) of the installed help;
no page sends the user to a document that is not installed; and every command
of our tools that a page quotes (in <code> or <pre>) runs as written against
the installed trees: `~` is the user's home, a quoted install prefix maps to
where the test installed it, and a command under sudo gets what sudo gives
on Debian 12 (its secure_path, root's home and configuration), so that a
tool it cannot find or an id it would read from the user's configuration
fails here as it would there. What needs the real machine is left out: an
`--install` of the udev rule writes a scratch file instead of
/etc/udev/rules.d.

    check-help.py HELP_DIR --home HOME --prefix QUOTED=INSTALLED... --scratch DIR
"""
import argparse
import html.parser
import os
import pathlib
import shlex
import subprocess
import sys
import urllib.parse

OUR_TOOLS = {"pldtool", "mkprint", "MK586ENL"}
SUDO_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# Documents that stay in the source tree: a page naming one sends the user nowhere.
NOT_INSTALLED = ("README",)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self.anchors = set()
        self.quotes = []     # texts of <code> and <pre>, in page order
        self.text = []
        self._quote = None
        self._depth = 0

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("href", "src"):
            if a.get(key):
                self.links.append(a[key])
        for key in ("id", "name"):
            if a.get(key):
                self.anchors.add(a[key])
        if tag in ("code", "pre"):
            if self._quote is None:
                self._quote = []
            self._depth += 1

    def handle_endtag(self, tag):
        if tag in ("code", "pre") and self._quote is not None:
            self._depth -= 1
            if self._depth == 0:
                self.quotes.append("".join(self._quote))
                self._quote = None

    def handle_data(self, data):
        self.text.append(data)
        if self._quote is not None:
            self._quote.append(data)


def parse(path):
    p = Page()
    p.feed(path.read_text(encoding="utf-8"))
    return p


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("help_dir", type=pathlib.Path)
    ap.add_argument("--home", required=True)
    ap.add_argument("--prefix", action="append", default=[], help="QUOTED=INSTALLED")
    ap.add_argument("--scratch", required=True, type=pathlib.Path)
    args = ap.parse_args()
    prefixes = [tuple(p.split("=", 1)) for p in args.prefix]

    faults = []
    pages = {p.name: parse(p) for p in sorted(args.help_dir.glob("*.html"))}
    if not pages:
        faults.append(f"no help pages in {args.help_dir}")

    for name, page in pages.items():
        for link in page.links:
            url = urllib.parse.urlsplit(link)
            if url.scheme or url.netloc:
                faults.append(f"{name}: {link} leads out of the installed help")
                continue
            target = urllib.parse.unquote(url.path) or name
            if target not in pages:
                faults.append(f"{name}: {link}: no such page in the installed help")
            elif url.fragment and url.fragment not in pages[target].anchors:
                faults.append(f"{name}: {link}: no such anchor in {target}")
        text = "".join(page.text)
        for doc in NOT_INSTALLED:
            if doc in text:
                faults.append(f"{name}: sends the user to {doc}, which is not installed")

    root_home = args.scratch / "root"
    root_home.mkdir(parents=True, exist_ok=True)
    ran = 0
    for name, page in pages.items():
        for quote in page.quotes:
            for line in quote.splitlines():
                if "…" in line:
                    continue    # a fragment of a command, named in the text around it
                try:
                    words = shlex.split(line)
                except ValueError as e:
                    faults.append(f"{name}: '{line}' does not parse: {e}")
                    continue
                sudo = bool(words) and words[0] == "sudo"
                if sudo:
                    words = words[1:]
                if not words or os.path.basename(words[0]) not in OUR_TOOLS:
                    continue
                # The user's shell expands ~ before sudo runs.
                words = [args.home + w[1:] if w == "~" or w.startswith("~/") else w for w in words]
                tool = words[0]
                if "/" not in tool:
                    faults.append(f"{name}: '{line}': {tool} is found only where PATH has it"
                                  + (" (sudo's secure_path has no install of ours)" if sudo else ""))
                    continue
                for quoted, installed in prefixes:
                    if tool.startswith(quoted.rstrip("/") + "/"):
                        tool = installed.rstrip("/") + tool[len(quoted.rstrip("/")):]
                if not os.access(tool, os.X_OK):
                    faults.append(f"{name}: '{line}': {tool} is not an installed program")
                    continue
                rest = words[1:]
                if "--install" in rest and rest.index("--install") == len(rest) - 1:
                    rest.append(str(args.scratch / "70-pld740.rules"))
                env = {"LANG": "C.UTF-8"}
                if sudo:
                    env.update(PATH=SUDO_PATH, HOME=str(root_home), USER="root", LOGNAME="root")
                else:
                    env.update(PATH=os.environ.get("PATH", SUDO_PATH), HOME=args.home)
                r = subprocess.run([tool] + rest, env=env, capture_output=True, text=True, timeout=60)
                ran += 1
                print(f"{name}: {line}\n  -> {r.returncode}: {(r.stdout + r.stderr).strip()}")
                if r.returncode != 0:
                    faults.append(f"{name}: '{line}' failed with {r.returncode}: {r.stderr.strip()}")

    print(f"{len(pages)} pages, {ran} commands run")
    for f in faults:
        print("FAIL:", f, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
