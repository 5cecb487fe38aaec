#!/usr/bin/env python3
"""tools/check_layers.py on made-up trees: the include direction of game/'s tiers, and that the
sim and session tiers include no engine/ui and no engine/render but the files game/looks_to_move.txt
still names, and hold no draw switch but in the files game/draw_flags_to_remove.txt still names,
two lists that only shrink.

Run: check_layers_test.py [path to tools/check_layers.py]   (CTest passes it)
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "tools", "check_layers.py")

LAYERS = """tier core
core
tier sim
world
round
tier session
network
tier view
hud
"""


def check(files, looks=None, flags=None):
    """Runs the check on a tree holding `files` (path under game/ -> text), with the lists of
    files still building looks and still holding a draw switch; returns (status, output)."""
    with tempfile.TemporaryDirectory() as root:
        for folder in ("core", "world", "round", "network", "hud"):
            os.makedirs(os.path.join(root, "game", folder))
        os.makedirs(os.path.join(root, "engine"))
        with open(os.path.join(root, "game", "layers.txt"), "w") as f:
            f.write(LAYERS)
        if looks is not None:
            with open(os.path.join(root, "game", "looks_to_move.txt"), "w") as f:
                f.write(looks)
        if flags is not None:
            with open(os.path.join(root, "game", "draw_flags_to_remove.txt"), "w") as f:
                f.write(flags)
        for path, text in files.items():
            with open(os.path.join(root, "game", path), "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True, timeout=30)
        return done.returncode, done.stdout


class LooksInTheHeadlessTiers(unittest.TestCase):
    CASES = [
        # (name, files, looks list, fails, words the output must hold)
        ("a sim file building meshes it is not listed for", {"world/ground.cpp": '#include "engine/render/mesh.hpp"\n'},
         None, True, "world (sim) includes engine/render"),
        ("a listed sim file", {"world/ground.cpp": '#include "engine/render/mesh.hpp"\n'},
         "# still drawn\ngame/world/ground.cpp\n", False, ""),
        ("a session file including the interface, even listed", {"network/room.cpp": '#include "engine/ui/control.hpp"\n'},
         "game/network/room.cpp\n", True, "network (session) includes engine/ui"),
        ("a listed file whose looks have moved", {"world/ground.cpp": '#include "engine/physics/body.hpp"\n'},
         "game/world/ground.cpp\n", True, "take it off the list"),
        ("a listed file that is gone", {}, "game/world/gone.cpp\n", True, "take it off the list"),
        ("a view file drawing", {"hud/clock.cpp": '#include "engine/render/label_3d.hpp"\n#include "engine/ui/label.hpp"\n'},
         None, False, ""),
        ("a sim file including the view tier", {"round/round.cpp": '#include "game/hud/clock.hpp"\n'},
         None, True, "includes the view folder hud"),
        ("a lower layer including a higher one", {"world/ground.cpp": '#include "game/round/round.hpp"\n'},
         None, True, "includes round"),
    ]

    def test_cases(self):
        for name, files, looks, fails, words in self.CASES:
            with self.subTest(name):
                status, output = check(files, looks)
                self.assertEqual(status != 0, fails, output)
                self.assertIn(words, output)


class DrawSwitchesInTheHeadlessTiers(unittest.TestCase):
    CASES = [
        # (name, files, draw-switch list, fails, words the output must hold)
        ("a set-up record's switch", {"round/setup.hpp": "struct Setup {\n    bool render_enabled = true;\n};\n"},
         None, True, "round (sim) asks whether anything draws (render_enabled)"),
        ("a session asking its room", {"network/room.cpp": "if (room.draws_mode_rounds()) attach();\n"},
         None, True, "network (session) asks whether anything draws (draws_mode_rounds)"),
        ("a world host's member", {"world/host.hpp": "struct Host {\n    bool draws = true;\n};\n"},
         None, True, "world (sim) asks whether anything draws (draws)"),
        ("a member read through a pointer", {"world/ground.cpp": "if (host->draws) paint();\n"},
         None, True, "asks whether anything draws (draws)"),
        ("a listed file", {"world/ground.cpp": "if (host.draws) paint();\n"}, "game/world/ground.cpp\n", False, ""),
        ("a listed file that asks no more", {"world/ground.cpp": "paint();\n"}, "game/world/ground.cpp\n", True,
         "take it off the list"),
        ("words in comments and texts, a call of another's",
         {"round/seed.cpp": '// 0 draws afresh; render_enabled was here\nadd("draws", 1);\nif (profile.draws()) go();\n'},
         None, False, ""),
        ("a view deciding", {"hud/clock.cpp": "if (setup.render_enabled && host.draws) draw();\n"}, None, False, ""),
    ]

    def test_cases(self):
        for name, files, flags, fails, words in self.CASES:
            with self.subTest(name):
                status, output = check(files, flags=flags)
                self.assertEqual(status != 0, fails, output)
                self.assertIn(words, output)


if __name__ == "__main__":
    if len(sys.argv) > 1:
        SCRIPT = sys.argv.pop(1)
    unittest.main()
