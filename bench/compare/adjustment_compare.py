"""Times the adjustment passes on a 12-megapixel photograph with Velmora and OpenCV and prints the figures
side by side: the tone-table pass against cv2.LUT with the same three tables (and whether the pixels are
identical), the saturation pass against cv2.cvtColor to HSV and back. Each figure is the fastest of several
runs inside one process. Run through adjustment.sh."""

import os
import subprocess
import tempfile

import cv2
import numpy
from PIL import Image
from timing import arguments, best_of, read_ppm


def gamma_table(value):
    g = 1 - value * 0.69996999699969997 / 50 if value > 0 else 1 - value * 2.333 / 50
    entries = numpy.power(numpy.arange(256) / 255.0, g) * 255
    return numpy.clip(numpy.rint(entries), 0, 255).astype(numpy.uint8)


def main():
    args = arguments()

    image = Image.open(os.path.join(args.photos, "dragonfly_12mp.jpg")).convert("RGB")
    # The PPM's bytes are the program's blue, green, red; OpenCV gets the same bytes as BGR.
    array = numpy.ascontiguousarray(numpy.asarray(image))
    # Same tables as the timing tool: gamma blue +35, green -10, red +20 in the bytes' order.
    lut = numpy.stack([gamma_table(35), gamma_table(-10), gamma_table(20)], axis=1).reshape(1, 256, 3)

    threads = cv2.getNumThreads()
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "in.ppm")
        tones_path = os.path.join(scratch, "tones.ppm")
        saturation_path = os.path.join(scratch, "saturation.ppm")
        Image.fromarray(array).save(source)
        figures = subprocess.check_output(
            [args.tool, source, tones_path, saturation_path, str(args.repeats)], text=True).split()
        ours_lut_1, ours_lut, ours_sat_1, ours_sat = map(float, figures)

        cv2.setNumThreads(1)
        lut_1, _ = best_of(args.repeats, lambda: cv2.LUT(array, lut))
        hsv_1, _ = best_of(args.repeats,
                        lambda: cv2.cvtColor(cv2.cvtColor(array, cv2.COLOR_BGR2HSV), cv2.COLOR_HSV2BGR))
        cv2.setNumThreads(threads)
        lut_all, _ = best_of(args.repeats, lambda: cv2.LUT(array, lut))
        hsv_all, _ = best_of(args.repeats,
                          lambda: cv2.cvtColor(cv2.cvtColor(array, cv2.COLOR_BGR2HSV), cv2.COLOR_HSV2BGR))
        difference = numpy.abs(read_ppm(tones_path).astype(int) - cv2.LUT(array, lut).astype(int))

    print(f"OpenCV {cv2.__version__} ({threads} threads by default), {os.cpu_count()} CPUs, "
          f"{image.size[0]}x{image.size[1]}; fastest of {args.repeats} runs, milliseconds")
    header = f"{'pass':44} {'Velmora 1t':>10} {'OpenCV 1t':>10} {'Velmora':>9} {'OpenCV':>9}"
    print(header)
    print("-" * len(header))
    print(f"{'tone tables vs LUT':44} {ours_lut_1:10.1f} {lut_1:10.1f} {ours_lut:9.1f} {lut_all:9.1f}")
    print(f"{'saturation vs cvtColor HSV and back':44} {ours_sat_1:10.1f} {hsv_1:10.1f} {ours_sat:9.1f} "
          f"{hsv_all:9.1f}")
    print(f"tone tables against LUT: max |diff| {difference.max()}")


if __name__ == "__main__":
    main()
