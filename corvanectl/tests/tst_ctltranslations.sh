#!/usr/bin/env bash
# corvanectl's Chinese catalog is whole: lupdate run over the code as it
# is finds no text that corvanectl_zh_CN.ts lacks or leaves untranslated,
# and every translation keeps the placeholders (%1, %2...) of its text.
# When it fails: cmake --build BUILD --target corvane_ctl_lupdate, then
# translate what is marked unfinished in corvanectl/translations.
set -euo pipefail

src=${CORVANE_SOURCE_DIR:?}/corvanectl
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

[ -x "$lupdate" ] || { echo "FAIL: $lupdate is missing (package qt6-l10n-tools)" >&2; exit 1; }
cp "$src/translations/corvanectl_zh_CN.ts" "$tmp/current.ts"
"$lupdate" -silent -no-obsolete -locations none "$src"/*.cpp "$src"/*.h -ts "$tmp/current.ts"

python3 - "$tmp/current.ts" <<'PY'
import re, sys, xml.etree.ElementTree as ET
failures = []
messages = list(ET.parse(sys.argv[1]).getroot().iter('message'))
for m in messages:
    source = m.find('source').text or ''
    t = m.find('translation')
    text = t.text or ''
    if t.get('type') in ('unfinished', 'vanished', 'obsolete') or not text.strip():
        failures.append('not translated: %r' % source[:80])
    elif sorted(set(re.findall(r'%\d', source))) != sorted(set(re.findall(r'%\d', text))):
        failures.append('placeholders differ: %r -> %r' % (source[:80], text[:80]))
for f in failures:
    print('FAIL:', f, file=sys.stderr)
if failures:
    sys.exit(1)
print('PASS: %d texts, all translated' % len(messages))
PY
