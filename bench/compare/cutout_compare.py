#!/usr/bin/python3
"""Side by side on the shared cutout cases and on a 12-megapixel case made from bowl_meadow: GrowCut against
OpenCV's marker watershed seeded from the same marks (and optionally grabCut: five iterations, undecided =
probably background), with intersection over union against truth.png. Every figure is the best of a few runs.

- GrowCut alone: Prepare to Run returning 0 with the commit loop, and freeing (the cutout benchmark).
- velmora-cli cutout: the whole command (reading photo and marks, separating with commits shown, boundary
  pass, writing the labels as BMP) less a plain read and write of the same photo (velmora-cli mirror to a
  BMP), and its peak memory.

Velmora runs on one core (taskset -c 0) and on two; OpenCV on one thread, as the watershed has no other.
Then the box mean at radius 243 on 12 megapixels against OpenCV's blur with the same window.

usage: cutout_compare.py [--tool BUILD/bench/compare/velmora_cutout_timing | --build BUILD_DIR]
                         [--testdata DIR] [--repeats N] [--grabcut] [--no-12mp] [--no-box-mean]
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time


def ensure_opencv():
    try:
        import cv2  # noqa: F401
        return
    except ImportError:
        pass
    # Debian's python3-opencv lives in the system interpreter's packages.
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        if subprocess.run([system, "-c", "import cv2"], capture_output=True).returncode != 0:
            install_opencv()
        os.execv(system, [system] + sys.argv)
    install_opencv()


def install_opencv():
    print("python3-opencv is missing; installing it with apt-get", file=sys.stderr)
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(prefix + ["apt-get", "install", "-y", "python3-opencv"], check=True)


def iou(mask, truth):
    import numpy as np
    inter = np.logical_and(mask, truth).sum()
    union = np.logical_or(mask, truth).sum()
    return float(inter) / float(union) if union else 1.0


def best_of(runs, function):
    best = None
    result = None
    for _ in range(runs):
        start = time.perf_counter()
        result = function()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def timed_process(command, repeats):
    """Best wall time in seconds, peak resident memory in MB (from /usr/bin/time when present)."""
    best = None
    for _ in range(repeats):
        start = time.perf_counter()
        subprocess.run(command, check=True, capture_output=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    peak = float("nan")
    if os.path.exists("/usr/bin/time"):
        result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, check=True, capture_output=True,
                                text=True)
        peak = int(result.stderr.strip().splitlines()[-1]) / 1024.0
    return best, peak


def make_12mp_case(source, target):
    import cv2
    os.makedirs(target, exist_ok=True)
    image = cv2.imread(os.path.join(source, "image.png"), cv2.IMREAD_COLOR)
    factor = math.sqrt(12e6 / (image.shape[0] * image.shape[1]))
    size = (int(image.shape[1] * factor), int(image.shape[0] * factor))
    cv2.imwrite(os.path.join(target, "image.png"), cv2.resize(image, size, interpolation=cv2.INTER_CUBIC))
    for name in ("marks.png", "truth.png"):
        plane = cv2.imread(os.path.join(source, name), cv2.IMREAD_GRAYSCALE)
        cv2.imwrite(os.path.join(target, name), cv2.resize(plane, size, interpolation=cv2.INTER_NEAREST))


def bench_times(bench, cases_dir, pin):
    """Best GrowCut time per case folder, in seconds; none from a benchmark that does not know them."""
    env = dict(os.environ, VELMORA_CUTOUT_CASES=cases_dir)
    times = {}
    if not os.path.exists(bench):
        return times
    out = subprocess.run(pin + [bench, "--benchmark_filter=^GrowCutCase/", "--benchmark_format=json"],
                         capture_output=True, text=True, env=env).stdout
    try:
        benchmarks = json.loads(out)["benchmarks"]
    except ValueError:
        return times  # a benchmark without these cases
    for b in benchmarks:
        if b.get("run_type") == "aggregate":
            continue
        case = b["name"].split("/")[1]
        seconds = b["real_time"] / 1000.0
        times[case] = min(times.get(case, seconds), seconds)
    return times


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", help="the velmora_cutout_timing path inside a build (compare.sh passes it)")
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--testdata", default=os.path.join(os.path.dirname(root), "shared", "testdata"))
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--grabcut", action="store_true")
    parser.add_argument("--no-12mp", action="store_true")
    parser.add_argument("--no-box-mean", action="store_true")
    args = parser.parse_args()
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(args.tool)))) if args.tool \
        else args.build
    repeats = max(1, args.repeats)

    ensure_opencv()
    import cv2
    import numpy as np
    cv2.setNumThreads(1)

    cli = os.path.join(build, "app", "velmora-cli")
    bench = os.path.join(build, "bench", "cutout", "cutout_bench")
    one_core = ["taskset", "-c", "0"]
    shared = os.path.join(args.testdata, "cutout")
    with tempfile.TemporaryDirectory() as tmp:
        cases_dir = os.path.join(tmp, "cases")
        os.makedirs(cases_dir)
        for name in sorted(os.listdir(shared)):
            if os.path.isdir(os.path.join(shared, name)):
                os.symlink(os.path.join(shared, name), os.path.join(cases_dir, name))
        if not args.no_12mp:
            make_12mp_case(os.path.join(shared, "bowl_meadow"), os.path.join(cases_dir, "bowl_meadow_12MP"))
        cases = sorted(os.listdir(cases_dir))

        grow1 = bench_times(bench, cases_dir, one_core)
        grow2 = bench_times(bench, cases_dir, [])
        print("times in s, best of runs; ratios = Velmora / watershed; CLI net = cutout command less a "
              "read+write of the photo")
        print(f"{'case':17}|{'watershed':>10} {'IoU':>7} |{'GrowCut':>8} {'1 core':>7}{'ratio':>6} "
              f"{'2 cores':>8}{'ratio':>6} |{'CLI net':>8} {'1 core':>7}{'ratio':>6} {'2 cores':>8}{'ratio':>6}"
              f" {'IoU':>7} {'peak MB':>8}" + ("| grabCut s  IoU" if args.grabcut else ""))
        for case in cases:
            folder = os.path.join(cases_dir, case)
            image = cv2.imread(os.path.join(folder, "image.png"), cv2.IMREAD_COLOR)
            marks = cv2.imread(os.path.join(folder, "marks.png"), cv2.IMREAD_GRAYSCALE)
            truth = cv2.imread(os.path.join(folder, "truth.png"), cv2.IMREAD_GRAYSCALE) >= 128

            def watershed():
                markers = np.zeros(marks.shape, np.int32)
                markers[marks == 1] = 1
                markers[marks == 2] = 2
                cv2.watershed(image, markers)
                return markers == 1
            ws_time, ws = best_of(repeats, watershed)

            # Uncompressed output on both sides: a PNG writer's compression would outweigh the rest.
            labels = os.path.join(tmp, "labels.bmp")
            cutout = [cli, "cutout", os.path.join(folder, "image.png"), os.path.join(folder, "marks.png"),
                      "--labels", labels]
            plain = [cli, "mirror", os.path.join(folder, "image.png"), os.path.join(tmp, "plain.bmp")]
            net = {}
            peak = float("nan")
            for pin in (one_core, []):
                cut_time, cut_peak = timed_process(pin + cutout, repeats)
                plain_time, _ = timed_process(pin + plain, repeats)
                net[len(pin)] = cut_time - plain_time
                if not pin:
                    peak = cut_peak
            ours = cv2.imread(labels, cv2.IMREAD_GRAYSCALE) == 1

            extra = ""
            if args.grabcut:
                def grabcut():
                    mask = np.full(marks.shape, cv2.GC_PR_BGD, np.uint8)
                    mask[marks == 1] = cv2.GC_FGD
                    mask[marks == 2] = cv2.GC_BGD
                    bgd = np.zeros((1, 65), np.float64)
                    fgd = np.zeros((1, 65), np.float64)
                    cv2.grabCut(image, mask, None, bgd, fgd, 5, cv2.GC_INIT_WITH_MASK)
                    return (mask == cv2.GC_FGD) | (mask == cv2.GC_PR_FGD)
                gc_time, gc = best_of(1, grabcut)
                extra = f"| {gc_time:9.2f} {iou(gc, truth):.4f}"
            g1 = grow1.get(case, float("nan"))
            g2 = grow2.get(case, float("nan"))
            print(f"{case:17}|{ws_time:10.3f} {iou(ws, truth):7.4f} |{'':8} {g1:7.3f}{g1 / ws_time:5.2f}x "
                  f"{g2:8.3f}{g2 / ws_time:5.2f}x |{'':8} {net[3]:7.3f}{net[3] / ws_time:5.2f}x "
                  f"{net[0]:8.3f}{net[0] / ws_time:5.2f}x {iou(ours, truth):7.4f} {peak:8.0f}" + extra,
                  flush=True)

    if not args.no_box_mean and os.path.exists(bench):
        out = subprocess.run([bench, "--benchmark_filter=BoxMean12MP/243", "--benchmark_format=json"],
                             check=True, capture_output=True, text=True).stdout
        ours = min(b["real_time"] for b in json.loads(out)["benchmarks"]) / 1000.0
        rng = np.random.default_rng(1)
        big = rng.integers(0, 256, (3000, 4000, 3), dtype=np.uint8)
        cv_time, _ = best_of(3, lambda: cv2.blur(big, (487, 487), borderType=cv2.BORDER_CONSTANT))
        cv2.setNumThreads(-1)
        cv_threads, _ = best_of(3, lambda: cv2.blur(big, (487, 487), borderType=cv2.BORDER_CONSTANT))
        print(f"box mean r=243 on 12 MP: ours {ours:.3f} s; OpenCV blur {cv_time:.3f} s on one thread "
              f"(ratio {ours / cv_time:.1f}x), {cv_threads:.3f} s on all (ratio {ours / cv_threads:.1f}x)")


if __name__ == "__main__":
    main()
