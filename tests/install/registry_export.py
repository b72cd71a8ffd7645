"""Reading what `reg export` writes, and turning the add-in's registration into installer rows.

A registry snapshot here is a dict from a key's path in lower case (Windows compares key names
without regard to case) to (the path as written, {value name: (type, data)}), where the value
name "@" is the key's default value.
"""
import re

_VALUE = re.compile(r'^(@|"(?:[^"\\]|\\.)*")=(.*)$')


def _unquote(text):
    return re.sub(r"\\(.)", r"\1", text[1:-1])


def parse(text):
    """The keys and values of a .reg file's text."""
    keys = {}
    current = None
    logical = []
    lines = text.splitlines()
    # Long hex values continue on the next lines after a trailing backslash.
    for line in lines:
        if logical and logical[-1].endswith("\\") and not logical[-1].startswith("["):
            logical[-1] = logical[-1][:-1] + line.strip()
        else:
            logical.append(line)
    for line in logical:
        if line.startswith("[") and line.endswith("]"):
            path = line[1:-1]
            current = keys.setdefault(path.lower(), (path, {}))[1]
            continue
        match = _VALUE.match(line)
        if not match or current is None:
            continue
        name = "@" if match.group(1) == "@" else _unquote(match.group(1))
        data = match.group(2)
        if data.startswith('"'):
            current[name] = ("string", _unquote(data))
        elif data.startswith('expand:"'):
            current[name] = ("expand", _unquote(data[7:]))
        elif data.startswith("dword:"):
            current[name] = ("integer", str(int(data[6:], 16)))
        else:
            kind, _, raw = data.partition(":")
            current[name] = (kind, raw.replace(" ", ""))
    return keys


_WINE_KEY = re.compile(r"^\[(.*)\](?: \d+)?$")


def parse_wine_hive(text, root):
    """The keys and values of a registry file Wine keeps in its prefix (system.reg for
    HKEY_LOCAL_MACHINE, user.reg for HKEY_CURRENT_USER), with each key below root, such as
    "HKEY_CURRENT_USER". Its key lines carry a time stamp and write each backslash twice; its
    expandable strings are str(2):"...". Read after wineserver has exited, the file is complete."""
    converted = []
    for line in text.splitlines():
        match = _WINE_KEY.match(line)
        if match:
            converted.append("[" + root + "\\" + match.group(1).replace("\\\\", "\\") + "]")
        elif line.startswith("#"):
            continue
        else:
            converted.append(re.sub(r'=str\(2\):"', '=expand:"', line, count=1))
    return parse("\n".join(converted))


def read(path):
    """A snapshot from a file `reg export` wrote (UTF-16 with a byte order mark)."""
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8")
    return parse(text)


def lines(snapshot, skip=()):
    """One line per key and per value, with key paths in lower case, for comparing snapshots as
    sets. Keys below any of the lower-case prefixes in skip are left out."""
    out = set()
    for lower, (_, values) in snapshot.items():
        if any(lower == s or lower.startswith(s + "\\") for s in skip):
            continue
        out.add(lower)
        for name, (kind, data) in values.items():
            out.add(f"{lower} : {name.lower()} = {kind}:{data}")
    return out


def added_rows(before, after, root):
    """What after holds and before did not, below root (a key prefix such as
    "HKEY_CURRENT_USER\\"), as installer rows (key below root, name, type, data): every value of a
    new or changed key, and "+" rows for new keys that hold nothing at all. Keys only made on the
    way to others (new, without values, with subkeys) need no row of their own."""
    rows = []
    prefix = root.lower()
    for lower, (path, values) in sorted(after.items()):
        if not lower.startswith(prefix):
            continue
        old = before.get(lower, (path, {}))[1]
        key = path[len(root):]
        new_values = {n: v for n, v in values.items() if old.get(n) != v}
        for name, (kind, data) in sorted(new_values.items(), key=lambda item: item[0].lower()):
            rows.append((key, name, kind, data))
        if lower not in before and not values:
            has_subkeys = any(other.startswith(lower + "\\") for other in after)
            if not has_subkeys:
                rows.append((key, "+", "key", ""))
    return rows
