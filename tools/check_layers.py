#!/usr/bin/env python3
"""Checks the include direction of game/ against game/layers.txt, that no folder of the sim or
session tier includes a folder of the view tier, that engine/ includes no game/, and that no two
headers define a class of one name in one namespace.

Usage: check_layers.py SOURCE_ROOT [STAMP]. Prints every forbidden include as
file:line: folder (tier T, layer N) includes folder (tier U, layer M), or folder (tier) includes
the view folder V, and every class defined twice, and exits 1; writes STAMP when clean.

layers.txt is a list of named tiers, lowest first: a line "tier NAME" opens a tier, and every
other line is one layer of folders, lowest first. A folder may include folders of earlier lines
only. The sim and session tiers never include the view tier, whatever the order of the lines:
a headless host runs without any view.

Two classes of one name in one namespace break the one-definition rule: the linker keeps one of
their inline members for both, and the program misbehaves far from either (a node built as one
class runs the other's code). The headers follow the project's style: namespaces opened at the
start of a line and closed by a line "}  // namespace ...", classes defined at the start of a line.

No file of the sim or session tier includes engine/ui, nor engine/render unless game/looks_to_move.txt
names it: the rules and the sessions build no looks (the views do, and a headless host has none).
The list holds the files that still build their own looks until they move to the view side; it only
shrinks: a listed file that no longer includes engine/render, or that is gone, is a fault too.

Nor does a file of those tiers ask whether anything draws: no code line (comments aside) names a
draw switch (render_enabled, draws_rounds, draws_mode_rounds, draws_nothing, simulation_only,
test_quiet, a member `draws`), unless game/draw_flags_to_remove.txt names the file. A round plays
the same watched or not; whoever watches attaches its view. That list only shrinks, as the other."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
stamp = sys.argv[2] if len(sys.argv) > 2 else None
include = re.compile(r'^\s*#\s*include\s+"game/([^/"]+)/')
engine_looks = re.compile(r'^\s*#\s*include\s+"engine/(render|ui)/')
sources = (".cpp", ".hpp", ".h", ".cc")

# The tiers a headless run holds, and the one it never includes.
HEADLESS = ("sim", "session")
VIEW = "view"
REQUIRED = HEADLESS + (VIEW,)

layer = {}
tier = {}
faults = []
tiers = []
current = None
with open(os.path.join(root, "game", "layers.txt"), encoding="utf-8") as table:
    for number, line in enumerate(table, 1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "tier":
            if len(words) != 2 or words[1] in tiers:
                faults.append(f"game/layers.txt:{number}: a tier heading is \"tier NAME\", each name once")
                continue
            current = words[1]
            tiers.append(current)
            continue
        if current is None:
            faults.append(f"game/layers.txt:{number}: folders before the first tier heading")
            continue
        for folder in words:
            if folder in layer:
                faults.append(f"game/layers.txt:{number}: {folder} is listed twice")
                continue
            layer[folder] = number
            tier[folder] = current
for name in REQUIRED:
    if name not in tiers:
        faults.append(f"game/layers.txt: no tier {name}")


def read_list(relative):
    """The file names of a list under game/, one a line, # comments; name -> line number."""
    names = {}
    try:
        with open(os.path.join(root, relative), encoding="utf-8") as table:
            for number, line in enumerate(table, 1):
                words = line.split("#", 1)[0].split()
                if words:
                    names[words[0]] = number
    except FileNotFoundError:
        pass
    return names


# The sim and session files that may still include engine/render, and those that do.
looks_list = "game/looks_to_move.txt"
pending = read_list(looks_list)
drawing = set()

# The sim and session files that may still hold a draw switch, and those that do.
flags_list = "game/draw_flags_to_remove.txt"
flag_holders = read_list(flags_list)
flagged = set()
draw_flag = re.compile(r"\b(render_enabled|draws_rounds|draws_mode_rounds|draws_nothing|simulation_only|test_quiet)\b"
                       r"|(?:\.|->|\bbool\s+)draws\b(?!\s*\()")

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
                    where = f"{os.path.relpath(path, root)}:{number}"
                    if top == "game" and len(parts) >= 2 and tier.get(parts[1]) in HEADLESS:
                        code = text.split("//", 1)[0]
                        if (flag := draw_flag.search(code)):
                            relative = os.path.relpath(path, root)
                            if relative in flag_holders:
                                flagged.add(relative)
                            else:
                                faults.append(f"{where}: {parts[1]} ({tier[parts[1]]}) asks whether anything draws "
                                              f"({flag.group(0).lstrip('.->').split()[-1]}): a round plays the same "
                                              f"watched or not, its view attaches the looks ({flags_list})")
                    looks = engine_looks.match(text)
                    if looks and top == "game" and len(parts) >= 2 and tier.get(parts[1]) in HEADLESS:
                        relative = os.path.relpath(path, root)
                        if looks.group(1) == "ui":
                            faults.append(f"{where}: {parts[1]} ({tier[parts[1]]}) includes engine/ui: "
                                          "rules and sessions hold no interface")
                        elif relative in pending:
                            drawing.add(relative)
                        else:
                            faults.append(f"{where}: {parts[1]} ({tier[parts[1]]}) includes engine/render: rules "
                                          f"and sessions build no looks (the views do; {looks_list})")
                    match = include.match(text)
                    if not match:
                        continue
                    target = match.group(1)
                    if top == "engine":
                        faults.append(f"{where}: the engine includes game/{target}")
                        continue
                    if len(parts) < 2:
                        continue
                    own = parts[1]
                    if target == own or own not in layer or target not in layer:
                        continue
                    if tier[own] in HEADLESS and tier[target] == VIEW:
                        faults.append(f"{where}: {own} ({tier[own]}) includes the view folder {target}")
                    elif layer[target] >= layer[own]:
                        faults.append(f"{where}: {own} (tier {tier[own]}, line {layer[own]}) includes "
                                      f"{target} (tier {tier[target]}, line {layer[target]})")

for relative, number in sorted(pending.items()):
    if relative not in drawing:
        faults.append(f"{looks_list}:{number}: {relative} includes no engine/render now (or is gone): "
                      "take it off the list")

for relative, number in sorted(flag_holders.items()):
    if relative not in flagged:
        faults.append(f"{flags_list}:{number}: {relative} asks no more whether anything draws (or is gone): "
                      "take it off the list")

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
    print(f"{len(faults)} fault(s): includes against the tiers of game/ or classes defined twice (see docs/architecture.md)")
    sys.exit(1)
if stamp:
    with open(stamp, "w", encoding="utf-8") as out:
        out.write("ok\n")
