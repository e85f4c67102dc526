#!/usr/bin/env python3
"""Fails on any include that runs upward against the layer order in Tools/Layers.txt.

Every source and header of the tree belongs to the library whose listed path (a folder or a
file) is the longest prefix of its own path. A file may include files of its own library, of the
libraries listed before its library, and of a library its library is stated mutual with; files
in Tests/ folders may also include the test support library. A 'pending' line of the layer file
names an upward dependency that is still to be removed: it is let through, and reported once it is
gone so that its line goes too. Each
include against that order is named with its file and line, and the check exits with 1.

Usage: check-layers.py [tree]   (default: the tree this script is in)
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".inl", ".c", ".cc", ".cpp")
SKIPPED_FOLDERS = {".git", "build"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


class LayerFile:
    def __init__(self, path):
        self.position = {}  # library -> index in the order
        self.owner_of_path = {}  # listed path -> library
        self.mutual = set()
        self.test_support = None
        self.pending = set()  # (lower, higher): an upward dependency still to be removed
        self.errors = []
        with open(path, encoding="utf-8") as stream:
            for number, raw in enumerate(stream, 1):
                words = raw.split("#", 1)[0].split()
                if not words or words[0] == "layer":
                    continue
                if words[0] == "test-support":
                    self.test_support = words[1] if len(words) == 2 else None
                    continue
                if words[0] == "pending":
                    if len(words) != 3:
                        self.errors.append(f"{path}:{number}: 'pending' takes two libraries")
                        continue
                    self.pending.add((words[1], words[2]))
                    continue
                if words[0] == "mutual":
                    if len(words) != 3:
                        self.errors.append(f"{path}:{number}: 'mutual' takes two libraries")
                        continue
                    self.mutual.add((words[1], words[2]))
                    self.mutual.add((words[2], words[1]))
                    continue
                library, paths = words[0], words[1:]
                self.position.setdefault(library, len(self.position))
                for listed in paths:
                    listed = listed.rstrip("/")
                    if listed in self.owner_of_path and self.owner_of_path[listed] != library:
                        self.errors.append(f"{path}:{number}: {listed} is listed for "
                                           f"{self.owner_of_path[listed]} already")
                    self.owner_of_path[listed] = library
        for first, second in self.mutual | self.pending:
            for library in (first, second):
                if library not in self.position:
                    self.errors.append(f"{path}: mutual or pending names {library}, which has no line")

    def owner(self, relative_path):
        """The library of the longest listed path that is the file itself or a folder above it."""
        candidate = relative_path
        while candidate:
            if candidate in self.owner_of_path:
                return self.owner_of_path[candidate]
            if "/" not in candidate:
                return None
            candidate = candidate.rsplit("/", 1)[0]
        return None

    def may_include(self, includer, included, from_tests):
        if includer == included or (includer, included) in self.mutual or (includer, included) in self.pending:
            return True
        if from_tests and included == self.test_support:
            return True
        return self.position[included] < self.position[includer]


def source_files(tree):
    for folder, subfolders, files in os.walk(tree):
        subfolders[:] = sorted(f for f in subfolders if f not in SKIPPED_FOLDERS and not f.startswith("build"))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), tree).replace(os.sep, "/")


def main():
    tree = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
    layer_path = os.path.join(tree, "Tools", "Layers.txt")
    layers = LayerFile(layer_path)
    problems = list(layers.errors)
    checked = 0
    used_pending = set()
    for relative in source_files(tree):
        includer = layers.owner(relative)
        if includer is None:
            continue
        checked += 1
        from_tests = "/Tests/" in "/" + relative
        with open(os.path.join(tree, relative), encoding="utf-8", errors="replace") as stream:
            for number, line in enumerate(stream, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included_path = match.group(1)
                included = layers.owner(included_path)
                if (includer, included) in layers.pending:
                    used_pending.add((includer, included))
                if included is None or layers.may_include(includer, included, from_tests):
                    continue
                problems.append(f"{relative}:{number}: includes {included_path} of {included}, which is "
                                f"above {includer} in Tools/Layers.txt")
    for lower, higher in sorted(layers.pending - used_pending):
        problems.append(f"Tools/Layers.txt: 'pending {lower} {higher}' is no longer needed: remove the line")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layer order")
        return 1
    print(f"check-layers: {checked} files follow the layer order of Tools/Layers.txt "
          f"({len(layers.pending)} upward dependencies still pending there)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
