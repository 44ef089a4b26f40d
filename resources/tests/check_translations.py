#!/usr/bin/env python3
"""Every translatable text of the client has a finished Chinese translation in the shipped catalogs.

lupdate extracts the texts of the client's sources (its tests apart) into temporary catalogs: the
widget kit's folder into one, the rest into another. The kit's texts must be translated in the kit's
catalog (the tools load it too), the others in the client's. A catalog entry whose text no longer
occurs in the sources is reported as stale, and a translation must keep its source's placeholders,
accelerators, markup and surrounding white space.

To bring a catalog up to date after changing texts, from the repository root:
  find client/src -path '*/tests' -prune -o -name '*.cpp' -print -o -name '*.h' -print \\
    | grep -v '^client/src/widgets/' > /tmp/files.txt
  lupdate -locations none -no-obsolete -target-language zh_CN @/tmp/files.txt \\
    -ts resources/translations/lumo2_en.ts
(and the same over client/src/widgets/ into kit_zh_CN.ts), then fill in the new translations.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r'%L?\d+')
ACCELERATOR = re.compile(r'&(?!&)\S')
MARKUP = re.compile(r'</?[A-Za-z][^>]*>')


def sources(root, kit_dir):
    kit, app = [], []
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d != 'tests')
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                path = os.path.join(folder, name)
                (kit if os.path.commonpath([path, kit_dir]) == kit_dir else app).append(path)
    return kit, app


def extract(lupdate, files, workdir, name):
    listfile = os.path.join(workdir, name + '.files')
    with open(listfile, 'w', encoding='utf-8') as f:
        f.write('\n'.join(files) + '\n')
    ts = os.path.join(workdir, name + '.ts')
    run = subprocess.run([lupdate, '-silent', '-locations', 'none', '@' + listfile, '-ts', ts],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        sys.exit('lupdate failed:\n' + run.stdout)
    return read(ts)


def read(path):
    """(context, source, disambiguation) -> list of translation texts, or None when not finished."""
    entries = {}
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        sys.exit('%s: %s' % (path, error))
    for context in root.iter('context'):
        ctx = context.findtext('name')
        for message in context.iter('message'):
            comment = message.findtext('comment') or ''
            translation = message.find('translation')
            key = (ctx, message.findtext('source'), comment)
            if translation is None or translation.get('type') in ('unfinished', 'obsolete', 'vanished'):
                entries[key] = None
                continue
            forms = [f.text or '' for f in translation.iter('numerusform')] or [translation.text or '']
            entries[key] = forms if all(forms) else None
    return entries


def show(key):
    ctx, source, comment = key
    return '%s: %r%s' % (ctx, source, ' (%s)' % comment if comment else '')


def whitespace(text):
    return text[:len(text) - len(text.lstrip())], text[len(text.rstrip()):]


def check(expected, catalog_path, problems):
    shipped = read(catalog_path)
    name = os.path.basename(catalog_path)
    for key in sorted(expected):
        forms = shipped.get(key)
        if forms is None:
            problems.append('%s: untranslated %s' % (name, show(key)))
            continue
        source = key[1]
        for form in forms:
            if sorted(PLACEHOLDER.findall(form)) != sorted(PLACEHOLDER.findall(source)):
                problems.append('%s: placeholders differ in %s -> %r' % (name, show(key), form))
            if len(ACCELERATOR.findall(form)) != len(ACCELERATOR.findall(source)):
                problems.append('%s: accelerator differs in %s -> %r' % (name, show(key), form))
            if sorted(MARKUP.findall(form)) != sorted(MARKUP.findall(source)):
                problems.append('%s: markup differs in %s -> %r' % (name, show(key), form))
            if whitespace(form) != whitespace(source):
                problems.append('%s: leading or trailing white space differs in %s -> %r' % (name, show(key), form))
    for key in sorted(set(shipped) - set(expected)):
        problems.append('%s: stale entry, the text is in no source: %s' % (name, show(key)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--lupdate', required=True)
    parser.add_argument('--sources', required=True, help="the client's source folder")
    parser.add_argument('--kit-catalog', required=True)
    parser.add_argument('--client-catalog', required=True)
    args = parser.parse_args()

    root = os.path.abspath(args.sources)
    kit_files, app_files = sources(root, os.path.join(root, 'widgets'))
    problems = []
    with tempfile.TemporaryDirectory() as workdir:
        kit = extract(args.lupdate, kit_files, workdir, 'kit')
        app = extract(args.lupdate, app_files, workdir, 'client')
    if not kit or not app:
        sys.exit('lupdate found no texts in %s' % root)
    check(kit, args.kit_catalog, problems)
    check(app, args.client_catalog, problems)
    for line in problems:
        print(line)
    print('%d texts of the widget kit, %d of the client; %d problems' % (len(kit), len(app), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
