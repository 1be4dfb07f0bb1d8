#!/usr/bin/env python3
"""Compiles every header of src/ on its own, with the flags its library builds with.

Each header is compiled alone (a translation unit that includes only it, with -fsyntax-only and
without the precompiled header), using the command of compile_commands.json for a source of the
same folder, so that a header that leans on what its includers happened to include before it
fails here. A developer's tool, like check-gcc.py: it takes a few minutes on two cores.

  check-headers.py [--build <dir>] [-j <jobs>] [<header>...]

The build directory defaults to build-asan beside src/; headers default to every .h under src/.
Exits 1 when a header does not compile alone, listing each with the compiler's first errors.
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# What a source's command brings that a lone header must do without: the output, the source and
# the precompiled header.
DROP_WITH_ARGUMENT = {"-o", "-MF", "-MT", "-MQ"}
DROP = {"-c", "-MD", "-MMD", "-Winvalid-pch"}


def header_flags(entry):
    """The compiler and its flags from one compile_commands.json entry, fit for a lone header."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = []
    i = 0
    while i < len(words):
        word = words[i]
        if word in DROP_WITH_ARGUMENT:
            i += 2
            continue
        if word in DROP or word == entry["file"] or os.path.normpath(os.path.join(entry["directory"], word)) == os.path.normpath(entry["file"]):
            i += 1
            continue
        # clang: -Xclang -include-pch -Xclang <pch> / -Xclang -include -Xclang <hxx>; GCC: -include <hxx>.
        if word == "-Xclang" and i + 3 < len(words) and words[i + 1] in ("-include-pch", "-include") and "cmake_pch" in words[i + 3]:
            i += 4
            continue
        if word == "-include" and i + 1 < len(words) and "cmake_pch" in words[i + 1]:
            i += 2
            continue
        out.append(word)
        i += 1
    return out


def read_commands(build):
    """Folder relative to the project -> (directory, flags) of a source built there."""
    path = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(path):
        sys.exit(f"check-headers: no {path}; configure the build with CMAKE_EXPORT_COMPILE_COMMANDS")
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    by_folder, by_source = {}, {}
    for entry in entries:
        source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(source, ROOT)
        if not relative.startswith("src" + os.sep):
            continue
        by_source[os.path.splitext(relative)[0]] = entry
        by_folder.setdefault(os.path.dirname(relative), entry)
    return by_folder, by_source


def command_for(header, by_folder, by_source):
    """The unit's own source's command, else one of its folder's, else of the nearest folder above."""
    stem = os.path.splitext(header)[0]
    if stem in by_source:
        return by_source[stem]
    folder = os.path.dirname(header)
    while folder:
        if folder in by_folder:
            return by_folder[folder]
        folder = os.path.dirname(folder)
    return None


def check(header, entry):
    flags = header_flags(entry)
    include = os.path.relpath(header, "src").replace(os.sep, "/")
    command = flags + ["-fsyntax-only", "-x", "c++", "-"]
    result = subprocess.run(command, input=f'#include "{include}"\n', cwd=entry["directory"], capture_output=True, text=True)
    return header, result.returncode, result.stderr


def main(argv):
    parser = argparse.ArgumentParser(description="Compiles every header of src/ on its own.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-asan"), help="the build directory")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    parser.add_argument("headers", nargs="*", help="headers to check (default: every .h of src/)")
    args = parser.parse_args(argv)
    os.chdir(ROOT)
    by_folder, by_source = read_commands(args.build)
    headers = [os.path.relpath(os.path.abspath(h), ROOT) for h in args.headers]
    if not headers:
        for folder, _, names in os.walk("src"):
            headers += [os.path.join(folder, n) for n in names if n.endswith(".h")]
    headers.sort()
    failed, skipped = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = []
        for header in headers:
            entry = command_for(header, by_folder, by_source)
            if entry is None:
                skipped.append(header)
                continue
            jobs.append(pool.submit(check, header, entry))
        for job in concurrent.futures.as_completed(jobs):
            header, code, errors = job.result()
            if code != 0:
                failed.append(header)
                first = "\n".join([line for line in errors.splitlines() if "error" in line][:5])
                print(f"check-headers: {header} does not compile on its own:\n{first}\n", flush=True)
    for header in skipped:
        print(f"check-headers: {header}: no source of its folder in the build; not checked")
    print(f"check-headers: {len(headers) - len(skipped) - len(failed)} of {len(headers)} headers compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
