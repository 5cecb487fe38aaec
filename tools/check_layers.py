#!/usr/bin/env python3
"""Checks the include direction of game/ against game/layers.txt, that engine/ includes no game/,
and that no two headers define a class of one name in one namespace.

Usage: check_layers.py SOURCE_ROOT [STAMP]. Prints every forbidden include as
file:line: folder (layer N) includes folder (layer M), and every class defined twice, and exits 1;
writes STAMP when clean.

Two classes of one name in one namespace break the one-definition rule: the linker keeps one of
their inline members for both, and the program misbehaves far from either (a node built as one
class runs the other's code). The headers follow the project's style: namespaces opened at the
start of a line and closed by a line "}  // namespace ...", classes defined at the start of a line."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
stamp = sys.argv[2] if len(sys.argv) > 2 else None
include = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/')
sources = (".cpp", ".hpp", ".h", ".cc")

layer = {}
with open(os.path.join(root, "game", "layers.txt"), encoding="utf-8") as table:
    for line in table:
        words = line.split("#", 1)[0].split()
        if words:
            for folder in words[1:]:
                layer[folder] = int(words[0])

faults = []
game = os.path.join(root, "game")
for folder in sorted(os.listdir(game)):
    if os.path.isdir(os.path.join(game, folder)) and folder not in layer:
        faults.append(f"game/{folder}: no layer in game/layers.txt")

for top in ("game", "engine"):
    for directory, _, files in os.walk(os.path.join(root, top)):
        parts = os.path.relpath(directory, root).split(os.sep)
        for name in sorted(files):
            if not name.endswith(sources):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, text in enumerate(source, 1):
                    match = include.match(text)
                    if not match:
                        continue
                    where = f"{os.path.relpath(path, root)}:{number}"
                    target = match.group(1)
                    if top == "engine":
                        faults.append(f"{where}: the engine includes game/{target}")
                        continue
                    if len(parts) < 2:
                        continue
                    own = parts[1]
                    if target == own or own not in layer or target not in layer:
                        continue
                    if layer[target] >= layer[own]:
                        faults.append(f"{where}: {own} (layer {layer[own]}) includes {target} (layer {layer[target]})")

opening = re.compile(r"^namespace\s*([\w:]*)\s*\{")
closing = re.compile(r"^\}\s*//\s*namespace")
definition = re.compile(r"^(?:class|struct)\s+(\w+)(?:\s+final)?\s*[:{]")
defined = {}
for top in ("game", "engine"):
    for directory, _, files in os.walk(os.path.join(root, top)):
        for name in sorted(files):
            if not name.endswith((".hpp", ".h")):
                continue
            path = os.path.join(directory, name)
            stack = []
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, text in enumerate(source, 1):
                    if (match := opening.match(text)) and not text.rstrip().endswith("}"):
                        stack.append(match.group(1) or f"(anonymous in {path})")
                    elif closing.match(text) and stack:
                        stack.pop()
                    elif match := definition.match(text):
                        key = ("::".join(stack), match.group(1))
                        where = f"{os.path.relpath(path, root)}:{number}"
                        if key in defined and defined[key] != where:
                            faults.append(f"{where}: {key[0]}::{key[1]} is also defined at {defined[key]}")
                        defined.setdefault(key, where)

if faults:
    print("\n".join(faults))
    print(f"{len(faults)} fault(s): includes against the layers of game/ or classes defined twice (see docs/architecture.md)")
    sys.exit(1)
if stamp:
    with open(stamp, "w", encoding="utf-8") as out:
        out.write("ok\n")
