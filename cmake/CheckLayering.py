#!/usr/bin/env python3
"""Checks that the project's libraries point down only.

Reads the table that the configure step writes (one line a library:
name, source folder, sources, direct dependencies among the project's
libraries) and fails, naming the files, on
- a cycle between libraries;
- an #include "..." of a header that belongs to a library which the including
  library does not depend on (directly or through others).

A header belongs to the library that compiles the source of the same name
beside it; a header without a source belongs to the library of its folder
(the lowest one where a folder holds two).
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_table(path):
    libs = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, folder, sources, deps = line.split("|")
            libs[name] = {
                "folder": folder,
                "sources": [s for s in sources.split(";") if s],
                "deps": [d for d in deps.split(";") if d],
            }
    return libs


def find_cycle(libs):
    state = {}
    stack = []

    def visit(n):
        state[n] = 1
        stack.append(n)
        for d in libs[n]["deps"]:
            if state.get(d) == 1:
                return stack[stack.index(d):] + [d]
            if d not in state:
                found = visit(d)
                if found:
                    return found
        stack.pop()
        state[n] = 2
        return None

    for n in sorted(libs):
        if n not in state:
            found = visit(n)
            if found:
                return found
    return None


def closure(libs):
    memo = {}

    def below(n):
        if n not in memo:
            memo[n] = set()
            for d in libs[n]["deps"]:
                memo[n] |= {d} | below(d)
        return memo[n]

    return {n: below(n) for n in libs}


def main():
    table, root = sys.argv[1], os.path.realpath(sys.argv[2])
    libs = read_table(table)
    cycle = find_cycle(libs)
    if cycle:
        print("library cycle: " + " -> ".join(cycle))
        return 1
    below = closure(libs)

    # The owner of every source, then of every header.
    owner = {}
    for name, lib in libs.items():
        for s in lib["sources"]:
            owner.setdefault(os.path.realpath(s), name)
    by_folder = {}
    for name, lib in libs.items():
        by_folder.setdefault(os.path.realpath(lib["folder"]), []).append(name)
        for s in lib["sources"]:
            by_folder.setdefault(os.path.dirname(os.path.realpath(s)), []).append(name)

    def header_owner(path):
        if path in owner:
            return owner[path]
        stem = os.path.splitext(path)[0]
        for ext in (".cpp", ".cc", ".c"):
            if stem + ext in owner:
                return owner[stem + ext]
        names = set(by_folder.get(os.path.dirname(path), []))
        if not names:
            return None
        # The lowest: the one the others of the folder depend on.
        return min(names, key=lambda n: (len(below[n]), n))

    include_dirs = [os.path.join(root, "src"), os.path.join(root, "app")]
    files = {}
    for name, lib in libs.items():
        for s in lib["sources"]:
            files[os.path.realpath(s)] = name
    for folder in {os.path.dirname(p) for p in list(files)}:
        for entry in os.listdir(folder):
            p = os.path.join(folder, entry)
            if entry.endswith(".h") and p not in files:
                o = header_owner(p)
                if o:
                    files[p] = o

    errors = []
    for path, name in sorted(files.items()):
        if not path.startswith(root + os.sep) or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for inc in INCLUDE.findall(text):
            target = None
            for base in [os.path.dirname(path)] + include_dirs:
                candidate = os.path.realpath(os.path.join(base, inc))
                if os.path.isfile(candidate):
                    target = candidate
                    break
            if not target:
                continue
            other = header_owner(target)
            if other and other != name and other not in below[name]:
                errors.append("%s (%s) includes %s (%s), a library that %s does not depend on" %
                              (os.path.relpath(path, root), name, os.path.relpath(target, root), other, name))
    for e in errors:
        print(e)
    if errors:
        return 1
    print("%d libraries, no cycle, every include within the dependencies" % len(libs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
