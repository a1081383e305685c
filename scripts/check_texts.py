#!/usr/bin/env python3
"""Checks that every Japanese text of the windows can be translated, and the translation.

check_texts.py SRC [--ts FILE.ts] [--lupdate LUPDATE]

- In the window code under SRC (everything but tools/, model/ and game/, which speak English or
  hold no text a window shows as it is), every string literal with a Japanese character is the
  text of tr(), QCoreApplication::translate() or QT_TR_NOOP/QT_TRANSLATE_NOOP, comments aside,
  except the few that are names and never translated (ALLOWED).
- The .ts file has a finished, non-empty translation for every text, and no obsolete or vanished
  one; a translation keeps the source's %1..%9 and, where the source has an access key, has one.
- With --lupdate, running lupdate over SRC leaves the .ts as it is: no text was added, changed or
  removed in the code without the .ts following.

Prints one line per fault (file:line: ...) and exits 1 if there is any.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

JAPANESE = re.compile('[\u3000-\u303f\u3040-\u30ff\u4e00-\u9fff\uff00-\uffef]')
# Font names, and the language menu's item that names Japanese in Japanese.
ALLOWED = {'ＭＳ Ｐゴシック', 'ＭＳ ゴシック', '日本語(&J)'}
SKIPPED = ('tools', 'model', 'game')
OPENERS = re.compile(r'(\btr|\bQT_TR_NOOP|\bQT_TRANSLATE_NOOP|\btranslate)\s*\(\s*'
                     r'(?:"(?:[^"\\]|\\.)*"\s*,\s*)?$')
LUPDATE_OPTIONS = ['-source-language', 'ja_JP', '-locations', 'none', '-no-obsolete', '-silent']


def literals(text):
    """Yields (line, start, end, value) of each string literal, comments skipped."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif text.startswith('//', i):
            i = text.find('\n', i)
            i = n if i < 0 else i
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            line += text.count('\n', i, end)
            i = end
        elif c == "'":
            m = re.compile(r"'(?:[^'\\\n]|\\.)*'").match(text, i)
            i = m.end() if m else i + 1
        elif c == '"':
            m = re.compile(r'"(?:[^"\\\n]|\\.)*"').match(text, i)
            if not m:
                i += 1
                continue
            yield line, m.start(), m.end(), m.group(0)[1:-1]
            i = m.end()
        else:
            i += 1


def untranslated(path):
    text = open(path, encoding='utf-8').read()
    faults = []
    previous_end = None
    group_start = None
    for line, start, end, value in literals(text):
        # Adjacent literals ("a" "b") are one text: it starts where the first one does.
        if previous_end is not None and text[previous_end:start].strip() == '':
            start_of_text = group_start
        else:
            start_of_text = start
        group_start, previous_end = start_of_text, end
        if not JAPANESE.search(value) or value in ALLOWED:
            continue
        before = text[max(0, start_of_text - 200):start_of_text]
        if not OPENERS.search(before):
            faults.append(f'{path}:{line}: a Japanese text outside tr(): "{value}"')
    return faults


def window_sources(src):
    for root, dirs, files in os.walk(src):
        dirs[:] = sorted(d for d in dirs if not (root == src and d in SKIPPED))
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                yield os.path.join(root, name)


def placeholders(text):
    return sorted(set(re.findall(r'%[1-9]', text)))


def check_ts(ts):
    faults = []
    for context in ET.parse(ts).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            source = message.findtext('source') or ''
            translation = message.find('translation')
            where = f'{ts}: {name}: "{source}"'
            kind = translation.get('type') if translation is not None else 'missing'
            if kind:
                faults.append(f'{where}: the translation is {kind}')
                continue
            english = translation.text or ''
            if not english:
                faults.append(f'{where}: the translation is empty')
            if placeholders(source) != placeholders(english):
                faults.append(f'{where}: the translation has {placeholders(english)}, '
                              f'the source {placeholders(source)}')
            key = re.compile(r'&[^&\s]')
            if bool(key.search(source)) != bool(key.search(english)):
                faults.append(f'{where}: one of source and translation has an access key')
    return faults


def check_lupdate(lupdate, src, ts):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, os.path.basename(ts))
        shutil.copyfile(ts, copy)
        sources = [p for p in window_sources(src)]
        run = subprocess.run([lupdate, *LUPDATE_OPTIONS, *sources, '-ts', copy],
                             capture_output=True, text=True)
        if run.returncode != 0:
            return [f'{ts}: lupdate failed: {run.stderr.strip()}']
        if open(copy, 'rb').read() != open(ts, 'rb').read():
            return [f'{ts}: lupdate changes it: the texts of the code and the file differ '
                    '(build the target update_translations and translate what it adds)']
    return []


def main(argv):
    args = argv[1:]
    if not args:
        print(__doc__)
        return 2
    src = args[0]
    ts = args[args.index('--ts') + 1] if '--ts' in args else None
    lupdate = args[args.index('--lupdate') + 1] if '--lupdate' in args else None
    faults = []
    for path in window_sources(src):
        faults += untranslated(path)
    if ts:
        faults += check_ts(ts)
        if lupdate:
            faults += check_lupdate(lupdate, src, ts)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
