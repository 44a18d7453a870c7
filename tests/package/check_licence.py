#!/usr/bin/env python3
"""The sources are licensed GPL-3.0-or-later, and say so the same way in
every place a reader or a tool looks: LICENSE holds the GPL version 3 as
Debian ships it, debian/copyright is machine-readable and grants GPL-3+ for
every file but the metainfo (FSFAP, as software centres want their
metadata), and the metainfo names the project's licence.

    check_licence.py SOURCE_DIR
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

FORMAT = 'https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
DEBIAN_GPL3 = '/usr/share/common-licenses/GPL-3'
# The licence of each group of files, by the Files field of debian/copyright.
EXPECTED_FILES = {'*': 'GPL-3+', 'res/quarnel.metainfo.xml': 'FSFAP'}

failures = []


def fail(message):
    failures.append(message)
    print('FAIL: ' + message, file=sys.stderr)


def paragraphs(path):
    """The paragraphs of a deb822 file: field name to value, continuation
    lines kept with their leading blank."""
    result, current, name = [], {}, None
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            if not line.strip():
                if current:
                    result.append(current)
                current, name = {}, None
            elif line[0] in ' \t':
                if name is None:
                    fail('%s: a continuation line before any field: %r' % (path, line))
                    continue
                current[name] += '\n' + line
            else:
                name, _, value = line.partition(':')
                if name in current:
                    fail('%s: field %s twice in one paragraph' % (path, name))
                current[name] = value.strip()
    if current:
        result.append(current)
    return result


def check_licence_file(source):
    path = os.path.join(source, 'LICENSE')
    try:
        with open(path, encoding='utf-8') as f:
            text = f.read()
    except OSError as error:
        fail('no LICENSE: %s' % error)
        return
    if os.path.exists(DEBIAN_GPL3):
        with open(DEBIAN_GPL3, encoding='utf-8') as f:
            if text != f.read():
                fail('LICENSE is not the text of %s' % DEBIAN_GPL3)
    elif not re.match(r'\s*GNU GENERAL PUBLIC LICENSE\s+Version 3, 29 June 2007', text):
        fail('LICENSE does not begin as the GNU GPL version 3 does')


def check_copyright(source):
    path = os.path.join(source, 'debian', 'copyright')
    found = paragraphs(path)
    if not found or found[0].get('Format') != FORMAT:
        fail('%s does not begin with Format: %s' % (path, FORMAT))
        return
    header = found[0]
    for field in ('Upstream-Name', 'Upstream-Contact'):
        if not header.get(field):
            fail('%s: no %s in its header' % (path, field))
    licences = {}  # short name -> the paragraph that gives its text
    files = {}
    for paragraph in found[1:]:
        short, _, text = paragraph.get('License', '').partition('\n')
        if 'Files' in paragraph:
            if not paragraph.get('Copyright'):
                fail('%s: Files: %s has no Copyright' % (path, paragraph['Files']))
            files[paragraph['Files']] = short.strip()
            if text.strip():
                licences[short.strip()] = text
        elif short:
            licences[short.strip()] = text
    if files != EXPECTED_FILES:
        fail('%s grants %s, not %s' % (path, files, EXPECTED_FILES))
    for short in set(files.values()):
        if not licences.get(short, '').strip():
            fail('%s: no text of the licence %s' % (path, short))
    if DEBIAN_GPL3 not in licences.get('GPL-3+', ''):
        fail('%s: the GPL-3+ paragraph does not point to %s' % (path, DEBIAN_GPL3))
    with open(path, encoding='utf-8') as f:
        if re.search(r'all rights reserved|all-rights-reserved', f.read(), re.IGNORECASE):
            fail('%s still reserves all rights' % path)


def check_metainfo(source):
    path = os.path.join(source, 'res', 'quarnel.metainfo.xml')
    root = ET.parse(path).getroot()
    if root.findtext('project_license') != 'GPL-3.0-or-later':
        fail('%s: project_license is %r, not GPL-3.0-or-later' % (path, root.findtext('project_license')))
    if root.findtext('metadata_license') != 'FSFAP':
        fail('%s: metadata_license is %r, not FSFAP' % (path, root.findtext('metadata_license')))


def main(source):
    check_licence_file(source)
    check_copyright(source)
    check_metainfo(source)


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
    sys.exit(1 if failures else 0)
