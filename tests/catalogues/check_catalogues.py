#!/usr/bin/env python3
"""Checks the program's catalogues (po/quarnel_*.ts): brought up to the
sources by lupdate in a scratch copy, each must hold a finished translation
of every text marked there, with as many "%s" as the text and a mnemonic
where the text has one, and must compile with lrelease. The gettext
catalogues (po/*.po) must translate every text that xgettext takes from the
desktop files and the metainfo. Names every text that fails, then exits 1."""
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


def check_gettext(path, args, scratch):
    """A po/<language>.po catalogue: it translates every text that xgettext
    takes from the desktop files and the metainfo, and compiles."""
    problems = []
    pot = os.path.join(scratch, "texts.pot")
    desktop = [f for f in args.gettext_sources if not f.endswith(".xml")]
    xml = [f for f in args.gettext_sources if f.endswith(".xml")]
    for language, files, keys in (("Desktop", desktop, ["-k", "-kName", "-kGenericName", "-kComment", "-kKeywords"]),
                                  (None, xml, [])):
        if not files:
            continue
        command = ["xgettext", "--from-code=UTF-8", "--no-location", "-o", pot, *keys, *files]
        if language:
            command[1:1] = ["--language=" + language]
        if os.path.exists(pot):
            command.insert(1, "--join-existing")
        extract = subprocess.run(command, capture_output=True, text=True)
        if extract.returncode != 0:
            problems.append("xgettext: " + extract.stderr.strip())
            return problems
    merged = os.path.join(scratch, os.path.basename(path))
    merge = subprocess.run(["msgmerge", "--quiet", "--no-fuzzy-matching", "-o", merged, path, pot],
                           capture_output=True, text=True)
    if merge.returncode != 0:
        return problems + ["msgmerge: " + merge.stderr.strip()]
    stats = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, merged],
                           capture_output=True, text=True)
    report = stats.stderr.strip()
    if stats.returncode != 0 or "untranslated" in report or "fuzzy" in report:
        problems.append("msgfmt: " + report)
    untranslated = subprocess.run(["msgattrib", "--untranslated", "--no-obsolete", merged],
                                  capture_output=True, text=True).stdout
    for msgid in re.findall(r'^msgid "(.+)"$', untranslated, re.M):
        problems.append("no translation of %r: add it to %s" % (msgid, os.path.basename(path)))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--lrelease", required=True)
    parser.add_argument("--sources", required=True, help="lupdate's list of sources and -I folders")
    parser.add_argument("--options", required=True, help="lupdate's options, separated by ;")
    parser.add_argument("--gettext-sources", nargs="*", default=[],
                        help="the desktop files and the metainfo that the .po catalogues translate")
    parser.add_argument("catalogues", nargs="+")
    args = parser.parse_args()
    failed = False
    with tempfile.TemporaryDirectory() as scratch:
        for path in args.catalogues:
            checker = check_gettext if path.endswith(".po") else check
            for problem in checker(path, args, scratch):
                print("%s: %s" % (path, problem))
                failed = True
    if failed:
        print("After marking a text, `cmake --build build --target update_translations` adds it to the .ts"
              " catalogues; a text of a desktop file or of the metainfo goes into each po/<language>.po.")
        return 1
    print("every catalogue complete: " + ", ".join(os.path.basename(p) for p in args.catalogues))
    return 0


if __name__ == "__main__":
    sys.exit(main())
