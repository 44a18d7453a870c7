#!/usr/bin/env python3
"""Installs the build into a scratch prefix with `cmake --install` and
checks the tree: exactly the expected files, executable programs, icons of
the size their folder names, and a metainfo file whose screenshots are the
README's, at their real sizes.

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
    """The screenshots are the README's, named and sized as the files in
    docs/screenshots; the launchable is an installed desktop entry."""
    root = ET.parse(metainfo).getroot()
    with open(os.path.join(source, 'README.md'), encoding='utf-8') as f:
        readme = re.findall(r'!\[[^\]]*\]\((docs/screenshots/[^)]+)\)', f.read())
    if not readme:
        fail('README.md shows no screenshots')
    images = root.findall('./screenshots/screenshot/image')
    listed = [re.sub(r'^https?://[^/]+/', '', image.text.strip()) for image in images]
    if listed != readme:
        fail('metainfo screenshots %s are not the README\'s %s' % (listed, readme))
    for image, relative in zip(images, listed):
        local = os.path.join(source, relative)
        if not os.path.exists(local):
            fail('metainfo screenshot %s is not in the source' % relative)
            continue
        size = (int(image.get('width', 0)), int(image.get('height', 0)))
        if png_size(local) != size:
            fail('metainfo gives %s as %dx%d; it is %s' % (relative, size[0], size[1], png_size(local)))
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
