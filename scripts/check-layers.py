#!/usr/bin/env python3
"""Checks the layering of src/ against the libraries src/CMakeLists.txt builds.

Each zephse_library(<name> DIR <folders>... DEPS <targets>...) owns its folders; the targets of
the subdirectories it adds (the program in src/app) own their listed sources. A library links
exactly the in-tree libraries whose headers its files include: one that includes a header of a
library it does not link (a layer above, a sibling, or one it reaches only through others) fails,
and so does one that links a library it never includes. A library is declared after every library
it links, so src/CMakeLists.txt reads bottom-up. A source file in a folder no library owns fails.
Only the program and the backends include a display backend, and only the SDL backend includes
SDL.

The chain of docs/layers.md between its markers is generated from the same reading and must
match; --write rewrites it. --self-test runs the check over small trees of its own.

  check-layers.py [<src>] [--docs <layers.md>] [--write]
  check-layers.py --self-test
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

BEGIN = "<!-- layers:begin -->"
END = "<!-- layers:end -->"
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]*)"', re.MULTILINE)
SDL = re.compile(r'#[ \t]*include[ \t]*[<"]SDL')
COMMAND = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(([^()]*)\)", re.DOTALL)
VARIABLE = re.compile(r"\$\{([A-Za-z0-9_]+)\}")
SOURCE = (".h", ".cpp")
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "MODULE", "OBJECT"}


class Library:
    def __init__(self, name, folders, deps):
        self.name = name
        self.folders = folders  # folders relative to src/, owned whole
        self.files = []  # single files relative to src/ (targets of subdirectories)
        self.deps = deps  # every listed target, in-tree or not


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def commands(path):
    with open(path, encoding="utf-8") as f:
        text = strip_comments(f.read())
    for m in COMMAND.finditer(text):
        yield m.group(1).lower(), m.group(2).split()


def read_libraries(src):
    """The in-tree libraries in the order they are defined, by name."""
    libraries = {}
    src = os.path.abspath(src)

    def read(folder):
        variables = {"CMAKE_CURRENT_SOURCE_DIR": folder, "PROJECT_SOURCE_DIR": os.path.dirname(src)}

        def expand(words):
            out = []
            for word in words:
                word = VARIABLE.sub(lambda m: variables.get(m.group(1), m.group(0)), word)
                out.extend(word.split())
            return out

        def relative(path):
            path = path if os.path.isabs(path) else os.path.join(folder, path)
            return os.path.relpath(os.path.normpath(path), src).replace(os.sep, "/")

        for name, args in commands(os.path.join(folder, "CMakeLists.txt")):
            args = expand(args)
            if name == "set" and args:
                variables[args[0]] = " ".join(args[1:])
            elif name == "zephse_library" and args:
                part, folders, deps = None, [], []
                for word in args[1:]:
                    if word in ("DIR", "DEPS"):
                        part = word
                    elif part == "DIR":
                        folders.append(relative(word))
                    elif part == "DEPS":
                        deps.append(word)
                libraries[args[0]] = Library(args[0], folders, deps)
            elif name in ("add_library", "add_executable") and args:
                library = Library(args[0], [], [])
                library.files = [relative(w) for w in args[1:] if w.endswith(SOURCE) and "$" not in w]
                libraries[args[0]] = library
            elif name == "target_link_libraries" and args and args[0] in libraries:
                libraries[args[0]].deps += [w for w in args[1:] if w not in KEYWORDS]
            elif name == "add_subdirectory" and args:
                read(os.path.join(folder, args[0]))

    read(src)
    return libraries


def closure(libraries):
    """Each library's in-tree libraries below it, itself included."""
    below = {}

    def visit(name, path):
        if name in below:
            return below[name]
        if name in path:
            raise ValueError("layering: libraries link in a cycle: " + " -> ".join(path + [name]))
        reach = {name}
        for dep in libraries[name].deps:
            if dep in libraries:
                reach |= visit(dep, path + [name])
        below[name] = reach
        return reach

    for name in libraries:
        visit(name, [])
    return below


def owners(libraries):
    """Folder or file (relative to src/) -> the library built from it."""
    owner, failures = {}, []
    for library in libraries.values():
        for key in library.folders + library.files:
            if key in owner:
                failures.append(f"layering: {key} belongs to both {owner[key]} and {library.name}")
            owner[key] = library.name
    # A header beside a program's listed source belongs with it.
    for library in libraries.values():
        for file in library.files:
            stem = os.path.splitext(file)[0]
            owner.setdefault(stem + ".h", library.name)
    return owner, failures


def owner_of(path, owner):
    return owner.get(path) or owner.get(os.path.dirname(path))


def check(src, libraries):
    below = closure(libraries)
    owner, failures = owners(libraries)
    order = {name: index for index, name in enumerate(libraries)}
    included = {name: set() for name in libraries}
    files = []
    for folder, _, names in os.walk(src):
        files += [os.path.relpath(os.path.join(folder, n), src).replace(os.sep, "/") for n in names if n.endswith(SOURCE)]
    for file in sorted(files):
        own = owner_of(file, owner)
        if own is None:
            failures.append(f"layering: {file} is in no library of src/CMakeLists.txt")
            continue
        with open(os.path.join(src, file), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            beside = os.path.normpath(os.path.join(os.path.dirname(file), inc)).replace(os.sep, "/")
            target = beside if os.path.isfile(os.path.join(src, beside)) else inc
            dep = owner_of(target, owner)
            if dep is not None and dep not in below[own]:
                failures.append(f"layering: {file} ({own}) includes {inc} of {dep}, which {own} does not link")
            elif dep is not None and dep != own:
                if dep not in libraries[own].deps:
                    failures.append(f"layering: {file} ({own}) includes {inc} of {dep}, which {own} links only through others")
                included[own].add(dep)
            if target.startswith("os/backends/") and not file.startswith(("os/backends/", "app/")):
                failures.append(f"layering: {file} includes backend {inc}")
        if SDL.search(text) and not file.startswith("os/backends/sdl/"):
            failures.append(f"layering: {file} includes SDL")
    for name, library in libraries.items():
        for dep in library.deps:
            if dep not in libraries:
                continue
            if dep not in included[name]:
                failures.append(f"layering: {name} links {dep} but includes nothing of it")
            if order[dep] > order[name]:
                failures.append(f"layering: {name} links {dep}, which is declared after it")
    return failures


def chain(libraries):
    """The docs block: the libraries bottom-up with their folders and direct in-tree links."""
    rows, done = [], set()

    def place(name):
        if name in done:
            return
        done.add(name)
        for dep in libraries[name].deps:
            if dep in libraries:
                place(dep)
        library = libraries[name]
        where = ", ".join(f"`src/{p}`" for p in library.folders + library.files) or "—"
        links = ", ".join(f"`{d}`" for d in library.deps if d in libraries) or "—"
        rows.append(f"| `{name}` | {where} | {links} |")

    for name in libraries:
        place(name)
    head = [
        "Generated by `scripts/check-layers.py --write` from `src/CMakeLists.txt`, bottom-up: each",
        "library with the folders it is built from and the in-tree libraries it links.",
        "",
        "| Library | Built from | Links |",
        "|---|---|---|",
    ]
    return "\n".join(head + rows) + "\n"


def check_docs(docs, block, write, command):
    with open(docs, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        return [f"layering: {docs} has no {BEGIN} ... {END} block"]
    current = text[start + len(BEGIN) : end].strip("\n") + "\n"
    if current == block:
        return []
    if write:
        with open(docs, "w", encoding="utf-8") as f:
            f.write(text[: start + len(BEGIN)] + "\n" + block + text[end:])
        print(f"layering: rewrote the chain of {docs}")
        return []
    return [f"layering: the chain in {docs} is out of date; run: {command}"]


def run(src, docs, write):
    if not os.path.isfile(os.path.join(src, "CMakeLists.txt")):
        print(f"layering: no {src}/CMakeLists.txt", file=sys.stderr)
        return 2
    try:
        libraries = read_libraries(src)
        failures = check(src, libraries)
    except ValueError as error:
        failures = [str(error)]
        libraries = None
    if libraries is not None and docs:
        command = f"python3 {os.path.relpath(os.path.abspath(__file__))} {src} --docs {docs} --write"
        failures += check_docs(docs, chain(libraries), write, command)
    for line in failures:
        print(line)
    if failures:
        return 1
    print("layering: ok")
    return 0


def self_test():
    """A chain base <- low <- high, a sibling beside low, and a docs block: what fails and what passes."""
    cmake = (
        "set(here ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "zephse_library(base DIR ${here}/base DEPS Threads::Threads)\n"
        "# A comment naming zephse_library(ghost DIR ${here}/ghost)\n"
        "zephse_library(low DIR ${CMAKE_CURRENT_SOURCE_DIR}/low ${here}/low/part\n  DEPS base)\n"
        "zephse_library(side DIR ${CMAKE_CURRENT_SOURCE_DIR}/side DEPS base)\n"
        "zephse_library(high DIR ${CMAKE_CURRENT_SOURCE_DIR}/high DEPS low)\n"
    )
    # Each library's one header includes what it links.
    headers = {"base": "", "low/part": '#include "base/X.h"\n', "side": '#include "base/X.h"\n',
               "high": '#include "low/X.h"\n'}
    cases = [
        # (name, file, text, expected exit code)
        ("include what it links", "high/H.cpp", '#include "low/part/P.h"\n', 0),
        ("include within a library", "low/L.cpp", '#include "low/part/P.h"\n#include "L.h"\n', 0),
        ("include one step up", "low/L.cpp", '#include "high/H.h"\n', 1),
        ("include between siblings", "side/S.cpp", '#include "low/L.h"\n', 1),
        ("include what it links only through others", "high/H.cpp", '#include "base/B.h"\n', 1),
        ("link what it never includes", "CMakeLists.txt", "zephse_library(top DIR ${CMAKE_CURRENT_SOURCE_DIR}/top DEPS high side)\n", 1),
        ("link what is declared after it", "CMakeLists.txt", "zephse_library(low2 DIR ${CMAKE_CURRENT_SOURCE_DIR}/low2 DEPS top)\n"
         "zephse_library(top DIR ${CMAKE_CURRENT_SOURCE_DIR}/top DEPS high)\n", 1),
        ("file in no library", "ghost/G.cpp", "", 1),
        ("SDL outside its backend", "high/H.cpp", "#include <SDL2/SDL.h>\n", 1),
    ]
    failed = 0
    for name, file, text, want in cases + [("stale docs block", None, None, 1)]:
        root = tempfile.mkdtemp(prefix="layers-")
        try:
            src = os.path.join(root, "src")
            for folder, header in list(headers.items()) + [("top", '#include "high/X.h"\n'), ("low2", '#include "top/X.h"\n')]:
                os.makedirs(os.path.join(src, folder))
                with open(os.path.join(src, folder, "X.h"), "w") as f:
                    f.write("#pragma once\n" + header)
            with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
                f.write(cmake)
                f.write("zephse_library(top DIR ${CMAKE_CURRENT_SOURCE_DIR}/top DEPS high)\n" if file != "CMakeLists.txt" else text)
                f.write("zephse_library(low2 DIR ${CMAKE_CURRENT_SOURCE_DIR}/low2 DEPS top)\n" if "low2" not in (text or "") else "")
            if file and file != "CMakeLists.txt":
                os.makedirs(os.path.join(src, os.path.dirname(file)), exist_ok=True)
                with open(os.path.join(src, file), "w") as f:
                    f.write(text)
            docs = os.path.join(root, "layers.md")
            with open(docs, "w") as f:
                f.write(f"Prose.\n{BEGIN}\n{END}\nMore prose.\n")
            stdout = sys.stdout
            sys.stdout = open(os.devnull, "w")
            try:
                run(src, docs, True)  # brings the block up to date
                if file is None:
                    with open(os.path.join(src, "CMakeLists.txt"), "a") as f:
                        f.write("zephse_library(top2 DIR ${CMAKE_CURRENT_SOURCE_DIR}/top2 DEPS Threads::Threads)\n")
                got = run(src, docs, False)
            finally:
                sys.stdout.close()
                sys.stdout = stdout
        finally:
            shutil.rmtree(root)
        status = "ok" if got == want else "FAILED"
        if got != want:
            failed += 1
        print(f"layering self-test: {name}: exit {got}, expected {want}: {status}")
    return 1 if failed else 0


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the layering of src/ and the chain of docs/layers.md.")
    parser.add_argument("src", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src"))
    parser.add_argument("--docs", help="the layers document (default: docs/layers.md beside src/)")
    parser.add_argument("--write", action="store_true", help="rewrite the document's chain")
    parser.add_argument("--self-test", action="store_true", help="check the check on trees of its own")
    args = parser.parse_args(argv)
    if args.self_test:
        return self_test()
    src = os.path.normpath(args.src)
    docs = args.docs or os.path.join(os.path.dirname(os.path.abspath(src)), "docs", "layers.md")
    if not args.docs and not os.path.isfile(docs):
        docs = None
    return run(src, docs, args.write)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
