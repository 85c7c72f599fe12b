#!/usr/bin/env python3
"""Whole runs of lustrel-render against POV-Ray 3.7 on the two benchmark rooms.

Each round runs, interleaved: the old lustrel-render (a build of an earlier version, one
thread), the new one on one thread, POV-Ray +WT1, then the new one and POV-Ray on the same
number of threads. CPU is user + system time of the child; wall is its elapsed time. Prints the
medians and their ratios, and checks every new picture against the kept checksums
(picturesums.h).

  measure.py --new <build>/stage/bin/lustrel-render --old <old build>/stage/bin/lustrel-render
             --scenes <build>/bench/povray_compare [--rounds 5] [--threads N] [--folder F]
             [--rooms room,heavy]
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def kept_sums():
    text = open(os.path.join(HERE, "picturesums.h")).read()
    sums = {}
    for heavy, x, y, z, s in re.findall(
            r"\{(true|false), \{(\d+), (\d+), (\d+)\}, (0x[0-9a-f]+)ull\}", text):
        sums[("heavy" if heavy == "true" else "room", (int(x), int(y), int(z)))] = int(s, 16)
    return sums


def picture_sum(bmp):
    """FNV-1a (64 bits) of the pixel rows of a 24-bit BMP, as picturesums.h keeps them."""
    data = open(bmp, "rb").read()[54:]
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def run(args, cwd):
    start = time.monotonic()
    p = subprocess.Popen(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit("failed: " + " ".join(args))
    return usage.ru_utime + usage.ru_stime, wall


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--new", required=True)
    ap.add_argument("--old")
    ap.add_argument("--scenes", required=True, help="povray_compare, to write the scenes")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--old-rounds", type=int, help="rounds with the old version (default all)")
    ap.add_argument("--threads", type=int, default=os.cpu_count())
    ap.add_argument("--folder", default="measure")
    ap.add_argument("--rooms", default="room,heavy")
    a = ap.parse_args()
    povray = shutil.which("povray")
    sums = kept_sums()
    rooms = a.rooms.split(",")
    for room in rooms:
        folder = os.path.join(a.folder, room)
        args = [a.scenes, "--scene-only"] + (["--heavy"] if room == "heavy" else []) + [folder]
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    old_rounds = a.rounds if a.old_rounds is None else a.old_rounds
    t = str(a.threads)
    pov = lambda room, n: [povray, "+I%s.pov" % room, "+Opovray.png", "+FN", "+W1024", "+H768",
                           "-A", "+WT%s" % n, "-D", "-P", "File_Gamma=1.0"]
    kinds = {
        "old 1": lambda room: [os.path.abspath(a.old), "--quiet", "--threads", "1",
                               room + ".qza", "old.bmp"],
        "new 1": lambda room: [os.path.abspath(a.new), "--quiet", "--threads", "1",
                               room + ".qza", "new1.bmp"],
        "pov 1": lambda room: pov(room, 1),
        "new N": lambda room: [os.path.abspath(a.new), "--quiet", "--threads", t,
                               room + ".qza", "newN.bmp"],
        "pov N": lambda room: pov(room, t),
    }
    results = {(room, k): [] for room in rooms for k in kinds}
    for r in range(a.rounds):
        for room in rooms:
            folder = os.path.join(a.folder, room)
            for k, make in kinds.items():
                if (k == "old 1" and (not a.old or r >= old_rounds)) or \
                        (k.startswith("pov") and not povray):
                    continue
                results[(room, k)].append(run(make(room), folder))
            for bmp in ("new1.bmp", "newN.bmp"):
                got = picture_sum(os.path.join(folder, bmp))
                want = sums.get((room, (10, 10, 10)))
                if got != want:
                    sys.exit("%s %s: picture checksum %016x, kept %016x" % (room, bmp, got,
                                                                           want or 0))
        print("round %d done" % (r + 1), file=sys.stderr)

    def med(room, k, i):
        v = results[(room, k)]
        return statistics.median(x[i] for x in v) if v else float("nan")

    print("medians of %d interleaved rounds, %s threads for N; pictures equal to the kept ones"
          % (a.rounds, t))
    print("| room | old 1 thread CPU | new 1 thread CPU | POV-Ray +WT1 CPU | old/POV | new/POV "
          "| new wall N | POV-Ray wall N | new/POV N |")
    print("|---|---|---|---|---|---|---|---|---|")
    for room in rooms:
        o1, n1, p1 = med(room, "old 1", 0), med(room, "new 1", 0), med(room, "pov 1", 0)
        nw, pw = med(room, "new N", 1), med(room, "pov N", 1)
        print("| %s | %.2f s | %.2f s | %.2f s | %.2f | %.2f | %.2f s | %.2f s | %.2f |"
              % (room, o1, n1, p1, o1 / p1, n1 / p1, nw, pw, nw / pw))


if __name__ == "__main__":
    main()
