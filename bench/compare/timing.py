"""What the comparison scripts share: their command line, the fastest of several runs, and reading the
PPM pictures the timing programs write."""

import argparse
import time

import numpy


def arguments(photos=True):
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    if photos:
        parser.add_argument("--photos", required=True)
    parser.add_argument("--repeats", type=int, default=5)
    return parser.parse_args()


def best_of(repeats, action):
    """The fastest of `repeats` calls of `action` in milliseconds, and what the last call returned."""
    best = float("inf")
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = action()
        best = min(best, (time.perf_counter() - start) * 1000.0)
    return best, result


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width, height = map(int, parts[1].split())
    return numpy.frombuffer(parts[3], dtype=numpy.uint8).reshape(height, width, 3)
