#!/usr/bin/env python3
"""Every text that the program's code hands to the translation must be in every language file.

Finds the English keys in the sources: string literals (and named string constants) passed to
Translate, Tr and to the program's message dialogs, the captions of the menus and tables that
the screens translate, and the English captions of menu items and self-translating controls; then checks that each shipped language file translates every one of them.
Prints the missing keys per file and exits 1 when any is missing."""
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
LITERALS = rf'(?:(?:QStringLiteral|QLatin1String|std::string)\(\s*)?((?:{LITERAL}\s*)+)\)?'
CALL = re.compile(rf'\b(?:Translate|Tr|TrText)\(\s*{LITERALS}\s*[,)]')
NAMED = re.compile(r'\b(?:Translate|Tr|TrText)\(\s*(k[A-Z]\w*)\s*\)')
CONSTANT = re.compile(rf'\b(k[A-Z]\w*)\s*(?:\[\])?\s*=\s*((?:{LITERAL}\s*)+);')
DIALOG = re.compile(r'\bShow(?:MsgDialog|DialogEx)\(\s*TMsgDlgType::\w+\s*,([^{;]*)\{([^}]*)\}')
# English captions given to menu items and controls that translate themselves later
# (TranslateMenuItems, SetAutoTranslate), e.g. addAction(QStringLiteral("Rescan")).
CAPTION = re.compile(rf'\b(?:addAction|QCheckBox)\(\s*QStringLiteral\(\s*({LITERAL})\s*\)')
# Marks a literal in a table or a menu that is translated where it is used: // shown text
MARKED = re.compile(rf'({LITERAL})\s*,?\s*//\s*shown text')


def decode(literal_group: str) -> str:
    """The bytes of adjacent C++ literals, as the key the translation looks up ("\\n" for breaks)."""
    out = bytearray()
    for body in re.findall(r'"((?:[^"\\\n]|\\.)*)"', literal_group):
        i = 0
        while i < len(body):
            c = body[i]
            if c != '\\':
                out += c.encode('utf-8')
                i += 1
                continue
            n = body[i + 1]
            if n == 'x':
                m = re.match(r'[0-9A-Fa-f]+', body[i + 2:])
                out.append(int(m.group(0), 16) & 0xFF)
                i += 2 + len(m.group(0))
            else:
                out += {'n': b'\n', 't': b'\t', 'r': b'\r', '"': b'"', '\\': b'\\', "'": b"'"}.get(n, n.encode())
                i += 2
    text = out.decode('utf-8', errors='replace')
    return text.replace('\r\n', '\\n').replace('\n', '\\n')


def source_keys():
    keys = {}
    for path in sorted((ROOT / 'src').rglob('*')):
        if path.suffix not in ('.cpp', '.h'):
            continue
        text = path.read_text(encoding='utf-8', errors='replace')
        constants = {m.group(1): decode(m.group(2)) for m in CONSTANT.finditer(text)}
        found = [decode(m.group(1)) for m in CALL.finditer(text)]
        found += [constants[m.group(1)] for m in NAMED.finditer(text) if m.group(1) in constants]
        for m in DIALOG.finditer(text):
            # adjacent literals are one string
            found += [decode(lit) for lit in re.findall(rf'(?:{LITERAL}\s*)+', m.group(1))]
            found += [decode(lit) for lit in re.findall(rf'(?:{LITERAL}\s*)+', m.group(2))]
        found += [decode(m.group(1)) for m in MARKED.finditer(text)]
        found += [decode(m.group(1)) for m in CAPTION.finditer(text)]
        for key in found:
            if re.search(r'[A-Za-z]', key):
                keys.setdefault(key, str(path.relative_to(ROOT)))
    return keys


def language_keys(path: pathlib.Path):
    keys = set()
    for line in path.read_text(encoding='utf-8-sig').splitlines():
        if '=' in line and not line.startswith(';'):
            key, value = line.split('=', 1)
            if value:
                keys.add(key)
    return keys


def main() -> int:
    keys = source_keys()
    if len(keys) < 20:
        print(f'only {len(keys)} shown texts found: the scan itself is broken')
        return 1
    missing_any = False
    for lang in sorted((ROOT / 'resources' / 'Languages').glob('*.lng')):
        have = language_keys(lang)
        missing = sorted(k for k in keys if k not in have)
        for key in missing:
            print(f'{lang.name} lacks "{key}" (shown by {keys[key]})')
        missing_any |= bool(missing)
    print(f'{len(keys)} shown texts checked against every language file')
    return 1 if missing_any else 0


if __name__ == '__main__':
    sys.exit(main())
