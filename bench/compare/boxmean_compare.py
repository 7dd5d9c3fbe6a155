"""Times the blur effect's box mean on a 12-megapixel photograph with Velmora (one and two threads) and
OpenCV's blur (one thread and its default) at radius 3, 27 and 243, and prints the figures side by side
with their ratios. Each figure is the fastest of several runs inside one process per library. OpenCV
divides by the whole window at the borders, so the pixels are compared away from them. Run through
boxmean.sh."""

import os
import subprocess
import tempfile

import cv2
import numpy
from PIL import Image
from timing import arguments, best_of, read_ppm

RADII = (3, 27, 243)


def main():
    args = arguments()

    image = Image.open(os.path.join(args.photos, "dragonfly_12mp.jpg")).convert("RGB")
    array = numpy.asarray(image)
    threads = cv2.getNumThreads()
    print(f"OpenCV {cv2.__version__} ({threads} threads by default), {os.cpu_count()} CPUs; "
          f"{image.width}x{image.height}; fastest of {args.repeats} runs, milliseconds")
    header = (f"{'radius':>6} {'Velmora 1t':>11} {'Velmora':>9} {'OpenCV 1t':>10} {'OpenCV':>9} "
              f"{'1t ratio':>9} {'ratio':>7}   interior max |diff|")
    print(header)
    print("-" * len(header))
    with tempfile.TemporaryDirectory() as scratch:
        source, result = os.path.join(scratch, "in.ppm"), os.path.join(scratch, "out.ppm")
        image.save(source)
        for radius in RADII:
            command = [args.tool, source, result, str(radius), str(args.repeats)]
            ours_single = float(subprocess.check_output(["taskset", "-c", "0"] + command, text=True))
            ours = float(subprocess.check_output(command, text=True))
            size = (2 * radius + 1, 2 * radius + 1)
            cv2.setNumThreads(1)
            opencv_single, _ = best_of(args.repeats, lambda: cv2.blur(array, size))
            cv2.setNumThreads(threads)
            opencv, _ = best_of(args.repeats, lambda: cv2.blur(array, size))
            difference = numpy.abs(read_ppm(result)[radius:-radius, radius:-radius].astype(int) -
                                   cv2.blur(array, size)[radius:-radius, radius:-radius].astype(int))
            print(f"{radius:6} {ours_single:11.1f} {ours:9.1f} {opencv_single:10.1f} {opencv:9.1f} "
                  f"{ours_single / opencv_single:8.2f}x {ours / min(opencv, opencv_single):6.2f}x   "
                  f"{difference.max()}")


if __name__ == "__main__":
    main()
