#!/usr/bin/env python3
"""Which failed tests of a sanitizer run failed only by LeakSanitizer's own tracer crashing.

    tracer-crashes.py <Testing/Temporary/LastTest.log> <Testing/Temporary/LastTestsFailed.log>

Prints a CTest -R expression naming exactly the failed tests whose own output holds the tracer's
message in every run that the log holds, and exits 0, when every failed test is one of them;
exits 1 (printing the others to standard error) when any test failed otherwise or nothing can be
read."""
import re
import sys

MESSAGE = "LeakSanitizer has encountered a fatal error"


def outputs(log_path):
    """Each test's outputs in the log, one per run (ctest --repeat runs a test again), by name."""
    found = {}
    name, lines = None, []
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            start = re.match(r"^\d+/\d+ Test: (.+)$", line.rstrip("\n"))
            if start:
                name, lines = start.group(1), []
                continue
            if name is not None and line.startswith('"' + name + '" end time:'):
                found.setdefault(name, []).append("".join(lines))
                name = None
                continue
            if name is not None:
                lines.append(line)
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        failed = []
        with open(sys.argv[2], encoding="utf-8", errors="replace") as listed:
            for line in listed:
                line = line.strip()
                if line:
                    failed.append(line.split(":", 1)[1] if ":" in line else line)
        by_test = outputs(sys.argv[1])
    except OSError as error:
        print(f"tracer-crashes: {error}", file=sys.stderr)
        return 1
    # A test that failed after repeated runs failed every one of them: each must be the tracer's.
    crashed = [t for t in failed
               if by_test.get(t) and all(MESSAGE in run for run in by_test[t])]
    other = [t for t in failed if t not in crashed]
    if not failed or other:
        for t in other:
            print(f"failed, not by the tracer: {t}", file=sys.stderr)
        return 1
    print("^(" + "|".join(re.escape(t) for t in crashed) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main())
