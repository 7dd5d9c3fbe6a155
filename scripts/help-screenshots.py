#!/usr/bin/env python3
"""Drives the running program for help-screenshots.sh: waits for its widget map, presses each tool's
button with XTest pointer events and saves the main window (or a dialog) as a JPEG picture per help page.
Usage: help-screenshots.py MAP OUTPUT_FOLDER SCRATCH_PNG"""
import ctypes
import os
import subprocess
import sys
import time

# help page -> tool button (object name in the widget map); None is the main window as it opens.
PAGES = [
    ("main-window", None),
    ("separation", "Separation"),
    ("hand-inpainting", "HandInpainting"),
    ("paste", "Paste"),
    ("crop", "Crop"),
    ("resize", "Resize"),
    ("text", "Text"),
    ("adjustment", "Adjustment"),
    ("rotation", "Rotation3"),
]

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("help-screenshots: cannot open the display")


def read_map(path):
    widgets = {}
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                fields = line.split()
                if len(fields) == 7 and fields[0] not in widgets:
                    widgets[fields[0]] = tuple(int(v) for v in fields[1:5]) + (fields[5] == "1",)
    except OSError:
        pass
    return widgets


def click(x, y):
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    x11.XFlush(display)
    time.sleep(0.15)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)


def park_pointer():
    xtst.XTestFakeMotionEvent(display, -1, 1279, 799, 0)
    x11.XFlush(display)


def window_bounds(scratch):
    """The part of the screen that is not the black of an empty X screen."""
    out = subprocess.run(["convert", scratch, "-trim", "-format", "%wx%h%O", "info:"],
                         capture_output=True, text=True, check=True).stdout.strip()
    return out


def shoot(scratch, target):
    subprocess.run(["import", "-window", "root", scratch], check=True)
    geometry = window_bounds(scratch)
    subprocess.run(["convert", scratch, "-crop", geometry, "+repage", "-resize", "900x900>", "-quality", "82", target], check=True)


def main():
    map_path, output, scratch = sys.argv[1:4]
    deadline = time.time() + 30
    widgets = {}
    while time.time() < deadline and "Separation" not in widgets:
        time.sleep(0.3)
        widgets = read_map(map_path)
    if "Separation" not in widgets:
        sys.exit("help-screenshots: the program did not come up")
    time.sleep(1.5)
    for page, button in PAGES:
        if button:
            widgets = read_map(map_path)
            if button not in widgets or widgets[button][2] <= 0:
                print(f"help-screenshots: no button {button}, {page} skipped", file=sys.stderr)
                continue
            x, y, w, h, _ = widgets[button]
            click(x + w // 2, y + h // 2)
        park_pointer()
        time.sleep(1.0)
        shoot(scratch, os.path.join(output, page + ".jpg"))
    # The print form, opened with Ctrl+P and closed with Esc.
    control = x11.XKeysymToKeycode(display, 0xFFE3)
    key_p = x11.XKeysymToKeycode(display, ord("p"))
    escape = x11.XKeysymToKeycode(display, 0xFF1B)
    xtst.XTestFakeKeyEvent(display, control, 1, 0)
    xtst.XTestFakeKeyEvent(display, key_p, 1, 0)
    xtst.XTestFakeKeyEvent(display, key_p, 0, 0)
    xtst.XTestFakeKeyEvent(display, control, 0, 0)
    x11.XFlush(display)
    time.sleep(1.5)
    shoot(scratch, os.path.join(output, "printing.jpg"))
    xtst.XTestFakeKeyEvent(display, escape, 1, 0)
    xtst.XTestFakeKeyEvent(display, escape, 0, 0)
    x11.XFlush(display)


main()
