#!/usr/bin/env python3
"""Runs scripts/check-layers on small trees made for each case."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parent / "check-layers"

# A tree that follows the layers, with the cases that are allowed although they look close to an
# offence: win/ code using a lower folder's win/, tests using xlsim/ and testing/, testing/ using
# the folder whose test uses it, ui/ (Windows code) using win/ folders, a generated header, and includes that are not ours.
CLEAN = {
    "gridmate/core/automation/variant.h": ["<string>"],
    "gridmate/core/automation/win/com_ptr.h": ["gridmate/core/automation/variant.h", "<windows.h>"],
    "gridmate/core/settings/store.h": ["gridmate/core/automation/variant.h"],
    "gridmate/core/settings/win/registry.h": ["gridmate/core/settings/store.h",
                                              "gridmate/core/automation/win/com_ptr.h"],
    "gridmate/core/settings/store_test.cpp": ["gridmate/core/settings/store.h",
                                              "testing/store_backends.h", "<gtest/gtest.h>"],
    "gridmate/core/tracking/win/hooks.cpp": ["gridmate/core/settings/win/registry.h",
                                             "gridmate/core/automation/win/com_ptr.h",
                                             "gridmate/resources/gridmate_idl.h"],
    "gridmate/worksheet/sheet.h": ["gridmate/core/automation/variant.h", "sheet_detail.h"],
    "gridmate/worksheet/sheet_test.cpp": ["gridmate/worksheet/sheet.h", "xlsim/excel_sim.h"],
    "gridmate/core/addin/connect.cpp": ["gridmate/worksheet/sheet.h"],
    "gridmate/core/addin/win/about.cpp": ["gridmate/core/addin/connect.h", "ui/dialog.h"],
    "ui/dialog.h": ["gridmate/core/automation/win/com_ptr.h", "gridmate/core/settings/store.h"],
    "testing/store_backends.h": ["gridmate/core/settings/store.h", "xlsim/excel_sim.h"],
    "xlsim/excel_sim.h": ["gridmate/core/automation/variant.h"],
    "bench/find_bench.cpp": ["xlsim/excel_sim.h", "gridmate/worksheet/sheet.h"],
    "build/h3-native/generated.h": ["gridmate/core/addin/connect.h"],
    "third_party/lib/lib.h": ["gridmate/core/addin/connect.h"],
}

# Two folders the table lets include each other.
LOOSE_TABLE = """
gridmate/core/automation -> (nothing)
gridmate/search          -> gridmate/core/automation, gridmate/text
gridmate/text            -> gridmate/core/automation, gridmate/search  # the loop under test
"""


def run(files, table=None):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, includes in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            lines = ["#pragma once", ""]
            lines += [f"#include {i}" if i.startswith("<") else f'#include "{i}"' for i in includes]
            path.write_text("\n".join(lines) + "\n", encoding="utf-8")
        args = [sys.executable, str(SCRIPT), str(root)]
        if table is not None:
            (root / "layers.txt").write_text(table, encoding="utf-8")
            args += ["--table", str(root / "layers.txt")]
        done = subprocess.run(args, capture_output=True, text=True, check=False)
        return done.returncode, done.stdout.splitlines()


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_follows_the_layers_passes(self):
        status, out = run(CLEAN)
        self.assertEqual(status, 0, out)
        self.assertEqual(len(out), 1, out)

    def test_each_offence_is_reported_on_its_own_line(self):
        # (files added to the clean tree, [(file:line or "cycle", words the report line holds)])
        cases = [
            ({"gridmate/core/automation/dispatch.h": ["gridmate/worksheet/sheet.h"]},
             [("gridmate/core/automation/dispatch.h:3",
               "gridmate/core/automation -> gridmate/worksheet not allowed"),
              ("cycle",
               "gridmate/core/automation -> gridmate/worksheet -> gridmate/core/automation")]),
            ({"gridmate/navigation/history.cpp": ["gridmate/core/automation/variant.h",
                                                  "xlsim/excel_sim.h"],
              "gridmate/navigation/history_test.cpp": ["xlsim/excel_sim.h",
                                                       "testing/store_backends.h"]},
             [("gridmate/navigation/history.cpp:4", "gridmate/navigation -> xlsim not allowed")]),
            ({"gridmate/worksheet/range_test.cpp": ["xlsim/excel_sim.h",
                                                    "gridmate/search/finder.h"]},
             [("gridmate/worksheet/range_test.cpp:4",
               "gridmate/worksheet -> gridmate/search not allowed")]),
            ({"gridmate/core/settings/win/watch.cpp": ["gridmate/navigation/win/pane.h"],
              "gridmate/worksheet/cells.cpp": ["gridmate/core/tracking/win/hooks.h"],
              "gridmate/core/tracking/window.h": ["gridmate/core/settings/win/registry.h"]},
             [("gridmate/core/settings/win/watch.cpp:3",
               "gridmate/core/settings/win -> gridmate/navigation/win not allowed"),
              ("gridmate/worksheet/cells.cpp:3",
               "gridmate/worksheet -> gridmate/core/tracking/win not allowed"),
              ("gridmate/core/tracking/window.h:3",
               "gridmate/core/tracking -> gridmate/core/settings/win not allowed")]),
            ({"ui/window.h": ["gridmate/navigation/history.h"],
              "gridmate/navigation/history.h": ["gridmate/core/automation/variant.h"],
              "gridmate/core/addin/menu.cpp": ["ui/window.h"]},
             [("ui/window.h:3", "ui/win -> gridmate/navigation not allowed"),
              ("gridmate/core/addin/menu.cpp:3",
               "gridmate/core/addin -> ui/win not allowed (code outside win/")]),
            ({"tools/dump.cpp": ["gridmate/core/automation/variant.h"]},
             [("tools/dump.cpp", "folder tools is not in the layer table")]),
        ]
        for added, expected in cases:
            with self.subTest(added=sorted(added)):
                status, out = run({**CLEAN, **added})
                self.assertEqual(status, 1, out)
                offences = out[:-1]
                self.assertEqual(len(offences), len(expected), out)
                for where, words in expected:
                    found = [l for l in offences if l.startswith(f"{where}:") and words in l]
                    self.assertTrue(found, f"no line for {where}: {words} in {out}")

    def test_a_cycle_the_table_permits_still_fails(self):
        files = {
            "gridmate/core/automation/variant.h": [],
            "gridmate/search/finder.h": ["gridmate/core/automation/variant.h",
                                         "gridmate/text/lines.h"],
            "gridmate/text/lines.h": ["gridmate/search/finder.h"],
        }
        status, out = run(files, LOOSE_TABLE)
        self.assertEqual(status, 1, out)
        cycles = [line for line in out if line.startswith("cycle:")]
        self.assertEqual(len(cycles), 1, out)
        self.assertIn("gridmate/search -> gridmate/text -> gridmate/search", cycles[0])
        self.assertIn("gridmate/search/finder.h:4", cycles[0])
        self.assertIn("gridmate/text/lines.h:3", cycles[0])

        del files["gridmate/text/lines.h"]
        status, out = run(files, LOOSE_TABLE)
        self.assertEqual(status, 0, out)

    def test_a_table_naming_a_folder_without_a_row_is_refused(self):
        status, out = run(CLEAN, "gridmate/search -> gridmate/serach\n")
        self.assertEqual(status, 2, out)
        self.assertIn("gridmate/serach", out[0])


if __name__ == "__main__":
    unittest.main()
