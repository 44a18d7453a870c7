#!/usr/bin/env python3
"""Reads the "Divide file" dialog of the running quarnel as a screen reader
does, through AT-SPI (pyatspi): prints each accessible object under it,
its role and its name, one a line, and exits 1 when a field or a button is
not named as expected, or when the dialog is not found within the time."""
import sys
import time

import pyatspi

EXPECTED = [  # role, name: the fields and the buttons a user must hear
    ("push button", "Browse..."),
    ("text", "File to divide"),
    ("text", "Piece base"),
    ("text", "Piece size"),
    ("combo box", "Common sizes"),
    ("progress bar", "Progress"),
    ("label", "Speed and time left"),
    ("push button", "OK"),
    ("push button", "Close"),
]


def find_dialog(title, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None:
                continue
            for window in app:
                if window is not None and window.name == title:
                    return window
        time.sleep(0.2)
    return None


def walk(node, depth, seen):
    for child in node:
        if child is None:
            continue
        role = child.getRoleName()
        seen.append((role, child.name))
        print("%s%s \"%s\"" % ("  " * depth, role, child.name))
        walk(child, depth + 1, seen)


def main():
    dialog = find_dialog(sys.argv[1] if len(sys.argv) > 1 else "Divide file", 30)
    if dialog is None:
        print("no dialog found on the accessibility bus")
        return 1
    print("%s \"%s\"" % (dialog.getRoleName(), dialog.name))
    seen = []
    walk(dialog, 1, seen)
    missing = [expected for expected in EXPECTED if expected not in seen]
    unnamed = [role for role, name in seen if not name and role in ("text", "combo box", "progress bar", "push button")]
    for role, name in missing:
        print("FAIL: no %s named \"%s\"" % (role, name))
    for role in unnamed:
        print("FAIL: a %s without a name" % role)
    return 1 if missing or unnamed else 0


if __name__ == "__main__":
    sys.exit(main())
