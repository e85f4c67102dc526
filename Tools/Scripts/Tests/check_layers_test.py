#!/usr/bin/env python3
"""Tests of check-layers.py on small trees of their own, laid out under the tree's real layer file."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TREE = os.path.dirname(os.path.dirname(SCRIPTS))
CHECK = os.path.join(SCRIPTS, "check-layers.py")


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="moxel-layers-")
        os.makedirs(os.path.join(self.tree, "Tools"))
        # The tree's own layer file, less its pending lines (they name dependencies of the real tree).
        with open(os.path.join(TREE, "Tools", "Layers.txt"), encoding="utf-8") as stream:
            lines = [line for line in stream if not line.startswith("pending ")]
        self.write("Tools/Layers.txt", "".join(lines))

    def tearDown(self):
        shutil.rmtree(self.tree)

    def write(self, relative, text):
        path = os.path.join(self.tree, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as stream:
            stream.write(text)

    def layer_file(self, text):
        self.write("Tools/Layers.txt", text)

    def run_check(self):
        result = subprocess.run([sys.executable, CHECK, self.tree], capture_output=True, text=True)
        return result.returncode, result.stdout

    def test_a_planted_upward_include_fails_with_its_file_and_line(self):
        self.write("Runtime/Math/Planted.cpp",
                   '#include "Runtime/Math/Vector3.h"\n\n#include "Runtime/Player/PlayerSettings.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertIn("Runtime/Math/Planted.cpp:3: includes Runtime/Player/PlayerSettings.h of "
                      "MoxelPlayerRuntime, which is above MoxelMath in Tools/Layers.txt", output)
        self.assertNotIn("Planted.cpp:1:", output)

    def test_downward_mutual_and_own_includes_pass(self):
        self.layer_file("layer low\nLow Low\nlayer high\nHigh High\nOther Other\nmutual High Other\n")
        self.write("High/A.cpp", '#include "High/A.h"\n#include "Low/B.h"\n#include "Other/C.h"\n#include <vector>\n')
        self.write("Other/C.h", '#include "High/A.h"\n')
        self.write("Low/B.h", '#include "Low/D.h"\n#include "Unlisted/E.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 0, output)

    def test_the_longest_listed_path_decides_and_files_can_be_listed(self):
        self.layer_file("Low Lib\nLow Lib/Sub/Moved.h\nMid Mid\nHigh Lib/Sub\n")
        # Lib/Sub/X.h is High's, Lib/Sub/Moved.h is Low's again, Lib/Y.h is Low's.
        self.write("Lib/Y.h", '#include "Lib/Sub/Moved.h"\n')
        self.write("Mid/Z.cpp", '#include "Lib/Sub/Moved.h"\n#include "Lib/Sub/X.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertEqual(output.splitlines()[:-1],
                         ["Mid/Z.cpp:2: includes Lib/Sub/X.h of High, which is above Mid in Tools/Layers.txt"])

    def test_only_tests_may_include_the_test_support_library(self):
        self.layer_file("Core Core\nSupport Tests/Support\ntest-support Support\n")
        self.write("Core/Tests/T.cpp", '#include "Tests/Support/Helper.h"\n')
        self.write("Core/Code.cpp", '#include "Tests/Support/Helper.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertIn("Core/Code.cpp:1:", output)
        self.assertNotIn("Core/Tests/T.cpp", output)

    def test_pending_lines_let_known_dependencies_through_and_go_once_unused(self):
        self.layer_file("Low Low\nHigh High\nGone Gone\npending Low High\npending Low Gone\n")
        self.write("Low/A.cpp", '#include "High/B.h"\n')
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertEqual(output.splitlines()[:-1],
                         ["Tools/Layers.txt: 'pending Low Gone' is no longer needed: remove the line"])

    def test_a_malformed_layer_file_is_reported(self):
        self.layer_file("A A\nB A\nmutual A\npending A Missing\n")
        code, output = self.run_check()
        self.assertEqual(code, 1, output)
        self.assertIn("A is listed for A already", output)
        self.assertIn("'mutual' takes two libraries", output)
        self.assertIn("mutual or pending names Missing, which has no line", output)


if __name__ == "__main__":
    unittest.main()
