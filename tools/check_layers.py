#!/usr/bin/env python3
"""Checks the include direction of game/ against game/layers.txt, that no folder of the simulation
or session tier includes a folder of the view tier, that engine/ includes no game/, and that no
two headers define a class of one name in one namespace.

Usage: check_layers.py SOURCE_ROOT [STAMP]. Prints every forbidden include as
file:line: folder (layer N) includes folder (layer M), or folder (tier) includes the view folder
V, and every class defined twice, and exits 1; writes STAMP when clean.

layers.txt holds two kinds of lines: "N folder..." gives folders their layer; "view folder...",
"simulation folder..." and "session folder..." name the tiers. A simulation or session folder may
sit above a view folder in the layers (the room's session is above the modes' views, which the
shell builds) and still never include it: a headless host runs without any view.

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

TIERS = ("view", "simulation", "session")
layer = {}
tier = {}
faults = []
with open(os.path.join(root, "game", "layers.txt"), encoding="utf-8") as table:
    for number, line in enumerate(table, 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0].isdigit():
            for folder in words[1:]:
                layer[folder] = int(words[0])
        elif words[0] in TIERS:
            for folder in words[1:]:
                if folder in tier and tier[folder] != words[0]:
                    faults.append(f"game/layers.txt:{number}: {folder} is in the {tier[folder]} and the {words[0]} tiers")
                tier[folder] = words[0]
        else:
            faults.append(f"game/layers.txt:{number}: neither a layer number nor a tier: {words[0]}")
for folder in sorted(tier):
    if folder not in layer:
        faults.append(f"game/layers.txt: {folder} (tier {tier[folder]}) has no layer")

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
                    elif tier.get(own) in ("simulation", "session") and tier.get(target) == "view":
                        faults.append(f"{where}: {own} ({tier[own]}) includes the view folder {target}")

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
    print(f"{len(faults)} fault(s): includes against the layers or tiers of game/ or classes defined twice (see docs/architecture.md)")
    sys.exit(1)
if stamp:
    with open(stamp, "w", encoding="utf-8") as out:
        out.write("ok\n")
