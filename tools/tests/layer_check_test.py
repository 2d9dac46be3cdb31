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
            # Named through "..", a linked header and a linked folder: where
            # the file really is counts.
            'settings/store/Low.cpp:7: upward include "store/../shell/Top.h" (store -> program)',
            'settings/store/Low.cpp:8: upward include "store/TopLink.h" (store -> program)',
            'settings/store/Low.cpp:9: upward include <store/above/Top.h> (store -> program)',
            'settings/store/CMakeLists.txt: fx_low_extra compiles above/Top.cpp (store -> program)',
            # Every CMake file: the top-level list, a .cmake it includes and
            # one a folder's list includes.
            'CMakeLists.txt: fx_base links fx_form (common -> screens base)',
            'cmake/Extra.cmake: fx_base compiles ${PROJECT_SOURCE_DIR}/settings/store/Low.cpp (common -> store)',
            'settings/card/side.cmake: fx_side links fx_top (card/editors/schedule/print -> program)',
            # Every way of linking: a name built by string(APPEND), the link
            # properties, and link_libraries() for the folder's targets.
            'settings/screens/CMakeLists.txt: fx_form_tools links fx_top (screens base -> program)',
            'settings/store/CMakeLists.txt: fx_low links fx_side (store -> card/editors/schedule/print)',
            'common/CMakeLists.txt: fx_base links fx_low (common -> store)',
            'settings/card/CMakeLists.txt: fx_side links fx_top (card/editors/schedule/print -> program)',
        })

    def test_the_tree_without_them_passes(self):
        import shutil
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            root = os.path.join(tmp, 'tree')
            shutil.copytree(FIXTURE, root, symlinks=True)

            def write(path, text):
                with open(os.path.join(root, path), 'w') as fh:
                    fh.write(text)
            # The same shapes, each pointing down or sideways.
            write('settings/store/Low.cpp', '#include "store/Low.h"\n#include "common/Base.h"\n#include <common/Base.h>\n'
                  '#include "store/../store/Low.h"\n#include "shell/../store/LowLink.h"\n')
            os.symlink('Low.h', os.path.join(root, 'settings/store/LowLink.h'))
            os.remove(os.path.join(root, 'settings/store/above'))
            os.symlink('../../common', os.path.join(root, 'settings/store/below'))
            write('settings/store/CMakeLists.txt',
                  'add_library(fx_low STATIC Low.cpp below/Base.cpp)\nset(FX_BASE fx_base)\n'
                  'target_link_libraries(fx_low PUBLIC ${FX_BASE})\n'
                  'set_property(TARGET fx_low APPEND PROPERTY LINK_LIBRARIES fx_base)\n')
            write('settings/screens/Form.cpp', '#include "screens/Form.h"\n#include "store/Low.h"\n')
            write('settings/screens/CMakeLists.txt',
                  'add_library(fx_form STATIC Form.cpp)\n'
                  'target_link_libraries(fx_form PUBLIC fx_low PRIVATE $<LINK_ONLY:fx_base>)\n'
                  'set(FX_LATER fx_)\nstring(APPEND FX_LATER low)\ntarget_link_libraries(fx_form PRIVATE ${FX_LATER})\n')
            write('settings/card/CMakeLists.txt', 'link_libraries(fx_low)\nadd_library(fx_side STATIC Side.cpp)\n'
                  'include(${CMAKE_CURRENT_SOURCE_DIR}/side.cmake)\n')
            write('settings/card/side.cmake', 'target_link_libraries(fx_side PRIVATE fx_form)\n')
            write('common/CMakeLists.txt', 'add_library(fx_base STATIC Base.cpp)\n'
                  'set_target_properties(fx_base PROPERTIES INTERFACE_LINK_LIBRARIES Qt6::Core)\n')
            write('cmake/Extra.cmake', 'target_sources(fx_top PRIVATE ${PROJECT_SOURCE_DIR}/settings/store/Low.cpp)\n')
            write('CMakeLists.txt', 'include(cmake/Extra.cmake)\ntarget_link_libraries(fx_top PUBLIC fx_form)\n')
            code, faults = run(root)
            self.assertEqual((code, faults), (0, {'layers kept'}))


if __name__ == '__main__':
    unittest.main()
