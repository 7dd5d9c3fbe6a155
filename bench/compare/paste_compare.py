"""Times the paste tool's commit of a 4-megapixel object with a soft matte onto a 12-megapixel photo against
OpenCV doing the same placement: warpAffine with INTER_CUBIC of the object's colours and matte onto the
placement, then an alpha blend over the photo. Each figure is the fastest of several runs inside one
process. Run through paste.sh."""

import argparse
import subprocess
import time

import cv2
import numpy

W, H = 2450, 1633
LEFT, TOP = 800, 500


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    ys, xs = numpy.mgrid[0:H, 0:W].astype(numpy.float64)
    inside = (1.0 - (((xs - W / 2) / (W / 2)) ** 2 + ((ys - H / 2) / (H / 2)) ** 2)) * 40.0
    alpha = numpy.clip(inside, 0, 1).astype(numpy.float32)
    colour = numpy.dstack([numpy.full((H, W), 0x80, numpy.uint8), (ys % 256).astype(numpy.uint8),
                           (xs % 256).astype(numpy.uint8)])
    # The placement is the object's own size: the identity map the program uses at scale 1, into the
    # placement only, then the blend over that part of the photo.
    matrix = numpy.array([[1.0, 0.0, 0.0], [0.0, 1.0, 0.0]])
    rows = []
    for threads in (1, 2):
        cv2.setNumThreads(threads)
        best = float("inf")
        for _ in range(args.repeats):
            photo = numpy.full((2832, 4240, 3), 0x60, numpy.uint8)
            start = time.perf_counter()
            c = cv2.warpAffine(colour, matrix, (W, H), flags=cv2.INTER_CUBIC)
            a = cv2.warpAffine(alpha, matrix, (W, H), flags=cv2.INTER_CUBIC)[..., None]
            region = photo[TOP:TOP + H, LEFT:LEFT + W]
            blended = c.astype(numpy.float32) * a + region.astype(numpy.float32) * (1.0 - a)
            region[:] = numpy.clip(blended + 0.5, 0, 255).astype(numpy.uint8)
            best = min(best, (time.perf_counter() - start) * 1000.0)
        rows.append((f"OpenCV warpAffine INTER_CUBIC + alpha blend, {threads} thread(s)", best))
    velmora = float(subprocess.check_output([args.tool, str(args.repeats)]).decode().strip())
    rows.insert(0, ("Velmora paste commit (Hermite, both cores)", velmora))
    print(f"4 MP object onto a 12 MP photo, fastest of {args.repeats}:")
    for label, ms in rows:
        print(f"  {label:62s} {ms:9.1f} ms")
    print(f"  ratio Velmora / OpenCV (2 threads): {velmora / rows[-1][1]:.2f}")


if __name__ == "__main__":
    main()
