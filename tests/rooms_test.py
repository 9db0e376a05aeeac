#!/usr/bin/env python3
"""The rooms check (scripts/rooms.py) fails where it should: an include against the arrows planted
in a copy of src/, a file in no room, a folder's file opening another room's namespace, and an
ARCHITECTURE.md that names a path not in the tree,
leaves out a room or shows other arrows. Run: rooms_test.py ROOT."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
SCRIPT = os.path.join(ROOT, "scripts", "rooms.py")


def run(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stderr


class Includes(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.src = os.path.join(self.scratch, "src")
        shutil.copytree(os.path.join(ROOT, "src"), self.src)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def plant(self, path, line):
        with open(os.path.join(self.src, path), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def assertPlantedFails(self, path, line, reason):
        """The line added to the file as it stands in the tree fails the check, naming both."""
        shutil.copy(os.path.join(ROOT, "src", path), os.path.join(self.src, path))
        self.plant(path, line)
        status, err = run("includes", self.src)
        self.assertEqual(status, 1)
        self.assertIn(f"src/{path}:", err)
        self.assertIn(line.strip(), err)
        self.assertIn(reason, err)

    def test_the_copy_as_it_is_passes(self):
        self.assertEqual(run("includes", self.src), (0, ""))

    def test_an_include_against_the_arrows_fails_naming_file_and_include(self):
        # The same header reached as the code may write it: from src/, beside the file, or as a
        # system header through the include path.
        for line in ('#include "cli/commands.h"', '#include "../cli/commands.h"', "#include <cli/commands.h>",
                     '  #  include "cli/commands.h"'):
            with self.subTest(line=line):
                self.assertPlantedFails("picture/image.h", line, "picture may not include cli")

    def test_another_rooms_namespace_fails(self):
        # One within the room's own is its own (the POSIX files open tarvo::platform::posix).
        self.plant("picture/image.h", "namespace tarvo::picture::detail {}")
        self.plant("platform/posix/native.h", "namespace tarvo::platform::posix {}")
        self.assertEqual(run("includes", self.src), (0, ""))
        for planted in ("namespace tarvo::qrcode {}", "namespace tarvo {}", "namespace tarvo::pictures {}"):
            with self.subTest(planted=planted):
                self.assertPlantedFails("picture/tone.h", planted, "the room picture opens only tarvo::picture")

    def test_a_file_in_no_room_fails(self):
        os.mkdir(os.path.join(self.src, "extra"))
        with open(os.path.join(self.src, "extra", "thing.h"), "w", encoding="utf-8") as f:
            f.write("#pragma once\n")
        status, err = run("includes", self.src)
        self.assertEqual(status, 1)
        self.assertIn("src/extra/thing.h: in no room", err)


class Architecture(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(ROOT, "ARCHITECTURE.md"), encoding="utf-8") as f:
            self.doc = f.read()
        self.scratch = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def check(self, doc):
        path = os.path.join(self.scratch, "ARCHITECTURE.md")
        with open(path, "w", encoding="utf-8") as f:
            f.write(doc)
        return run("architecture", ROOT, path)

    def test_the_document_as_it_is_passes(self):
        self.assertEqual(self.check(self.doc), (0, ""))

    def test_a_path_not_in_the_tree_fails(self):
        for token in ("src/picture/tiff_io.cpp", "tiff_io.cpp", "cmake/nothing.cmake", "tests/e2e/none/"):
            with self.subTest(token=token):
                status, err = self.check(self.doc + f"\nSee `{token}`.\n")
                self.assertEqual(status, 1)
                self.assertIn(f"`{token}`", err)

    def test_a_room_left_out_fails(self):
        doc = re.sub(r"`src/paths/?`", "the paths", self.doc)
        self.assertNotEqual(doc, self.doc)
        status, err = self.check(doc)
        self.assertEqual(status, 1)
        self.assertIn("leaves out the room `src/paths/`", err)

    def test_other_arrows_fail(self):
        block = re.search(r"^```arrows\n.*?^```", self.doc, re.S | re.M).group(0)
        line = next(l for l in block.splitlines() if l.startswith("picture "))
        cases = {
            "an arrow added": block.replace(line, line + " cli"),
            "an arrow left out": block.replace(line, line.replace(" files", "")),
            "a room left out": block.replace(line + "\n", ""),
        }
        for what, changed in cases.items():
            with self.subTest(what=what):
                status, err = self.check(self.doc.replace(block, changed))
                self.assertEqual(status, 1)
                self.assertIn("picture", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
