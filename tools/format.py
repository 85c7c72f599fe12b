#!/usr/bin/env python3
"""Keeps the tree's C and C++ sources as the tree's .clang-format lays them out.

The formatter does not know the guard that closes every exported routine (`} QV_GUARD`, see
engine/base/apiguard.h) and puts it on a line of its own; this script runs it and puts the guard
back after its brace, so that the layout is the formatter's everywhere else.

Usage: tools/format.py            lays out every tracked source again
       tools/format.py --check    changes nothing; names each file laid out otherwise, fails then
       tools/format.py FILE...    only those files (with or without --check)

The layout depends on the formatter's version: the check holds to the version the tree was laid
out with (clang-format 14, Debian's) and, with another one, says so and passes over (exit 77, a
skipped test).
"""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

VERSION = 14
SOURCES = ('.c', '.cc', '.cpp', '.h', '.hpp')
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GUARD = re.compile(r'^[ \t]*(QV_GUARD(?:_VOID)?)[ \t]*$')


def formatter():
    for name in ('clang-format-%d' % VERSION, 'clang-format'):
        try:
            out = subprocess.run([name, '--version'], capture_output=True, text=True, check=True)
        except (OSError, subprocess.CalledProcessError):
            continue
        found = re.search(r'version (\d+)\.', out.stdout)
        if found and int(found.group(1)) == VERSION:
            return name, None
        return None, out.stdout.strip()
    return None, 'no clang-format'


def guards_rejoined(text):
    lines = text.split('\n')
    out = []
    for line in lines:
        m = GUARD.match(line)
        if m and out and out[-1].rstrip().endswith('}'):
            out[-1] = out[-1].rstrip() + ' ' + m.group(1)
        else:
            out.append(line)
    return '\n'.join(out)


def laid_out(tool, path):
    with open(path, 'rb') as f:
        original = f.read()
    result = subprocess.run([tool, '--style=file', '--assume-filename=' + path],
                            input=original, capture_output=True, check=True)
    text = guards_rejoined(result.stdout.decode('utf-8'))
    return original, text.encode('utf-8')


def tracked():
    out = subprocess.run(['git', '-C', ROOT, 'ls-files', '-z'], capture_output=True, check=True)
    return [os.path.join(ROOT, p) for p in out.stdout.decode('utf-8').split('\0')
            if p.endswith(SOURCES)]


def main(argv):
    check = '--check' in argv
    files = [os.path.abspath(a) for a in argv if a != '--check']
    tool, other = formatter()
    if not tool:
        print('format.py: the layout is clang-format %d\'s; found %s' % (VERSION, other))
        return 77 if check else 1
    differing = []
    paths = files or tracked()
    # One formatter process a file, a few at once: the whole tree takes seconds then.
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = list(pool.map(lambda path: (path,) + laid_out(tool, path), paths))
    for path, original, text in results:
        if original == text:
            continue
        differing.append(os.path.relpath(path, ROOT))
        if not check:
            # Written to a temporary name and renamed, keeping the file's mode.
            temporary = path + '.format-tmp'
            with open(temporary, 'wb') as f:
                f.write(text)
            os.chmod(temporary, os.stat(path).st_mode & 0o7777)
            os.replace(temporary, path)
    if check:
        for name in differing:
            print('laid out otherwise: %s' % name)
        if differing:
            print('%d file(s) differ from .clang-format: run tools/format.py' % len(differing))
            return 1
        return 0
    for name in differing:
        print('laid out: %s' % name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
