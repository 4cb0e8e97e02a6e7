#!/usr/bin/env python3
"""Fails on a break of the floors of src/, on a source the build does not name, and on long files.

    check_layers.py SOURCE_ROOT

Every finding is printed as FILE:LINE: text, the way a compiler reports, and the exit status is 1
when there is one. A folder's floor comes from its path, so a new feature folder or a new
forms/<feature> folder needs no change here.
"""

import os
import re
import sys

MAX_LINES = 600

# The floors of the fixed folders; any other folder at the top of src/ is a feature.
FIXED = {"base": 0, "platform": 1, "storage": 2, "runtime": 3, "recorder": 5,
         "shell": 6, "forms": 6, "app": 7, "ctl": 7}
FEATURE_FLOOR = 4
# The only includes from one feature to another.
FEATURE_LINKS = {("users", "records"), ("backup", "records"), ("backup", "users")}
# Platform implementations that may use Qt; the others build into kalvora_core.
QT_IMPLEMENTATIONS = {"platform/qt", "platform/sound"}

SOURCE_EXTENSIONS = (".cpp", ".h", ".ui", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Q[A-Z]\w*|Qt[A-Z]?\w*/.*|q\w+\.h)$")
UI_HEADER = re.compile(r"^ui_\w+\.h$")


def Unit(path):
    """The folder whose rules a file under src/ follows: `platform/qt`, `forms/stats`, `storage`.

    Deeper subfolders belong to that folder.
    """
    parts = path.replace(os.sep, "/").split("/")[:-1]
    depth = 2 if parts and parts[0] in ("platform", "forms") else 1
    return "/".join(parts[:depth])


def Floor(unit):
    return FIXED.get(unit.split("/")[0], FEATURE_FLOOR)


def IsFeature(unit):
    return unit.split("/")[0] not in FIXED


def IsImplementation(unit):
    return unit.startswith("platform/")


def IsLogic(unit):
    """Folders that build without Qt: kalvora_core and kalvoctl."""
    if IsImplementation(unit):
        return unit not in QT_IMPLEMENTATIONS
    return Floor(unit) <= 5 or unit == "ctl"


def MayInclude(source, target):
    """Whether a file of folder `source` may include a header of folder `target`."""
    if source == target or source == "app":
        return True
    if target == "app":
        return False
    if IsImplementation(source):
        return target in ("platform", "base")
    if IsImplementation(target):
        # Only the programs choose an implementation; the shared windows use the Qt ones.
        if source == "ctl":
            return target != "platform/qt"
        return source == "shell" and target == "platform/qt"
    if IsFeature(source) and IsFeature(target):
        return (source, target) in FEATURE_LINKS
    if source in ("ctl", "shell"):
        return Floor(target) <= 5
    if source == "forms":
        # forms/ToolWindows creates the window of every feature.
        return Floor(target) <= 5 or target == "shell" or target.startswith("forms/")
    if source.startswith("forms/"):
        return Floor(target) <= 5 or target == "shell"
    return Floor(target) < Floor(source)


def OurFolders(src):
    return set(FIXED) | {e for e in os.listdir(src) if os.path.isdir(os.path.join(src, e))}


def SourceFiles(root):
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_EXTENSIONS):
                yield os.path.join(folder, name)


def ReadLines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def CheckIncludes(rel, lines, ours, report):
    unit = Unit(rel)
    logic = IsLogic(unit)
    for number, line in enumerate(lines, 1):
        if "CMakeCache" in line:
            report(rel, number, "reads the build's CMakeCache.txt; let the build pass the path")
        match = INCLUDE.match(line)
        if not match:
            continue
        header = match.group(2).strip()
        if logic and (QT_HEADER.match(header) or UI_HEADER.match(os.path.basename(header))):
            report(rel, number, f"Qt header {header} in {unit}/, which builds without Qt")
            continue
        # Quoted paths are ours; <x/y.h> is ours when x is a folder of src/.
        if "/" not in header or (match.group(1) == "<" and header.split("/")[0] not in ours):
            continue
        target = Unit(header)
        if not MayInclude(unit, target):
            report(rel, number, f"{unit}/ may not include {header}")


def Tokens(cmake_text):
    """The words of a CMake file, comments and quotes removed."""
    words = []
    for line in cmake_text.splitlines():
        line = re.sub(r"#.*", "", line)
        words += re.findall(r"[^\s()\"]+|\(|\)", line)
    return words


def CMakeWords(root):
    """(folder relative to root, words) of every CMakeLists.txt under root."""
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                yield os.path.relpath(folder, root), Tokens(f.read())


def NamedInCMake(root):
    """Every path that a CMakeLists.txt under root names, relative to root."""
    named = set()
    for base, words in CMakeWords(root):
        i = 0
        while i < len(words):
            # kalvora_folder(VAR folder file...) names files relative to the folder.
            if words[i] == "kalvora_folder" and words[i + 1 : i + 2] == ["("]:
                end = words.index(")", i)
                for word in words[i + 4 : end]:
                    named.add(os.path.normpath(os.path.join(base, words[i + 3], word)))
                i = end
            else:
                word = words[i].replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                named.add(os.path.normpath(os.path.join(base, word)))
            i += 1
    return named


def CheckBuildLists(root, report):
    src = os.path.join(root, "src")
    named = NamedInCMake(src)
    for path in SourceFiles(src):
        rel = os.path.relpath(path, src)
        if rel.endswith((".cpp", ".ui")) and os.path.normpath(rel) not in named:
            report(os.path.join("src", rel), 1, "named in no CMakeLists.txt of src/, so not built")


def CheckTestAreas(root, report):
    tests = os.path.join(root, "tests")
    areas = set()
    for _base, words in CMakeWords(tests):
        areas |= {words[i + 2] for i in range(len(words) - 2)
                  if words[i] == "kalvora_add_test_area" and words[i + 1] == "("}
    named = NamedInCMake(tests)
    for folder, dirs, files in os.walk(tests):
        dirs.sort()
        area = os.path.relpath(folder, tests).replace(os.sep, "/")
        if area in areas:
            continue
        # Support code is named file by file; any other folder of tests is an area.
        for name in sorted(f for f in files if f.endswith(".cpp")):
            if os.path.normpath(os.path.join(area, name)) not in named:
                report(os.path.join("tests", area, name), 1,
                       "in no test area of tests/CMakeLists.txt and named by none, so not built")


def Check(root):
    """The findings for the tree at root, as FILE:LINE: text."""
    findings = []

    def report(path, number, text):
        findings.append(f"{os.path.normpath(path)}:{number}: {text}".replace(os.sep, "/"))

    src = os.path.join(root, "src")
    ours = OurFolders(src)
    for path in SourceFiles(src):
        rel = os.path.relpath(path, src)
        lines = ReadLines(path)
        CheckIncludes(rel, lines, ours, lambda r, n, t: report(os.path.join("src", r), n, t))
        if len(lines) > MAX_LINES:
            report(os.path.join("src", rel), MAX_LINES + 1,
                   f"{len(lines)} lines, more than {MAX_LINES}: two things live here")
    CheckBuildLists(root, report)
    CheckTestAreas(root, report)
    return findings


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py SOURCE_ROOT", file=sys.stderr)
        return 2
    findings = Check(argv[1])
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} finding(s); the floors and their rule are in ARCHITECTURE.md",
              file=sys.stderr)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
