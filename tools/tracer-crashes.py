#!/usr/bin/env python3
"""Which failed tests of a sanitizer run failed only by LeakSanitizer's own tracer crashing.

    tracer-crashes.py <junit.xml>

Reads the JUnit report that the run's own ctest wrote (--output-junit), which holds each test's
captured output, so that no later ctest in the same build folder can change what is judged.
Prints a CTest -R expression naming exactly the failed tests whose own output holds the tracer's
message, and exits 0, when every failed test is one of them; exits 1 (printing the others to
standard error) when any test failed otherwise or nothing can be read."""
import re
import sys
import xml.etree.ElementTree as ElementTree

MESSAGE = "LeakSanitizer has encountered a fatal error"


def failed_outputs(report_path):
    """The captured output of every failed test in the report, by name."""
    found = {}
    for case in ElementTree.parse(report_path).getroot().iter("testcase"):
        failed = case.get("status") == "fail" or case.find("failure") is not None \
            or case.find("error") is not None
        if not failed:
            continue
        output = "".join((part.text or "") for part in case.iter("system-out"))
        found[case.get("name")] = output
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        failed = failed_outputs(sys.argv[1])
    except (OSError, ElementTree.ParseError) as error:
        print(f"tracer-crashes: {error}", file=sys.stderr)
        return 1
    crashed = [t for t, output in failed.items() if MESSAGE in output]
    other = [t for t in failed if t not in crashed]
    if not failed or other:
        for t in other:
            print(f"failed, not by the tracer: {t}", file=sys.stderr)
        return 1
    print("^(" + "|".join(re.escape(t) for t in sorted(crashed)) + ")$")
    return 0


if __name__ == "__main__":
    sys.exit(main())
