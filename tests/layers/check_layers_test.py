#!/usr/bin/env python3
"""The layer check over small made-up trees: each case adds one file and expects its findings."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

SRC_CMAKE = """\
kalvora_folder(CORE base Error.cpp)
kalvora_folder(CORE stats Graph.cpp) # a feature the check has never heard of
kalvora_folder(GUI shell Menu.cpp Menu.ui)
"""
TESTS_CMAKE = """\
add_library(support STATIC support/Fake.cpp ${CMAKE_CURRENT_SOURCE_DIR}/Main.cpp)
kalvora_add_test_area(base)
kalvora_add_test_area(forms/stats)
"""
GOOD = {
    "src/CMakeLists.txt": SRC_CMAKE,
    "src/base/Error.cpp": '#include "base/Error.h"\n#include <string>\n',
    "src/base/Error.h": "#pragma once\n",
    "src/stats/Graph.cpp": '#include "runtime/Ui.h"\n#include "platform/Clock.h"\n',
    "src/shell/Menu.cpp": '#include "platform/qt/Launcher.h"\n#include <QMenu>\n'
                          '#include "ui_Menu.h"\n',
    "src/shell/Menu.ui": "<ui/>\n",
    "tests/CMakeLists.txt": TESTS_CMAKE,
    "tests/Main.cpp": "",
    "tests/support/Fake.cpp": "",
    "tests/base/ErrorTest.cpp": '#include "shell/Menu.h"\n',
    "tests/forms/stats/GraphWindowTest.cpp": "",
}

# (file, text, expected findings as FILE:LINE)
CASES = [
    ("src/storage/Store.h", '#include "base/Error.h"\n#include "runtime/Ui.h"\n',
     ["src/storage/Store.h:2"]),
    ("src/storage/Store.h", '#include "platform/FileSystem.h"\n#include "platform/posix/Fs.h"\n',
     ["src/storage/Store.h:2"]),
    ("src/platform/posix/Fs.h", '#include "platform/FileSystem.h"\n#include "storage/X.h"\n',
     ["src/platform/posix/Fs.h:2"]),
    ("src/users/Mode.h", '#include "records/Edit.h"\n#include "stats/Graph.h"\n',
     ["src/users/Mode.h:2"]),
    ("src/records/Edit.h", '#include "users/Mode.h"\n', ["src/records/Edit.h:1"]),
    ("src/backup/Restore.h", '#include "users/Mode.h"\n#include "records/Edit.h"\n', []),
    ("src/stats/Graph.h", '#include "recorder/Tick.h"\n', ["src/stats/Graph.h:1"]),
    ("src/recorder/Tick.h", '#include "stats/Graph.h"\n#include "shell/Menu.h"\n',
     ["src/recorder/Tick.h:2"]),
    ("src/recorder/Tick.h", '#include <QTimer>\n', ["src/recorder/Tick.h:1"]),
    ("src/base/Text.h", '#include <QtCore/QString>\n', ["src/base/Text.h:1"]),
    ("src/runtime/Ui.h", '#include "ui_Menu.h"\n', ["src/runtime/Ui.h:1"]),
    ("src/shell/Tray.h", '#include "recorder/Tick.h"\n#include "forms/stats/GraphWindow.h"\n',
     ["src/shell/Tray.h:2"]),
    ("src/shell/Tray.h", '#include "app/App.h"\n', ["src/shell/Tray.h:1"]),
    ("src/forms/stats/GraphWindow.h",
     '#include "shell/Menu.h"\n#include "forms/stats/Axis.h"\n#include "stats/Graph.h"\n'
     '#include "forms/users/ModeWindow.h"\n#include "platform/qt/Launcher.h"\n',
     ["src/forms/stats/GraphWindow.h:4", "src/forms/stats/GraphWindow.h:5"]),
    ("src/forms/ToolWindows.h", '#include "forms/stats/GraphWindow.h"\n#include "app/App.h"\n',
     ["src/forms/ToolWindows.h:2"]),
    ("src/app/App.h", '#include "forms/ToolWindows.h"\n#include "platform/qt/Launcher.h"\n', []),
    ("src/ctl/Main.h", '#include "recorder/Tick.h"\n#include "platform/posix/Fs.h"\n'
     '#include "platform/qt/Launcher.h"\n#include "shell/Menu.h"\n#include <QString>\n',
     ["src/ctl/Main.h:3", "src/ctl/Main.h:4", "src/ctl/Main.h:5"]),
    ("src/shell/Help.h", 'auto cache = "CMakeCache.txt";\n', ["src/shell/Help.h:1"]),
    ("src/stats/Unlisted.cpp", "", ["src/stats/Unlisted.cpp:1"]),
    ("src/shell/Unlisted.ui", "", ["src/shell/Unlisted.ui:1"]),
    ("src/stats/Long.h", "\n" * 601, ["src/stats/Long.h:601"]),
    ("src/stats/JustShortEnough.h", "\n" * 600, []),
    ("tests/storage/StoreTest.cpp", "", ["tests/storage/StoreTest.cpp:1"]),
    ("tests/support/Unnamed.cpp", "", ["tests/support/Unnamed.cpp:1"]),
    ("tests/layers/notes.py", "", []),
]


def MakeTree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def testTheGoodTreeHasNoFindings(self):
        with tempfile.TemporaryDirectory() as root:
            MakeTree(root, GOOD)
            self.assertEqual(check_layers.Check(root), [])
            self.assertEqual(check_layers.main(["check_layers.py", root]), 0)

    def testEachFaultIsNamedByFileAndLine(self):
        for path, text, expected in CASES:
            with self.subTest(path=path, text=text), tempfile.TemporaryDirectory() as root:
                MakeTree(root, {**GOOD, path: text})
                found = [f.split(": ")[0] for f in check_layers.Check(root)]
                self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main()
