#!/usr/bin/env python3
"""Installs the build into a scratch prefix with `cmake --install` and
checks the tree: exactly the expected files, executable programs, icons of
the size their folder names, and a metainfo file that names no address.

    check_install.py BUILD_DIR SOURCE_DIR
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ICON_SIZES = (16, 32, 48, 64, 128, 256)
METAINFO = 'share/metainfo/example.quarnel.Quarnel.metainfo.xml'

EXPECTED = {
    'bin/quarnel', 'bin/kestro',
    'share/man/man1/quarnel.1', 'share/man/man1/kestro.1',
    'share/applications/quarnel.desktop',
    'share/applications/quarnel-divide.desktop',
    'share/applications/quarnel-unite.desktop',
    'share/file-manager/actions/quarnel-divide.desktop',
    'share/file-manager/actions/quarnel-unite.desktop',
    'share/nemo/actions/quarnel-divide.nemo_action',
    'share/nemo/actions/quarnel-unite.nemo_action',
    'share/kio/servicemenus/quarnel.desktop',
    METAINFO,
} | {'share/icons/hicolor/%dx%d/apps/quarnel.png' % (s, s) for s in ICON_SIZES}

failures = []


def fail(message):
    failures.append(message)
    print('FAIL: ' + message, file=sys.stderr)


def png_size(path):
    """(width, height) of a PNG file, or None when it is not one."""
    with open(path, 'rb') as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b'\x89PNG\r\n\x1a\n' or head[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', head[16:24])


def main(build, source):
    with tempfile.TemporaryDirectory(prefix='quarnel-install-') as scratch:
        prefix = os.path.join(scratch, 'usr')
        run = subprocess.run(['cmake', '--install', build, '--prefix', prefix],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            fail('cmake --install ended with %d:\n%s' % (run.returncode, run.stdout))
            return
        found = set()
        for folder, _, files in os.walk(prefix):
            for name in files:
                found.add(os.path.relpath(os.path.join(folder, name), prefix))
        for missing in sorted(EXPECTED - found):
            fail('not installed: ' + missing)
        for extra in sorted(found - EXPECTED):
            fail('installed but not expected: ' + extra)

        for program in ('bin/quarnel', 'bin/kestro'):
            path = os.path.join(prefix, program)
            if os.path.exists(path) and not os.access(path, os.X_OK):
                fail(program + ' is not executable')
        for size in ICON_SIZES:
            path = os.path.join(prefix, 'share/icons/hicolor/%dx%d/apps/quarnel.png' % (size, size))
            if os.path.exists(path) and png_size(path) != (size, size):
                fail('%s is %s, not %dx%d' % (path, png_size(path), size, size))

        metainfo = os.path.join(prefix, METAINFO)
        if os.path.exists(metainfo):
            check_metainfo(metainfo, source)


def check_metainfo(metainfo, source):
    """No address that cannot be reached: no screenshots or links until the
    program has a real home (the README keeps the pictures); the launchable
    is an installed desktop entry."""
    root = ET.parse(metainfo).getroot()
    for element in root.iter():
        text = (element.text or '').strip()
        if element.tag in ('screenshots', 'url') or re.match(r'[a-z]+://', text):
            fail('metainfo names an address: <%s> %s' % (element.tag, text))
    with open(os.path.join(source, 'README.md'), encoding='utf-8') as f:
        readme = re.findall(r'!\[[^\]]*\]\((docs/screenshots/[^)]+)\)', f.read())
    if not readme:
        fail('README.md shows no screenshots')
    for relative in readme:
        if not os.path.exists(os.path.join(source, relative)):
            fail('README.md shows %s, which is not in the source' % relative)
    launchable = root.findtext('launchable')
    if launchable not in ('quarnel.desktop',):
        fail('metainfo launches %s, not quarnel.desktop' % launchable)
    if not root.findall('./releases/release[@version="1.0.0"]'):
        fail('metainfo has no release 1.0.0')


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
    sys.exit(1 if failures else 0)
