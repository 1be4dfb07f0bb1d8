#!/usr/bin/env python3
"""Checks that GCC accepts the test sources of the clang build, without building them again.

  scripts/check-gcc.py [--build DIR] [--jobs N] [--compiler g++] [SOURCE...]

Takes each translation unit under tests/ from DIR/compile_commands.json (default build-asan/, as
scripts/test.sh configures it) and runs it through the compiler with -fsyntax-only and the same
options, less clang's own ones (sanitizers, the precompiled header: without it a missing include
shows as it does in a build without one). SOURCE names the sources to check, of tests/ or src/
(e.g. `git diff --name-only main -- src tests`); without it, every test source. The compilers disagree most in the
tests' own code (name lookup in fixtures and templates, headers included through others).
Prints each rejected source with its errors; exits non-zero when any is rejected.
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

# Options that take the next argument and mean nothing to a syntax check.
DROP_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
DROP = {"-c", "-MD", "-MMD", "-Winvalid-pch"}


def gcc_command(command, compiler):
    args = shlex.split(command)
    out = [compiler, "-fsyntax-only"]
    i = 1
    while i < len(args):
        a = args[i]
        if a in DROP_WITH_VALUE or a == "-Xclang":
            i += 2
            continue
        if a == "-include" and i + 1 < len(args) and "cmake_pch" in args[i + 1]:
            i += 2
            continue
        if a in DROP or a.startswith(("-fsanitize", "-fno-sanitize", "-g")):
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(root, "build-asan"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--compiler", default="g++")
    parser.add_argument("sources", nargs="*")
    options = parser.parse_args()

    tests = os.path.join(root, "tests") + os.sep
    wanted = {os.path.realpath(s) for s in options.sources}
    with open(os.path.join(options.build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = []
    for e in entries:
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not path.endswith(".cpp") or (path not in wanted if wanted else not path.startswith(tests)):
            continue
        command = e["command"] if "command" in e else shlex.join(e["arguments"])
        units.append((path, e["directory"], gcc_command(command, options.compiler)))
    if not units:
        print("check-gcc: no such source in the compile commands", file=sys.stderr)
        return 1

    def check(unit):
        path, directory, command = unit
        run = subprocess.run(command, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True)
        return path, run.returncode, run.stdout

    start = time.monotonic()
    rejected = 0
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for path, code, output in pool.map(check, units):
            if code != 0:
                rejected += 1
                print(f"check-gcc: {os.path.relpath(path, root)} is rejected:\n{output}")
    print(f"check-gcc: {len(units) - rejected} of {len(units)} sources accepted by "
          f"{options.compiler} ({time.monotonic() - start:.0f} s)")
    return 1 if rejected else 0


if __name__ == "__main__":
    sys.exit(main())
