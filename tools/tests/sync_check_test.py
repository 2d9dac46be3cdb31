#!/usr/bin/env python3
"""The sync check names each way a program's code can sync past the one
function, and lets through what only looks like one."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'sync_check.py')

TREE = {
    'common/DiskSync.cpp': 'int f(int fd) { return ::fsync(fd) + ::fdatasync(fd); }\n',
    'control/core/Io.cpp': (
        'void a(int fd) {\n'
        '    ::fsync(fd);\n'                      # 2
        '    fdatasync (fd);\n'                   # 3
        '    if (syncfs(fd)) {}\n'                # 4
        '    ::sync();\n'                         # 5
        '    sync_file_range(fd, 0, 0,\n'         # 6
        '                    SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE);\n'
        '}\n'),
    'settings/card/Writer.cpp': '#include <QSaveFile>\n',
    # Only look like syncs.
    'settings/store/Fine.cpp': (
        '// fsync(fd) is done by the one function\n'
        '/* ::fdatasync(fd) */\n'
        'const char* t = "fsync(";\n'
        'void Form::sync() { other.sync(); p->sync(); sync(); }\n'
        'void b(int fd) { ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); }\n'),
    # Tests and benchmarks may.
    'settings/store/tests/T.cpp': 'void t(int fd) { ::fsync(fd); }\n',
    'settings/card/tests/bench/B.cpp': 'void t(int fd) { ::fsync(fd); }\n',
    'common/testing/Shim.cpp': 'int fsync(int fd) { return 0; }\n',
}


def run(root):
    p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return p.returncode, [line.split(';')[0] for line in p.stdout.strip().splitlines()]


class SyncCheck(unittest.TestCase):
    def test_each_way_past_the_one_function_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            for path, text in TREE.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), 'w') as fh:
                    fh.write(text)
            code, faults = run(root)
            self.assertEqual(code, 1)
            self.assertEqual(faults, [
                'control/core/Io.cpp:2: calls fsync() itself',
                'control/core/Io.cpp:3: calls fdatasync() itself',
                'control/core/Io.cpp:4: calls syncfs() itself',
                'control/core/Io.cpp:5: calls sync() itself',
                'control/core/Io.cpp:6: waits in sync_file_range() itself',
                'settings/card/Writer.cpp:1: uses QSaveFile, which syncs by itself',
            ])
            for path in ('control/core/Io.cpp', 'settings/card/Writer.cpp'):
                os.remove(os.path.join(root, path))
            self.assertEqual(run(root), (0, []))


if __name__ == '__main__':
    unittest.main()
