#!/usr/bin/env python3
"""Writes settings/shell/start-order.txt: the code sections the settings
program runs from its start to the first paint of its main menu, which the
link lays out together so that a start maps a few pages of the program
instead of most of them.

Runs the built program under callgrind twice, a first start in a new data
folder and a later start in the same folder, each ended once the main menu
has painted, and lists the program's own functions that ran. Needs valgrind
and an X server (run it under xvfb-run). Run it again when the start's code
changes much; a stale list costs only pages, never a wrong program.

    xvfb-run -a -s "-screen 0 1280x1024x24" tools/start-order.py build/bin/MK586ENL
"""
import bisect
import os
import re
import signal
import subprocess
import sys
import tempfile

HEADER = """\
# The sections the settings program runs before its main menu's first paint,
# laid out together by the link (see settings/shell/CMakeLists.txt). Made by
# tools/start-order.py; a name that no longer exists is ignored.
"""


def functions(program):
    """(start, size, name) of the program's code symbols, by address."""
    out = subprocess.run(["nm", "--defined-only", "-S", program], check=True, capture_output=True, text=True).stdout
    syms = []
    for line in out.splitlines():
        f = line.split()
        if len(f) == 4 and f[2] in "tTwW":
            syms.append((int(f[0], 16), max(int(f[1], 16), 1), f[3]))
    return sorted(syms)


def executed(dump, program):
    """Addresses of the instructions of program that ran, from a callgrind
    dump made with --dump-instr=yes."""
    objects, current, skip, last, addrs = {}, None, False, 0, set()
    name = os.path.realpath(program)
    for line in open(dump, errors="replace"):
        if line.startswith(("ob=", "cob=")):
            m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", line.strip())
            if m.group(2):
                objects[m.group(1)] = m.group(2)
            if line.startswith("ob="):
                current = objects.get(m.group(1))
            continue
        if line.startswith("calls="):
            skip = True  # the next line is the call's cost, at the caller's address
            continue
        token = line.split(" ", 1)[0]
        if token.startswith("0x"):
            last = int(token, 16)
        elif token[:1] in ("+", "-") and len(token) > 1:
            step = int(token[1:], 16) if token[1:].startswith("0x") else int(token[1:])
            last = last + step if token[0] == "+" else last - step
        elif token != "*":
            continue
        if skip:
            skip = False
            continue
        if current and os.path.realpath(current) == name:
            addrs.add(last)
    return addrs


def run_once(program, home, dump):
    env = dict(os.environ, MK586ENL_HOME=home, MK586ENL_REPORT_FIRST_PAINT="1")
    p = subprocess.Popen(["valgrind", "--tool=callgrind", "--dump-instr=yes", "--callgrind-out-file=" + dump, program],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline()
    p.send_signal(signal.SIGTERM)
    p.wait(timeout=120)
    if not line.startswith("first-paint"):
        sys.exit("the program did not paint its main menu (is there a display?)")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    syms = functions(program)
    starts = [s[0] for s in syms]
    names = set()
    with tempfile.TemporaryDirectory() as tmp:
        home = os.path.join(tmp, "home")
        for i in range(2):
            dump = os.path.join(tmp, "callgrind.%d" % i)
            run_once(program, home, dump)
            for a in executed(dump, program):
                k = bisect.bisect_right(starts, a) - 1
                if k >= 0 and a < syms[k][0] + syms[k][1]:
                    names.add(syms[k][2])
    # A translation unit's start-up code goes under .text.startup with what
    # only it calls; the functions keep their own section each.
    lines = [".text.startup.*"]
    lines += [".text." + n for n in sorted(names) if not n.startswith(("_GLOBAL__sub_I_", "_Z41__static_initialization"))]
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "settings", "shell", "start-order.txt")
    with open(target, "w") as out:
        out.write(HEADER + "\n".join(lines) + "\n")
    print("%d sections to %s" % (len(lines), os.path.normpath(target)))


if __name__ == "__main__":
    main()
