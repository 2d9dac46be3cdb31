#!/usr/bin/env python3
"""Keeps one sync path: outside common/DiskSync.cpp no code of the programs
calls fsync, fdatasync, syncfs, sync() or a waiting sync_file_range itself,
nor commits a QSaveFile (which syncs on its own), so that every answer of the
disk reaches the caller the same way. Tests, test helpers and benchmarks
may.

Usage: sync_check.py [SOURCE_ROOT]   (exit 1 and one line per fault)
"""
import os
import re
import sys

THE_ONE = 'common/DiskSync.cpp'
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.c')
SKIP_DIRS = {'.git', 'tests', 'testing', 'bench'}
# A call, with or without ::; sync() only as ::sync(), since the screens
# have members of that name.
SYNC = re.compile(r'(?<![\w.>:])(?:::\s*)?(fsync|fdatasync|syncfs)\s*\(|(?<![\w:])::\s*(sync)\s*\(\s*\)')
WAITING_RANGE = re.compile(r'sync_file_range\s*\([^;]*SYNC_FILE_RANGE_WAIT', re.S)
SAVE_FILE = re.compile(r'\bQSaveFile\b')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
STRING = re.compile(r'"(?:\\.|[^"\\\n])*"')


def sources(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP_DIRS and not (rel_top == '.' and d.startswith('build')))
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.normpath(os.path.join(rel_top, f)).replace(os.sep, '/')


def blank(match):
    # Keeps the line breaks, so that line numbers stay right.
    return re.sub(r'[^\n]', ' ', match.group(0))


def faults_in(root):
    faults = []
    for path in sources(root):
        if path == THE_ONE:
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as fh:
            code = STRING.sub(blank, COMMENT.sub(blank, fh.read()))
        found = [(m.start(), f'calls {m.group(1) or m.group(2)}() itself') for m in SYNC.finditer(code)]
        found += [(m.start(), 'waits in sync_file_range() itself') for m in WAITING_RANGE.finditer(code)]
        found += [(m.start(), 'uses QSaveFile, which syncs by itself') for m in SAVE_FILE.finditer(code)]
        for at, what in sorted(found):
            line = code.count('\n', 0, at) + 1
            faults.append(f'{path}:{line}: {what}; sync through mk::syncToDisk ({THE_ONE})')
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    faults = faults_in(root)
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
