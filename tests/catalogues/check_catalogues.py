#!/usr/bin/env python3
"""Checks the program's catalogues (po/quarnel_*.ts): brought up to the
sources by lupdate in a scratch copy, each must hold a finished translation
of every text marked there, with as many "%s" as the text and a mnemonic
where the text has one, and must compile with lrelease. Names every text
that fails, then exits 1."""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET


def mnemonics(text):
    """The number of mnemonics of text: each "&" before another character, "&&" being one "&"."""
    return len(re.findall(r"&[^&]", text.replace("&&", "")))


def check(path, args, scratch):
    problems = []
    copy = os.path.join(scratch, os.path.basename(path))
    shutil.copyfile(path, copy)
    update = subprocess.run([args.lupdate, *args.options.split(";"), "@" + args.sources, "-ts", copy],
                            capture_output=True, text=True)
    if update.returncode != 0 or update.stderr.strip():
        problems.append("lupdate: " + (update.stderr.strip() or "status %d" % update.returncode))
    for message in ET.parse(copy).iter("message"):
        source = message.findtext("source") or ""
        translation = message.find("translation")
        text = translation.text if translation is not None else None
        if translation is None or translation.get("type") in ("unfinished", "vanished", "obsolete") or not text:
            problems.append("no translation of %r: add it to %s" % (source, os.path.basename(path)))
            continue
        if source.count("%s") != text.count("%s"):
            problems.append("%r: the translation %r has %d \"%%s\", the text %d"
                            % (source, text, text.count("%s"), source.count("%s")))
        if mnemonics(source) != mnemonics(text):
            problems.append("%r: the translation %r has %d mnemonics, the text %d"
                            % (source, text, mnemonics(text), mnemonics(source)))
    release = subprocess.run([args.lrelease, copy, "-qm", os.path.join(scratch, "out.qm")],
                             capture_output=True, text=True)
    if release.returncode != 0 or not re.search(r"\b0 unfinished\b", release.stdout) or "Ignored" in release.stdout:
        problems.append("lrelease: " + release.stdout.strip() + release.stderr.strip())
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--lrelease", required=True)
    parser.add_argument("--sources", required=True, help="lupdate's list of sources and -I folders")
    parser.add_argument("--options", required=True, help="lupdate's options, separated by ;")
    parser.add_argument("catalogues", nargs="+")
    args = parser.parse_args()
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for path in args.catalogues:
            for problem in check(path, args, scratch):
                print("%s: %s" % (path, problem))
                failed = True
    if failed:
        print("After marking a text, `cmake --build build --target update_translations` adds it to the catalogues.")
        return 1
    print("every catalogue complete: " + ", ".join(os.path.basename(p) for p in args.catalogues))
    return 0


if __name__ == "__main__":
    sys.exit(main())
