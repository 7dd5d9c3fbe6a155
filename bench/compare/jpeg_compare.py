"""Times JPEG work at 24 megapixels side by side, in the same run on this machine: opening a JPEG as a
document against a plain TurboJPEG decode (into a buffer allocated for it and into one reused), and
velmora-cli's lossless quarter turns and flips against jpegtran -copy all as whole processes, with wall
time and peak memory (fastest run and largest peak of several). Run through jpeg.sh."""

import os
import subprocess
import tempfile
import time

from PIL import Image
from timing import arguments

TURNS = [("rotate-right", ["-rotate", "90"]), ("rotate-left", ["-rotate", "270"]),
         ("flip", ["-flip", "vertical"]), ("mirror", ["-flip", "horizontal"])]


def run_process(command, repeats):
    """Fastest wall time in milliseconds and largest peak resident size in megabytes."""
    best, peak = float("inf"), 0.0
    for _ in range(repeats):
        with tempfile.NamedTemporaryFile() as report:
            start = time.perf_counter()
            subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command, check=True,
                           stdout=subprocess.DEVNULL)
            best = min(best, (time.perf_counter() - start) * 1000.0)
            peak = max(peak, int(open(report.name).read().split()[-1]) / 1024.0)
    return best, peak


def main():
    args = arguments()
    cli = os.path.join(os.path.dirname(args.tool), "..", "..", "app", "velmora-cli")

    with tempfile.TemporaryDirectory() as scratch:
        photo = os.path.join(scratch, "photo24.jpg")
        # The 12-megapixel photograph enlarged to 6000 x 4000, 4:2:0 at quality 92: whole blocks.
        Image.open(os.path.join(args.photos, "dragonfly_12mp.jpg")).convert("RGB").resize(
            (6000, 4000), Image.LANCZOS).save(photo, quality=92)
        print(f"24 MP JPEG 6000x4000 4:2:0, {os.path.getsize(photo) / 1e6:.1f} MB; {os.cpu_count()} CPUs; "
              f"fastest of {args.repeats} runs")

        document, fresh, reused = map(float, subprocess.check_output(
            [args.tool, photo, str(args.repeats)], text=True).split())
        print(f"\nopen, ms: document {document:.1f}, plain TurboJPEG into a new buffer {fresh:.1f} "
              f"({document / fresh:.2f}x), into a reused buffer {reused:.1f} ({document / reused:.2f}x)")

        header = (f"{'lossless turn':14} {'velmora-cli ms':>15} {'jpegtran ms':>12} {'ratio':>6} "
                  f"{'cli MB':>7} {'jpegtran MB':>12} {'ratio':>6}  same bytes")
        print("\n" + header)
        print("-" * len(header))
        for word, options in TURNS:
            ours_file, theirs_file = os.path.join(scratch, "ours.jpg"), os.path.join(scratch, "theirs.jpg")
            ours, ours_peak = run_process([cli, word, photo, ours_file], args.repeats)
            theirs, theirs_peak = run_process(
                ["jpegtran"] + options + ["-copy", "all", "-outfile", theirs_file, photo], args.repeats)
            same = open(ours_file, "rb").read() == open(theirs_file, "rb").read()
            print(f"{word:14} {ours:15.1f} {theirs:12.1f} {ours / theirs:5.2f}x {ours_peak:7.1f} "
                  f"{theirs_peak:12.1f} {ours_peak / theirs_peak:5.2f}x  {'yes' if same else 'no'}")


if __name__ == "__main__":
    main()
