#!/usr/bin/env python3
"""The layer check fails on a small tree that breaks each rule once, naming
each fault, and passes on the same kind of tree without them."""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', 'layer_check.py')
FIXTURE = os.path.join(HERE, 'layers')


def run(root):
    p = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return p.returncode, set(p.stdout.strip().splitlines())


class LayerCheck(unittest.TestCase):
    def test_each_upward_step_is_named(self):
        code, faults = run(FIXTURE)
        self.assertEqual(code, 1)
        self.assertEqual(faults, {
            'settings/store/Low.cpp:3: upward include "shell/Top.h" (store -> program)',
            'settings/store/Low.cpp:4: include "Low.h" is not named from its root '
            '(e.g. "store/Clock.h", "sound/Clock.h", "common/...")',
            'settings/store/CMakeLists.txt: fx_low_tool compiles ${PROJECT_SOURCE_DIR}/settings/shell/Top.cpp '
            '(store -> program)',
            'settings/store/CMakeLists.txt: fx_low_tests links fx_top (store -> program)',
            # In angle brackets, through a variable, link-only, and each
            # step only one layer up.
            'settings/store/Low.cpp:6: upward include <card/Side.h> (store -> card/editors/schedule/print)',
            'settings/store/CMakeLists.txt: fx_low links fx_form (store -> screens base)',
            'settings/screens/Form.cpp:3: upward include "card/Side.h" (screens base -> card/editors/schedule/print)',
            'settings/screens/CMakeLists.txt: fx_form links fx_side (screens base -> card/editors/schedule/print)',
        })

    def test_the_tree_without_them_passes(self):
        import shutil
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, 'tree')
            shutil.copytree(FIXTURE, root)
            low = os.path.join(root, 'settings', 'store')
            forms = os.path.join(root, 'settings', 'screens')
            with open(os.path.join(low, 'Low.cpp'), 'w') as fh:
                fh.write('#include "store/Low.h"\n#include "common/Base.h"\n#include <common/Base.h>\n')
            with open(os.path.join(low, 'CMakeLists.txt'), 'w') as fh:
                fh.write('add_library(fx_low STATIC Low.cpp)\nset(FX_BASE fx_base)\n'
                         'target_link_libraries(fx_low PUBLIC ${FX_BASE})\n')
            with open(os.path.join(forms, 'Form.cpp'), 'w') as fh:
                fh.write('#include "screens/Form.h"\n#include "store/Low.h"\n')
            with open(os.path.join(forms, 'CMakeLists.txt'), 'w') as fh:
                fh.write('add_library(fx_form STATIC Form.cpp)\n'
                         'target_link_libraries(fx_form PUBLIC fx_low PRIVATE $<LINK_ONLY:fx_base>)\n')
            code, faults = run(root)
            self.assertEqual((code, faults), (0, {'layers kept'}))


if __name__ == '__main__':
    unittest.main()
