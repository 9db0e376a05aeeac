#!/usr/bin/env python3
"""The rooms of src/ and the arrows between them: which room's files may include which room's headers.

  rooms.py includes [SRC]        every #include under SRC follows an arrow, and each folder's files
                                 open only their room's namespace (the build runs this)
  rooms.py architecture [ROOT [DOC]]
                                 ARCHITECTURE.md (or DOC) names only paths that exist, every folder
                                 of src/, and these arrows; and every arrow is used by some include
  rooms.py graph                 the arrows, as ARCHITECTURE.md shows them

A room is a folder of src/ (a folder within a room is a room of its own) or, at the top level of
src/, a named group of files. A file may include its own room's headers and those of the rooms its
room has an arrow to; an arrow is not passed on, so each room lists every room it uses.
"""
import fnmatch
import os
import re
import sys

# name: the files it holds (a folder ending in /, or top-level file names with wildcards).
ROOMS = {
    "main": ["main.cpp", "command_line.*"],
    "screens": ["tarvo.*", "fangjia.*", "qr.*", "shortcut_actions.h"],
    "shortcuts": ["shortcuts/"],
    "store": ["sqliteHelper.*"],
    "console": ["dialog.*", "color.*"],
    "cli": ["cli/"],
    "calendar": ["calendar/"],
    "qrmaker": ["qrmaker/"],
    "qrcode": ["qrcode/"],
    "qrcode/verify": ["qrcode/verify/"],
    "picture": ["picture/"],
    "paths": ["paths/"],
    "files": ["files/"],
    "platform": ["platform/"],
    "platform/posix": ["platform/posix/"],
    "platform/windows": ["platform/windows/"],
    "text": ["unicode.*", "numbers.*"],
    "result": ["result.h"],
}

# room: the rooms its files may include. Links run one way: no room reaches itself again.
ARROWS = {
    "main": ["cli", "screens", "qrcode", "platform", "text"],
    "screens": ["shortcuts", "store", "console", "calendar", "qrmaker", "paths", "platform", "text"],
    "cli": ["screens", "calendar", "qrmaker", "qrcode", "picture", "files", "platform", "text", "result"],
    "shortcuts": ["store", "console", "text", "result"],
    "store": ["files", "text", "result"],
    "console": ["platform"],
    "calendar": ["files", "platform", "platform/posix", "text", "result"],
    "qrmaker": ["qrcode", "qrcode/verify", "picture", "paths", "result"],
    "qrcode": ["qrcode/verify", "picture", "files", "result"],
    "qrcode/verify": ["picture", "platform/posix", "result"],
    "picture": ["files", "platform", "result"],
    "paths": ["files", "platform", "text", "result"],
    "files": ["platform", "result"],
    "platform": ["result"],
    "platform/posix": ["platform", "result"],
    "platform/windows": ["platform"],
    "text": ["platform"],
    "result": [],
}

# The namespace a folder's files open (or one within it); the top level keeps the names its
# screens have always had.
NAMESPACES = {
    "shortcuts": "tarvo::shortcuts",
    "cli": "tarvo::cli",
    "calendar": "tarvo::calendar",
    "qrmaker": "tarvo::qrmaker",
    "qrcode": "tarvo::qrcode",
    "qrcode/verify": "tarvo::qrcode::verify",
    "picture": "tarvo::picture",
    "paths": "tarvo::paths",
    "files": "tarvo::files",
    "platform": "tarvo::platform",
    "platform/posix": "tarvo::platform",
    "platform/windows": "tarvo::platform",
}

SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
NAMESPACE = re.compile(r"^\s*namespace\s+(tarvo(?:::\w+)*)\s*\{")
ARROW = "─►"


def room_of(path):
    """The room of a file named relative to src/ with /, or None."""
    folder, _, name = path.rpartition("/")
    best = None
    for room, patterns in ROOMS.items():
        for pattern in patterns:
            if pattern.endswith("/"):
                if folder + "/" == pattern and (best is None or len(pattern) > best[1]):
                    best = (room, len(pattern))
            elif not folder and fnmatch.fnmatchcase(name, pattern):
                return room
    return best[0] if best else None


def cycle():
    """A list of rooms that runs round in a circle, or None."""
    state = {}

    def visit(room, trail):
        state[room] = "open"
        for to in ARROWS[room]:
            if state.get(to) == "open":
                return trail[trail.index(to):] + [to]
            if to not in state:
                found = visit(to, trail + [to])
                if found:
                    return found
        state[room] = "done"
        return None

    for room in ARROWS:
        if room not in state:
            found = visit(room, [room])
            if found:
                return found
    return None


def graph_errors():
    errors = []
    for room, targets in ARROWS.items():
        for to in targets:
            if to not in ROOMS:
                errors.append(f"scripts/rooms.py: the arrow {room} {ARROW} {to} leads to no room")
    for room in NAMESPACES:
        if room not in ROOMS:
            errors.append(f"scripts/rooms.py: the namespace of {room}, which is no room")
    for room in ROOMS:
        if room not in ARROWS:
            errors.append(f"scripts/rooms.py: the room {room} has no line of arrows")
    if not errors:
        found = cycle()
        if found:
            errors.append("scripts/rooms.py: the arrows run in a circle: " + f" {ARROW} ".join(found))
    return errors


def sources(src):
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if SOURCE.search(name):
                yield os.path.relpath(os.path.join(folder, name), src).replace(os.sep, "/")


def scan(src):
    """(errors, the arrows the includes use)."""
    errors, used = [], set()
    for path in sources(src):
        room = room_of(path)
        if room is None:
            errors.append(f"src/{path}: in no room (name its room in ROOMS in scripts/rooms.py)")
            continue
        own = NAMESPACES.get(room)
        with open(os.path.join(src, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = NAMESPACE.match(line)
                if m and own and m.group(1) != own and not m.group(1).startswith(own + "::"):
                    errors.append(f"src/{path}:{number}: {line.strip()}: the room {room} opens only {own}")
                m = INCLUDE.match(line)
                if not m:
                    continue
                quote, name = m.groups()
                candidates = [name]
                if quote == '"':
                    candidates.insert(0, os.path.normpath(os.path.join(os.path.dirname(path), name)))
                target = next((c.replace(os.sep, "/") for c in candidates
                               if not c.startswith("..") and os.path.isfile(os.path.join(src, c))), None)
                if target is None:
                    continue  # a system, library or generated header
                to = room_of(target)
                if to is None or to == room:
                    continue
                if to in ARROWS[room]:
                    used.add((room, to))
                    continue
                allowed = " ".join(ARROWS[room]) or "nothing"
                errors.append(f"src/{path}:{number}: {line.strip()}: the room {room} may not include "
                              f"{to} (its arrows: {room} {ARROW} {allowed})")
    return errors, used


def graph_lines():
    width = max(len(room) for room in ARROWS)
    return [f"{room.ljust(width)} {ARROW} {' '.join(targets)}".rstrip() for room, targets in ARROWS.items()]


CODE_SPAN = re.compile(r"`([^`\n]+)`")
PATH_LIKE = re.compile(r"^[\w.<>*/+-]+$")
FILE_NAME = re.compile(r"\.(h|hpp|cpp|c|py|sh|cmake|md|tsv|ics|txt|in|json|rc|mk)$")
SKIP_DIRS = {".git"}


def tree_names(root):
    """Every file and folder name in the tree, build folders left out."""
    names = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        names.update(dirs)
        names.update(files)
    return names


def path_exists(root, token, names):
    pattern = re.sub(r"<[^>]*>", "*", token)
    bare = pattern.rstrip("/")
    if "/" not in bare:
        return any(fnmatch.fnmatchcase(n, bare) for n in names)
    import glob
    for base in (root, os.path.join(root, "src")):
        if glob.glob(os.path.join(base, bare)):
            return True
    return False


def architecture_errors(root, doc_path):
    with open(doc_path, encoding="utf-8") as f:
        text = f.read()
    errors = []
    # The arrows block, and the prose without its code blocks.
    blocks = re.findall(r"^```arrows\n(.*?)^```", text, re.S | re.M)
    prose = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    if len(blocks) != 1:
        errors.append("ARCHITECTURE.md: no one ```arrows block showing the rooms' arrows")
    else:
        shown = {}
        for line in blocks[0].splitlines():
            if not line.strip():
                continue
            left, arrow, right = line.partition(ARROW)
            if not arrow:
                errors.append(f"ARCHITECTURE.md: not an arrow line: {line}")
                continue
            shown[left.strip()] = right.split()
        for room in sorted(set(shown) | set(ARROWS)):
            if room not in ARROWS:
                errors.append(f"ARCHITECTURE.md: shows the room {room}, which scripts/rooms.py does not have")
            elif room not in shown:
                errors.append(f"ARCHITECTURE.md: leaves out the arrows of {room}")
            elif sorted(shown[room]) != sorted(ARROWS[room]):
                errors.append(f"ARCHITECTURE.md: shows {room} {ARROW} {' '.join(shown[room])}, "
                              f"the build checks {room} {ARROW} {' '.join(ARROWS[room])}")
    names = tree_names(root)
    spans = set(CODE_SPAN.findall(prose))
    for token in sorted(spans):
        token = token.strip()
        if not PATH_LIKE.match(token) or token.startswith("-") or "::" in token:
            continue
        if "/" not in token and not FILE_NAME.search(token):
            continue
        if not path_exists(root, token, names):
            errors.append(f"ARCHITECTURE.md: names `{token}`, which is not in the tree")
    src = os.path.join(root, "src")
    named = {s.strip().rstrip("/") for s in spans}
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(folder, src).replace(os.sep, "/")
        if rel != "." and any(SOURCE.search(n) for n in files) and f"src/{rel}" not in named:
            errors.append(f"ARCHITECTURE.md: leaves out the room `src/{rel}/`")
    scan_errors, used = scan(src)
    errors += scan_errors
    for room, targets in ARROWS.items():
        for to in targets:
            if (room, to) not in used:
                errors.append(f"scripts/rooms.py: no include uses the arrow {room} {ARROW} {to}")
    return errors


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    mode = argv[1] if len(argv) > 1 else ""
    errors = graph_errors()
    if mode == "graph" and not errors:
        print("\n".join(graph_lines()))
        return 0
    if mode == "includes" and not errors:
        errors, _ = scan(argv[2] if len(argv) > 2 else os.path.join(here, "..", "src"))
    elif mode == "architecture" and not errors:
        root = argv[2] if len(argv) > 2 else os.path.join(here, "..")
        errors = architecture_errors(root, argv[3] if len(argv) > 3 else os.path.join(root, "ARCHITECTURE.md"))
    elif mode not in ("graph", "includes", "architecture"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for e in errors:
        print(e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
