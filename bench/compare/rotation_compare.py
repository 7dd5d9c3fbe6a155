"""Times the free rotation of real photographs by 7.3 degrees with Velmora (Hermite and nearest) and OpenCV's
warpAffine (cubic and nearest, one and two threads) into the same turned size, uncovered corners white,
and prints the figures side by side. Each figure is the fastest of several runs, measured inside one
process per library so that file reading and writing stay out of it; Velmora runs once held to one core
and once on every core. Run through rotation.sh."""

import math
import os
import subprocess
import tempfile

import cv2
import numpy
from PIL import Image
from timing import arguments, best_of, read_ppm

DEGREES = 7.3
# (Velmora filter index, OpenCV interpolation, heading)
PAIRS = [(2, cv2.INTER_CUBIC, "Velmora Hermite vs OpenCV INTER_CUBIC"),
         (0, cv2.INTER_NEAREST, "Velmora nearest vs OpenCV INTER_NEAREST")]


def turned(array, interpolation):
    # The same inverse map as the program: destination centre onto source centre, pixel centres at
    # (size - 1) / 2, so both libraries sample the same source points.
    h, w = array.shape[:2]
    t = math.radians(DEGREES)
    c, s = math.cos(t), math.sin(t)
    w2, h2 = round(w * abs(c) + h * abs(s)), round(w * abs(s) + h * abs(c))
    cx, cy, cx2, cy2 = (w - 1) / 2, (h - 1) / 2, (w2 - 1) / 2, (h2 - 1) / 2
    matrix = numpy.array([[c, -s, cx - c * cx2 + s * cy2], [s, c, cy - s * cx2 - c * cy2]])
    return cv2.warpAffine(array, matrix, (w2, h2), flags=interpolation | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_CONSTANT, borderValue=(255, 255, 255))


def cases(photos):
    names = [n for n in os.listdir(photos) if n.lower().endswith((".jpg", ".png"))]
    images = [(n, Image.open(os.path.join(photos, n)).convert("RGB")) for n in names]
    images.sort(key=lambda item: item[1].width * item[1].height)
    for name, image in images:
        yield f"{name} {image.width}x{image.height}", image
    # 12 MP in the common 3:2 shape: the largest photo enlarged with Lanczos, then cropped to 2832 rows.
    largest = images[-1][1]
    wide = largest.resize((4240, round(largest.height * 4240 / largest.width)), Image.LANCZOS)
    top = (wide.height - 2832) // 2
    yield "12 MP 4240x2832 (largest, enlarged)", wide.crop((0, top, 4240, top + 2832))


def main():
    args = arguments()

    rows = {pair[0]: [] for pair in PAIRS}
    with tempfile.TemporaryDirectory() as scratch:
        source, result = os.path.join(scratch, "in.ppm"), os.path.join(scratch, "out.ppm")
        for label, image in cases(args.photos):
            image.save(source)
            array = numpy.asarray(image)
            for filter_index, interpolation, _ in PAIRS:
                command = [args.tool, source, result, str(filter_index), str(DEGREES), str(args.repeats)]
                one_core = min(os.sched_getaffinity(0))
                ours_single = float(subprocess.check_output(
                    command, text=True, preexec_fn=lambda: os.sched_setaffinity(0, {one_core})))
                ours = float(subprocess.check_output(command, text=True))
                opencv = {}
                for threads in (1, 2):
                    cv2.setNumThreads(threads)
                    opencv[threads], theirs = best_of(args.repeats, lambda: turned(array, interpolation))
                mine = read_ppm(result)
                difference = (f"{numpy.abs(mine.astype(int) - theirs.astype(int)).mean():.3f}"
                              if mine.shape == theirs.shape else f"size {mine.shape} vs {theirs.shape}")
                rows[filter_index].append((label, ours_single, ours, opencv[1], opencv[2], difference))

    print(f"OpenCV {cv2.__version__}, {os.cpu_count()} CPUs; turned by {DEGREES} degrees into the bounding box; "
          f"fastest of {args.repeats} runs, milliseconds. Velmora 1c is held to one core, Velmora to every core.")
    for filter_index, _, heading in PAIRS:
        header = (f"{'case':38} {'Velmora 1c':>10} {'Velmora':>9} {'OpenCV 1t':>10} {'OpenCV 2t':>10}"
                  f" {'V1c/CV1t':>9} {'V/CV 2t':>8}   mean |diff|")
        print(f"\n{heading}\n{header}\n{'-' * len(header)}")
        for label, ours_single, ours, single, double, difference in rows[filter_index]:
            print(f"{label:38} {ours_single:10.1f} {ours:9.1f} {single:10.1f} {double:10.1f}"
                  f" {ours_single / single:9.2f} {ours / double:8.2f}   {difference}")


if __name__ == "__main__":
    main()
