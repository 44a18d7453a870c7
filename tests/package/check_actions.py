#!/usr/bin/env python3
"""Divide and Unite are offered on every file by the file managers' own
action files, and no desktop entry can become the program that opens a
file type:

    check_actions.py SOURCE_DIR
"""

import configparser
import glob
import os
import sys

VERBS = {'divide': 'Divide with Quarnel', 'unite': 'Unite with Quarnel'}

failures = []


def fail(message):
    failures.append(message)
    print('FAIL: ' + message, file=sys.stderr)


def read(path):
    """The groups of a desktop-entry style file, keys as written."""
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    try:
        with open(path, encoding='utf-8') as f:
            parser.read_file(f)
    except (OSError, configparser.Error) as error:
        fail('%s: %s' % (path, error))
        return None
    return parser


def expect(path, group, key, wanted):
    value = group.get(key) if group is not None else None
    if value != wanted:
        fail('%s: [%s] %s is %r, not %r' % (path, group.name if group is not None else '?', key, value, wanted))


def check_entries(source):
    """An application entry that names a MIME type can become its default."""
    for path in sorted(glob.glob(os.path.join(source, 'res', '*.desktop'))):
        entry = read(path)
        if entry is not None and entry.has_option('Desktop Entry', 'MimeType'):
            fail('%s names MIME types, so it can become a default opener' % path)


def check_shared_actions(source, verb, name):
    """The file-manager actions that PCManFM and Caja read."""
    path = os.path.join(source, 'res', 'actions', 'quarnel-%s.desktop' % verb)
    action = read(path)
    if action is None:
        return
    entry = action['Desktop Entry'] if action.has_section('Desktop Entry') else None
    expect(path, entry, 'Type', 'Action')
    expect(path, entry, 'Name', name)
    profiles = [p for p in (entry.get('Profiles', '') if entry is not None else '').split(';') if p]
    if not profiles:
        fail('%s has no profile' % path)
    for profile in profiles:
        group = 'X-Action-Profile ' + profile
        if not action.has_section(group):
            fail('%s: no group [%s]' % (path, group))
            continue
        expect(path, action[group], 'MimeTypes', 'all/allfiles;')
        expect(path, action[group], 'SelectionCount', '=1')
        expect(path, action[group], 'Exec', 'quarnel -%s %%f' % verb)


def check_nemo_action(source, verb, name):
    path = os.path.join(source, 'res', 'actions', 'quarnel-%s.nemo_action' % verb)
    action = read(path)
    if action is None:
        return
    group = action['Nemo Action'] if action.has_section('Nemo Action') else None
    expect(path, group, 'Name', name)
    expect(path, group, 'Selection', 's')
    expect(path, group, 'Extensions', 'nodirs;')
    expect(path, group, 'Exec', 'quarnel -%s %%F' % verb)


def check_service_menu(source):
    """Dolphin's service menu: one file with both actions, offered on a
    selection of one file only, as the other file managers' actions are."""
    path = os.path.join(source, 'res', 'actions', 'quarnel.servicemenu.desktop')
    menu = read(path)
    if menu is None:
        return
    entry = menu['Desktop Entry'] if menu.has_section('Desktop Entry') else None
    expect(path, entry, 'Type', 'Service')
    expect(path, entry, 'MimeType', 'all/allfiles;')
    expect(path, entry, 'X-KDE-MaxNumberOfUrls', '1')
    expect(path, entry, 'Actions', ';'.join(VERBS) + ';')
    for verb, name in VERBS.items():
        group = 'Desktop Action ' + verb
        if not menu.has_section(group):
            fail('%s: no group [%s]' % (path, group))
            continue
        expect(path, menu[group], 'Name', name)
        expect(path, menu[group], 'Exec', 'quarnel -%s %%f' % verb)


def main(source):
    check_entries(source)
    for verb, name in VERBS.items():
        check_shared_actions(source, verb, name)
        check_nemo_action(source, verb, name)
    check_service_menu(source)


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
    sys.exit(1 if failures else 0)
