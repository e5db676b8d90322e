#!/usr/bin/env python3
"""Checks that every shipped file includes what it uses.

A unity build (a module compiled as one file) or a precompiled header hides a
missing include: the file builds only beside the files before it. This
compiles each shipped source under src/ and plugins/ on its own, with
g++ -fsyntax-only and the flags of the compile database of CHECK_BUILD, a
build folder configured with neither (`make check-includes` configures
build-check so). A header is checked with the source that includes it first;
any other header is compiled on its own, from a file holding only its
#include, with the flags of a source beside it.

With --unity-build, the sources that the unity build in that folder compiles
on their own, or first in their module's unity file, are left to that build
(which must then be built, as CI does).

Prints each file that does not compile with the compiler's messages, and a
summary line; exits 1 if any failed.
"""

import argparse
import glob
import json
import os
import re
import resource
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOTS = ("src", "plugins")
HEADER_SUFFIXES = (".hpp", ".h")
INCLUDE = re.compile(r'\s*#\s*include\s*[<"]([^">]+)[">]')


def shipped(rel):
    return rel.startswith(tuple(r + "/" for r in ROOTS)) and not rel.endswith(("_test.cpp", "_test.hpp"))


def first_include(path):
    """What a file includes first, as written."""
    with open(path) as f:
        for line in f:
            m = INCLUDE.match(line)
            if m:
                return m.group(1)
    return None


def syntax_only(args):
    """The compile command without its output, input and dependency file."""
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
        elif a not in ("-MD", "-MMD"):
            out.append(a)
    return out + ["-fsyntax-only"]


def read_database(build):
    with open(os.path.join(build, "compile_commands.json")) as f:
        return json.load(f)


def entry_path(entry):
    return os.path.normpath(os.path.join(entry["directory"], entry["file"]))


def left_to_unity_build(build, root):
    """The shipped sources that the unity build in `build` compiles alone or first in a unity file."""
    alone = set()
    for entry in read_database(build):
        path = entry_path(entry)
        if "/Unity/unity_" in path:
            # CMake names the unity file's sources in order, as #include lines.
            included = first_include(path) if os.path.exists(path) else None
            if included:
                alone.add(os.path.relpath(included, root))
        else:
            alone.add(os.path.relpath(path, root))
    if not any("/Unity/unity_" in entry_path(e) for e in read_database(build)):
        sys.exit(f"check_includes: {build} is not a unity build")
    return {rel for rel in alone if shipped(rel)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("check_build", help="build folder without unity files or precompiled headers")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--unity-build", help="unity build folder whose own compilation covers some sources")
    options = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    build = os.path.abspath(options.check_build)

    # One command per shipped source; the first one of a folder serves its headers.
    commands = {}
    for entry in read_database(build):
        path = entry_path(entry)
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if "/Unity/unity_" in path or any("cmake_pch" in a for a in args):
            sys.exit(f"check_includes: {build} uses unity files or precompiled headers; configure it without them")
        rel = os.path.relpath(path, root)
        if shipped(rel):
            commands[rel] = (entry["directory"], syntax_only(args), path)
    if not commands:
        sys.exit(f"check_includes: no shipped sources in {build}/compile_commands.json")
    folders = {}
    for rel, (directory, args, _) in sorted(commands.items()):
        folders.setdefault(os.path.dirname(rel), (directory, args))

    covered = left_to_unity_build(os.path.abspath(options.unity_build), root) if options.unity_build else set()
    jobs = []
    with_source = set()  # headers (as paths from the checkout) that a source includes first
    for rel, (directory, args, path) in sorted(commands.items()):
        included = first_include(path)
        if included:
            with_source.update(os.path.join(top, included) for top in ROOTS)
        if rel not in covered:
            jobs.append((rel, directory, args + [path], None))
    sources = len(jobs)
    headers_with_source = 0
    for top in ROOTS:
        for dirpath, _, files in sorted(os.walk(os.path.join(root, top))):
            for name in sorted(files):
                rel = os.path.relpath(os.path.join(dirpath, name), root)
                if not name.endswith(HEADER_SUFFIXES) or not shipped(rel):
                    continue
                if rel in with_source:
                    headers_with_source += 1
                    continue
                # The flags of the nearest folder with a source (the header's
                # module); a header at the top takes those of any source.
                folder = os.path.dirname(rel)
                while folder and folder not in folders:
                    folder = os.path.dirname(folder)
                directory, args = folders[folder] if folder in folders else next(iter(folders.values()))
                source = f'#include "{os.path.join(root, rel)}"\n'
                jobs.append((rel, directory, args + ["-x", "c++", "-"], source))

    def run(job):
        rel, directory, args, source = job
        result = subprocess.run(args, cwd=directory, input=source, capture_output=True, text=True)
        return rel, result.returncode, result.stdout + result.stderr

    start = time.monotonic()
    failed = []
    with ThreadPoolExecutor(max_workers=options.jobs) as pool:
        for rel, code, output in pool.map(run, jobs):
            if code != 0:
                failed.append(rel)
                print(f"== {rel}\n{output}", file=sys.stderr, flush=True)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    print(f"check_includes: {sources} sources and {len(jobs) - sources} headers on their own "
          f"({len(covered)} sources left to the unity build, {headers_with_source} headers checked with their source), "
          f"{len(failed)} failed; {time.monotonic() - start:.0f} s, {used.ru_utime + used.ru_stime:.0f} s of CPU")
    for rel in failed:
        print(f"  {rel}", file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
